/*
 * Builds the HEX/BIN tab from widgets placed by fixed rectangles and wires each button to a
 * handler. Handlers read the widgets on the GUI thread and copy paths and options into a work
 * lambda for startWork. startWork runs the job on m_work and calls back with its result, which
 * each handler maps to a dialog through m_services.dialogs. setActionsEnabled turns the job
 * buttons off while a job runs and on again when it ends, fails or cannot start. The radio buttons
 * are split into four QButtonGroups, so each set is exclusive on its own.
 */
#include "hexbin/hex_bin_page.h"

#include "app/controls.h"
#include "app/page_support.h"
#include "app/services.h"
#include "hexbin/file_io.h"
#include "hexbin/hex_bin_convert.h"
#include "hexbin/hex_image_messages.h"
#include "hexbin/hex_text.h"
#include "hexbin/intel_hex.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QValidator>

namespace {

using controls::make;

// Translated at each call, so the title follows whichever translator is installed at that time.
QString errorTitle() {
    return QCoreApplication::translate("HexBinPage", "错误");
}
// The source and target pickers share this filter.
const QString kDataFilter = QStringLiteral("Data files (*.hex *.bin *.eep *.dat);;All files (*)");

// Typed letters become capitals, as in the address boxes of firmware tools.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Every text is Acceptable: letters are upper-cased in place and nothing is rejected. The
    // address is judged only by parseStartAddress when converting.
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

// QT_TRANSLATE_NOOP only marks the help text for extraction; tr translates it when it is placed in
// mHexText.
const char* const kHexFormatText = QT_TRANSLATE_NOOP("HexBinPage", R"(Intel HEX 文件格式

Intel HEX 文件是文本文件，由若干条记录组成，每条记录占一行。记录以冒号开头，其后全部是十六进制数字，每两个数字表示一个字节：

    :LL AAAA TT DD...DD CC

  :      起始符，每条记录都以冒号开头。
  LL     数据长度：本记录中数据字节的个数（00-FF）。
  AAAA   装载地址：第一个数据字节的地址，16 位，高字节在前。
  TT     记录类型：
           00  数据记录
           01  文件结束记录
           02  扩展段地址记录
           03  开始段地址记录
           04  扩展线性地址记录
           05  开始线性地址记录
  DD     数据：LL 个字节。
  CC     校验和：从 LL 到最后一个数据字节，所有字节相加后取二进制补码的低 8 位。因此一条正确的记录，从 LL 到 CC 全部字节之和的低 8 位为 0。

例如下面四行：前三行是数据记录，地址从 0000 起连续存放 36 个字节，最后一行是文件结束记录。

:10000000020030758160E4F5A8F5B812004080FE6A
:1000100022C2AF758901758C3C758AB0D28CD2A989
:04002000D2AF220039
:00000001FF

超过 64KB 的程序用扩展段地址记录（类型 02）把地址空间分成 64KB 的段。记录中的两个数据字节是段基址，其后数据记录的地址为 段基址×16 + AAAA。例如

    : 02 0000 02 3000 CC

表示段基址为 3000H，其后的数据从 30000H 开始存放。

本页的转换和比较只处理 00 和 01 两种记录，即 64KB 以内的程序；遇到其他类型的记录时提示“无法辨认的HEX文件格式”。生成的 HEX 文件每行 16 个数据字节，以 :00000001FF 结束。
)");

} // namespace

// The groups are built in this order because createCrcGroup places its box inside gbHex2Bin, and
// connectControls needs every button to exist.
HexBinPage::HexBinPage(Services& services, QWidget* parent)
    : QWidget(parent), m_services(services) {
    setObjectName(QStringLiteral("tsHexBin"));
    createHexBinGroup();
    createCrcGroup();
    createTextGroup();
    connectControls();
}

QString HexBinPage::tabCaption() const {
    return QStringLiteral("HEX/BIN");
}

void HexBinPage::showStatus(StatusPanels& status) {
    showPagePanels(status, tr("Zantrel之---HEX/BIN转换"));
}

