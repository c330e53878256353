/*
 * Builds and runs a page that turns a table of characters and their LED segment codes into C or
 * assembler data. The constructor creates two groups with fixed geometry, wires the signals, shows
 * the 7-segment layout and fills the result box with help. selectLedType switches the segment
 * shapes, enables that type's position edits and reloads both lists from the type's sections of
 * the settings file. Position edits give each segment's bit, and patterns save and recall them. In
 * graph mode, clicks on segments build a glyph code in edCodec. Each list change is written to the
 * settings file before the list on screen changes, and encodeTable turns positions, options and
 * glyph rows into text.
 */
#include "led/led_coder_page.h"

#include "app/dialogs.h"
#include "app/ini_file.h"
#include "app/page_support.h"
#include "app/services.h"
#include "app/text_to_int.h"
#include "led/glyph_list.h"
#include "led/led_encoder.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>

#include <algorithm>

namespace {

QString errorTitle() {
    return QCoreApplication::translate("LedCoderPage", "错误");
}
QString badPositionsText() {
    return QCoreApplication::translate("LedCoderPage", "请正确填写各段位置信息!");
}

// The page's two groups are laid out for a fixed-pitch font 11 pixels high:
// the position edits stand under the words of their caption labels.
QFont pageFont() {
    QFont f = fixedPitchFont();
    f.setPixelSize(11);
    return f;
}

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Sets the object name and hands the widget back, so creating, naming and assigning fit in one
// expression.
template <class T> T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QPushButton* button(const QString& caption, const char* name, const QRect& geometry,
                    QWidget* parent) {
    auto* b = named(new QPushButton(caption, parent), name);
    b->setGeometry(geometry);
    return b;
}

// No size is given, so adjustSize fits the button to its caption after the move.
QRadioButton* radio(const QString& caption, const char* name, const QPoint& at, QWidget* parent) {
    auto* r = named(new QRadioButton(caption, parent), name);
    r->move(at);
    r->adjustSize();
    return r;
}

} // namespace

LedCoderPage::LedCoderPage(Services& services, QWidget* parent)
    : QWidget(parent), m_services(services) {
    setObjectName(QStringLiteral("LEDCoder"));
    // createSettingsGroup fills m_segments and m_positionEdits, which connectControls, showLayout
    // and every later lookup rely on.
    createSettingsGroup();
    createResultGroup();
    // connectControls needs every control to exist already, so it runs after both groups are
    // built.
    connectControls();
    // The lists are filled from the settings file by restoreFromSettings.
    showLayout(LedType::Led7);
    // This needs stH, stK, stL and stN created and sized by createSegments.
    setDiagonalOutlines();
    // The result box starts out with the help text rather than empty.
    showLedHelp();
}

QString LedCoderPage::tabCaption() const {
    return tr("LED 编码");
}

void LedCoderPage::showStatus(StatusPanels& status) {
    showPagePanels(status, tr("Zantrel之---LED编码器"));
}

void LedCoderPage::createSettingsGroup() {
    gbLEDSettings = named(new QGroupBox(QStringLiteral("LED Settings"), this), "gbLEDSettings");
    gbLEDSettings->setGeometry(4, 2, 478, 464);
    gbLEDSettings->setFont(pageFont());
    QWidget* g = gbLEDSettings;

    // The segments are parented to gbLEDSettings, so this runs only after that group exists.
    createSegments();

    gbLEDType = named(new QGroupBox(QStringLiteral("LED Type"), g), "gbLEDType");
    gbLEDType->setGeometry(140, 14, 138, 76);
    rbLED7 = radio(QStringLiteral("7 segments LED"), "rbLED7", {10, 18}, gbLEDType);
    rbLED14 = radio(QStringLiteral("14 segments LED"), "rbLED14", {10, 36}, gbLEDType);
    rbLED16 = radio(QStringLiteral("16 segments LED"), "rbLED16", {10, 54}, gbLEDType);
    rbLED7->setChecked(true);

    createGlyphEditor();

    btnEncode = button(tr("开始编码"), "btnEncode", {140, 162, 138, 26}, g);
    cbLEDReverse = named(new QCheckBox(tr("按位取反"), g), "cbLEDReverse");
    cbLEDReverse->move(144, 192);
    cbLEDReverse->adjustSize();

    // Each caption's words decide where the edits go: one edit per word, centred under it. The
    // spacing in these strings is therefore layout. The rows are 40 pixels apart.
    createPositionRow(LedType::Led16, l16Bits,
                      QStringLiteral("N  M   L  K  J   H  G2 G1  F  E  D2  D1  C  B  A2 A1"), 214);
    createPositionRow(LedType::Led14, l14Bits,
                      QStringLiteral("N  M   L  K   J  H  G2 G1  F   E  D   C  B  A"), 254);
    createPositionRow(LedType::Led7, l7Bits, QStringLiteral("G   F  E   D  C  B   A"), 294);
    // createPositionRow creates these labels without names, so they are named here.
    l16Bits->setObjectName(QStringLiteral("l16Bits"));
    l14Bits->setObjectName(QStringLiteral("l14Bits"));
    l7Bits->setObjectName(QStringLiteral("l7Bits"));

    Label11 = named(new QLabel(QStringLiteral("LED Bit Pattern:"), g), "Label11");
    Label11->move(20, 338);
    Label11->adjustSize();
    // The pattern list holds a pattern name in the first column and its formatted positions in the
    // second.
    vlLEDPatterns = named(new ValueListGrid(tr("方案名"), tr("方案"), g), "vlLEDPatterns");
    vlLEDPatterns->setGeometry(20, 354, 320, 102);
    vlLEDPatterns->setColumnWidth(0, 150);
    vlLEDPatterns->setColumnWidth(1, 149);
    btnLEDSave = button(tr("添 加"), "btnLEDSave", {352, 354, 80, 26}, g);
    btnLEDDelete = button(tr("删 除"), "btnLEDDelete", {352, 386, 80, 26}, g);
}

