/*
 * Builds the colour-code resistor page: a drawn resistor body with five stripes and their colour
 * names, a grid of colour buttons with one column per band, unit and band-count choices, and a
 * read-only reference text with two example pictures. The button grid is table-driven: each
 * kColourButtons entry ties a member pointer, its handler, the object name, the column, the row
 * and the colour, so a single loop creates and connects every button. chooseColour sends a colour
 * to applyBandColour. Only when that succeeds does it repaint the band's stripe and name and
 * recompute the shown value. The constructor creates every widget before setBandCount and
 * setInitialResistorState use them.
 */
#include "calc/color_resistor_page.h"

#include "app/page_support.h"
#include "app/services.h"
#include "calc/resistor_drawing.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

// The digits sit at character indexes 0, 4, 14 and 20 here and 0, 4, 9, 13 and 19 in the five-band
// text. createResistorGroup places the stripes from these indexes, so changing the spacing moves
// the stripes.
const QString kFourBandNumbers = QStringLiteral("1   2         3     4");
const QString kFiveBandNumbers = QStringLiteral("1   2    3   4     5");
// Translated on each call, so the prefix follows whichever translator is installed at that moment.
QString tolerancePrefix() {
    return QCoreApplication::translate("ColorResistorPage", "精度: ");
}

using P = ColorResistorPage;

// One colour button: the page member that receives the widget, the slot its click is connected to,
// its object name, its grid position and the colour it applies.
struct ColourButtonEntry {
    QPushButton* P::*button;
    void (P::*handler)();
    const char* name;
    int band; // 1 to 5, also the column
    // Row within the column: 0 to 9 for the digit columns, up to 11 in the multiplier column;
    // createColourButtons multiplies it by the row pitch.
    int row;
    BandColour colour;
};