namespace {} // namespace

void HexBinPage::createHexBinGroup() {
    GroupBox14 =
        make<QGroupBox>(this, "GroupBox14", QStringLiteral("Hex/Bin"), QRect(4, 2, 432, 462));

    lSource = make<QLabel>(GroupBox14, "lSource", tr("源文件:"), QRect(8, 22, 60, 22));
    edSource = make<QLineEdit>(GroupBox14, "edSource", QRect(70, 22, 320, 22));
    btnSource =
        make<QPushButton>(GroupBox14, "btnSource", QStringLiteral("..."), QRect(394, 21, 30, 24));
    lTarget = make<QLabel>(GroupBox14, "lTarget", tr("目标文件:"), QRect(8, 50, 60, 22));
    edTarget = make<QLineEdit>(GroupBox14, "edTarget", QRect(70, 50, 320, 22));
    btnTarget =
        make<QPushButton>(GroupBox14, "btnTarget", QStringLiteral("..."), QRect(394, 49, 30, 24));

    mHexText = make<QPlainTextEdit>(GroupBox14, "mHexText", QRect(8, 78, 416, 118));
    mHexText->setReadOnly(true);
    mHexText->setFont(fixedPitchFont());
    mHexText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mHexText->setPlainText(tr(kHexFormatText));

    gbBin2Hex = make<QGroupBox>(GroupBox14, "gbBin2Hex", QStringLiteral("Bin To Hex"),
                                QRect(8, 200, 416, 52));
    lStartAddress = make<QLabel>(gbBin2Hex, "lStartAddress", QStringLiteral("Start Address(HEX):"),
                                 QRect(10, 20, 124, 22));
    edStartAddress = make<QLineEdit>(gbBin2Hex, "edStartAddress", QStringLiteral("0000"),
                                     QRect(136, 20, 80, 22));
    // The validator is parented to the edit, so Qt deletes it together with the edit.
    edStartAddress->setValidator(new UpperCaseValidator(edStartAddress));
    btnB2H = make<QPushButton>(gbBin2Hex, "btnB2H", QStringLiteral("Bin To Hex"),
                               QRect(306, 18, 100, 26));
    btnB2H->setToolTip(tr("BIN 转换为 Intel HEX"));

    gbHex2Bin = make<QGroupBox>(GroupBox14, "gbHex2Bin", QStringLiteral("Hex To Bin"),
                                QRect(8, 256, 416, 168));
    lFillPattern = make<QLabel>(gbHex2Bin, "lFillPattern", QStringLiteral("Unused Fill Pattern:"),
                                QRect(10, 20, 124, 22));
    rbFill00 =
        make<QRadioButton>(gbHex2Bin, "rbFill00", QStringLiteral("00"), QRect(136, 20, 48, 22));
    rbFillFF =
        make<QRadioButton>(gbHex2Bin, "rbFillFF", QStringLiteral("FF"), QRect(188, 20, 48, 22));
    // FF is preselected; btnHBLoadClick uses 0x00 only when rbFill00 is checked, and 0xFF
    // otherwise.
    rbFillFF->setChecked(true);
    // Radio buttons are grouped by hand: left to Qt, the fill buttons and the
    // CRC buttons below them would count as one set.
    m_fillGroup = new QButtonGroup(this);
    m_fillGroup->addButton(rbFill00);
    m_fillGroup->addButton(rbFillFF);
    btnHBLoad = make<QPushButton>(gbHex2Bin, "btnHBLoad", QStringLiteral("Hex To Bin"),
                                  QRect(306, 18, 100, 26));
    btnHBLoad->setToolTip(tr("Intel Hex 转换为 BIN"));
    cbHBCRCAppend =
        make<QCheckBox>(gbHex2Bin, "cbHBCRCAppend", tr("添加到尾部"), QRect(306, 52, 100, 22));
    cbHBCRCAppend->setEnabled(false);
    cbHBCRCAppend->setToolTip(tr("暂不提供"));

    btnHexCompare =
        make<QPushButton>(GroupBox14, "btnHexCompare", tr("二进制比较"), QRect(8, 430, 100, 26));
    btnHexCompare->setToolTip(
        tr("将目标文件和源文件进行二进制比较，一般用于生产过程中的首件确认。"));
    cbHEXCMPIgnoreSize = make<QCheckBox>(GroupBox14, "cbHEXCMPIgnoreSize", tr("忽略文件大小"),
                                         QRect(120, 432, 120, 22));
    // Checked by default, so compares run over the shorter loaded length unless the user clears
    // the box.
    cbHEXCMPIgnoreSize->setChecked(true);
    cbHEXCMPIgnoreSize->setToolTip(tr("比较内容限于任一文件结束以前"));
}

