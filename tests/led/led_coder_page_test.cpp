/*
 * Drives LedCoderPage through its widgets the way a user would. The PageTest fixture writes a
 * settings file before the page is built, scripts the answers of dialogs and records every message
 * shown. The tests cover switching between the 7, 14 and 16 segment layouts; saving, recalling and
 * deleting position patterns; drawing glyphs and keeping the glyph list; failed writes to the
 * settings file; and the C or assembler code written to the memo. Outcomes are read back from
 * widget state, the recorded messages and the settings file's bytes.
 */
#include "led/led_coder_page.h"
#include "tests/support/page_fixture.h"

#include "app/zantrel_application.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QTest>

#include <filesystem>
#include <functional>
#include <ostream>

namespace {

// kBadPositions is expected whenever a position edit does not convert; lime marks a lit segment
// and silver an unlit one.
const QString kBadPositions = QStringLiteral("请正确填写各段位置信息!");
const QColor kLime(0, 255, 0);
const QColor kSilver(192, 192, 192);

// A settings file with empty LED lists except what a test adds.
std::string settingsWith(const std::string& ledSections) {
    // Sections are joined with CRLF, the same line ends the tests later search for in the written
    // file.
    return "[Project]\r\nMaxFlashSize=32768\r\n\r\n" + ledSections;
}

class LedPage : public PageTest<LedCoderPage> {
protected:
    // As in the running program: an exception that escapes a handler ends in
    // the general message instead of a real message box.
    void SetUp() override { ZantrelApplication::instance()->installExceptionHandler(&dialogs); }
    void TearDown() override {
        // The handler is dropped after the base teardown, so no later test reports into this
        // fixture's dialogs.
        PageTest::TearDown();
        ZantrelApplication::instance()->installExceptionHandler(nullptr);
    }

    LedCoderPage& open(const std::string& settings = settingsWith("")) {
        // The file is written before the page is made, since the page fills its lists from it when
        // opened.
        writeSettings(settings);
        return makePage();
    }

    // Clicking at the centre matters for the diagonal segments, which take clicks only on their
    // bar.
    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    // Each segment at its own bit.
    void setOwnBits(LedCoderPage& p, LedType type) {
        // Edit k gets position k, so a saved pattern lists the positions from the last edit down,
        // as in 6543210 for seven segments.
        const auto& edits = p.positionEdits(type);
        for (size_t k = 0; k < edits.size(); ++k)
            edits[k]->setText(QString::number(k));
    }

    QStringList memoLines(LedCoderPage& p) {
        return p.mLEDCode->toPlainText().split(QLatin1Char('\n'));
    }

    std::string settingsText() { return readFileBytes(state.settingsPath); }

    void expectOneMessage(const QString& text, const QString& title, MsgIcon icon) {
        // Because this is an ASSERT inside a helper, a failure here returns only from this
        // function and the test goes on.
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].text, text);
        EXPECT_EQ(dialogs.shown()[0].title, title);
        EXPECT_EQ(dialogs.shown()[0].icon, icon);
    }
};