// The tolerance column has blank buttons in the black and gray rows: they
// stand for a resistor without a tolerance band.
const ColourButtonEntry kColourButtons[] = {
    {&P::sb1Black, &P::sb1BlackClick, "sb1Black", 1, 0, BandColour::Black},
    {&P::sb1Brown, &P::sb1BrownClick, "sb1Brown", 1, 1, BandColour::Brown},
    {&P::sb1Red, &P::sb1RedClick, "sb1Red", 1, 2, BandColour::Red},
    {&P::sb1Orange, &P::sb1OrangeClick, "sb1Orange", 1, 3, BandColour::Orange},
    {&P::sb1Yellow, &P::sb1YellowClick, "sb1Yellow", 1, 4, BandColour::Yellow},
    {&P::sb1Green, &P::sb1GreenClick, "sb1Green", 1, 5, BandColour::Green},
    {&P::sb1Blue, &P::sb1BlueClick, "sb1Blue", 1, 6, BandColour::Blue},
    {&P::sb1Purple, &P::sb1PurpleClick, "sb1Purple", 1, 7, BandColour::Purple},
    {&P::sb1Gray, &P::sb1GrayClick, "sb1Gray", 1, 8, BandColour::Gray},
    {&P::sb1White, &P::sb1WhiteClick, "sb1White", 1, 9, BandColour::White},
    {&P::sb2Black, &P::sb2BlackClick, "sb2Black", 2, 0, BandColour::Black},
    {&P::sb2Brown, &P::sb2BrownClick, "sb2Brown", 2, 1, BandColour::Brown},
    {&P::sb2Red, &P::sb2RedClick, "sb2Red", 2, 2, BandColour::Red},
    {&P::sb2Orange, &P::sb2OrangeClick, "sb2Orange", 2, 3, BandColour::Orange},
    {&P::sb2Yellow, &P::sb2YellowClick, "sb2Yellow", 2, 4, BandColour::Yellow},
    {&P::sb2Green, &P::sb2GreenClick, "sb2Green", 2, 5, BandColour::Green},
    {&P::sb2Blue, &P::sb2BlueClick, "sb2Blue", 2, 6, BandColour::Blue},
    {&P::sb2Purple, &P::sb2PurpleClick, "sb2Purple", 2, 7, BandColour::Purple},
    {&P::sb2Gray, &P::sb2GrayClick, "sb2Gray", 2, 8, BandColour::Gray},
    {&P::sb2White, &P::sb2WhiteClick, "sb2White", 2, 9, BandColour::White},
    {&P::sb3Black, &P::sb3BlackClick, "sb3Black", 3, 0, BandColour::Black},
    {&P::sb3Brown, &P::sb3BrownClick, "sb3Brown", 3, 1, BandColour::Brown},
    {&P::sb3Red, &P::sb3RedClick, "sb3Red", 3, 2, BandColour::Red},
    {&P::sb3Orange, &P::sb3OrangeClick, "sb3Orange", 3, 3, BandColour::Orange},
    {&P::sb3Yellow, &P::sb3YellowClick, "sb3Yellow", 3, 4, BandColour::Yellow},
    {&P::sb3Green, &P::sb3GreenClick, "sb3Green", 3, 5, BandColour::Green},
    {&P::sb3Blue, &P::sb3BlueClick, "sb3Blue", 3, 6, BandColour::Blue},
    {&P::sb3Purple, &P::sb3PurpleClick, "sb3Purple", 3, 7, BandColour::Purple},
    {&P::sb3Gray, &P::sb3GrayClick, "sb3Gray", 3, 8, BandColour::Gray},
    {&P::sb3White, &P::sb3WhiteClick, "sb3White", 3, 9, BandColour::White},
    {&P::sb4Black, &P::sb4BlackClick, "sb4Black", 4, 0, BandColour::Black},
    {&P::sb4Brown, &P::sb4BrownClick, "sb4Brown", 4, 1, BandColour::Brown},
    {&P::sb4Red, &P::sb4RedClick, "sb4Red", 4, 2, BandColour::Red},
    {&P::sb4Orange, &P::sb4OrangeClick, "sb4Orange", 4, 3, BandColour::Orange},
    {&P::sb4Yellow, &P::sb4YellowClick, "sb4Yellow", 4, 4, BandColour::Yellow},
    {&P::sb4Green, &P::sb4GreenClick, "sb4Green", 4, 5, BandColour::Green},
    {&P::sb4Blue, &P::sb4BlueClick, "sb4Blue", 4, 6, BandColour::Blue},
    {&P::sb4Purple, &P::sb4PurpleClick, "sb4Purple", 4, 7, BandColour::Purple},
    {&P::sb4Gray, &P::sb4GrayClick, "sb4Gray", 4, 8, BandColour::Gray},
    {&P::sb4White, &P::sb4WhiteClick, "sb4White", 4, 9, BandColour::White},
    {&P::sb4Gold, &P::sb4GoldClick, "sb4Gold", 4, 10, BandColour::Gold},
    {&P::sb4Silver, &P::sb4SilverClick, "sb4Silver", 4, 11, BandColour::Silver},
    {&P::sb5Black, &P::sb5BlackClick, "sb5Black", 5, 0, BandColour::None},
    {&P::sb5Brown, &P::sb5BrownClick, "sb5Brown", 5, 1, BandColour::Brown},
    {&P::sb5Red, &P::sb5RedClick, "sb5Red", 5, 2, BandColour::Red},
    {&P::sb5Gold, &P::sb5GoldClick, "sb5Gold", 5, 3, BandColour::Gold},
    {&P::sb5Silver, &P::sb5SilverClick, "sb5Silver", 5, 4, BandColour::Silver},
    {&P::sb5Green, &P::sb5GreenClick, "sb5Green", 5, 5, BandColour::Green},
    {&P::sb5Blue, &P::sb5BlueClick, "sb5Blue", 5, 6, BandColour::Blue},
    {&P::sb5Purple, &P::sb5PurpleClick, "sb5Purple", 5, 7, BandColour::Purple},
    {&P::sb5Gray, &P::sb5GrayClick, "sb5Gray", 5, 8, BandColour::None},
    {&P::sb5White, &P::sb5WhiteClick, "sb5White", 5, 9, BandColour::White},
};

// Blends each RGB channel linearly: a bShare of 0 gives a, 1 gives b, and 0.65 keeps 35% of a.
// Alpha is not blended; fromRgbF makes the result opaque.
QColor mixed(const QColor& a, const QColor& b, qreal bShare) {
    return QColor::fromRgbF(a.redF() * (1 - bShare) + b.redF() * bShare,
                            a.greenF() * (1 - bShare) + b.greenF() * bShare,
                            a.blueF() * (1 - bShare) + b.blueF() * bShare);
}

// A missing band is drawn in the button face, as if there were no paint.
QColor stripeColour(BandColour colour, const QPalette& palette) {
    const auto& rgb = bandColourInfo(colour).stripe;
    // A colour with no stripe RGB takes the palette's button colour, so a None band looks
    // unpainted.
    return rgb ? QColor(rgb->r, rgb->g, rgb->b) : palette.color(QPalette::Button);
}