void LedCoderPage::createSegments() {
    struct Segment {
        SegmentControl** member;
        const char* name;
        const char* caption;
        QRect geometry;
    };
    // The split segments sit in the places of the whole ones. A1 (32..71) and A2 (74..113) share
    // A's 32..113 span and top, and D and G split the same way. showLayout decides which set is
    // shown.
    const Segment segments[] = {
        {&stA, "stA", "A", {32, 20, 81, 13}},
        {&stB, "stB", "    B", {112, 32, 13, 73}},
        {&stC, "stC", "    C", {112, 116, 13, 73}},
        {&stD, "stD", "D", {32, 188, 81, 13}},
        {&stE, "stE", "    E", {20, 116, 13, 73}},
        {&stF, "stF", "    F", {20, 32, 13, 73}},
        {&stG, "stG", "G", {32, 104, 81, 13}},
        {&stA1, "stA1", "A1", {32, 20, 39, 13}},
        {&stA2, "stA2", "A2", {74, 20, 39, 13}},
        {&stD1, "stD1", "D1", {32, 188, 39, 13}},
        {&stD2, "stD2", "D2", {74, 188, 39, 13}},
        {&stG1, "stG1", "G1", {32, 104, 39, 13}},
        {&stG2, "stG2", "G2", {74, 104, 39, 13}},
        {&stH, "stH", "         H", {35, 34, 29, 69}},
        {&stJ, "stJ", "    J", {66, 32, 13, 73}},
        {&stK, "stK", "         K", {81, 34, 29, 69}},
        {&stL, "stL", "         L", {81, 118, 29, 69}},
        {&stM, "stM", "    M", {66, 116, 13, 73}},
        {&stN, "stN", "         N", {35, 118, 29, 69}},
    };
    // Each control goes both into its member and into m_segments, which the click wiring, the
    // colouring and the lookup by name use.
    for (const Segment& s : segments) {
        *s.member = new SegmentControl(QString::fromLatin1(s.name), QString::fromLatin1(s.caption),
                                       s.geometry, gbLEDSettings);
        m_segments.push_back(*s.member);
    }
}