void HexBinPage::createCrcGroup() {
    // Its parent is gbHex2Bin, so createHexBinGroup must already have run.
    GroupBox19 = make<QGroupBox>(gbHex2Bin, "GroupBox19", QStringLiteral("CRC Setup"),
                                 QRect(8, 48, 290, 112));
    rbHBCRCCCITT = make<QRadioButton>(
        GroupBox19, "rbHBCRCCCITT", QStringLiteral("CRC16-CCITT(0x11021)"), QRect(10, 20, 170, 20));
    // CCITT is the default; chosenCrc also returns Ccitt whenever neither of the other two buttons
    // is checked.
    rbHBCRCCCITT->setChecked(true);
    rbHBCRCCCITT->setToolTip(QStringLiteral("Polynomial: 0x1021"));
    rbHBCRC16 = make<QRadioButton>(GroupBox19, "rbHBCRC16", QStringLiteral("CRC-16(0x18005)"),
                                   QRect(10, 42, 170, 20));
    rbHBCRC16->setToolTip(QStringLiteral("Polynomial: 0x8005"));
    rbHBCRC32 = make<QRadioButton>(GroupBox19, "rbHBCRC32", QStringLiteral("CRC32"),
                                   QRect(10, 64, 170, 20));
    rbHBCRC32->setToolTip(QStringLiteral("Polynomial: 0x04C11DB7"));
    m_crcGroup = new QButtonGroup(this);
    for (QRadioButton* b : {rbHBCRCCCITT, rbHBCRC16, rbHBCRC32})
        m_crcGroup->addButton(b);
    cbHBCRCLSB = make<QCheckBox>(GroupBox19, "cbHBCRCLSB", tr("低位在先"), QRect(190, 20, 90, 20));
    // The user cannot toggle this box; the CRC radio handlers set its state.
    cbHBCRCLSB->setEnabled(false);
    cbHBCRCLSB->setToolTip(tr("暂不提供"));
    lHBCRC = make<QLabel>(GroupBox19, "lHBCRC", QStringLiteral("CRC:"), QRect(10, 86, 32, 22));
    edHBCRC = make<QLineEdit>(GroupBox19, "edHBCRC", QStringLiteral("0"), QRect(44, 86, 110, 22));
    edHBCRC->setReadOnly(true);
    edHBCRC->setToolTip(tr("CRC值"));
    btnCRC =
        make<QPushButton>(GroupBox19, "btnCRC", QStringLiteral("Get CRC"), QRect(190, 84, 90, 26));
    btnCRC->setToolTip(tr("计算CRC值"));
}