// The names above the drawn bands have room for three or four letters.
struct BandLabel {
    BandColour colour;
    const char* text;
};
// The texts are only marked for extraction here. bandLabelText translates them at lookup time
// under the same "ResistorBandLabels" context, so the two contexts must stay equal.
constexpr BandLabel kBandLabels[] = {
    {BandColour::Black, QT_TRANSLATE_NOOP("ResistorBandLabels", "黑")},
    {BandColour::Brown, QT_TRANSLATE_NOOP("ResistorBandLabels", "棕")},
    {BandColour::Red, QT_TRANSLATE_NOOP("ResistorBandLabels", "红")},
    {BandColour::Orange, QT_TRANSLATE_NOOP("ResistorBandLabels", "橙")},
    {BandColour::Yellow, QT_TRANSLATE_NOOP("ResistorBandLabels", "黄")},
    {BandColour::Green, QT_TRANSLATE_NOOP("ResistorBandLabels", "绿")},
    {BandColour::Blue, QT_TRANSLATE_NOOP("ResistorBandLabels", "蓝")},
    {BandColour::Purple, QT_TRANSLATE_NOOP("ResistorBandLabels", "紫")},
    {BandColour::Gray, QT_TRANSLATE_NOOP("ResistorBandLabels", "灰")},
    {BandColour::White, QT_TRANSLATE_NOOP("ResistorBandLabels", "白")},
    {BandColour::Gold, QT_TRANSLATE_NOOP("ResistorBandLabels", "金")},
    {BandColour::Silver, QT_TRANSLATE_NOOP("ResistorBandLabels", "银")},
    {BandColour::None, QT_TRANSLATE_NOOP("ResistorBandLabels", "无")},
};

QString bandLabelText(BandColour colour) {
    // A linear search; a colour missing from the table yields an empty label.
    for (const BandLabel& label : kBandLabels) {
        if (label.colour == colour)
            return QCoreApplication::translate("ResistorBandLabels", label.text);
    }
    return {};
}

QString bandColourName(BandColour colour) {
    // Translated under the "ResistorBands" context, which differs from the short labels' context.
    return QCoreApplication::translate("ResistorBands", bandColourInfo(colour).name);
}

// A push button whose caption is written in the colour it stands for. Pale
// inks (white, silver, yellow, orange) would vanish on the light button face,
// so those buttons get a dark inset to write on.
class ColourButton : public QPushButton {
public:
    ColourButton(const QString& caption, const QColor& ink, QWidget* parent)
        : QPushButton(caption, parent), m_ink(ink) {}

protected:
    // The style draws the frame with the caption cleared, so the caption is not drawn twice, once
    // in the default text colour, before it is painted here in the button's ink.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        // Blank buttons, such as the None entries of the tolerance column, show only the frame.
        if (text().isEmpty())
            return;

        QRect box = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        // Shifts the caption by the style's pressed offset, matching how a normal push button
        // moves its text when held down.
        if (isDown())
            box.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                          style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
        const QColor face = palette().color(QPalette::Button);
        // qGray above 150 counts as pale; those captions get the dark rounded inset behind them.
        const bool pale = qGray(m_ink.rgb()) > 150;
        QColor ink = m_ink;
        QColor inset(64, 64, 64);
        // A disabled button blends both ink and inset 65% toward the button face, so they fade the
        // way disabled text does.
        if (!isEnabled()) {
            ink = mixed(ink, face, 0.65);
            inset = mixed(inset, face, 0.65);
        }
        if (pale) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(inset);
            // Inset by one pixel on each side of the content box, with 3-pixel corner radii.
            painter.drawRoundedRect(QRectF(box).adjusted(1, 1, -1, -1), 3, 3);
        }
        painter.setPen(ink);
        painter.drawText(box, Qt::AlignCenter, text());
    }

private:
    QColor m_ink;
};

// Centre of the character at `index` of `text` as a label in `font` lays it
// out from x = 0.
qreal characterCentre(const QFont& font, const QString& text, int index) {
    // The advance of everything before the character plus half the character's own advance. With a
    // 10-pixel advance per character, index 4 gives 40 + 5 = 45.
    const QFontMetricsF metrics(font);
    return metrics.horizontalAdvance(text.left(index)) +
           metrics.horizontalAdvance(text.mid(index, 1)) / 2;
}

