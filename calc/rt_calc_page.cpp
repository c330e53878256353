/*
 * Implements the R-T page: a two-column temperature and resistance grid backed by m_table, plus
 * divider, resolution and keypad options, and a text area for generated code. The grid is a view
 * of m_table, whose row 0 holds the headers, so grid row i is table row i + 1. Edits flow from
 * cellChanged into the table, and each operation that changes the table calls showTable;
 * m_showingTable stops that refresh from writing back. Enter goes to sgRTValKeyPress, and the
 * calculate buttons stream lines into mRT through appendMemoLine inside runHandler.
 */
#include "calc/rt_calc_page.h"

#include "app/code_output.h"
#include "app/controls.h"
#include "app/page_support.h"
#include "app/services.h"
#include "calc/adc_keypad.h"
#include "calc/adc_table.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTextCursor>

#include <variant>

namespace {

using controls::label;

// Translated on each call, so the title uses the translator that is active when the error is
// shown.
QString errorTitle() {
    return QCoreApplication::translate("RtCalcPage", "错误");
}
const QString kFileFilter = QStringLiteral("Data files (*.dat);;All files (*)");

// The " " entry is not marked for translation; tr returns it unchanged, and it prints as an
// empty-looking line.
const char* const kHelpLines[] = {
    QT_TRANSLATE_NOOP("RtCalcPage", "欢迎使用Zantrel之 RT 转换器！使用方法："),
    " ",
    QT_TRANSLATE_NOOP("RtCalcPage", "1. 选择所用采样电路类型，分压电阻，采样精度；"),
    QT_TRANSLATE_NOOP("RtCalcPage", "2. 输入或从文件中读入数据；"),
    QT_TRANSLATE_NOOP("RtCalcPage", "3. 可以将输入的数据保存供以后使用;"),
    QT_TRANSLATE_NOOP("RtCalcPage", "4. 选择生成编码的使用语言(C/ASM)，选ASM时，在"),
    QT_TRANSLATE_NOOP("RtCalcPage", "    旁边的编辑框内填入相应数据定义指令，默认为"),
    QT_TRANSLATE_NOOP("RtCalcPage", "    DB; 以及16进制数据描述符，分前缀或后缀，如"),
    QT_TRANSLATE_NOOP("RtCalcPage", "    0xFF,$FF,FFH等；"),
    QT_TRANSLATE_NOOP("RtCalcPage", "5. 单击\"计算\"生成编码；"),
    QT_TRANSLATE_NOOP("RtCalcPage", "6. 单击\"复制\"将编码结果拷贝到粘贴板, 一切OK！"),
};

// Both the main Return key and the keypad Enter count.
bool isEnterKey(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// The cell editor hands Enter to the page after committing what was typed, so
// the bookkeeping sees the text in the editor.
class RtCellDelegate : public QStyledItemDelegate {
public:
    // Parented to the page, so the page deletes the delegate, and m_page is valid for the
    // delegate's whole life.
    explicit RtCellDelegate(RtCalcPage* page) : QStyledItemDelegate(page), m_page(page) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        // The editor's text is committed before the page reacts, so rtGridEnter reads what was
        // typed rather than the cell's old text. The key is then consumed, so the editor does not
        // handle it as well.
        if (event->type() == QEvent::KeyPress && isEnterKey(static_cast<QKeyEvent*>(event))) {
            if (auto* editor = qobject_cast<QWidget*>(object))
                emit commitData(editor);
            m_page->sgRTValKeyPress(QChar(13));
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    RtCalcPage* m_page;
};

// One divider: supply at the top, `upper` from supply to the tap, `lower` from
// the tap to ground, the tap leading to the ADC input on the right.
void drawDivider(QPainter& p, int top, bool thermistorUpper) {
    const int x = 38;
    // Each element is a 14×30 box labelled R, or Rt for the thermistor, which also gets a diagonal
    // slash with a short foot.
    const auto element = [&p, x](int y, bool thermistor) {
        const QRect box(x - 7, y, 14, 30);
        p.drawRect(box);
        if (thermistor) {
            // The sensing slash with its foot.
            p.drawLine(x - 13, y + 33, x + 12, y - 3);
            p.drawLine(x - 19, y + 33, x - 13, y + 33);
        }
        p.drawText(QRect(x + 14, y + 7, 30, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   thermistor ? QStringLiteral("Rt") : QStringLiteral("R"));
    };

    // The supply bar is at top+8, the element boxes span top+18–48 and top+68–98, and the ground
    // is three shrinking bars at top+106 to 114. The whole divider fits in about 118 pixels.
    p.drawLine(x - 12, top + 8, x + 12, top + 8);
    p.drawText(QRect(x + 16, top, 40, 16), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("VCC"));
    p.drawLine(x, top + 8, x, top + 18);
    element(top + 18, thermistorUpper);
    p.drawLine(x, top + 48, x, top + 68);
    element(top + 68, !thermistorUpper);
    p.drawLine(x, top + 98, x, top + 106);
    p.drawLine(x - 12, top + 106, x + 12, top + 106);
    p.drawLine(x - 8, top + 110, x + 8, top + 110);
    p.drawLine(x - 4, top + 114, x + 4, top + 114);

    // Tap to the ADC input.
    const int tap = top + 58;
    p.setBrush(Qt::black);
    p.drawEllipse(QPoint(x, tap), 3, 3);
    p.setBrush(Qt::NoBrush);
    // The line from the tap at top+58, midway between the two boxes, ends in an arrowhead at x+66,
    // beside the ADC label.
    p.drawLine(x, tap, x + 66, tap);
    p.drawLine(x + 66, tap, x + 60, tap - 4);
    p.drawLine(x + 66, tap, x + 60, tap + 4);
    p.drawText(QRect(x + 70, tap - 8, 40, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("ADC"));
}

// Circuit 1 above (thermistor to the supply), circuit 2 below (thermistor to
// ground), each numbered so the radio buttons beside them are unmistakable.
QPixmap dividerCircuits(QSize size, const QFont& font) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font);
    p.setPen(QPen(Qt::black, 1.4));
    // With the 242-pixel pixmap built below, half is 121, so the second divider starts at 123,
    // just under the dashed separator.
    const int half = size.height() / 2;
    drawDivider(p, 2, true);
    drawDivider(p, half + 2, false);
    p.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    p.drawLine(4, half, size.width() - 5, half);
    p.setPen(Qt::darkBlue);
    p.drawText(QRect(size.width() - 24, 4, 20, 16), Qt::AlignRight, QStringLiteral("1"));
    p.drawText(QRect(size.width() - 24, half + 4, 20, 16), Qt::AlignRight, QStringLiteral("2"));
    return pixmap;
}

std::string utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// Returns the same pointer with its own type, so creating, naming and placing a widget fit in one
// assignment.
template <class T> T* named(T* widget, const char* name, const QRect& geometry) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

// Radio buttons of one choice, exclusive whatever their parents.
void exclusiveGroup(QWidget* owner, std::initializer_list<QRadioButton*> buttons) {
    // The group is a child of owner and is deleted with it. Radio buttons in different group boxes
    // can still exclude one another through it.
    auto* group = new QButtonGroup(owner);
    group->setExclusive(true);
    for (QRadioButton* button : buttons)
        group->addButton(button);
}

} // namespace

RtCalcPage::RtCalcPage(Services& services, QWidget* parent)
    : QWidget(parent), m_services(services) {
    setObjectName(QStringLiteral("RTCalc"));
    createControls();
    connectControls();
    writeRtGridHeader();
    // Order matters: controls exist before they are connected, and the header row is written
    // before showTable reads the table. The help text fills the output area at start.
    btnRTHelpClick();
    showTable();
    // Column 0 of table row 1, which is the top grid row.
    setCurrentCell({0, 1});
}

QString RtCalcPage::tabCaption() const {
    return tr("RT值计算");
}

void RtCalcPage::showStatus(StatusPanels& status) {
    showPagePanels(status, tr("Zantrel之---RT值计算"));
}

void RtCalcPage::createControls() {
    // Sensor table.
    gbSensor = named(new QGroupBox(tr("传感器设定"), this), "gbSensor", QRect(4, 2, 212, 460));
    label(gbSensor, tr("RT 温度--- 阻值表:"), QRect(10, 20, 190, 16));
    // Starts with one row; showTable resizes it to the table's row count minus one.
    sgRTVal = named(new QTableWidget(1, 2, gbSensor), "sgRTVal", QRect(10, 38, 192, 316));
    sgRTVal->verticalHeader()->hide();
    sgRTVal->verticalHeader()->setMinimumSectionSize(16);
    sgRTVal->verticalHeader()->setDefaultSectionSize(16);
    sgRTVal->horizontalHeader()->setFixedHeight(20);
    sgRTVal->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgRTVal->setColumnWidth(0, 52);
    sgRTVal->setColumnWidth(1, 118);
    sgRTVal->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sgRTVal->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgRTVal->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any trigger opens an editor. Together with the FocusIn handling in eventFilter, this keeps
    // the current cell in edit mode.
    sgRTVal->setEditTriggers(QAbstractItemView::AllEditTriggers);
    sgRTVal->setTabKeyNavigation(true);
    // Without this delegate, Enter inside an open editor would never reach sgRTValKeyPress.
    sgRTVal->setItemDelegate(new RtCellDelegate(this));
    // Lets eventFilter see Enter and FocusIn on the grid when no editor is open.
    sgRTVal->installEventFilter(this);

    btnRTFile =
        named(new QPushButton(tr("打 开 ..."), gbSensor), "btnRTFile", QRect(10, 362, 94, 26));
    btnRTSave =
        named(new QPushButton(tr("另存为..."), gbSensor), "btnRTSave", QRect(108, 362, 94, 26));
    btnRTClear =
        named(new QPushButton(tr("清  除"), gbSensor), "btnRTClear", QRect(10, 394, 94, 26));
    cbTInc = named(new QCheckBox(tr("温度自动递增"), gbSensor), "cbTInc", QRect(10, 430, 104, 20));
    cbTInc->setChecked(true);
    edTStep =
        named(new QLineEdit(QStringLiteral("1"), gbSensor), "edTStep", QRect(118, 428, 50, 24));
    label(gbSensor, tr("度"), QRect(174, 432, 20, 16));

    // Divider circuit, resistor and resolution.
    Image1 = named(new QLabel(this), "Image1", QRect(222, 8, 154, 244));
    Image1->setFrameShape(QFrame::Box);
    Image1->setPixmap(dividerCircuits(QSize(152, 242), font()));
    rbCir1 = named(new QRadioButton(tr("电路1"), this), "rbCir1", QRect(382, 56, 64, 20));
    rbCir2 = named(new QRadioButton(tr("电路2"), this), "rbCir2", QRect(382, 178, 64, 20));
    rbCir1->setChecked(true);
    exclusiveGroup(this, {rbCir1, rbCir2});

    label(this, tr("分压电阻：(单位: K欧)"), QRect(222, 260, 220, 16));
    label(this, QStringLiteral("R ="), QRect(222, 285, 28, 16));
    edR = named(new QLineEdit(QStringLiteral("4.75"), this), "edR", QRect(252, 281, 86, 24));
    label(this, tr("K欧"), QRect(344, 285, 40, 16));

    gbBits = named(new QGroupBox(tr("采样精度"), this), "gbBits", QRect(222, 312, 220, 48));
    rbRT8Bits = named(new QRadioButton(QStringLiteral("8 Bits"), gbBits), "rbRT8Bits",
                      QRect(12, 22, 90, 20));
    rbRT10Bits = named(new QRadioButton(QStringLiteral("10 Bits"), gbBits), "rbRT10Bits",
                       QRect(112, 22, 90, 20));
    rbRT8Bits->setChecked(true);
    exclusiveGroup(this, {rbRT8Bits, rbRT10Bits});

    // Keypad.
    gbKeypad =
        named(new QGroupBox(tr("AD通道键值计算"), this), "gbKeypad", QRect(222, 364, 220, 98));
    rbADBTNParallel =
        named(new QRadioButton(tr("并联方式"), gbKeypad), "rbADBTNParallel", QRect(12, 20, 90, 20));
    rbADBTNSerial =
        named(new QRadioButton(tr("串联方式"), gbKeypad), "rbADBTNSerial", QRect(112, 20, 90, 20));
    rbADBTNParallel->setChecked(true);
    exclusiveGroup(this, {rbADBTNParallel, rbADBTNSerial});
    cbADBTNCombineKeys = named(new QCheckBox(tr("允许组合键(仅支持双键组合)"), gbKeypad),
                               "cbADBTNCombineKeys", QRect(12, 44, 200, 20));
    cbADBTNCombineKeys->setChecked(true);
    btnADBTNCalc =
        named(new QPushButton(tr("计  算"), gbKeypad), "btnADBTNCalc", QRect(112, 68, 94, 24));

    // Output.
    gbResult = named(new QGroupBox(tr("转换结果"), this), "gbResult", QRect(448, 2, 332, 460));
    rbRTCStyle =
        named(new QRadioButton(tr("C 格式"), gbResult), "rbRTCStyle", QRect(10, 22, 80, 20));
    rbRTASMStyle =
        named(new QRadioButton(tr("ASM 格式"), gbResult), "rbRTASMStyle", QRect(10, 48, 80, 20));
    rbRTCStyle->setChecked(true);
    exclusiveGroup(this, {rbRTCStyle, rbRTASMStyle});
    edDB = named(new QLineEdit(QStringLiteral("DB"), gbResult), "edDB", QRect(92, 46, 56, 24));
    gbHexExpress = named(new QGroupBox(QStringLiteral("Hex Express"), gbResult), "gbHexExpress",
                         QRect(160, 12, 162, 64));
    rbRTPrefix = named(new QRadioButton(QStringLiteral("Prefix"), gbHexExpress), "rbRTPrefix",
                       QRect(8, 18, 80, 20));
    rbRTPostfix = named(new QRadioButton(QStringLiteral("Postfix"), gbHexExpress), "rbRTPostfix",
                        QRect(8, 40, 80, 20));
    rbRTPostfix->setChecked(true);
    exclusiveGroup(this, {rbRTPrefix, rbRTPostfix});
    edRTFix =
        named(new QLineEdit(QStringLiteral("H"), gbHexExpress), "edRTFix", QRect(96, 27, 54, 24));
    // The ASM-only controls start disabled because C output is checked by default;
    // rbRTASMStyleClick enables them.
    for (QWidget* w : {static_cast<QWidget*>(edDB), static_cast<QWidget*>(rbRTPrefix),
                       static_cast<QWidget*>(rbRTPostfix), static_cast<QWidget*>(edRTFix)})
        w->setEnabled(false);

    mRT = named(new QPlainTextEdit(gbResult), "mRT", QRect(10, 84, 312, 336));
    mRT->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Generated code reads best in columns: a fixed-pitch font, tabs every
    // four characters, no wrapping.
    const QFont mono = fixedPitchFont();
    mRT->setFont(mono);
    // Tab stops are four widths of "x" in the fixed-pitch font, so tab-separated code columns line
    // up.
    mRT->setTabStopDistance(QFontMetricsF(mono).horizontalAdvance(QLatin1Char('x')) * 4);
    mRT->setLineWrapMode(QPlainTextEdit::NoWrap);

    btnRTCalc = named(new QPushButton(tr("计 算"), gbResult), "btnRTCalc", QRect(10, 426, 96, 26));
    btnRTHelp = named(new QPushButton(tr("帮 助"), gbResult), "btnRTHelp", QRect(118, 426, 96, 26));
    Button1 = named(new QPushButton(tr("复 制"), gbResult), "Button1", QRect(226, 426, 96, 26));
}

void RtCalcPage::connectControls() {
    connect(btnRTFile, &QPushButton::clicked, this, &RtCalcPage::btnRTFileClick);
    connect(btnRTSave, &QPushButton::clicked, this, &RtCalcPage::btnRTSaveClick);
    connect(btnRTClear, &QPushButton::clicked, this, &RtCalcPage::btnRTClearClick);
    connect(cbTInc, &QCheckBox::toggled, this, &RtCalcPage::cbTIncClick);
    connect(sgRTVal, &QTableWidget::cellChanged, this, &RtCalcPage::cellEdited);
    // Rows added or removed on the grid itself count as the table's rows.
    const auto rowsChanged = [this] {
        // Rows that showTable itself adds or removes are skipped. Otherwise the table keeps one
        // row more than the grid, for its header row.
        if (!m_showingTable)
            m_table.setRowCount(sgRTVal->rowCount() + 1);
    };
    connect(sgRTVal->model(), &QAbstractItemModel::rowsInserted, this, rowsChanged);
    connect(sgRTVal->model(), &QAbstractItemModel::rowsRemoved, this, rowsChanged);
    connect(btnRTCalc, &QPushButton::clicked, this, &RtCalcPage::btnRTCalcClick);
    connect(btnRTHelp, &QPushButton::clicked, this, &RtCalcPage::btnRTHelpClick);
    connect(Button1, &QPushButton::clicked, this, &RtCalcPage::Button1Click);
    // toggled fires for both buttons of the pair on each switch. Acting only when `on` is true
    // runs exactly one handler per switch.
    connect(rbRTCStyle, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbRTCStyleClick();
    });
    connect(rbRTASMStyle, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbRTASMStyleClick();
    });
    connect(btnADBTNCalc, &QPushButton::clicked, this, &RtCalcPage::btnADBTNCalcClick);
}