void HexBinPage::createTextGroup() {
    GroupBox15 = make<QGroupBox>(this, "GroupBox15", QStringLiteral("Hex/Bin To Text"),
                                 QRect(442, 2, 339, 462));
    mBinText = make<QPlainTextEdit>(GroupBox15, "mBinText", QRect(8, 22, 196, 392));
    mBinText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mBinText->setLineWrapMode(QPlainTextEdit::NoWrap);
    mBinText->setFont(fixedPitchFont());
    // Tab stops of four digits keep a table line, index comment included,
    // within the memo's width.
    mBinText->setTabStopDistance(4 * mBinText->fontMetrics().horizontalAdvance(QLatin1Char('0')));
    lHTNote = make<QLabel>(GroupBox15, "lHTNote",
                           tr("HEX/BIN To Text 主要用于EEPRPM数据，故默认为连续地址空间！"),
                           QRect(8, 418, 323, 38));
    lHTNote->setWordWrap(true);
    lHTNote->setStyleSheet(QStringLiteral("color: red;"));

    GroupBox16 = make<QGroupBox>(GroupBox15, "GroupBox16", QStringLiteral("Code Type"),
                                 QRect(212, 22, 119, 116));
    rbHTC = make<QRadioButton>(GroupBox16, "rbHTC", QStringLiteral("C"), QRect(10, 20, 44, 20));
    rbHTC->setChecked(true);
    rbHTASM =
        make<QRadioButton>(GroupBox16, "rbHTASM", QStringLiteral("ASM"), QRect(58, 20, 54, 20));
    lHTDB =
        make<QLabel>(GroupBox16, "lHTDB", QStringLiteral("Data Define:"), QRect(10, 48, 100, 20));
    edHTDB = make<QLineEdit>(GroupBox16, "edHTDB", QStringLiteral("DB"), QRect(10, 72, 99, 22));
    // A group of its own keeps C/ASM exclusive apart from the Prefix/Postfix pair.
    m_codeGroup = new QButtonGroup(this);
    m_codeGroup->addButton(rbHTC);
    m_codeGroup->addButton(rbHTASM);

    gbHTHex = make<QGroupBox>(GroupBox15, "gbHTHex", QStringLiteral("Hex Express"),
                              QRect(212, 144, 119, 112));
    rbHTPre =
        make<QRadioButton>(gbHTHex, "rbHTPre", QStringLiteral("Prefix"), QRect(10, 20, 100, 20));
    rbHTPost =
        make<QRadioButton>(gbHTHex, "rbHTPost", QStringLiteral("Postfix"), QRect(10, 44, 100, 20));
    rbHTPost->setChecked(true);
    edHTFix = make<QLineEdit>(gbHTHex, "edHTFix", QStringLiteral("H"), QRect(10, 72, 99, 22));
    m_markerGroup = new QButtonGroup(this);
    m_markerGroup->addButton(rbHTPre);
    m_markerGroup->addButton(rbHTPost);
    // The ASM-only controls start disabled to match rbHTC being checked above.
    setAsmControlsEnabled(false);

    btnHTLoad = make<QPushButton>(GroupBox15, "btnHTLoad", QStringLiteral("Load  Bin"),
                                  QRect(212, 270, 119, 28));
    btnLoadHex = make<QPushButton>(GroupBox15, "btnLoadHex", QStringLiteral("Load  Hex"),
                                   QRect(212, 306, 119, 28));
    btnHTCopy = make<QPushButton>(GroupBox15, "btnHTCopy", QStringLiteral("Copy"),
                                  QRect(212, 342, 119, 28));
}