// Marked for the ColorResistorPage context only; createReferenceGroup translates it with tr, which
// uses the same context. The tab-separated table relies on the memo's tab stop distance.
const char* const kResisterBaseText = QT_TRANSLATE_NOOP("ColorResistorPage", R"(一、电阻的标注方法

1. 直标法
在电阻体上直接印出阻值和允许偏差，如 4.7kΩ ±5%、RJ-0.25W-5.1k。

2. 数码法
用三位数字表示阻值，单位为欧姆：前两位是有效数字，第三位是 10 的幂次，即在有效数字后面加几个 0。
例如：223 = 22×10³ Ω = 22kΩ；101 = 100Ω；105 = 1MΩ。
阻值带小数时用字母 R 代替小数点，例如 3R9 = 3.9Ω，R47 = 0.47Ω。

3. 色环法
用色环表示阻值和允许偏差。读数时从离引脚较近、排列较密的一端读起，精度环往往与其他环隔得稍远。
四环电阻：第一、二环为有效数字，第三环为倍率，第四环为精度。
五环电阻（精密电阻）：第一、二、三环为有效数字，第四环为倍率，第五环为精度。
例如：黄 紫 红 金 = 47×100Ω = 4.7kΩ，±5%；
　　　棕 黑 黑 棕 棕 = 100×10Ω = 1kΩ，±1%。

二、色环颜色对照表

颜色	有效数字	倍率	精度(%)
黑	0	10^0	-
棕	1	10^1	±1
红	2	10^2	±2
橙	3	10^3	-
黄	4	10^4	-
绿	5	10^5	±0.5
蓝	6	10^6	±0.25
紫	7	10^7	±0.1
灰	8	10^8	-
白	9	10^9	+5~-20
金	-	10^-1	±5
银	-	10^-2	±10
无色	-	-	±20

三、电阻的标称值系列

电阻的标称阻值是下列数值乘以 10 的整数次幂（单位欧姆）。

E24 系列（允许偏差 ±5%）：
1.0 1.1 1.2 1.3 1.5 1.6 1.8 2.0 2.2 2.4 2.7 3.0 3.3 3.6 3.9 4.3 4.7 5.1 5.6 6.2 6.8 7.5 8.2 9.1

E12 系列（允许偏差 ±10%）：
1.0 1.2 1.5 1.8 2.2 2.7 3.3 3.9 4.7 5.6 6.8 8.2

E6 系列（允许偏差 ±20%）：
1.0 1.5 2.2 3.3 4.7 6.8

例如 E24 中的 4.7，可以是 4.7Ω、47Ω、470Ω、4.7kΩ、47kΩ、470kΩ、4.7MΩ。

四、电阻的额定功率

选用电阻时，额定功率应取电阻在电路中实际消耗功率的 1.5～3 倍，电阻才不会过热，工作才可靠。

电阻额定功率的标称值（单位 W）：
线绕电阻：0.05 0.125 0.25 0.5 1 2 4 8 10 16 25 40 50 75 100 150 250 500
非线绕电阻：0.05 0.125 0.25 0.5 1 2 5 10 25 50 100
)");

} // namespace

// The order matters: the groups and buttons must exist before setBandCount enables buttons and
// hides labels, and before the initial state is drawn.
ColorResistorPage::ColorResistorPage(Services& /*services*/, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ColorResister"));
    createResistorGroup();
    createColourButtons();
    createReferenceGroup();
    setBandCount(4);
    setInitialResistorState();
}

QString ColorResistorPage::tabCaption() const {
    return tr("色环电阻");
}

void ColorResistorPage::showStatus(StatusPanels& status) {
    showPagePanels(status, tr("Zantrel之---色环电阻识别"));
}