// A caption label with the layout's position edits beneath its words, each
// edit centred under the segment name it belongs to.
void LedCoderPage::createPositionRow(LedType type, QLabel*& caption, const QString& text, int top) {
    caption = new QLabel(text, gbLEDSettings);
    caption->move(20, top);
    caption->adjustSize();

    // Edit names are this prefix, which carries the type's enum value, followed by the segment
    // word.
    const QString prefix = QStringLiteral("edLED") + QString::number(static_cast<int>(type));
    // The 7-segment edits take one character each; the 14- and 16-segment edits take two.
    const int maxLength = type == LedType::Led7 ? 1 : 2;
    const QFontMetrics fm(caption->font());
    std::map<QString, PositionEdit*> byName;
    int from = 0;
    // The loop walks the caption word by word. In "G   F  E" the word F starts at index 4, so its
    // centre is 20 (the label's left edge) plus the advance of "G   " plus half the advance of
    // "F".
    while (from < text.size()) {
        while (from < text.size() && text[from] == QLatin1Char(' '))
            ++from;
        int to = from;
        while (to < text.size() && text[to] != QLatin1Char(' '))
            ++to;
        // Only trailing blanks can yield an empty word, and that ends the walk.
        if (to == from)
            break;
        const QString name = text.mid(from, to - from);
        const int centre =
            20 + fm.horizontalAdvance(text.left(from)) + fm.horizontalAdvance(name) / 2;
        auto* edit = new PositionEdit(QStringLiteral("N"), gbLEDSettings);
        edit->setObjectName(prefix + name);
        edit->setMaxLength(maxLength);
        edit->setAlignment(Qt::AlignCenter);
        edit->setStyleSheet(QStringLiteral(
            "QLineEdit { border: 1px solid #808080; padding: 0px; background: white; }"
            "QLineEdit:disabled { background: #f0f0f0; color: #808080; }"));
        // A width of 19 starting at centre - 9 puts the edit's middle on the word's centre; top +
        // 16 places it under the caption text.
        edit->setGeometry(centre - 9, top + 16, 19, 18);
        byName[name] = edit;
        from = to;
    }

    // The edits are stored in segmentNames order, so index k means the same segment in both.
    // byName.at throws std::out_of_range when a name has no word in the caption.
    std::vector<PositionEdit*>& edits = m_positionEdits[type];
    for (const std::string& name : segmentNames(type))
        edits.push_back(byName.at(qs(name)));

    struct Member {
        PositionEdit** member;
        const char* name;
    };
    // The named members are looked up by word too, so each member and the list hold the same edit.
    const std::vector<Member> members =
        type == LedType::Led7
            ? std::vector<Member>{{&edLED7A, "A"}, {&edLED7B, "B"}, {&edLED7C, "C"},
                                  {&edLED7D, "D"}, {&edLED7E, "E"}, {&edLED7F, "F"},
                                  {&edLED7G, "G"}}
        : type == LedType::Led14
            ? std::vector<Member>{{&edLED14A, "A"},   {&edLED14B, "B"},   {&edLED14C, "C"},
                                  {&edLED14D, "D"},   {&edLED14E, "E"},   {&edLED14F, "F"},
                                  {&edLED14G1, "G1"}, {&edLED14G2, "G2"}, {&edLED14H, "H"},
                                  {&edLED14J, "J"},   {&edLED14K, "K"},   {&edLED14L, "L"},
                                  {&edLED14M, "M"},   {&edLED14N, "N"}}
            : std::vector<Member>{
                  {&edLED16A1, "A1"}, {&edLED16A2, "A2"}, {&edLED16B, "B"}, {&edLED16C, "C"},
                  {&edLED16D1, "D1"}, {&edLED16D2, "D2"}, {&edLED16E, "E"}, {&edLED16F, "F"},
                  {&edLED16G1, "G1"}, {&edLED16G2, "G2"}, {&edLED16H, "H"}, {&edLED16J, "J"},
                  {&edLED16K, "K"},   {&edLED16L, "L"},   {&edLED16M, "M"}, {&edLED16N, "N"}};
    for (const Member& m : members)
        *m.member = byName.at(QString::fromLatin1(m.name));
}

void LedCoderPage::createGlyphEditor() {
    QWidget* g = gbLEDSettings;
    gbClickMode = named(new QGroupBox(tr("单击LED设置"), g), "gbClickMode");
    gbClickMode->setGeometry(140, 94, 138, 60);
    rbGraphPatt = radio(tr("图形方案"), "rbGraphPatt", {10, 18}, gbClickMode);
    rbPosPatt = radio(tr("编码方案"), "rbPosPatt", {10, 36}, gbClickMode);
    // Position mode is the default: clicking a segment focuses its position edit.
    rbPosPatt->setChecked(true);

    Label7 = named(new QLabel(QStringLiteral("LED Display Pattern:"), g), "Label7");
    Label7->move(290, 14);
    Label7->adjustSize();
    vleLEDCodec = named(new ValueListGrid(tr("字符"), tr("编码方案"), g), "vleLEDCodec");
    vleLEDCodec->setGeometry(290, 30, 180, 122);
    vleLEDCodec->setColumnWidth(0, 29);
    vleLEDCodec->setColumnWidth(1, 118);
    vleLEDCodec->verticalHeader()->setDefaultSectionSize(16);
    vleLEDCodec->horizontalHeader()->setStretchLastSection(true);

    edChar = named(new QLineEdit(g), "edChar");
    edChar->setGeometry(290, 156, 48, 22);
    // edCodec is read-only, so the code changes only through segment clicks and list selection,
    // starting from 0x0000.
    edCodec = named(new QLineEdit(QStringLiteral("0x0000"), g), "edCodec");
    edCodec->setGeometry(342, 156, 128, 22);
    edCodec->setReadOnly(true);

    btnCharAdd = button(tr("添 加"), "btnCharAdd", {290, 184, 58, 26}, g);
    btnCharReplace = button(tr("替 换"), "btnCharReplace", {351, 184, 58, 26}, g);
    btnCharDel = button(tr("删 除"), "btnCharDel", {412, 184, 58, 26}, g);
}