void HexBinPage::connectControls() {
    connect(btnSource, &QPushButton::clicked, this, &HexBinPage::btnSourceClick);
    connect(btnTarget, &QPushButton::clicked, this, &HexBinPage::btnTargetClick);
    connect(btnB2H, &QPushButton::clicked, this, &HexBinPage::btnB2HClick);
    connect(btnHBLoad, &QPushButton::clicked, this, &HexBinPage::btnHBLoadClick);
    connect(btnHexCompare, &QPushButton::clicked, this, &HexBinPage::btnHexCompareClick);
    connect(btnCRC, &QPushButton::clicked, this, &HexBinPage::btnCRCClick);
    connect(rbHBCRCCCITT, &QRadioButton::clicked, this, &HexBinPage::rbHBCRCCCITTClick);
    connect(rbHBCRC16, &QRadioButton::clicked, this, &HexBinPage::rbHBCRC16Click);
    connect(rbHBCRC32, &QRadioButton::clicked, this, &HexBinPage::rbHBCRC32Click);
    connect(rbHTC, &QRadioButton::clicked, this, &HexBinPage::rbHTCClick);
    connect(rbHTASM, &QRadioButton::clicked, this, &HexBinPage::rbHTASMClick);
    connect(btnHTLoad, &QPushButton::clicked, this, &HexBinPage::btnHTLoadClick);
    connect(btnLoadHex, &QPushButton::clicked, this, &HexBinPage::btnLoadHexClick);
    connect(btnHTCopy, &QPushButton::clicked, this, &HexBinPage::btnHTCopyClick);
    // Work that ended without a result (out of memory, say) hands nothing back.
    connect(&m_work, &FileWorkRunner::failed, this, [this] {
        // Re-enabling the buttons keeps the page usable after a job that returned nothing.
        setActionsEnabled(true);
        showBadInputMessage(m_services.dialogs);
    });
}

void HexBinPage::error(const QString& text) {
    m_services.dialogs.message(text, errorTitle(), MsgIcon::Error);
}

void HexBinPage::fileError(const QString& path, const QString& what, const FileFailure& failure) {
    showFileFailure(m_services.dialogs, path, what, failure);
}

// Only the job buttons are switched. The edits, the file pickers and Copy stay usable while a job
// runs.
void HexBinPage::setActionsEnabled(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{btnB2H, btnHBLoad, btnHexCompare, btnCRC,
                                                      btnHTLoad, btnLoadHex})
        w->setEnabled(enabled);
}

template <class Result>
void HexBinPage::startWork(const QString& label, std::function<Result(const WorkHooks&)> work,
                           std::function<void(Result)> done) {
    // Buttons go off before the job starts, so a second click cannot queue another job on m_work.
    setActionsEnabled(false);
    const bool started =
        m_work.start<Result>(label, std::move(work), [this, done = std::move(done)](Result result) {
            setActionsEnabled(true);
            // The result is moved into `done`, which runs through runHandler with the page's
            // dialogs.
            runHandler(m_services.dialogs, [&] { done(std::move(result)); });
        });
    // When m_work refuses to start, no callback will come, so the buttons are turned back on here.
    if (!started)
        setActionsEnabled(true);
}

bool HexBinPage::mayWriteTarget(const QString& target) {
    // The user is asked only when the target exists; Cancel returns false, and the caller then
    // stops without starting work.
    return !QFileInfo::exists(target) ||
           m_services.dialogs.message(tr("文件已经存在，要覆盖它吗?"), tr("文件覆盖"),
                                      MsgIcon::Warning, MsgButtons::OkCancel) == MsgResult::Ok;
}

void HexBinPage::btnSourceClick() {
    // The current trimmed text is given as the dialog's starting file.
    if (auto path = m_services.dialogs.openFile(
            {QString(), kDataFilter, QString(), edSource->text().trimmed()}))
        edSource->setText(*path);
}

void HexBinPage::btnTargetClick() {
    if (auto path = m_services.dialogs.saveFile(
            {QString(), kDataFilter, QString(), edTarget->text().trimmed()}))
        edTarget->setText(*path);
}

namespace {

QString sameFileText() {
    return QCoreApplication::translate("HexBinPage", "源文件和目标文件不能是同一个文件!");
}

} // namespace

