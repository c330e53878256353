/*
 * Drives the colour-band resistor page through its widgets. The fixture builds the page, finds
 * controls by object name, clicks them with QTest, and reads label texts and the Window colour of
 * the stripe labels. A colour button sets its band's name and stripe and recomputes the value and
 * the tolerance; the value is shown in the unit chosen by the ohm, kilo-ohm and mega-ohm radio
 * buttons. In four-band mode the third digit column is disabled and its stripe hidden, yet the
 * digit it holds counts again in five-band mode. The tests also check layout, captions, status-bar
 * texts and hide/show.
 */
#include "calc/color_resistor_page.h"

#include "tests/calc/radio_choice.h"
#include "tests/support/page_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <ostream>
#include <vector>

namespace {

class ColorResistorTest : public PageTest<ColorResistorPage> {
protected:
    // Each test gets a freshly built page in its default state.
    void SetUp() override { makePage(); }

    // ASSERT_NE in a helper returns only from the helper, so the test goes on after a missing
    // button is reported.
    void click(const char* name) {
        QAbstractButton* button = control<QAbstractButton>(name);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QString text(const char* name) { return control<QLabel>(name)->text(); }
    // The stripe colour is the label's Window palette colour.
    QColor stripe(const char* name) {
        return control<QLabel>(name)->palette().color(QPalette::Window);
    }
};

TEST_F(ColorResistorTest, StartsAtOneOhmFivePerCentInFourBandMode) {
    // Default bands: black and brown digits, black multiplier and gold tolerance, so 01 × 10^0 = 1
    // ohm at ±5%.
    EXPECT_EQ(text("lResister"), QStringLiteral("1"));
    EXPECT_EQ(text("lPrecision"), QStringLiteral("精度: ±5%"));
    EXPECT_EQ(text("lColor"), QStringLiteral("1   2         3     4"));
    const std::vector<std::pair<const char*, QString>> names = {
        {"lCl1", "黑"}, {"lCl2", "棕"}, {"lCl3", "黑"}, {"lCl4", "黑"}, {"lCl5", "金"}};
    for (const auto& [label, name] : names)
        EXPECT_EQ(text(label), name) << label;
    EXPECT_EQ(stripe("lColor1"), QColor(0, 0, 0));
    EXPECT_EQ(stripe("lColor2"), QColor(128, 0, 0));
    EXPECT_EQ(stripe("lColor4"), QColor(0, 0, 0));
    EXPECT_EQ(stripe("lColor5"), QColor(128, 128, 0));
    EXPECT_TRUE(control<QRadioButton>("rbOme")->isChecked());
    EXPECT_TRUE(control<QRadioButton>("rb4Color")->isChecked());
    // In four-band mode the third stripe and its name are hidden.
    EXPECT_FALSE(control<QLabel>("lColor3")->isVisible());
    EXPECT_FALSE(control<QLabel>("lCl3")->isVisible());
    EXPECT_TRUE(control<QLabel>("lColor5")->isVisible());
}

// A band number and its buttons from top to bottom, each as colour name and caption.
struct ButtonColumn {
    int band;
    std::vector<std::pair<const char*, const char*>> rows; // colour, caption
};

// The colour buttons, column by column and top to bottom.
std::vector<ButtonColumn> buttonColumns() {
    // A digit caption is a block character followed by the colour's name.
    const std::vector<std::pair<const char*, const char*>> digits = {
        {"Black", "█黑"}, {"Brown", "█棕"}, {"Red", "█红"},    {"Orange", "█橙"}, {"Yellow", "█黄"},
        {"Green", "█绿"}, {"Blue", "█蓝"},  {"Purple", "█紫"}, {"Gray", "█灰"},   {"White", "█白"}};
    // The multiplier column adds gold and silver below the ten digits.
    auto multipliers = digits;
    multipliers.push_back({"Gold", "█金"});
    multipliers.push_back({"Silver", "█银"});
    // Columns of 10, 10, 10, 12 and 10 buttons; black and gray in the tolerance column have empty
    // captions.
    return {{1, digits},
            {2, digits},
            {3, digits},
            {4, multipliers},
            {5,
             {{"Black", ""},
              {"Brown", "█棕"},
              {"Red", "█红"},
              {"Gold", "█金"},
              {"Silver", "█银"},
              {"Green", "█绿"},
              {"Blue", "█蓝"},
              {"Purple", "█紫"},
              {"Gray", ""},
              {"White", "█白"}}}};
}

// A click sequence and the value and tolerance texts it must leave.
struct ClickCase {
    const char* what;
    std::vector<const char*> clicks;
    const char* resistance;
    const char* precision;
};

void PrintTo(const ClickCase& c, std::ostream* os) {
    *os << c.what;
}

// Built on the same fixture, so each case starts from the default page.
class ColourClicks : public ColorResistorTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ColourClicks, ShowValueAndTolerance) {
    for (const char* name : GetParam().clicks)
        click(name);
    EXPECT_EQ(text("lResister"), QString::fromUtf8(GetParam().resistance));
    EXPECT_EQ(text("lPrecision"), QString::fromUtf8(GetParam().precision));
}

// Brown, black, orange is 10 × 10^3 = 10000 ohms, shown as 10 in kilo-ohms and 0.01 in mega-ohms.
// Five bands of brown, black, green, brown give 105 × 10 = 1050 at ±1%. Gold and silver
// multipliers divide by 10 and 100, so 47 gives 4.7 and 0.47. From 10^6 on, the value shows in
// exponent form. In four-band mode red, red, yellow, brown gives 22 × 10 = 220, and 224 × 10 =
// 2240 once five bands come back.
INSTANTIATE_TEST_SUITE_P(
    Resistors, ColourClicks,
    ::testing::Values(
        ClickCase{"brown_black_orange_gold_ohm",
                  {"sb1Brown", "sb2Black", "sb4Orange", "sb5Gold"},
                  "10000",
                  "精度: ±5%"},
        ClickCase{"brown_black_orange_gold_kilo",
                  {"sb1Brown", "sb2Black", "sb4Orange", "sb5Gold", "rbKOme"},
                  "10",
                  "精度: ±5%"},
        ClickCase{"brown_black_orange_gold_mega",
                  {"sb1Brown", "sb2Black", "sb4Orange", "sb5Gold", "rbMOme"},
                  "0.01",
                  "精度: ±5%"},
        ClickCase{"unit_back_to_ohm",
                  {"sb1Brown", "sb2Black", "sb4Orange", "rbMOme", "rbOme"},
                  "10000",
                  "精度: ±5%"},
        ClickCase{"blue_gray_orange", {"sb1Blue", "sb2Gray", "sb4Orange"}, "68000", "精度: ±5%"},
        ClickCase{"blue_gray_orange_kilo",
                  {"sb1Blue", "sb2Gray", "sb4Orange", "rbKOme"},
                  "68",
                  "精度: ±5%"},
        ClickCase{"five_bands_brown_black_green_brown_brown",
                  {"rb5Color", "sb1Brown", "sb2Black", "sb3Green", "sb4Brown", "sb5Brown"},
                  "1050",
                  "精度: ±1%"},
        ClickCase{
            "five_bands_in_kilo",
            {"rb5Color", "sb1Brown", "sb2Black", "sb3Green", "sb4Brown", "sb5Brown", "rbKOme"},
            "1.05",
            "精度: ±1%"},
        ClickCase{"yellow_violet_gold", {"sb1Yellow", "sb2Purple", "sb4Gold"}, "4.7", "精度: ±5%"},
        ClickCase{"yellow_violet_silver",
                  {"sb1Yellow", "sb2Purple", "sb4Silver", "sb5Silver"},
                  "0.47",
                  "精度: ±10%"},
        ClickCase{
            "brown_black_green_is_1e6", {"sb1Brown", "sb2Black", "sb4Green"}, "1e+06", "精度: ±5%"},
        ClickCase{
            "brown_black_blue_is_1e7", {"sb1Brown", "sb2Black", "sb4Blue"}, "1e+07", "精度: ±5%"},
        ClickCase{"white_white_white",
                  {"sb1White", "sb2White", "sb4White", "sb5White"},
                  "9.9e+10",
                  "精度: +5~-20%"},
        ClickCase{"third_digit_ignored_in_four_bands",
                  {"rb5Color", "sb1Red", "sb2Red", "sb3Yellow", "sb4Brown", "rb4Color"},
                  "220",
                  "精度: ±5%"},
        ClickCase{"third_digit_counts_again_in_five_bands",
                  {"rb5Color", "sb1Red", "sb2Red", "sb3Yellow", "sb4Brown", "rb4Color", "rb5Color"},
                  "2240",
                  "精度: ±5%"},
        ClickCase{"tolerances", {"sb5Red", "sb5Green", "sb5Blue", "sb5Purple"}, "1", "精度: ±0.1%"},
        ClickCase{"blank_in_black_row", {"sb5Black"}, "1", "精度: ±20%"}));

// A blank tolerance button names the band as none, gives ±20% and paints the stripe in the page's
// Button colour.
TEST_F(ColorResistorTest, BlankToleranceButtonMeansNoBand) {
    click("sb5Brown");
    ASSERT_EQ(text("lCl5"), QStringLiteral("棕"));
    click("sb5Gray");
    EXPECT_EQ(text("lCl5"), QStringLiteral("无"));
    EXPECT_EQ(text("lPrecision"), QStringLiteral("精度: ±20%"));
    EXPECT_EQ(stripe("lColor5"), page->palette().color(QPalette::Button));
}

TEST_F(ColorResistorTest, ColourButtonPaintsItsBandAndNamesIt) {
    // Each click rewrites only its own band's name and stripe.
    click("sb4Orange");
    EXPECT_EQ(text("lCl4"), QStringLiteral("橙"));
    EXPECT_EQ(stripe("lColor4"), QColor(230, 167, 51));
    click("sb1Gray");
    EXPECT_EQ(text("lCl1"), QStringLiteral("灰"));
    EXPECT_EQ(stripe("lColor1"), QColor(128, 128, 128));
    // The other bands keep what they had.
    EXPECT_EQ(text("lCl2"), QStringLiteral("棕"));
    EXPECT_EQ(stripe("lColor2"), QColor(128, 0, 0));
}

TEST_F(ColorResistorTest, BandCountSwitchesTheThirdColumnAndStripe) {
    // The ten third-digit buttons, all disabled while four bands are shown.
    const char* const third[] = {"sb3Black", "sb3Brown", "sb3Red",    "sb3Orange", "sb3Yellow",
                                 "sb3Green", "sb3Blue",  "sb3Purple", "sb3Gray",   "sb3White"};
    for (const char* name : third)
        EXPECT_FALSE(control<QPushButton>(name)->isEnabled()) << name;

    // With five bands the column is enabled, the band header is spaced for five, and the third
    // stripe is shown.
    click("rb5Color");
    for (const char* name : third)
        EXPECT_TRUE(control<QPushButton>(name)->isEnabled()) << name;
    EXPECT_EQ(text("lColor"), QStringLiteral("1   2    3   4     5"));
    EXPECT_TRUE(control<QLabel>("lColor3")->isVisible());
    EXPECT_TRUE(control<QLabel>("lCl3")->isVisible());
    click("sb3Red");
    EXPECT_EQ(text("lCl3"), QStringLiteral("红"));
    // Digits black, brown, red with a black multiplier: 012 × 1 = 12.
    EXPECT_EQ(text("lResister"), QStringLiteral("12"));

    click("rb4Color");
    EXPECT_EQ(text("lColor"), QStringLiteral("1   2         3     4"));
    EXPECT_FALSE(control<QLabel>("lColor3")->isVisible());
    // Back in four bands the red third digit no longer counts, so the value is 1.
    EXPECT_EQ(text("lResister"), QStringLiteral("1"));
    // A disabled third column cannot change the hidden digit.
    click("sb3White");
    click("rb5Color");
    // The red digit kept while hidden counts again: 12.
    EXPECT_EQ(text("lResister"), QStringLiteral("12"));
}

TEST_F(ColorResistorTest, HasFiftyTwoColourButtonsInFiveColumns) {
    const std::vector<ButtonColumn> columns = buttonColumns();
    // All buttons of a column share one x and run down the page, and each column lies right of the
    // one before.
    int previousColumnX = -1;
    int found = 0;
    for (const ButtonColumn& column : columns) {
        int columnX = -1;
        int previousY = -1;
        for (const auto& [colour, caption] : column.rows) {
            const QByteArray name = "sb" + QByteArray::number(column.band) + colour;
            auto* button = control<QPushButton>(name.constData());
            ASSERT_NE(button, nullptr);
            ++found;
            EXPECT_EQ(button->text(), QString::fromUtf8(caption)) << name.constData();
            // Colour buttons act on a click and stay uncheckable.
            EXPECT_FALSE(button->isCheckable()) << name.constData();
            if (columnX < 0)
                columnX = button->x();
            EXPECT_EQ(button->x(), columnX) << name.constData();
            EXPECT_GT(button->y(), previousY) << name.constData();
            previousY = button->y();
        }
        EXPECT_GT(columnX, previousColumnX) << "column " << column.band;
        previousColumnX = columnX;
    }
    // 10 + 10 + 10 + 12 + 10 buttons.
    EXPECT_EQ(found, 52);
}

// Each button sets its own band to the colour on its caption; the blank ones
// take the tolerance band away.
TEST_F(ColorResistorTest, EveryColourButtonNamesItsOwnBand) {
    // Five bands first, so the third column is enabled and its clicks take effect.
    click("rb5Color");
    for (const ButtonColumn& column : buttonColumns()) {
        const QByteArray label = "lCl" + QByteArray::number(column.band);
        for (const auto& [colour, caption] : column.rows) {
            const QByteArray name = "sb" + QByteArray::number(column.band) + colour;
            // Start from a name no button writes into this band.
            control<QLabel>(label.constData())->setText(QStringLiteral("?"));
            click(name.constData());
            // The caption without its leading block character, or the no-band name for a blank
            // caption.
            const QString expected =
                *caption ? QString::fromUtf8(caption).mid(1) : QStringLiteral("无");
            EXPECT_EQ(text(label.constData()), expected) << name.constData();
        }
    }
}

// Another page in front hides this one; coming back shows it again with
// its status panels.
TEST_F(ColorResistorTest, StateSurvivesPageChanges) {
    // Red first digit and red multiplier with the default brown second digit: 21 × 100 = 2100.
    click("sb1Red");
    click("sb4Red");
    page->hide();
    QCoreApplication::processEvents();
    page->show();
    page->showStatus(panels);
    EXPECT_EQ(text("lResister"), QStringLiteral("2100"));
    EXPECT_EQ(text("lCl1"), QStringLiteral("红"));
}

TEST_F(ColorResistorTest, ShowsItsTitleInTheStatusBar) {
    // Panel 0 gets the page title and panels 1 to 3 get a single blank each.
    page->showStatus(panels);
    EXPECT_EQ(panels.texts[0], QStringLiteral("Zantrel之---色环电阻识别"));
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(panels.texts[static_cast<size_t>(i)], QStringLiteral(" ")) << "panel " << i;
}

TEST_F(ColorResistorTest, UnitAndBandCountAreEachOneChoice) {
    EXPECT_EQ(page->objectName(), QStringLiteral("ColorResister"));
    // The three units form one exclusive group and the two band counts another.
    expectOneExclusiveChoice({page->rbOme, page->rbKOme, page->rbMOme});
    expectOneExclusiveChoice({page->rb4Color, page->rb5Color});
    // The value follows the last choice of each: mega-ohm, five bands.
    EXPECT_EQ(text("lResister"), QStringLiteral("1e-05")); // 10 ohms
}

} // namespace