void LedCoderPage::createResultGroup() {
    gbEncodeResult = named(new QGroupBox(QStringLiteral("Encode Result"), this), "gbEncodeResult");
    gbEncodeResult->setGeometry(486, 2, 295, 464);
    gbEncodeResult->setFont(pageFont());
    QWidget* g = gbEncodeResult;

    gbCodeType = named(new QGroupBox(QStringLiteral("Code Type"), g), "gbCodeType");
    gbCodeType->setGeometry(8, 14, 86, 58);
    rbC = radio(QStringLiteral("C"), "rbC", {10, 18}, gbCodeType);
    rbASM = radio(QStringLiteral("ASM"), "rbASM", {10, 36}, gbCodeType);
    rbC->setChecked(true);

    gbCodeBits = named(new QGroupBox(QStringLiteral("Code Bits"), g), "gbCodeBits");
    gbCodeBits->setGeometry(100, 14, 92, 58);
    rb4Bits = radio(QStringLiteral("4 Bits"), "rb4Bits", {10, 18}, gbCodeBits);
    rb8Bits = radio(QStringLiteral("8 Bits"), "rb8Bits", {10, 36}, gbCodeBits);
    rb8Bits->setChecked(true);

    btnHelp = button(QStringLiteral("&Help"), "btnHelp", {200, 18, 86, 24}, g);
    btnCopyTo = button(QStringLiteral("&Copy"), "btnCopyTo", {200, 46, 86, 24}, g);

    lDataDef = named(new QLabel(QStringLiteral("Data Define:"), g), "lDataDef");
    lDataDef->move(10, 86);
    lDataDef->adjustSize();
    edLEDDB = named(new QLineEdit(QStringLiteral("DB"), g), "edLEDDB");
    edLEDDB->setGeometry(10, 104, 84, 22);

    gbHex = named(new QGroupBox(QStringLiteral("Hex Express"), g), "gbHex");
    gbHex->setGeometry(100, 76, 186, 58);
    rbPre = radio(QStringLiteral("Prefix"), "rbPre", {10, 18}, gbHex);
    rbPost = radio(QStringLiteral("Postfix"), "rbPost", {10, 36}, gbHex);
    rbPost->setChecked(true);
    edHex = named(new QLineEdit(QStringLiteral("H"), gbHex), "edHex");
    edHex->setGeometry(96, 24, 80, 22);

    mLEDCode = named(new QPlainTextEdit(g), "mLEDCode");
    mLEDCode->setGeometry(8, 140, 279, 316);
    mLEDCode->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mLEDCode->setTabStopDistance(
        QFontMetricsF(mLEDCode->font()).horizontalAdvance(QLatin1Char(' ')) * 4);

    // rbC is checked, so the assembler-only options start disabled to match.
    setAsmOptionsEnabled(false);
}

QButtonGroup* LedCoderPage::exclusiveGroup(std::initializer_list<QRadioButton*> buttons) {
    // The group is parented to the page, so it lives as long as the page; groups with nothing
    // connected only keep their buttons exclusive.
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (QRadioButton* b : buttons)
        group->addButton(b);
    return group;
}