void ColorResistorPage::createResistorGroup() {
    gbColorResister = new QGroupBox(tr("色环电阻"), this);
    gbColorResister->setObjectName(QStringLiteral("gbColorResister"));
    gbColorResister->setGeometry(4, 4, 436, 462);

    // Starts with the five-band text because the stripe positions are measured from it;
    // setBandCount swaps the text afterwards.
    lColor = new QLabel(kFiveBandNumbers, gbColorResister);
    lColor->setObjectName(QStringLiteral("lColor"));
    // Spread out so that the band numbers stand under stripes a body's width
    // apart; the stripes are placed from these numbers below.
    QFont numbers = lColor->font();
    // Four pixels of extra spacing spread the digits about a stripe spacing apart, and the stripes
    // are placed from those digits.
    numbers.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    lColor->setFont(numbers);
    const int numbersLeft = 56;
    lColor->setGeometry(numbersLeft, 94, 200, 16);

    // Each stripe sits between where its number falls in the four-band and
    // in the five-band numbering.
    auto centre = [&](const QString& text, int index) {
        return numbersLeft + characterCentre(numbers, text, index);
    };
    // Stripes 1 to 3 use the five-band digits at indexes 0, 4 and 9; the four-band text shares 0
    // and 4. Stripes 4 and 5 sit midway between five-band indexes 13 and 19 and four-band indexes
    // 14 and 20, so each stays under its digit in either mode.
    const std::array<qreal, 5> stripeCentres = {
        centre(kFiveBandNumbers, 0),
        centre(kFiveBandNumbers, 4),
        centre(kFiveBandNumbers, 9),
        (centre(kFiveBandNumbers, 13) + centre(kFourBandNumbers, 14)) / 2,
        (centre(kFiveBandNumbers, 19) + centre(kFourBandNumbers, 20)) / 2,
    };

    const int margin = 14;
    // Caps, leads and margin reach beyond the outer stripes, so the body runs from the first
    // stripe minus `outside` to the last stripe plus `outside`.
    const int outside = ResistorBody::kCapWidth + ResistorBody::kLeadLength + margin;
    imgResister = new ResistorBody(gbColorResister);
    imgResister->setObjectName(QStringLiteral("imgResister"));
    const int bodyLeft = qRound(stripeCentres[0]) - outside;
    imgResister->setGeometry(bodyLeft, 40, qRound(stripeCentres[4]) + outside - bodyLeft, 50);
    // The body's middle section is converted to group-box coordinates, so the stripes, which are
    // siblings of the body, line up with it.
    const QRect middle = imgResister->middle().translated(imgResister->pos());

    // Each stripe and name label is stored both in its named member and in m_stripes or
    // m_bandNames, which are indexed by band minus one.
    QLabel** stripes[5] = {&lColor1, &lColor2, &lColor3, &lColor4, &lColor5};
    QLabel** names[5] = {&lCl1, &lCl2, &lCl3, &lCl4, &lCl5};
    for (int i = 0; i < 5; ++i) {
        const int x = qRound(stripeCentres[i]);
        auto* stripe = new QLabel(gbColorResister);
        stripe->setObjectName(QStringLiteral("lColor%1").arg(i + 1));
        stripe->setAutoFillBackground(true);
        // A 10-pixel stripe centred on x, as tall as the body's middle section. Auto-filled
        // background lets showBandColour colour it through the Window role.
        stripe->setGeometry(x - 5, middle.top(), 10, middle.height());
        *stripes[i] = m_stripes[i] = stripe;

        auto* name = new QLabel(gbColorResister);
        name->setObjectName(QStringLiteral("lCl%1").arg(i + 1));
        name->setAlignment(Qt::AlignCenter);
        // A 24-pixel name label centred over the same x as its stripe.
        name->setGeometry(x - 12, 20, 24, 18);
        *names[i] = m_bandNames[i] = name;
    }

    lResister = new QLabel(gbColorResister);
    lResister->setObjectName(QStringLiteral("lResister"));
    QFont big = lResister->font();
    big.setPixelSize(22);
    big.setBold(true);
    lResister->setFont(big);
    lResister->setGeometry(292, 30, 136, 32);

    lPrecision = new QLabel(gbColorResister);
    lPrecision->setObjectName(QStringLiteral("lPrecision"));
    lPrecision->setGeometry(292, 66, 136, 20);

    gbUnit = new QGroupBox(tr("单位"), gbColorResister);
    gbUnit->setObjectName(QStringLiteral("gbUnit"));
    gbUnit->setGeometry(10, 114, 250, 40);
    rbOme = new QRadioButton(tr("几欧"), gbUnit);
    rbOme->setObjectName(QStringLiteral("rbOme"));
    rbOme->setGeometry(10, 16, 70, 20);
    rbOme->setChecked(true);
    rbKOme = new QRadioButton(tr("几K 欧"), gbUnit);
    rbKOme->setObjectName(QStringLiteral("rbKOme"));
    rbKOme->setGeometry(88, 16, 76, 20);
    rbMOme = new QRadioButton(tr("几M 欧"), gbUnit);
    rbMOme->setObjectName(QStringLiteral("rbMOme"));
    rbMOme->setGeometry(170, 16, 76, 20);
    // The button groups hold the radio buttons as exclusive sets.
    m_units = new QButtonGroup(this);
    m_units->setExclusive(true);
    for (QRadioButton* unit : {rbOme, rbKOme, rbMOme})
        m_units->addButton(unit);

    gbType = new QGroupBox(tr("类型"), gbColorResister);
    gbType->setObjectName(QStringLiteral("gbType"));
    gbType->setGeometry(272, 114, 154, 40);
    rb4Color = new QRadioButton(tr("四环"), gbType);
    rb4Color->setObjectName(QStringLiteral("rb4Color"));
    rb4Color->setGeometry(10, 16, 64, 20);
    rb4Color->setChecked(true);
    rb5Color = new QRadioButton(tr("五环"), gbType);
    rb5Color->setObjectName(QStringLiteral("rb5Color"));
    rb5Color->setGeometry(80, 16, 64, 20);
    m_bandCounts = new QButtonGroup(this);
    m_bandCounts->setExclusive(true);
    m_bandCounts->addButton(rb4Color);
    m_bandCounts->addButton(rb5Color);

    // Connected to clicked, not toggled, so setChecked called from code does not run these
    // handlers.
    connect(rbOme, &QRadioButton::clicked, this, &ColorResistorPage::rbOmeClick);
    connect(rbKOme, &QRadioButton::clicked, this, &ColorResistorPage::rbKOmeClick);
    connect(rbMOme, &QRadioButton::clicked, this, &ColorResistorPage::rbMOmeClick);
    connect(rb4Color, &QRadioButton::clicked, this, &ColorResistorPage::rb4ColorClick);
    connect(rb5Color, &QRadioButton::clicked, this, &ColorResistorPage::rb5ColorClick);
}