void RtCalcPage::writeRtGridHeader() {
    // The header texts go into the table's row 0, and the labels are read back from there, so the
    // grid header always shows what the table holds.
    m_table.setCell(RtTable::kTemperature, 0, tr("温度").toStdString());
    m_table.setCell(RtTable::kResistance, 0, tr("阻值(K欧)").toStdString());
    sgRTVal->setHorizontalHeaderLabels(
        {QString::fromUtf8(m_table.cell(0, 0)), QString::fromUtf8(m_table.cell(1, 0))});
}

// Grid row i shows table row i + 1: the table's header row is the grid's
// column header.
void RtCalcPage::showTable() {
    m_showingTable = true;
    // A table of 5 rows, for example, gives a grid of 4, since the header row is not a grid row.
    sgRTVal->setRowCount(m_table.rowCount() - 1);
    for (int row = 1; row < m_table.rowCount(); ++row) {
        for (int col = 0; col < 2; ++col) {
            const QString text = QString::fromUtf8(m_table.cell(col, row));
            // An item is created only where one is missing and rewritten only when its text
            // differs. This keeps cellChanged signals to the cells that really changed.
            QTableWidgetItem* item = sgRTVal->item(row - 1, col);
            if (!item)
                sgRTVal->setItem(row - 1, col, new QTableWidgetItem(text));
            else if (item->text() != text)
                item->setText(text);
        }
    }
    m_showingTable = false;
}