void LedCoderPage::connectControls() {
    QButtonGroup* types = exclusiveGroup({rbLED7, rbLED14, rbLED16});
    // The ids are the LedType values, so idToggled hands back a type that only needs a cast.
    for (LedType t : {LedType::Led7, LedType::Led14, LedType::Led16})
        types->setId(typeRadio(t), static_cast<int>(t));
    // Only a change of the checked type switches the layout.
    connect(types, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            selectLedType(static_cast<LedType>(id));
    });
    exclusiveGroup({rbGraphPatt, rbPosPatt});
    exclusiveGroup({rbC, rbASM});
    exclusiveGroup({rbPre, rbPost});
    exclusiveGroup({rb4Bits, rb8Bits});

    connect(btnLEDSave, &QPushButton::clicked, this, &LedCoderPage::btnLEDSaveClick);
    connect(btnLEDDelete, &QPushButton::clicked, this, &LedCoderPage::btnLEDDeleteClick);
    // A double click recalls the selected saved pattern into the position edits.
    connect(vlLEDPatterns, &QTableWidget::cellDoubleClicked, this, &LedCoderPage::applyPattern);
    // Each lambda captures its own control, so one slot serves every segment.
    for (SegmentControl* s : m_segments)
        connect(s, &SegmentControl::clicked, this, [this, s] { toggleSegment(s); });
    connect(vleLEDCodec, &QTableWidget::cellClicked, this, &LedCoderPage::showGlyph);
    connect(btnCharAdd, &QPushButton::clicked, this, &LedCoderPage::addGlyph);
    connect(btnCharReplace, &QPushButton::clicked, this, &LedCoderPage::replaceGlyph);
    connect(btnCharDel, &QPushButton::clicked, this, &LedCoderPage::deleteGlyph);
    connect(btnEncode, &QPushButton::clicked, this, &LedCoderPage::encodeTable);
    connect(btnHelp, &QPushButton::clicked, this, &LedCoderPage::showLedHelp);
    connect(btnCopyTo, &QPushButton::clicked, this, &LedCoderPage::copyLedResult);
    // These react to clicks only; checking rbC or rbASM in code leaves the options as they are.
    connect(rbC, &QRadioButton::clicked, this, [this] { setAsmOptionsEnabled(false); });
    connect(rbASM, &QRadioButton::clicked, this, [this] { setAsmOptionsEnabled(true); });
}

LedType LedCoderPage::ledType() const {
    return m_ledType;
}

// Led16, and any value other than Led7 or Led14, gives rbLED16.
QRadioButton* LedCoderPage::typeRadio(LedType type) const {
    switch (type) {
    case LedType::Led7:
        return rbLED7;
    case LedType::Led14:
        return rbLED14;
    case LedType::Led16:
        break;
    }
    return rbLED16;
}

const std::vector<PositionEdit*>& LedCoderPage::positionEdits(LedType type) const {
    // at throws for a type whose row was never built; createSettingsGroup builds all three types.
    return m_positionEdits.at(type);
}

// Returns nullptr when no control has the name. showGlyph uses the result directly, so
// segmentNames must match the controls' names.
SegmentControl* LedCoderPage::segment(const QString& name) const {
    for (SegmentControl* s : m_segments)
        if (s->segmentName() == name)
            return s;
    return nullptr;
}

// The texts come in segmentNames order, which is the order formatPattern and readPositionScheme
// receive.
std::vector<std::string> LedCoderPage::positionTexts(LedType type) const {
    std::vector<std::string> texts;
    for (const PositionEdit* e : positionEdits(type))
        texts.push_back(e->text().toStdString());
    return texts;
}

void LedCoderPage::showError(const QString& text) {
    m_services.dialogs.message(text, errorTitle(), MsgIcon::Error);
}

bool LedCoderPage::writeSettings(const std::function<void(IniFile&)>& write) {
    // An IniWriteError thrown while writing is shown as a file error and turned into false, so
    // callers learn only whether the write succeeded; other exceptions pass through.
    IniFile ini = m_services.settings();
    try {
        write(ini);
        return true;
    } catch (const IniWriteError& e) {
        showFileError(m_services.dialogs, qs(e.path()), qs(e.reason()));
        return false;
    }
}

void LedCoderPage::setDiagonalOutlines() {
    // All four diagonal segments are 29 by 69, the size of stH. H and L get one direction flag and
    // K and N the other.
    const int w = stH->width();
    const int h = stH->height();
    stH->setOutline(diagonalOutline(w, h, true));
    stL->setOutline(diagonalOutline(w, h, true));
    stK->setOutline(diagonalOutline(w, h, false));
    stN->setOutline(diagonalOutline(w, h, false));
}

// This does the same reads as reloadLists for the 7-segment sections.
void LedCoderPage::restoreLed7Lists() {
    const IniFile ini = m_services.settings();
    vlLEDPatterns->setRows(ini.readSectionPairs(patternSection(LedType::Led7)));
    vleLEDCodec->setRows(ini.readSectionPairs(glyphSection(LedType::Led7)));
}

void LedCoderPage::reloadLists(LedType type) {
    const IniFile ini = m_services.settings();
    // Each type has its own pattern and glyph sections, so a type switch replaces both lists with
    // what the file holds for that type.
    vlLEDPatterns->setRows(ini.readSectionPairs(patternSection(type)));
    vleLEDCodec->setRows(ini.readSectionPairs(glyphSection(type)));
}