void ColorResistorPage::createColourButtons() {
    const int top = 162;
    // A pitch of 23 for 22-pixel buttons leaves a one-pixel gap between rows.
    const int rowPitch = 23;
    for (const ColourButtonEntry& entry : kColourButtons) {
        const bool blank = entry.colour == BandColour::None;
        const QString caption =
            blank ? QString() : QStringLiteral("█") + bandColourName(entry.colour);
        auto* button =
            new ColourButton(caption, stripeColour(entry.colour, palette()), gbColorResister);
        button->setObjectName(QString::fromLatin1(entry.name));
        QFont bold = button->font();
        bold.setBold(true);
        button->setFont(bold);
        // Columns are 84 pixels apart for 80-pixel buttons. For example, band 5 row 9 lands at x =
        // 10 + 4 × 84 = 346 and y = 162 + 9 × 23 = 369.
        button->setGeometry(10 + (entry.band - 1) * 84, top + entry.row * rowPitch, 80, 22);
        // Stores the new button in the page member named by the entry's member pointer.
        this->*entry.button = button;
        connect(button, &QPushButton::clicked, this, entry.handler);
    }

    // Fills the space under the digit columns, which are two rows shorter
    // than the multiplier column.
    std::vector<QColor> sample;
    for (BandColour c : {BandColour::Red, BandColour::Red, BandColour::Black, BandColour::Brown,
                         BandColour::Brown})
        sample.push_back(stripeColour(c, palette()));
    imgSample = new ResistorPicture(std::move(sample), {}, {}, gbColorResister);
    imgSample->setObjectName(QStringLiteral("imgSample"));
    // Placed at row 10, y = 162 + 230 + 2 = 394. It is 248 pixels wide, three 84-pixel columns
    // less the last gap, and 40 pixels high, about the two missing rows.
    imgSample->setGeometry(10, top + 10 * rowPitch + 2, 248, 40);
}