void HexBinPage::btnB2HClick() {
    const QString source = edSource->text().trimmed(), target = edTarget->text().trimmed();
    // Empty fields end the click without any message.
    if (source.isEmpty() || target.isEmpty())
        return;
    const std::string sourcePath = source.toStdString(), targetPath = target.toStdString();
    // The address text is read now on the GUI thread and copied into the worker, which never
    // touches widgets.
    const std::string address = edStartAddress->text().trimmed().toStdString();
    // Shows a failure; true when there was none.
    const auto report = [this, source, target](const BinToHexResult& r) {
        switch (r.status) {
        case BinToHexStatus::OpenBinFailed:
            fileError(source, tr("打开Bin文件时出错!"), r.failure);
            break;
        case BinToHexStatus::SameFile:
            error(sameFileText());
            break;
        case BinToHexStatus::BadAddress:
            error(tr("请正确地址信息!"));
            edStartAddress->setFocus();
            break;
        case BinToHexStatus::TooLarge:
            error(tr("数据超出64K地址空间，请减小起始地址或文件长度!"));
            break;
        case BinToHexStatus::OpenHexFailed:
            fileError(target, tr("打开Hex文件时出错!"), r.failure);
            break;
        case BinToHexStatus::Cancelled:
            break;
        case BinToHexStatus::Done:
            // Done is the only status that yields true. Cancelled yields false silently, so no
            // finish message follows a cancel.
            return true;
        }
        return false;
    };
    // Everything that can be checked is, before the target is touched.
    if (!report(checkBinToHex(sourcePath, targetPath, address)) || !mayWriteTarget(target))
        return;
    startWork<BinToHexResult>(
        tr("正在转换为 HEX 文件…"),
        [=](const WorkHooks& hooks) {
            // The lambda captured std::string copies by value, so the worker depends on no widget.
            return ConvertBinToHex(sourcePath, targetPath, address, hooks);
        },
        [this, report](BinToHexResult r) {
            // The finish message appears only when the worker reported Done.
            if (report(r))
                m_services.dialogs.message(tr("转换结束。"), tr("结束"), MsgIcon::Information);
        });
}

CrcKind HexBinPage::chosenCrc() const {
    // CRC-32 is tested first; otherwise the CRC-16 button decides between Crc16 and Ccitt.
    if (rbHBCRC32->isChecked())
        return CrcKind::Crc32;
    return rbHBCRC16->isChecked() ? CrcKind::Crc16 : CrcKind::Ccitt;
}

void HexBinPage::btnHBLoadClick() {
    const QString source = edSource->text().trimmed(), target = edTarget->text().trimmed();
    // Unlike Bin To Hex, missing paths here produce a message.
    if (source.isEmpty() || target.isEmpty()) {
        error(tr("请指定源文件和目标文件!"));
        return;
    }
    const std::string sourcePath = source.toStdString(), targetPath = target.toStdString();
    // These checks report problems before the overwrite prompt; ConvertHexToBin repeats them in
    // the worker.
    const ConversionCheckResult check = checkConversionFiles(sourcePath, targetPath);
    if (check.check == ConversionCheck::SourceUnreadable) {
        fileError(source, tr("打开Hex文件时出错!"), check.failure);
        return;
    }
    if (check.check == ConversionCheck::SameFile) {
        error(sameFileText());
        return;
    }
    if (!mayWriteTarget(target))
        return;
    // The fill byte is taken from the radio buttons now, on the GUI thread.
    const uint8_t fill = rbFill00->isChecked() ? 0x00 : 0xFF;
    const CrcKind crc = chosenCrc();
    startWork<HexToBinResult>(
        tr("正在转换为 BIN 文件…"),
        [=](const WorkHooks& hooks) {
            return ConvertHexToBin(sourcePath, targetPath, fill, crc, hooks);
        },
        [this, source, target](HexToBinResult r) {
            switch (r.status) {
            case HexToBinStatus::OpenHexFailed:
                fileError(source, tr("打开Hex文件时出错!"), r.failure);
                break;
            case HexToBinStatus::SameFile:
                error(sameFileText());
                break;
            case HexToBinStatus::OpenBinFailed:
                fileError(target, tr("打开Bin文件时出错!"), r.failure);
                break;
            case HexToBinStatus::UnknownType:
                error(tr("无法辨认的HEX文件格式!"));
                break;
            case HexToBinStatus::ChecksumError:
                error(tr("HEX文件校验错!"));
                break;
            // NoEndRecord leaves the binary written but shows nothing, as its declaration says;
            // Cancelled is silent as well.
            case HexToBinStatus::NoEndRecord:
            case HexToBinStatus::Cancelled:
                break;
            case HexToBinStatus::CrcFailed:
                fileError(target, tr("计算CRC时出错!"), r.failure);
                break;
            case HexToBinStatus::Done:
                // Only a finished conversion updates the CRC box and shows the finish message.
                edHBCRC->setText(QString::fromStdString(r.crcText));
                m_services.dialogs.message(tr("转换结束。"), tr("结束"), MsgIcon::Information);
                break;
            }
        });
}