void RtCalcPage::cellEdited(int row, int column) {
    // Changes made by showTable come from the table, so storing them back is skipped.
    if (m_showingTable)
        return;
    const QTableWidgetItem* item = sgRTVal->item(row, column);
    // A cell with no item is stored as an empty string.
    m_table.setCell(column, row + 1, item ? utf8(item->text()) : std::string());
}

GridCell RtCalcPage::currentCell() const {
    // A GridCell is a column and a table row. With no current cell, currentRow is -1, which gives
    // row 0, and sgRTValKeyPress rejects row 0.
    return {sgRTVal->currentColumn(), sgRTVal->currentRow() + 1};
}

void RtCalcPage::setCurrentCell(GridCell cell) {
    sgRTVal->setCurrentCell(cell.row - 1, cell.col);
}

bool RtCalcPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sgRTVal) {
        // With no editor open Enter reaches the grid itself.
        if (event->type() == QEvent::KeyPress && isEnterKey(static_cast<QKeyEvent*>(event))) {
            sgRTValKeyPress(QChar(13));
            return true;
        }
        // The editor is always shown on the current cell.
        if (event->type() == QEvent::FocusIn && sgRTVal->currentIndex().isValid() &&
            !sgRTVal->indexWidget(sgRTVal->currentIndex()))
            sgRTVal->edit(sgRTVal->currentIndex());
    }
    return QWidget::eventFilter(watched, event);
}