TEST_F(LedPage, StartsWithTheSevenSegmentLayoutHelpAndSavedLists) {
    LedCoderPage& p = open(settingsWith("[LED7 Patterns]\r\nmine=6543210\r\n"
                                        "[LED7 Graph Patterns]\r\n0=0x003F\r\n1=0x0006\r\n"
                                        "[LED14 Graph Patterns]\r\nA=0x00F7\r\n"));
    EXPECT_EQ(p.objectName(), QStringLiteral("LEDCoder"));
    EXPECT_EQ(p.tabCaption(), QStringLiteral("LED 编码"));
    p.showStatus(panels);
    EXPECT_EQ(panels.texts[0], QStringLiteral("Zantrel之---LED编码器"));
    EXPECT_EQ(panels.texts[3], QStringLiteral(" "));
    EXPECT_TRUE(p.rbLED7->isChecked());
    // Only the LED7 sections are listed, since the seven-segment layout is selected on opening.
    EXPECT_EQ(p.vlLEDPatterns->rows(), (std::vector<ValueRow>{{"mine", "6543210"}}));
    EXPECT_EQ(p.vleLEDCodec->rows(), (std::vector<ValueRow>{{"0", "0x003F"}, {"1", "0x0006"}}));

    const QStringList help = memoLines(p);
    ASSERT_EQ(help.size(), 11);
    EXPECT_EQ(help[0], QStringLiteral("欢迎使用Zantrel之LED编码器！使用方法："));
    EXPECT_EQ(help[1], QStringLiteral(" "));
    EXPECT_EQ(help[10], QStringLiteral("6. 单击\"Copy\"将编码结果拷贝到粘贴板, 一切OK！"));

    EXPECT_TRUE(p.edLED7A->isEnabled());
    EXPECT_TRUE(p.l7Bits->isEnabled());
    EXPECT_FALSE(p.edLED14A->isEnabled());
    EXPECT_FALSE(p.l16Bits->isEnabled());
    EXPECT_EQ(p.edLED16N->text(), QStringLiteral("N"));
    // The sixteen-segment edits take two characters and the seven-segment ones take one.
    EXPECT_EQ(p.edLED16N->maxLength(), 2);
    EXPECT_EQ(p.edLED7G->maxLength(), 1);
    EXPECT_TRUE(p.rbPosPatt->isChecked());
    EXPECT_EQ(p.edCodec->text(), QStringLiteral("0x0000"));
    EXPECT_TRUE(p.edCodec->isReadOnly());
    for (QWidget* w : std::initializer_list<QWidget*>{p.lDataDef, p.edLEDDB, p.gbHex, p.edHex,
                                                      p.rbPre, p.rbPost})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(LedPage, DiagonalsDrawAndTakeClicksOnlyOnTheirSlantedBar) {
    LedCoderPage& p = open();
    p.selectLedType(LedType::Led16);
    for (SegmentControl* s : {p.stH, p.stK, p.stL, p.stN}) {
        QWidget* parent = s->parentWidget();
        const QPoint centre = s->geometry().center();
        // The centre lies on the bar, so the segment itself is hit there.
        EXPECT_EQ(parent->childAt(centre), s) << s->objectName().toStdString();
        // The corner away from the bar belongs to what lies beneath.
        const bool down = s == p.stH || s == p.stL;
        // H and L are probed at the top-right corner, and K and N at the top-left.
        const QPoint corner =
            s->geometry().topLeft() + (down ? QPoint(s->width() - 2, 1) : QPoint(1, 1));
        EXPECT_NE(parent->childAt(corner), s) << s->objectName().toStdString();
    }
    // A plain segment has no mask, so its whole rectangle takes clicks.
    EXPECT_TRUE(p.stA1->mask().isEmpty());
}

struct VisibilityCase {
    LedType type;
    std::vector<const char*> shown;
};

void PrintTo(const VisibilityCase& c, std::ostream* os) {
    *os << static_cast<int>(c.type) << " segments";
}

class LedTypeSwitch : public LedPage, public ::testing::WithParamInterface<VisibilityCase> {};

TEST_P(LedTypeSwitch, ShowsTheLayoutAndResetsTheEditorButKeepsPositions) {
    LedCoderPage& p = open();
    // Start from another layout, so that the click below is a switch.
    p.selectLedType(GetParam().type == LedType::Led7 ? LedType::Led16 : LedType::Led7);
    p.edLED14H->setText(QStringLiteral("7"));
    p.edLED7A->setText(QStringLiteral("3"));
    p.edChar->setText(QStringLiteral("x"));
    // Glyph mode is checked so that clicking B lights it, which gives the switch a colour to
    // reset.
    p.rbGraphPatt->setChecked(true);
    click(p.stB);
    ASSERT_EQ(p.stB->color(), kLime);

    QRadioButton* radio = GetParam().type == LedType::Led7    ? p.rbLED7
                          : GetParam().type == LedType::Led14 ? p.rbLED14
                                                              : p.rbLED16;
    click(radio);
    EXPECT_EQ(p.ledType(), GetParam().type);
    EXPECT_EQ(p.edChar->text(), QString());
    EXPECT_EQ(p.edCodec->text(), QStringLiteral("0x0000"));
    // Position texts survive the switch in every layout, while only the chosen layout's edits stay
    // enabled.
    EXPECT_EQ(p.edLED14H->text(), QStringLiteral("7"));
    EXPECT_EQ(p.edLED7A->text(), QStringLiteral("3"));
    for (LedType t : {LedType::Led7, LedType::Led14, LedType::Led16})
        for (PositionEdit* e : p.positionEdits(t))
            EXPECT_EQ(e->isEnabled(), t == GetParam().type) << e->objectName().toStdString();

    // These are the segment names of all three layouts. Any name not in the case's list must be
    // hidden, and every segment must be silver.
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "A1", "A2", "D1", "D2", "G1", "G2",
                             "H", "J", "K", "L", "M", "N"}) {
        SegmentControl* s = p.segment(QString::fromLatin1(name));
        const bool shown = std::find_if(GetParam().shown.begin(), GetParam().shown.end(),
                                        [&](const char* n) { return std::string(n) == name; }) !=
                           GetParam().shown.end();
        EXPECT_EQ(s->isVisible(), shown) << name;
        EXPECT_EQ(s->color(), kSilver) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Types, LedTypeSwitch,
    ::testing::Values(VisibilityCase{LedType::Led7, {"A", "B", "C", "D", "E", "F", "G"}},
                      VisibilityCase{
                          LedType::Led14,
                          {"A", "B", "C", "D", "E", "F", "G1", "G2", "H", "J", "K", "L", "M", "N"}},
                      VisibilityCase{LedType::Led16,
                                     {"A1", "A2", "B", "C", "D1", "D2", "E", "F", "G1", "G2", "H",
                                      "J", "K", "L", "M", "N"}}));

TEST_F(LedPage, ReclickingTheCheckedTypeKeepsTheGlyphBeingDrawnAndTheList) {
    LedCoderPage& p = open(settingsWith("[LED7 Graph Patterns]\r\n0=0x003F\r\n1=0x0006\r\n"
                                        "[LED14 Graph Patterns]\r\nA=0x00F7\r\nB=0x00FC\r\n"
                                        "[LED16 Graph Patterns]\r\nA=0x03F7\r\nB=0x03FC\r\n"));
    click(p.rbGraphPatt);
    for (QRadioButton* radio : {p.rbLED7, p.rbLED14, p.rbLED16}) {
        click(radio);
        // This is read before row 0 is deleted, so afterwards it should be the only row.
        // Reclicking must not reload the list, which the file still holds in full.
        const std::string second = p.vleLEDCodec->rows().at(1).first;
        p.vleLEDCodec->setCurrentCell(0, 0);
        click(p.btnCharDel);
        click(p.stB);
        click(p.stC);
        p.edChar->setText(QStringLiteral("1"));

        click(radio);
        const std::string type = radio->objectName().toStdString();
        EXPECT_TRUE(radio->isChecked()) << type;
        // B and C are bits 1 and 2 in the 7 and 14 segment layouts, so 2 + 4 = 0x0006. In the 16
        // segment layout they are bits 2 and 3, so 4 + 8 = 0x000C.
        EXPECT_EQ(p.edCodec->text(), p.ledType() == LedType::Led16 ? QStringLiteral("0x000C")
                                                                   : QStringLiteral("0x0006"))
            << type;
        EXPECT_EQ(p.edChar->text(), QStringLiteral("1")) << type;
        EXPECT_EQ(p.stB->color(), kLime) << type;
        ASSERT_EQ(p.vleLEDCodec->rows().size(), 1u) << type;
        EXPECT_EQ(p.vleLEDCodec->rows()[0].first, second) << type;
    }
}