void LedCoderPage::selectLedType(LedType type) {
    // The same type again keeps the glyph being drawn and the lists as they
    // are on screen.
    if (type == m_ledType)
        return;
    m_ledType = type;
    // m_ledType is set first, so any toggle signal this raises runs into the early return above.
    typeRadio(type)->setChecked(true);
    showLayout(type);
    // The lists on screen give way to the new type's sections as stored in the settings file.
    reloadLists(type);
}

void LedCoderPage::showLayout(LedType type) {

    // Only the current type's edits take input; the others stay on screen, disabled.
    for (const auto& [t, edits] : m_positionEdits)
        for (PositionEdit* e : edits)
            e->setEnabled(t == type);
    l7Bits->setEnabled(type == LedType::Led7);
    l14Bits->setEnabled(type == LedType::Led14);
    l16Bits->setEnabled(type == LedType::Led16);

    const bool seven = type == LedType::Led7;
    const bool sixteen = type == LedType::Led16;
    // Led7 shows A, D and G; Led14 shows A, D, G1, G2 and H to N; Led16 shows A1, A2, D1, D2, G1,
    // G2 and H to N. B, C, E and F are never hidden.
    stA->setVisible(!sixteen);
    stD->setVisible(!sixteen);
    stG->setVisible(seven);
    for (SegmentControl* s : {stA1, stA2, stD1, stD2})
        s->setVisible(sixteen);
    for (SegmentControl* s : {stG1, stG2, stH, stJ, stK, stL, stM, stN})
        s->setVisible(!seven);

    // Every segment goes dark and the glyph editor resets to 0x0000 with no character, so no
    // drawing carries over to the new layout.
    for (SegmentControl* s : m_segments)
        s->setColor(SegmentControl::kDark);
    edCodec->setText(QStringLiteral("0x0000"));
    edChar->clear();
}

void LedCoderPage::btnLEDSaveClick() {
    const LedType type = ledType();
    const auto pattern = formatPattern(positionTexts(type));
    // An empty result means formatPattern refused the position texts.
    if (!pattern) {
        // The 7-segment layout reports this one in the plain error box.
        const QString title = type == LedType::Led7 ? QStringLiteral("Error") : errorTitle();
        m_services.dialogs.message(badPositionsText(), title, MsgIcon::Error);
        return;
    }
    const auto name = m_services.dialogs.inputBox(QStringLiteral("Input Pattern Name"),
                                                  QStringLiteral("Please Input Pattern Name:"),
                                                  QStringLiteral("Pattern"));
    // Cancel ends quietly, while a blank name gets its own message.
    if (!name)
        return;
    if (name->trimmed().isEmpty()) {
        showError(tr("请输入方案名!"));
        return;
    }
    // The untrimmed name is checked, since that is what goes into the file.
    if (!keyFitsSettings(name->toStdString())) {
        showError(tr("方案名不能含有“=”，也不能以“;”或“[”开头!"));
        return;
    }
    const ValueRow added{name->toStdString(), *pattern};
    std::vector<ValueRow> rows = vlLEDPatterns->rows();
    // The new row comes after every row on screen, so if its name is already listed (ignoring case
    // and blanks around), firstValuePerKey keeps the earlier value for the file.
    rows.push_back(added);
    const std::string section = patternSection(type);
    // The list shows only what the file holds.
    if (writeSettings([&](IniFile& ini) {
            // Keys already in the section keep their place and take the list's first values; keys
            // that are in the file but not on screen stay.
            ini.replaceSection(
                section, mergeSectionKeys(ini.readSectionPairs(section), firstValuePerKey(rows)));
        }))
        vlLEDPatterns->appendRow(added);
}

void LedCoderPage::btnLEDDeleteClick() {
    const auto row = vlLEDPatterns->selectedRow();
    if (!row)
        return;
    if (m_services.dialogs.message(QStringLiteral("Are you sure to delete this pattern?"),
                                   QStringLiteral("Delect!"), MsgIcon::Warning,
                                   MsgButtons::OkCancel) != MsgResult::Ok)
        return;
    const std::string name = vlLEDPatterns->row(*row).first;
    // The row leaves the list only when the write succeeded.
    if (writeSettings([&](IniFile& ini) { ini.deleteKey(patternSection(ledType()), name); }))
        vlLEDPatterns->removeListRow(*row);
}