void RtCalcPage::error(const QString& text) {
    m_services.dialogs.message(text, errorTitle(), MsgIcon::Error);
}

void RtCalcPage::btnRTFileClick() {
    const auto path = m_services.dialogs.openFile(
        {tr("打开 R-T 数据文件"), kFileFilter, QStringLiteral("dat"), {}});
    if (!path)
        return;
    const auto records = readRtDataFile(utf8(*path));
    if (const auto* failure = std::get_if<RtFileError>(&records)) {
        fileError(*path, *failure);
        return;
    }
    loadRtRecords(m_table, std::get<std::vector<RtRecord>>(records));
    showTable();
}

void RtCalcPage::btnRTSaveClick() {
    const auto path = m_services.dialogs.saveFile(
        {tr("保存 R-T 数据文件"), kFileFilter, QStringLiteral("dat"), {}});
    if (!path)
        return;
    // Anything but Ok in the overwrite question abandons the save.
    if (QFileInfo::exists(*path) &&
        m_services.dialogs.message(tr("文件已经存在，要覆盖它吗?"), tr("文件覆盖"),
                                   MsgIcon::Warning, MsgButtons::OkCancel) != MsgResult::Ok)
        return;
    // An empty result means the write succeeded, and nothing is shown.
    if (const auto failure = writeRtDataFile(utf8(*path), m_table))
        fileError(*path, *failure);
}