struct RadioSetCase {
    std::vector<const char*> buttons;
};

void PrintTo(const RadioSetCase& c, std::ostream* os) {
    *os << c.buttons.front();
}

class RadioSets : public LedPage, public ::testing::WithParamInterface<RadioSetCase> {};

TEST_P(RadioSets, FormOneExclusiveGroupWhoseCheckedButtonStaysCheckedWhenClickedAgain) {
    LedCoderPage& p = open();
    click(p.rbASM); // enables the hex marker place
    std::vector<QRadioButton*> set;
    for (const char* name : GetParam().buttons)
        set.push_back(control<QRadioButton>(name));
    QButtonGroup* group = set.front()->group();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->exclusive());
    // The group holds exactly this set, so no button from another set is in it.
    EXPECT_EQ(group->buttons().size(), static_cast<qsizetype>(set.size()));
    for (QRadioButton* b : set) {
        EXPECT_EQ(b->group(), group) << b->objectName().toStdString();
        click(b);
        // A second click on a checked radio must not uncheck it.
        click(b);
        EXPECT_TRUE(b->isChecked()) << b->objectName().toStdString();
        for (QRadioButton* other : set) {
            if (other != b) {
                EXPECT_FALSE(other->isChecked()) << other->objectName().toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Page, RadioSets,
                         ::testing::Values(RadioSetCase{{"rbLED7", "rbLED14", "rbLED16"}},
                                           RadioSetCase{{"rbGraphPatt", "rbPosPatt"}},
                                           RadioSetCase{{"rbC", "rbASM"}},
                                           RadioSetCase{{"rbPre", "rbPost"}},
                                           RadioSetCase{{"rb4Bits", "rb8Bits"}}));

TEST_F(LedPage, SavesAndRecallsASixteenSegmentPattern) {
    LedCoderPage& p = open();
    click(p.rbLED16);
    setOwnBits(p, LedType::Led16);
    dialogs.answerInput(QStringLiteral("Own bits"));
    click(p.btnLEDSave);

    ASSERT_EQ(dialogs.asked().size(), 1u);
    // The name is asked once, with this title, prompt and starting text.
    EXPECT_EQ(dialogs.asked()[0].request.title, QStringLiteral("Input Pattern Name"));
    EXPECT_EQ(dialogs.asked()[0].prompt, QStringLiteral("Please Input Pattern Name:"));
    EXPECT_EQ(dialogs.asked()[0].initial, QStringLiteral("Pattern"));
    // With edit k at position k, the sixteen positions are written from N down to A1 as one hex
    // digit each.
    EXPECT_EQ(p.vlLEDPatterns->rows(), (std::vector<ValueRow>{{"Own bits", "FEDCBA9876543210"}}));
    EXPECT_NE(settingsText().find("[LED16 Patterns]\r\nOwn bits=FEDCBA9876543210\r\n"),
              std::string::npos);

    for (PositionEdit* e : p.positionEdits(LedType::Led16))
        e->setText(QStringLiteral("N"));
    p.vlLEDPatterns->setCurrentCell(0, 0);
    // Recall overwrites the N texts. N, H and A1 are edits 15, 10 and 0, and their digits come
    // back in decimal.
    p.applyPattern();
    EXPECT_EQ(p.edLED16N->text(), QStringLiteral("15"));
    EXPECT_EQ(p.edLED16H->text(), QStringLiteral("10"));
    EXPECT_EQ(p.edLED16A1->text(), QStringLiteral("0"));
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(LedPage, DollarHexPositionSavesAsOneDigitAndRecallsInDecimal) {
    LedCoderPage& p = open();
    click(p.rbLED14);
    setOwnBits(p, LedType::Led14);
    // "$A" reads as hex 10 and " 3" converts despite its leading blank. They are saved as A and 3,
    // the first two digits of the pattern, followed by L at 11 (B) and K at 10 (A).
    p.edLED14N->setText(QStringLiteral("$A"));
    p.edLED14M->setText(QStringLiteral(" 3"));
    dialogs.answerInput(QStringLiteral("hex"));
    click(p.btnLEDSave);
    EXPECT_EQ(p.vlLEDPatterns->rows(), (std::vector<ValueRow>{{"hex", "A3BA9876543210"}}));
    p.edLED14N->setText(QStringLiteral("N"));
    p.vlLEDPatterns->setCurrentCell(0, 0);
    p.applyPattern();
    EXPECT_EQ(p.edLED14N->text(), QStringLiteral("10"));
    EXPECT_EQ(p.edLED14M->text(), QStringLiteral("3"));
}

// Recall fills G, F and E from "654" and stops at D, which keeps its text, and then shows the
// bad-positions message.
TEST_F(LedPage, RecallStopsAtABadCharacterKeepingTheEditsAlreadySet) {
    LedCoderPage& p = open(settingsWith("[LED7 Patterns]\r\nshort=654\r\n"));
    p.vlLEDPatterns->setCurrentCell(0, 0);
    p.applyPattern();
    EXPECT_EQ(p.edLED7G->text(), QStringLiteral("6"));
    EXPECT_EQ(p.edLED7E->text(), QStringLiteral("4"));
    EXPECT_EQ(p.edLED7D->text(), QStringLiteral("N"));
    expectOneMessage(kBadPositions, QStringLiteral("错误"), MsgIcon::Error);
}

TEST_F(LedPage, RecallTakesThePatternOfTheFirstRowOfAName) {
    // Names are compared ignoring case, so selecting ONE at row 2 still recalls One from row 0,
    // which gives G the 6.
    LedCoderPage& p = open(settingsWith("[LED7 Patterns]\r\nOne=6543210\r\nother=0123456\r\n"));
    p.vlLEDPatterns->appendRow({"ONE", "0000000"});
    p.vlLEDPatterns->setCurrentCell(2, 0);
    p.applyPattern();
    EXPECT_EQ(p.edLED7G->text(), QStringLiteral("6"));
}

struct SaveFailureCase {
    LedType type;
    const char* title;
};

void PrintTo(const SaveFailureCase& c, std::ostream* os) {
    *os << static_cast<int>(c.type) << " segments";
}

class PatternSaveFailure : public LedPage, public ::testing::WithParamInterface<SaveFailureCase> {};

TEST_P(PatternSaveFailure, ReportsBadPositionsWithoutAskingForAName) {
    LedCoderPage& p = open();
    p.selectLedType(GetParam().type);
    setOwnBits(p, GetParam().type);
    p.positionEdits(GetParam().type)[1]->setText(QStringLiteral("Q"));
    click(p.btnLEDSave);
    // The seven-segment layout reports under the title "Error", the other two under the title
    // their other errors use.
    expectOneMessage(kBadPositions, QString::fromUtf8(GetParam().title), MsgIcon::Error);
    // The positions are checked before the name dialog, so nothing is asked and nothing is listed.
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_TRUE(p.vlLEDPatterns->rows().empty());
}

INSTANTIATE_TEST_SUITE_P(Types, PatternSaveFailure,
                         ::testing::Values(SaveFailureCase{LedType::Led7, "Error"},
                                           SaveFailureCase{LedType::Led14, "错误"},
                                           SaveFailureCase{LedType::Led16, "错误"}));

TEST_F(LedPage, RefusesBlankAndUnstorableNamesAndHonoursCancel) {
    LedCoderPage& p = open();
    setOwnBits(p, LedType::Led7);
    const std::string before = settingsText();

    // An answer of nullopt is a cancelled dialog: nothing is saved and no message appears.
    dialogs.answerInput(std::nullopt);
    click(p.btnLEDSave);
    EXPECT_TRUE(dialogs.shown().empty());

    // A name made only of blanks is refused with a message.
    dialogs.answerInput(QStringLiteral("   "));
    click(p.btnLEDSave);
    expectOneMessage(QStringLiteral("请输入方案名!"), QStringLiteral("错误"), MsgIcon::Error);

    // Names holding "=", a leading ";" or a leading "[" are each refused with one error message.
    for (const char* name : {"a=b", ";note", "[x]"}) {
        dialogs.clear();
        dialogs.answerInput(QString::fromLatin1(name));
        click(p.btnLEDSave);
        ASSERT_EQ(dialogs.shown().size(), 1u) << name;
        EXPECT_EQ(dialogs.shown()[0].title, QStringLiteral("错误"));
    }
    EXPECT_TRUE(p.vlLEDPatterns->rows().empty());
    // No refused or cancelled save touches the file.
    EXPECT_EQ(settingsText(), before);
}

TEST_F(LedPage, ASecondPatternUnderAnExistingNameKeepsTheFirstInTheFile) {
    LedCoderPage& p = open();
    setOwnBits(p, LedType::Led7);
    dialogs.answerInput(QStringLiteral("Mine"));
    click(p.btnLEDSave);
    p.edLED7A->setText(QStringLiteral("7"));
    dialogs.answerInput(QStringLiteral("mine"));
    click(p.btnLEDSave);
    // The list takes the second entry, but the file keeps only the first, since the keys match
    // ignoring case. A reload by a layout switch then shows what the file holds.
    EXPECT_EQ(p.vlLEDPatterns->rows(),
              (std::vector<ValueRow>{{"Mine", "6543210"}, {"mine", "6543217"}}));
    EXPECT_NE(settingsText().find("[LED7 Patterns]\r\nMine=6543210\r\n"), std::string::npos);
    EXPECT_EQ(settingsText().find("6543217"), std::string::npos);

    click(p.rbLED14);
    click(p.rbLED7);
    EXPECT_EQ(p.vlLEDPatterns->rows(), (std::vector<ValueRow>{{"Mine", "6543210"}}));
}

TEST_F(LedPage, PatternsStayWithTheirLayoutAcrossSwitches) {
    LedCoderPage& p = open(settingsWith("[LED16 Patterns]\r\nsixteen=FEDCBA9876543210\r\n"));
    click(p.rbLED14);
    setOwnBits(p, LedType::Led14);
    dialogs.answerInput(QStringLiteral("fourteen"));
    click(p.btnLEDSave);
    click(p.rbLED16);
    EXPECT_EQ(p.vlLEDPatterns->rows(), (std::vector<ValueRow>{{"sixteen", "FEDCBA9876543210"}}));
    click(p.rbLED14);
    EXPECT_EQ(p.vlLEDPatterns->rows(), (std::vector<ValueRow>{{"fourteen", "DCBA9876543210"}}));
    const std::string text = settingsText();
    EXPECT_NE(text.find("[LED14 Patterns]\r\nfourteen=DCBA9876543210\r\n"), std::string::npos);
    // No LED7 section is written, as only the LED14 list changed.
    EXPECT_EQ(text.find("LED7 Patterns"), std::string::npos);
}

TEST_F(LedPage, DeletesAPatternOnlyWhenConfirmed) {
    LedCoderPage& p = open(settingsWith("[LED7 Patterns]\r\nkeep=6543210\r\ngone=0123456\r\n"));
    p.vlLEDPatterns->setCurrentCell(1, 0);
    dialogs.answerMessage(MsgResult::Cancel);
    click(p.btnLEDDelete);
    // The question offers OK and Cancel, and Cancel leaves both rows.
    expectOneMessage(QStringLiteral("Are you sure to delete this pattern?"),
                     QStringLiteral("Delect!"), MsgIcon::Warning);
    EXPECT_EQ(dialogs.shown()[0].buttons, MsgButtons::OkCancel);
    EXPECT_EQ(p.vlLEDPatterns->rows().size(), 2u);

    dialogs.answerMessage(MsgResult::Ok);
    click(p.btnLEDDelete);
    // OK removes the row from the list and from the file.
    EXPECT_EQ(p.vlLEDPatterns->rows(), (std::vector<ValueRow>{{"keep", "6543210"}}));
    EXPECT_NE(settingsText().find("[LED7 Patterns]\r\nkeep=6543210\r\n"), std::string::npos);
    EXPECT_EQ(settingsText().find("gone"), std::string::npos);
}

TEST_F(LedPage, DeleteAndRecallOnAnEmptyPatternListDoNothing) {
    LedCoderPage& p = open();
    click(p.btnLEDDelete);
    p.applyPattern();
    EXPECT_TRUE(dialogs.shown().empty());
    // An empty list still shows one blank row, and neither action changes it or shows a message.
    EXPECT_EQ(p.vlLEDPatterns->rowCount(), 1); // the blank row of an empty list
}

struct ClickCase {
    LedType type;
    std::vector<const char*> clicks;
    const char* code;
};

void PrintTo(const ClickCase& c, std::ostream* os) {
    *os << static_cast<int>(c.type) << " segments:";
    for (const char* s : c.clicks)
        *os << ' ' << s;
}

class GlyphModeClicks : public LedPage, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(GlyphModeClicks, LightSegmentsAndWriteTheCode) {
    LedCoderPage& p = open();
    p.selectLedType(GetParam().type);
    click(p.rbGraphPatt);
    for (const char* name : GetParam().clicks)
        click(p.segment(QString::fromLatin1(name)));
    EXPECT_EQ(p.edCodec->text(), QString::fromLatin1(GetParam().code));
}

// These are the same sequences and codes as the helper test, now produced by clicks on the page in
// glyph mode.
INSTANTIATE_TEST_SUITE_P(Sequences, GlyphModeClicks,
                         ::testing::Values(ClickCase{LedType::Led7, {"A", "B", "G"}, "0x0043"},
                                           ClickCase{LedType::Led7, {"A", "B", "G", "B"}, "0x0041"},
                                           ClickCase{LedType::Led16, {"N"}, "0x8000"},
                                           ClickCase{LedType::Led16, {"N", "B"}, "0x8004"},
                                           ClickCase{LedType::Led14, {"N"}, "0x2000"},
                                           ClickCase{LedType::Led14, {"N", "B"}, "0x2002"}));

TEST_F(LedPage, AClickedSegmentTurnsLimeAndBackToSilver) {
    LedCoderPage& p = open();
    click(p.rbGraphPatt);
    click(p.stG);
    EXPECT_EQ(p.stG->color(), kLime);
    click(p.stG);
    EXPECT_EQ(p.stG->color(), kSilver);
    // A second click darkens the segment and clears its bit again.
    EXPECT_EQ(p.edCodec->text(), QStringLiteral("0x0000"));
}

TEST_F(LedPage, PositionModeFocusesTheSegmentsEditWithItsTextSelected) {
    LedCoderPage& p = open();
    // Focus is checked below, so the page's window is made active first.
    p.activateWindow();
    QApplication::setActiveWindow(&p);
    click(p.rbLED16);
    p.edLED16K->setText(QStringLiteral("12"));
    // In position mode, the default, a segment click focuses its edit and selects its text instead
    // of changing the code.
    click(p.stK);
    EXPECT_TRUE(p.edLED16K->hasFocus());
    EXPECT_EQ(p.edLED16K->selectedText(), QStringLiteral("12"));
    EXPECT_EQ(p.edCodec->text(), QStringLiteral("0x0000"));

    click(p.rbLED14);
    click(p.stG1);
    EXPECT_TRUE(p.edLED14G1->hasFocus());
}

TEST_F(LedPage, ShowingAGlyphLightsExactlyItsSegments) {
    LedCoderPage& p = open(settingsWith("[LED14 Graph Patterns]\r\nx=0x3FFF\r\na=0x0001\r\n"));
    click(p.rbLED14);
    p.vleLEDCodec->setCurrentCell(0, 0);
    // 0x3FFF sets bits 0 to 13, which lights every segment of the fourteen-segment layout.
    p.showGlyph();
    for (const std::string& name : segmentNames(LedType::Led14))
        EXPECT_EQ(p.segment(QString::fromStdString(name))->color(), kLime) << name;

    p.vleLEDCodec->setCurrentCell(1, 0);
    p.showGlyph();
    EXPECT_EQ(p.edChar->text(), QStringLiteral("a"));
    EXPECT_EQ(p.edCodec->text(), QStringLiteral("0x0001"));
    for (const std::string& name : segmentNames(LedType::Led14))
        EXPECT_EQ(p.segment(QString::fromStdString(name))->color(), name == "A" ? kLime : kSilver)
            << name;
    // Showing a glyph leaves the mode as it was.
    EXPECT_TRUE(p.rbPosPatt->isChecked());
}

TEST_F(LedPage, ShowingAnUnreadableGlyphReportsItAndLeavesTheColours) {
    LedCoderPage& p = open(settingsWith("[LED7 Graph Patterns]\r\nq=0xZZ\r\n"));
    p.stA->setColor(kLime);
    p.vleLEDCodec->setCurrentCell(0, 0);
    p.showGlyph();
    // 0xZZ does not convert, so the message appears and the colours stay, yet edCodec takes the
    // text as it is.
    expectOneMessage(QStringLiteral("字符编码错!"), QStringLiteral("错误"), MsgIcon::Error);
    EXPECT_EQ(p.stA->color(), kLime);
    EXPECT_EQ(p.edCodec->text(), QStringLiteral("0xZZ"));
}

TEST_F(LedPage, AddsGlyphsAndKeepsTheFirstCodeOfAKeyInTheFile) {
    LedCoderPage& p = open();
    click(p.rbGraphPatt);
    click(p.stB);
    click(p.stC);
    p.edChar->setText(QStringLiteral("1"));
    // B and C give 0x0006; adding A then gives 0x0007 under the same key.
    click(p.btnCharAdd);
    click(p.stA);
    click(p.btnCharAdd);
    EXPECT_EQ(p.vleLEDCodec->rows(), (std::vector<ValueRow>{{"1", "0x0006"}, {"1", "0x0007"}}));
    // Both rows are listed, but the file keeps the first code of key 1.
    EXPECT_NE(settingsText().find("[LED7 Graph Patterns]\r\n1=0x0006\r\n"), std::string::npos);

    click(p.rbLED16);
    click(p.rbLED7);
    EXPECT_EQ(p.vleLEDCodec->rows(), (std::vector<ValueRow>{{"1", "0x0006"}}));
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(LedPage, AddRefusesAMissingKeyAnUnstorableKeyAndAnUnreadableCode) {
    LedCoderPage& p = open(settingsWith("[LED7 Graph Patterns]\r\nq=bad\r\n"));
    // With edChar empty, Add asks for a key.
    click(p.btnCharAdd);
    expectOneMessage(QStringLiteral("请在下方编辑框内填入相应字符或标识!"), QStringLiteral("错误"),
                     MsgIcon::Error);

    dialogs.clear();
    p.edChar->setText(QStringLiteral("="));
    click(p.btnCharAdd);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].title, QStringLiteral("错误"));

    dialogs.clear();
    p.vleLEDCodec->setCurrentCell(0, 0);
    p.showGlyph(); // loads the unreadable code, and says so
    dialogs.clear();
    p.edChar->setText(QStringLiteral("r"));
    // The loaded code does not convert, so Add refuses it and the list keeps its one row.
    click(p.btnCharAdd);
    expectOneMessage(QStringLiteral("请首先单击左边相应图形进行编码。"), QStringLiteral("错误"),
                     MsgIcon::Error);
    EXPECT_EQ(p.vleLEDCodec->rows().size(), 1u);
}

// Builds an LED7 glyph section of count keys, k0, k1 and so on, each with code 0x0001.
std::string glyphSectionWith(int count) {
    std::string text = "[LED7 Graph Patterns]\r\n";
    for (int i = 0; i < count; ++i)
        text += "k" + std::to_string(i) + "=0x0001\r\n";
    return settingsWith(text);
}

TEST_F(LedPage, TheListHoldsAtMostFiftyNineGlyphs) {
    // 58 rows plus one makes 59, which is accepted. A sixtieth add is refused with a message, and
    // the list stays at 59.
    LedCoderPage& p = open(glyphSectionWith(58));
    p.edChar->setText(QStringLiteral("new"));
    click(p.btnCharAdd);
    EXPECT_EQ(p.vleLEDCodec->rows().size(), 59u);
    EXPECT_TRUE(dialogs.shown().empty());

    p.edChar->setText(QStringLiteral("newer"));
    click(p.btnCharAdd);
    expectOneMessage(QStringLiteral("Sorry, 每次转换不能超过60个字符！"), QStringLiteral("错误"),
                     MsgIcon::Error);
    EXPECT_EQ(p.vleLEDCodec->rows().size(), 59u);
}

TEST_F(LedPage, ReplaceRewritesTheFirstRowOfTheSelectedKey) {
    LedCoderPage& p = open(settingsWith("[LED7 Graph Patterns]\r\nA=0x0077\r\nb=0x007C\r\n"));
    p.vleLEDCodec->appendRow({"a", "0x0001"});
    p.vleLEDCodec->setCurrentCell(2, 0);
    click(p.btnCharReplace); // edChar empty: nothing happens
    EXPECT_EQ(p.vleLEDCodec->rows()[0].second, "0x0077");

    // The key comes from the selected row, not from edChar, so this text has no effect.
    p.edChar->setText(QStringLiteral("ignored"));
    click(p.rbGraphPatt);
    click(p.stG);
    click(p.btnCharReplace);
    // Row 2's key a matches A at row 0 ignoring case. That first row takes G's code 0x0040 and
    // keeps its key, and row 2 is left as it was.
    EXPECT_EQ(p.vleLEDCodec->rows(),
              (std::vector<ValueRow>{{"A", "0x0040"}, {"b", "0x007C"}, {"a", "0x0001"}}));
    EXPECT_NE(settingsText().find("[LED7 Graph Patterns]\r\nA=0x0040\r\nb=0x007C\r\n"),
              std::string::npos);
}

TEST_F(LedPage, ADeletedGlyphComesBackWithTheNextReload) {
    LedCoderPage& p = open(settingsWith("[LED7 Graph Patterns]\r\n0=0x003F\r\n1=0x0006\r\n"));
    const std::string before = settingsText();
    p.vleLEDCodec->setCurrentCell(0, 0);
    // Delete drops the row from the list only. The file is unchanged, and the next reload brings
    // the row back.
    click(p.btnCharDel);
    EXPECT_EQ(p.vleLEDCodec->rows(), (std::vector<ValueRow>{{"1", "0x0006"}}));
    EXPECT_EQ(settingsText(), before);
    click(p.rbLED14);
    click(p.rbLED7);
    EXPECT_EQ(p.vleLEDCodec->rows().size(), 2u);
}

// Ways a settings file stops taking writes that root cannot get around.
enum class Breakage {
    // The file stays readable, but its name leaves no room for the name of
    // the temporary file that a write goes through.
    LongName,
    // The settings path is replaced by a folder after loading.
    PathIsAFolder,
    // The folder holding the file is removed after loading.
    FolderRemoved,
};

struct WriteCase {
    const char* action;
    Breakage breakage;
    std::function<void(LedCoderPage&, ScriptedDialogs&)> run;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.action << ", "
        << (c.breakage == Breakage::LongName        ? "long name"
            : c.breakage == Breakage::PathIsAFolder ? "path is a folder"
                                                    : "folder removed");
}

class SettingsWriteFailure : public LedPage, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(SettingsWriteFailure, ReportsTheFileAndLeavesTheListsAsTheFileHasThem) {
    const WriteCase& write = GetParam();
    const std::filesystem::path folder = dir.file("settings");
    std::filesystem::create_directory(folder);
    // 251 characters plus .INI give a 255-character file name.
    const std::string name =
        write.breakage == Breakage::LongName ? std::string(251, 'z') + ".INI" : "zantrel.INI";
    state.settingsPath = (folder / name).string();
    LedCoderPage& p = open(settingsWith("[LED7 Patterns]\r\nmine=6543210\r\n"
                                        "[LED7 Graph Patterns]\r\n0=0x003F\r\n1=0x0006\r\n"));
    const auto patterns = p.vlLEDPatterns->rows();
    const auto glyphs = p.vleLEDCodec->rows();
    ASSERT_EQ(glyphs.size(), 2u);
    // The breakage comes after the page is open, so the lists load first and only the write fails.
    if (write.breakage == Breakage::PathIsAFolder) {
        std::filesystem::remove(state.settingsPath);
        std::filesystem::create_directory(state.settingsPath);
    } else if (write.breakage == Breakage::FolderRemoved) {
        std::filesystem::remove_all(folder);
    }

    write.run(p, dialogs);

    ASSERT_FALSE(dialogs.shown().empty());
    const auto& shown = dialogs.shown().back();
    const QString path = QString::fromStdString(state.settingsPath);
    // The message must start with the file path and a line feed, and carry some reason text after
    // it.
    EXPECT_TRUE(shown.text.startsWith(path + QLatin1Char('\n'))) << shown.text.toStdString();
    EXPECT_GT(shown.text.size(), path.size() + 1) << "no reason given";
    EXPECT_EQ(shown.title, QStringLiteral("错误"));
    EXPECT_EQ(shown.icon, MsgIcon::Error);
    // A failed write leaves both lists as they were loaded.
    EXPECT_EQ(p.vlLEDPatterns->rows(), patterns);
    EXPECT_EQ(p.vleLEDCodec->rows(), glyphs);

    // Only with the long name can the file still be read, so it is checked for the new key and
    // reloaded through a layout switch.
    if (write.breakage == Breakage::LongName) {
        EXPECT_EQ(readFileBytes(state.settingsPath).find("new"), std::string::npos);
        p.rbLED14->click();
        p.rbLED7->click();
        EXPECT_EQ(p.vlLEDPatterns->rows(), patterns);
        EXPECT_EQ(p.vleLEDCodec->rows(), glyphs);
    }
}

// A free helper for the write steps below, which run outside the fixture and cannot use its click.
void mouseClick(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

void savePattern(LedCoderPage& p, ScriptedDialogs& d) {
    // Every position set to 1 converts, so the save reaches the write.
    for (PositionEdit* e : p.positionEdits(LedType::Led7))
        e->setText(QStringLiteral("1"));
    d.answerInput(QStringLiteral("new"));
    mouseClick(p.btnLEDSave);
}

void deletePattern(LedCoderPage& p, ScriptedDialogs& d) {
    p.vlLEDPatterns->setCurrentCell(0, 0);
    d.answerMessage(MsgResult::Ok);
    mouseClick(p.btnLEDDelete);
}

void addGlyph(LedCoderPage& p, ScriptedDialogs&) {
    p.edChar->setText(QStringLiteral("new"));
    mouseClick(p.btnCharAdd);
}

void replaceGlyph(LedCoderPage& p, ScriptedDialogs&) {
    // Row 1 holds key 1, and lighting A in glyph mode gives the new code that Replace writes.
    p.vleLEDCodec->setCurrentCell(1, 0);
    p.edChar->setText(QStringLiteral("1"));
    mouseClick(p.rbGraphPatt);
    mouseClick(p.stA);
    mouseClick(p.btnCharReplace);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, SettingsWriteFailure,
    ::testing::Values(WriteCase{"save pattern", Breakage::LongName, savePattern},
                      WriteCase{"delete pattern", Breakage::LongName, deletePattern},
                      WriteCase{"add glyph", Breakage::LongName, addGlyph},
                      WriteCase{"replace glyph", Breakage::LongName, replaceGlyph},
                      WriteCase{"add glyph", Breakage::PathIsAFolder, addGlyph},
                      WriteCase{"add glyph", Breakage::FolderRemoved, addGlyph},
                      WriteCase{"save pattern", Breakage::FolderRemoved, savePattern}));

TEST_F(LedPage, EncodesTheBuiltInDigitsWhenTheGlyphListIsEmpty) {
    LedCoderPage& p = open();
    setOwnBits(p, LedType::Led7);
    click(p.btnEncode);
    const QStringList lines = memoLines(p);
    ASSERT_EQ(lines.size(), 20); // the header's own line feed adds an empty line
    EXPECT_EQ(lines[0], QStringLiteral("const unsigned char LED7Code[]={"));
    EXPECT_EQ(lines[1], QString());
    // Entries are tab-indented, with the digit after //, and the last one, F, has no comma.
    EXPECT_EQ(lines[2], QStringLiteral("\t0x3F,\t\t// 0"));
    EXPECT_EQ(lines[17], QStringLiteral("\t0x71\t\t// F"));
    EXPECT_EQ(lines[18], QStringLiteral("};"));
    EXPECT_EQ(lines[19], QStringLiteral(" "));

    click(p.rbASM);
    // The leading and trailing blanks of both edits are dropped in the output.
    p.edLEDDB->setText(QStringLiteral(" .db "));
    p.edHex->setText(QStringLiteral(" 0x"));
    click(p.rbPre);
    click(p.rb4Bits);
    click(p.cbLEDReverse);
    click(p.btnEncode);
    // In assembler each digit takes an LSB line and an MSB line, with 0x placed before the hex
    // digits.
    EXPECT_EQ(memoLines(p).mid(0, 3),
              (QStringList{QStringLiteral("LED7Code:"), QStringLiteral("\t.db\t0x00\t\t; 0 LSB"),
                           QStringLiteral("\t.db\t0x0C\t\t; 0 MSB")}));
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(LedPage, EncodesTheGlyphListWhenItHoldsGlyphs) {
    LedCoderPage& p = open(settingsWith("[LED14 Graph Patterns]\r\nA=0x00F7\r\n"));
    click(p.rbLED14);
    setOwnBits(p, LedType::Led14);
    click(p.rbASM);
    click(p.btnEncode);
    // By default the assembler output uses DB and an H suffix with a leading 0, two lines per
    // glyph: 0x00F7 gives 0F7H and 000H.
    EXPECT_EQ(memoLines(p),
              (QStringList{QStringLiteral("LED14Char:\t\t; Character Encode"),
                           QStringLiteral("\tDB\t0F7H\t\t; A LSB"),
                           QStringLiteral("\tDB\t000H\t\t; A MSB"), QStringLiteral(" ")}));
}

TEST_F(LedPage, EncodeWithBadPositionsReportsAndKeepsTheMemo) {
    LedCoderPage& p = open();
    click(p.rbLED14);
    setOwnBits(p, LedType::Led14);
    p.edLED14C->setText(QStringLiteral("2 ")); // a trailing blank does not convert
    const QString help = p.mLEDCode->toPlainText();
    click(p.btnEncode);
    expectOneMessage(kBadPositions, QStringLiteral("错误"), MsgIcon::Error);
    // The memo keeps the help text when encoding is refused.
    EXPECT_EQ(p.mLEDCode->toPlainText(), help);
}

TEST_F(LedPage, CodeTypeEnablesTheAssemblerOptions) {
    LedCoderPage& p = open();
    // These options follow the code type: they are enabled for assembler and disabled for C.
    const auto options = {static_cast<QWidget*>(p.lDataDef), static_cast<QWidget*>(p.edLEDDB),
                          static_cast<QWidget*>(p.gbHex),    static_cast<QWidget*>(p.edHex),
                          static_cast<QWidget*>(p.rbPre),    static_cast<QWidget*>(p.rbPost)};
    click(p.rbASM);
    for (QWidget* w : options)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    click(p.rbC);
    for (QWidget* w : options)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
}

TEST_F(LedPage, CopyPutsTheWholeResultOnTheClipboardAndHelpBringsTheHelpBack) {
    LedCoderPage& p = open();
    setOwnBits(p, LedType::Led7);
    click(p.btnEncode);
    const QString code = p.mLEDCode->toPlainText();
    click(p.btnCopyTo);
    // Copy takes the whole memo text and leaves no selection behind.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), code);
    EXPECT_FALSE(p.mLEDCode->textCursor().hasSelection());

    click(p.btnHelp);
    EXPECT_TRUE(
        p.mLEDCode->toPlainText().startsWith(QStringLiteral("欢迎使用Zantrel之LED编码器！")));
}

} // namespace