void ColorResistorPage::createReferenceGroup() {
    gbResisterBase = new QGroupBox(tr("电阻小常识"), this);
    gbResisterBase->setObjectName(QStringLiteral("gbResisterBase"));
    gbResisterBase->setGeometry(446, 4, 335, 462);

    imgMarking = new QWidget(gbResisterBase);
    imgMarking->setObjectName(QStringLiteral("imgMarking"));
    imgMarking->setGeometry(8, 20, 319, 164);
    // Turns band colours into stripe colours for the example pictures, with the same palette
    // fallback as the stripes.
    auto colours = [&](std::initializer_list<BandColour> bands) {
        std::vector<QColor> result;
        for (BandColour c : bands)
            result.push_back(stripeColour(c, palette()));
        return result;
    };
    auto* fourBands = new ResistorPicture(
        colours({BandColour::Yellow, BandColour::Purple, BandColour::Red, BandColour::Gold}),
        {tr("第一位数"), tr("第二位数"), tr("倍率"), tr("精度")}, tr("四环"), imgMarking);
    fourBands->setGeometry(0, 0, 319, 80);
    auto* fiveBands = new ResistorPicture(
        colours({BandColour::Brown, BandColour::Black, BandColour::Black, BandColour::Brown,
                 BandColour::Brown}),
        {tr("第一位数"), tr("第二位数"), tr("第三位数"), tr("倍率"), tr("精度")}, tr("五环"),
        imgMarking);
    fiveBands->setGeometry(0, 84, 319, 80);

    mResisterBase = new QPlainTextEdit(gbResisterBase);
    mResisterBase->setObjectName(QStringLiteral("mResisterBase"));
    mResisterBase->setGeometry(8, 190, 319, 264);
    mResisterBase->setReadOnly(true);
    mResisterBase->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A 64-pixel tab stop aligns the tab-separated columns of the colour table in the reference
    // text.
    mResisterBase->setTabStopDistance(64);
    // tr translates under ColorResistorPage, the context the text was marked with.
    mResisterBase->setPlainText(tr(kResisterBaseText));
}

void ColorResistorPage::setInitialResistorState() {
    // The bands are reset before kInitialBandColours is shown, so what is drawn and what is
    // computed start from the same state.
    m_bands = ResistorBands{};
    for (int band = 1; band <= 5; ++band)
        showBandColour(band, kInitialBandColours[band - 1]);
    showResistor();
}

void ColorResistorPage::showResistor() {
    // The band count is read from the radio buttons rather than stored, so it is whatever the type
    // group shows.
    const int bandCount = rb4Color->isChecked() ? 4 : 5;
    // The unit defaults to ohms when neither the kilo-ohm nor the mega-ohm button is checked.
    ResistanceUnit unit = ResistanceUnit::Ohm;
    if (rbKOme->isChecked())
        unit = ResistanceUnit::KiloOhm;
    else if (rbMOme->isChecked())
        unit = ResistanceUnit::MegaOhm;
    lResister->setText(
        QString::fromStdString(formatResistance(resistorValue(m_bands, bandCount), unit)));
    lPrecision->setText(tolerancePrefix() + QString::fromStdString(m_bands.toleranceText));
}

void ColorResistorPage::rb4ColorClick() {
    // The value is recomputed after the switch because the band count changes how the bands are
    // read.
    setBandCount(4);
    showResistor();
}

void ColorResistorPage::rb5ColorClick() {
    setBandCount(5);
    showResistor();
}

void ColorResistorPage::setBandCount(int count) {
    const bool five = count == 5;
    // Only the third column depends on the band count; its buttons are disabled in four-band mode.
    for (QPushButton* button : {sb3Black, sb3Brown, sb3Red, sb3Orange, sb3Yellow, sb3Green, sb3Blue,
                                sb3Purple, sb3Gray, sb3White})
        button->setEnabled(five);
    lColor->setText(five ? kFiveBandNumbers : kFourBandNumbers);
    // Hiding stripe 3 and its name leaves four stripes, which the four-band digits then number 1
    // to 4.
    lColor3->setVisible(five);
    lCl3->setVisible(five);
}

void ColorResistorPage::chooseColour(int band, BandColour colour) {
    // Every button's colour means something in its own column.
    if (!applyBandColour(m_bands, band, colour))
        return;
    // Runs only after applyBandColour succeeds, so the stripe, the name and the value never show a
    // colour the bands did not take.
    showBandColour(band, colour);
    showResistor();
}

void ColorResistorPage::showBandColour(int band, BandColour colour) {
    // Band numbers run from 1 to 5 and index the arrays at band minus one.
    m_bandNames[band - 1]->setText(bandLabelText(colour));
    QLabel* stripe = m_stripes[band - 1];
    QPalette pal = stripe->palette();
    // The stripe uses the page palette for the None fallback, so a missing band matches the button
    // face.
    pal.setColor(QPalette::Window, stripeColour(colour, palette()));
    stripe->setPalette(pal);
}