void RtCalcPage::fileError(const QString& path, const RtFileError& failure) {
    // The message names the failure as writing or opening, by its kind, and adds the reason on a
    // new line.
    const QString what =
        failure.kind == RtFileError::WriteFailed ? tr("写入文件时出错!") : tr("打开文件时出错!");
    showFileError(m_services.dialogs, path,
                  what + QLatin1Char('\n') + QString::fromStdString(failure.reason));
}

// Refreshing after the clear makes the grid shrink to whatever rows clearRtTable leaves.
void RtCalcPage::btnRTClearClick() {
    clearRtTable(m_table);
    showTable();
}

void RtCalcPage::sgRTValKeyPress(QChar key) {
    if (key != QChar(13))
        return;
    const GridCell current = currentCell();
    // No current cell, or a position on the header row, leaves everything as it is.
    if (current.row < 1 || current.col < 0)
        return;
    // rtGridEnter gets the auto-increment switch and the raw step text, and checks the step
    // itself.
    const RtEnterOutcome out =
        rtGridEnter(m_table, current, {cbTInc->isChecked(), utf8(edTStep->text())});
    // The grid is refreshed before any message, so it already shows what rtGridEnter left in the
    // table when the error appears.
    showTable();
    switch (out.error) {
    case RtEnterError::None:
        break;
    // A bad step moves focus to the step field and leaves the current cell where it was.
    // Resistance and temperature errors still move on to out.current.
    case RtEnterError::BadStep:
        error(tr("请正确填写温度步长!"));
        edTStep->setFocus();
        return;
    case RtEnterError::BadResistance:
        error(tr("请正确填写电阻值!"));
        break;
    case RtEnterError::BadTemperature:
        error(tr("请正确填写温度值!"));
        break;
    }
    setCurrentCell(out.current);
}