void LedCoderPage::applyPattern() {
    const auto row = vlLEDPatterns->selectedRow();
    if (!row)
        return;
    const auto& rows = vlLEDPatterns->rows();
    // The first row of the name supplies the pattern, because later rows are shadowed. The
    // selected row matches itself, so *first always exists.
    const auto first = findFirstRow(rows, rows[static_cast<size_t>(*row)].first);
    const LedType type = ledType();
    // ::applyPattern is the free function, not this slot.
    const auto recalled = ::applyPattern(type, rows[*first].second);
    // The pattern lists the highest segment first.
    const auto& edits = positionEdits(type);
    // Position i fills edit size - 1 - i, so with seven edits positions[0] lands in edits[6].
    for (size_t i = 0; i < recalled.positions.size(); ++i)
        edits[edits.size() - 1 - i]->setText(qs(recalled.positions[i]));
    // The positions that were read stay in the edits even when incomplete; the error follows them.
    if (!recalled.complete)
        showError(badPositionsText());
}

void LedCoderPage::toggleSegment(SegmentControl* s) {
    const LedType type = ledType();
    // A segment that has no bit in this layout (a negative result) is ignored.
    const int bit = segmentBit(type, s->segmentName().toStdString());
    if (bit < 0)
        return;
    if (rbGraphPatt->isChecked()) {
        // A lit segment goes dark and a dark one lights up, and its colour then follows the code.
        const bool darken = s->isLit();
        // The 7-segment middle bar keeps only the low byte when it darkens.
        const uint32_t keep = s == stG ? 0xFFu : 0xFFFFu;
        // With edCodec at 0x0041, a click on bit 0 while it is lit gives 0x0041 & ~1 & 0xFFFF,
        // shown as "0x0040".
        edCodec->setText(qs(toggledGlyphCode(edCodec->text().toStdString(), bit, darken, keep)));
        s->setColor(darken ? SegmentControl::kDark : SegmentControl::kLit);
    } else {
        // In position mode the bit doubles as the index into the layout's edits, so the click
        // focuses that segment's edit.
        positionEdits(type)[static_cast<size_t>(bit)]->setFocus(Qt::MouseFocusReason);
    }
}

void LedCoderPage::showGlyph() {
    const auto rows = vleLEDCodec->rows();
    const auto row = vleLEDCodec->selectedRow();
    // The selected row's name goes into edChar. The code is then taken from the first row of that
    // name, so a shadowed duplicate shows the value that counts.
    edChar->setText(row ? qs(rows[static_cast<size_t>(*row)].first) : QString());
    const auto first = findFirstRow(rows, edChar->text().toStdString());
    edCodec->setText(first ? qs(rows[*first].second) : QString());
    // An empty code leaves the segments as they were.
    if (edCodec->text().isEmpty())
        return;
    const auto code = tryTextToInt(edCodec->text().toStdString());
    if (!code) {
        showError(tr("字符编码错!"));
        edCodec->setFocus();
        return;
    }
    const LedType type = ledType();
    const auto& names = segmentNames(type);
    // Bit k of the code lights segmentNames[k]: code 0x05 lights names[0] and names[2] and darkens
    // the rest.
    for (size_t k = 0; k < names.size(); ++k) {
        const bool lit = (static_cast<uint32_t>(*code) >> k) & 1u;
        segment(qs(names[k]))->setColor(lit ? SegmentControl::kLit : SegmentControl::kDark);
    }
}

void LedCoderPage::addGlyph() {
    // Once the list holds kMaxGlyphs rows (59), nothing more is added.
    if (static_cast<size_t>(vleLEDCodec->rowCountOfList()) >= kMaxGlyphs) {
        showError(tr("Sorry, 每次转换不能超过60个字符！"));
        return;
    }
    if (edChar->text().isEmpty()) {
        showError(tr("请在下方编辑框内填入相应字符或标识!"));
        edChar->setFocus();
        return;
    }
    if (!keyFitsSettings(edChar->text().toStdString())) {
        showError(tr("字符或标识不能是空格，不能含有“=”，也不能以“;”或“[”开头!"));
        edChar->setFocus();
        return;
    }
    // edCodec can be empty after showGlyph found no matching row; a code that does not convert is
    // refused.
    if (!tryTextToInt(edCodec->text().toStdString())) {
        showError(tr("请首先单击左边相应图形进行编码。"));
        edCodec->setFocus();
        return;
    }
    const ValueRow added{edChar->text().toStdString(), edCodec->text().toStdString()};
    std::vector<ValueRow> rows = vleLEDCodec->rows();
    // As with patterns, a character already listed keeps its first value in the file. The new row
    // is shown only after a successful write.
    rows.push_back(added);
    if (saveGlyphList(rows))
        vleLEDCodec->appendRow(added);
}