void HexBinPage::btnHexCompareClick() {
    const QString source = edSource->text().trimmed(), target = edTarget->text().trimmed();
    if (source.isEmpty() || target.isEmpty()) {
        error(tr("请指定源文件和目标文件!"));
        return;
    }
    // The two fields are passed straight as file 1 and file 2, with no same-file check.
    const std::string path1 = source.toStdString(), path2 = target.toStdString();
    const bool ignoreSize = cbHEXCMPIgnoreSize->isChecked();
    startWork<CompareResult>(
        tr("正在比较…"),
        [=](const WorkHooks& hooks) {
            // "BinData.bin" is the same binCopyPath the header uses by default.
            return CompareHexFiles(path1, path2, ignoreSize, "BinData.bin", hooks);
        },
        [this](CompareResult r) {
            // The reads' own messages come before the outcome's, and only for reads that happened.
            if (r.read1)
                showReadHexImageMessages(m_services.dialogs, *r.read1);
            if (r.read2)
                showReadHexImageMessages(m_services.dialogs, *r.read2);
            const QString title = tr("错误！");
            switch (r.outcome) {
            // This message uses fixed English text rather than tr.
            case CompareOutcome::NoMemory:
                m_services.dialogs.message(QStringLiteral("No enough memory. "),
                                           QStringLiteral("Error"), MsgIcon::Error);
                break;
            case CompareOutcome::File1Empty:
                m_services.dialogs.message(tr("文件1 长度为 0. "), title, MsgIcon::Error);
                break;
            case CompareOutcome::File2Empty:
                m_services.dialogs.message(tr("文件2 长度为 0. "), title, MsgIcon::Error);
                break;
            case CompareOutcome::ContentsDiffer:
                m_services.dialogs.message(tr("文件1 与 文件2 不匹配！ "), title, MsgIcon::Error);
                break;
            case CompareOutcome::Identical:
                m_services.dialogs.message(tr("恭喜！文件1 与 文件2 完全相同！ "), title,
                                           MsgIcon::Information);
                break;
            case CompareOutcome::LengthsDiffer:
                m_services.dialogs.message(tr("文件1 与 文件2 长度不匹配！ "), title,
                                           MsgIcon::Error);
                break;
            case CompareOutcome::Cancelled:
                break;
            }
        });
}

void HexBinPage::btnCRCClick() {
    // The file comes from its own dialog, independent of the source and target fields.
    const auto path = m_services.dialogs.openFile(
        {QString(), QStringLiteral("All files (*)"), QString(), QString()});
    if (!path)
        return;
    const CrcKind kind = chosenCrc();
    const std::string file = path->toStdString();
    startWork<FileCrcResult>(
        tr("正在计算 CRC…"),
        [=](const WorkHooks& hooks) { return computeFileCrc(file, kind, hooks); },
        [this, kind, shown = *path](FileCrcResult r) {
            // crcText pads the value to the width of the kind chosen at the click; a cancel shows
            // nothing.
            if (r.value)
                edHBCRC->setText(QString::fromStdString(crcText(kind, *r.value)));
            else if (r.failure.problem != FileProblem::Cancelled)
                fileError(shown, tr("打开数据文件时出错!"), r.failure);
        });
}