void RtCalcPage::cbTIncClick() {
    // The step field is usable only with auto-increment; both start on, which matches the initial
    // check.
    edTStep->setEnabled(cbTInc->isChecked());
}

void RtCalcPage::appendMemoLine(const std::string& line) {
    // A separate cursor on the document appends at the end regardless of where the editor's own
    // cursor stands.
    QTextCursor cursor(mRT->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString::fromUtf8(line) + QLatin1Char('\n'));
}

void RtCalcPage::btnRTCalcClick() {
    const auto divider = parseDivider(utf8(edR->text()));
    if (const auto* bad = std::get_if<DividerError>(&divider)) {
        // A blank divider gets a warning and any other failure an error. Both return focus to edR
        // before the output is cleared.
        if (*bad == DividerError::Blank)
            m_services.dialogs.message(tr("请选择分压电阻值!"), errorTitle(), MsgIcon::Warning);
        else
            error(tr("请正确填写分压电阻值!"));
        edR->setFocus();
        return;
    }
    CodeOutputOptions options;
    // The data directive, hex marker and its place are read even for C output, where the controls
    // are disabled.
    options.language = rbRTASMStyle->isChecked() ? CodeLanguage::Assembler : CodeLanguage::C;
    options.dataDefine = utf8(edDB->text());
    options.hexMarker = utf8(edRTFix->text());
    options.markerPlace = rbRTPrefix->isChecked() ? MarkerPlace::Prefix : MarkerPlace::Postfix;
    AdcDivider adc;
    adc.r = std::get<mpq_class>(divider);
    adc.circuit = rbCir1->isChecked() ? AdcCircuit::Circuit1 : AdcCircuit::Circuit2;
    adc.tenBits = rbRT10Bits->isChecked();

    // The output is cleared first, so the lines stream in as emitRtTable produces them.
    mRT->clear();
    // A zero divisor or a code beyond 32 bits ends the table with the general
    // message, after the lines before it.
    runHandler(m_services.dialogs, [&] {
        const bool complete = emitRtTable(
            m_table, adc, options, [this](const std::string& line) { appendMemoLine(line); });
        // When the table is incomplete, the cursor goes to column 1 of the current table row,
        // never above row 1, and the grid takes focus so the value can be corrected.
        if (!complete) {
            error(tr("请正确填写电阻值!"));
            setCurrentCell({1, std::max(currentCell().row, 1)});
            sgRTVal->setFocus();
        }
    });
}