void LedCoderPage::replaceGlyph() {
    const auto row = vleLEDCodec->selectedRow();
    if (edChar->text().isEmpty() || !row)
        return;
    std::vector<ValueRow> rows = vleLEDCodec->rows();
    // The key comes from the selected row; edChar only has to be non-empty. The value lands on the
    // first row of that name, even when a later duplicate is selected, and the list changes at
    // that row once the save succeeds.
    const auto first = findFirstRow(rows, rows[static_cast<size_t>(*row)].first);
    const std::string code = edCodec->text().toStdString();
    rows[*first].second = code;
    if (saveGlyphList(rows))
        vleLEDCodec->setValue(static_cast<int>(*first), code);
}

void LedCoderPage::deleteGlyph() {
    const auto row = vleLEDCodec->selectedRow();
    if (!row)
        return;
    const ValueRow r = vleLEDCodec->row(*row);
    // Only removeListRow is called here; a row with neither a character nor a code stays.
    if (!r.first.empty() || !r.second.empty())
        vleLEDCodec->removeListRow(*row);
}

// Writes each character once, with its first value, into the current type's glyph section and
// keeps the other keys there; returns false after showing a write error.
bool LedCoderPage::saveGlyphList(const std::vector<ValueRow>& rows) {
    const std::string section = glyphSection(ledType());
    return writeSettings([&](IniFile& ini) {
        ini.replaceSection(section,
                           mergeSectionKeys(ini.readSectionPairs(section), firstValuePerKey(rows)));
    });
}

void LedCoderPage::encodeTable() {
    const LedType type = ledType();
    // masks is empty when the position texts are refused, and then nothing is encoded.
    const auto masks = readPositionScheme(positionTexts(type));
    if (!masks) {
        showError(badPositionsText());
        return;
    }
    EncodeOptions o;
    o.type = type;
    o.output.language = rbASM->isChecked() ? CodeLanguage::Assembler : CodeLanguage::C;
    o.fourBits = rb4Bits->isChecked();
    o.invert = cbLEDReverse->isChecked();
    // Data define, hex marker and marker place are read only for assembler; C output leaves them
    // at EncodeOptions' defaults.
    if (o.output.language == CodeLanguage::Assembler) {
        o.output.dataDefine = edLEDDB->text().trimmed().toStdString();
        o.output.hexMarker = edHex->text().trimmed().toStdString();
        o.output.markerPlace = rbPre->isChecked() ? MarkerPlace::Prefix : MarkerPlace::Postfix;
    }
    // The glyph rows go to encodeTable as they stand on screen. The result replaces whatever the
    // box held, help text included.
    mLEDCode->setPlainText(qs(ledCodeText(::encodeTable(o, *masks, vleLEDCodec->rows()))));
}

void LedCoderPage::showLedHelp() {
    const QStringList help = {
        tr("欢迎使用Zantrel之LED编码器！使用方法："),
        QStringLiteral(" "),
        tr("1. 选择所需LED类型（目前只支持 8段/14段/16段）；"),
        tr("2. 在相应类型段编码下方的编辑框内填入相应段在编码中的位置；"),
        tr("3. 选择编码数据的位数，\"4 Bits\"及\"8Bits\"，不同的编码方案"),
        tr("   在生成数据时，各段的位置编码都是0-15；"),
        tr("4. 选择生成编码的使用语言(C/ASM)，选ASM时，在旁边的编辑框"),
        tr("    内填入相应数据定义指令，默认为 DB; 以及16进制数据描"),
        tr("    述符，分前缀或后缀，如 0xFF,$FF,FFH等；"),
        tr("5. 单击\"Encoder\"生成编码；"),
        tr("6. 单击\"Copy\"将编码结果拷贝到粘贴板, 一切OK！"),
    };
    // The lines are joined with newlines and replace the result box's text.
    mLEDCode->setPlainText(help.join(QLatin1Char('\n')));
}

void LedCoderPage::copyLedResult() {
    copyMemoToClipboard(mLEDCode);
}

void LedCoderPage::setAsmOptionsEnabled(bool enabled) {
    // gbHex holds rbPre, rbPost and edHex, and all of them are listed so each one's enabled state
    // is set explicitly.
    for (QWidget* w :
         std::initializer_list<QWidget*>{lDataDef, edLEDDB, gbHex, edHex, rbPre, rbPost})
        w->setEnabled(enabled);
}