// The box only tells which bit order the chosen CRC uses.
void HexBinPage::rbHBCRCCCITTClick() {
    cbHBCRCLSB->setChecked(false);
}
void HexBinPage::rbHBCRC16Click() {
    cbHBCRCLSB->setChecked(false);
}
void HexBinPage::rbHBCRC32Click() {
    // The zip CRC-32 works least significant bit first, while both CRC-16 kinds here are MSB
    // first, so only this choice checks the box.
    cbHBCRCLSB->setChecked(true);
}

// These controls matter only for assembler output.
void HexBinPage::setAsmControlsEnabled(bool enabled) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{edHTDB, lHTDB, gbHTHex, edHTFix, rbHTPre, rbHTPost})
        w->setEnabled(enabled);
}

void HexBinPage::rbHTCClick() {
    setAsmControlsEnabled(false);
}
void HexBinPage::rbHTASMClick() {
    setAsmControlsEnabled(true);
}

// Read on the GUI thread before the worker starts; the texts are trimmed, so stray spaces never
// reach the output.
CodeOutputOptions HexBinPage::chosenCodeOptions() const {
    CodeOutputOptions options;
    options.language = rbHTASM->isChecked() ? CodeLanguage::Assembler : CodeLanguage::C;
    options.dataDefine = edHTDB->text().trimmed().toStdString();
    options.hexMarker = edHTFix->text().trimmed().toStdString();
    options.markerPlace = rbHTPre->isChecked() ? MarkerPlace::Prefix : MarkerPlace::Postfix;
    return options;
}

namespace {

// What the worker hands back: the text is made into the memo's string there.
struct TableForMemo {
    // The result with its table text emptied after conversion.
    TableFileResult result;
    // The table text, turned into a QString in the worker so the GUI thread only assigns it.
    QString text;
};

} // namespace

// Shared by both load buttons: `hex` picks the HEX parser, otherwise the file is taken as raw
// binary.
void HexBinPage::loadTable(const QString& filter, const QString& defaultExt, bool hex) {
    const auto path = m_services.dialogs.openFile({QString(), filter, defaultExt, QString()});
    if (!path)
        return;
    const std::string file = path->toStdString();
    const CodeOutputOptions options = chosenCodeOptions();
    startWork<TableForMemo>(
        tr("正在生成文本…"),
        [=](const WorkHooks& hooks) {
            TableForMemo out;
            out.result =
                hex ? hexFileToText(file, options, hooks) : binFileToText(file, options, hooks);
            out.text = QString::fromStdString(out.result.table.text);
            // Emptied so the std::string is not carried back alongside its QString copy.
            out.result.table.text = {};
            return out;
        },
        [this, shown = *path](TableForMemo table) {
            const TableFileResult& r = table.result;
            // Each problem returns before the memo is touched, so its old text stays.
            switch (r.problem) {
            case TableFileProblem::Unreadable:
                fileError(shown, tr("打开文件时出错!"), r.failure);
                return;
            case TableFileProblem::TooLarge:
                error(tr("数据超过 1 MiB，不能转换为文本!"));
                return;
            case TableFileProblem::Cancelled:
                return;
            case TableFileProblem::None:
                break;
            }
            // The text is shown even when the HEX status reports a fault, and the error message
            // follows it.
            mBinText->setPlainText(table.text);
            if (r.table.status == HexReadStatus::UnknownType)
                error(tr("无法辨认的HEX文件格式!"));
            else if (r.table.status == HexReadStatus::ChecksumError)
                error(tr("HEX文件校验错!"));
        });
}

void HexBinPage::btnHTLoadClick() {
    // This filter also lists .hex, but the file is still read as raw binary.
    loadTable(QStringLiteral("Data files (*.dat *.hex *.bin *.eep);;All files (*)"),
              QStringLiteral("bin"), false);
}

void HexBinPage::btnLoadHexClick() {
    loadTable(QStringLiteral("Data files (*.dat *.hex *.eep);;All files (*)"),
              QStringLiteral("hex"), true);
}

void HexBinPage::btnHTCopyClick() {
    // Copies the memo's text for pasting into source code.
    copyMemoToClipboard(mBinText);
}