void RtCalcPage::btnRTHelpClick() {
    mRT->clear();
    // Translated at display time, so the help follows the active translator.
    for (const char* line : kHelpLines)
        appendMemoLine(tr(line).toStdString());
}

void RtCalcPage::Button1Click() {
    copyMemoToClipboard(mRT);
}

void RtCalcPage::rbRTCStyleClick() {
    for (QWidget* w : {static_cast<QWidget*>(edDB), static_cast<QWidget*>(rbRTPrefix),
                       static_cast<QWidget*>(rbRTPostfix), static_cast<QWidget*>(edRTFix)})
        w->setEnabled(false);
}

void RtCalcPage::rbRTASMStyleClick() {
    for (QWidget* w : {static_cast<QWidget*>(edDB), static_cast<QWidget*>(rbRTPrefix),
                       static_cast<QWidget*>(rbRTPostfix), static_cast<QWidget*>(edRTFix)})
        w->setEnabled(true);
}

// Bad numbers and zero divisors end the list with the general message, after
// the lines produced so far.
void RtCalcPage::btnADBTNCalcClick() {
    KeypadOptions options;
    // Any choice other than 8 bits counts as ten bits.
    options.tenBits = !rbRT8Bits->isChecked();
    options.circuit = rbCir1->isChecked() ? AdcCircuit::Circuit1 : AdcCircuit::Circuit2;
    options.wiring = rbADBTNParallel->isChecked() ? KeyWiring::Parallel : KeyWiring::Series;
    options.combineKeys = cbADBTNCombineKeys->isChecked();
    mRT->clear();
    runHandler(m_services.dialogs, [&] {
        // computeKeyCodes gets edR's raw text and the table, and parses them itself. Unlike
        // btnRTCalcClick, nothing is checked before the output is cleared.
        computeKeyCodes(m_table, utf8(edR->text()), options,
                        [this](const std::string& line) { appendMemoLine(line); });
    });
}
