#include "app/main_window.h"

#include "app/dialogs.h"
#include "app/ini_file.h"
#include "app/page_support.h"
#include "app/zantrel_application.h"
#include "calc/color_resistor_page.h"
#include "calc/rt_calc_page.h"
#include "hexbin/hex_bin_page.h"
#include "hexedit/constant_editor.h"
#include "hexedit/hex_ed_settings_page.h"
#include "hexedit/hex_editor_page.h"
#include "led/led_coder_page.h"
#include "portmon/port_monitor_page.h"
#include "serial/serial_terminal_page.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {

const QString kBlank = QStringLiteral(" ");
QString rxZeroText() {
    return QCoreApplication::translate("TfrmMain", "接收: 0");
}
QString txZeroText() {
    return QCoreApplication::translate("TfrmMain", "发送: 0");
}
QString closedText() {
    return QCoreApplication::translate("TfrmMain", "关闭");
}

const char* const kAboutText = QT_TRANSLATE_NOOP("TfrmMain", R"(Zantrel —— 单片机开发小工具集

Zantrel 把单片机固件开发中天天要用、却又总要临时找工具或手算的几件小事，收进了一个窗口。程序不写注册表，所有设置都保存在 zantrel.INI 一个文件里：程序所在的文件夹可写时，它就在程序旁边，连同程序拷走即可使用；程序装在系统目录（如 /usr/bin）时，它在 ~/.config/zantrel/zantrel.INI（设了 XDG_CONFIG_HOME 时在其下的 zantrel 文件夹）；用 --settings 文件名 启动时就用那个文件。

一、AD 查表计算（RT值计算）
  · 由热敏电阻的温度-阻值表，计算固件查表用的 AD 转换值；
  · 两种分压电路，看图选择；分压电阻阻值可自行设定；
  · 支持 8 位和 10 位 AD 分辨率；
  · 结果可输出为汇编或 C 语言格式，一键复制到剪贴板；
  · AD 键盘计算：按键并联或串联分压，可计算单键及双键组合的 AD 值，此时表格的“温度”一栏填写按键编号。

二、LED 编码器
  · 支持 7 段、14 段和 16 段 LED 数码管；
  · 字形可用鼠标点选各段自行定义，各段在代码中的位序也可自定义，并可保存为方案；
  · 可生成 8 位编码，也可生成 4 位编码，适用于只有四根公共线的驱动芯片；
  · 输出汇编或 C 语言格式。

三、色环电阻识别
  · 支持四色环和五色环电阻；
  · 依次点击各环的颜色，即刻显示阻值和精度。

四、HEX/BIN 工具
  · Intel HEX 文件与二进制文件互相转换；
  · HEX 或二进制文件转为 C 语言或汇编语言的数据表；
  · 三种 CRC 校验算法（CRC-16 两种多项式及 CRC-32）；
  · HEX 文件与读回的二进制映像逐字节比较，未用字节的填充值不同也计为差异。

五、串口调试器
  · 手动或定时发送文本、十六进制数据或文件；
  · 内存映射：按类型解析变量，以十进制、十六进制或二进制显示，变量可从 ICC 的 map 文件读取；
  · 定长帧或以帧头/帧尾标记的数据帧；
  · 文本变量组，格式如 Var1=1111#var2=2222#var3=333.333；
  · 文本或二进制（十六进制）显示，自动滚屏，可设最大显示行数；
  · 主机/从机命令交互，从机可按收到的命令自动应答，支持超时设置；
  · 通信历史可保存到文件。

六、串口监视器
  · 监视选定的串口和并口，不占用端口，其他程序照常使用；
  · 可同时监视多个端口，支持过滤；
  · 监视结果可保存，也可直接记录到文件。

七、HEX 文件编辑器
  · 在地址上命名常量和变量，可手工输入，也可从 map 文件读取；
  · 以十进制查看和修改其字节，修改结果写回 Intel HEX 文件；
  · 适用于程序文件和 EEPROM 文件，变量定义可保存为工程。
)");

// Passes on panels 1 to 3 only, so that a page can show the terminal's
// counters and port state under its own title.
class SerialPanelsOnly : public StatusPanels {
public:
    explicit SerialPanelsOnly(StatusPanels& target) : m_target(target) {}
    void setStatusPanel(int index, const QString& text) override {
        if (index >= 1 && index <= 3)
            m_target.setStatusPanel(index, text);
    }

private:
    StatusPanels& m_target;
};

// The installed capture agent; as root also one beside the program (the build
// tree puts it there).
PortMonitorPage::AgentStarter agentStarter() {
    const std::string agent =
        portmon::findAgent(QCoreApplication::applicationDirPath().toStdString());
    return [agent]() -> std::variant<portmon::AgentProcess, portmon::CaptureError> {
        if (agent.empty())
            return portmon::CaptureError{portmon::kLoadFailedMessage,
                                         portmon::installedAgentPath() + ": not installed"};
        portmon::StartOptions options;
        options.agentPath = agent;
        return portmon::spawnAgent(options);
    };
}

} // namespace

QString clockText() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

TfrmMain::TfrmMain(const MainWindowOptions& options, QWidget* parent)
    : QMainWindow(parent), m_dialogs(*options.dialogs), m_ports(options.ports) {
    if (!m_ports) {
        m_ownPorts = makeSystemPortEnumerator();
        m_ports = m_ownPorts.get();
    }
    m_state.settingsPath = options.settingsPath;
    m_language = options.language;
    m_services = std::make_unique<Services>(Services{m_dialogs, m_state, *this});
    createControls();
    FormCreate();
    if (!options.startPage.isEmpty()) {
        for (int i = 0; i < pcToolSet->count(); ++i) {
            if (pcToolSet->widget(i)->objectName() == options.startPage)
                pcToolSet->setCurrentIndex(i);
        }
    }
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::createControls() {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Zantrel 7.0"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(793, 524);
    move(183, 109);

    auto* client = new QWidget(this);
    setCentralWidget(client);

    pcToolSet = new QTabWidget(client);
    pcToolSet->setObjectName(QStringLiteral("pcToolSet"));
    pcToolSet->setGeometry(0, 0, 793, 497);
    createPages();
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    pcToolSet->addTab(TabSheet1, tr("关于"));

    Memo1 = new QPlainTextEdit(TabSheet1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(0, 0, 785, 437);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setPlainText(tr(kAboutText) + tr("\n本次使用的设置文件：") +
                        QString::fromStdString(m_state.settingsPath));

    lblLanguage = new QLabel(tr("界面语言："), TabSheet1);
    lblLanguage->setObjectName(QStringLiteral("lblLanguage"));
    lblLanguage->setGeometry(8, 442, 96, 18);
    lblLanguage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cbLanguage = new QComboBox(TabSheet1);
    cbLanguage->setObjectName(QStringLiteral("cbLanguage"));
    cbLanguage->setGeometry(108, 440, 110, 22);
    // Each language by its own name, whatever the interface shows now.
    cbLanguage->addItem(QStringLiteral("中文"),
                        QString::fromLatin1(languageCode(UiLanguage::Chinese)));
    cbLanguage->addItem(QStringLiteral("English"),
                        QString::fromLatin1(languageCode(UiLanguage::English)));
    const std::optional<UiLanguage> stored =
        languageFromCode(m_services->settings().readString(kLanguageSection, kLanguageKey));
    cbLanguage->setCurrentIndex(stored.value_or(m_language) == UiLanguage::Chinese ? 0 : 1);
    connect(cbLanguage, &QComboBox::activated, this, &TfrmMain::cbLanguageChange);
    lblLanguageNote = new QLabel(tr("更改在下次启动时生效。"), TabSheet1);
    lblLanguageNote->setObjectName(QStringLiteral("lblLanguageNote"));
    lblLanguageNote->setGeometry(226, 442, 400, 18);

    pcToolSet->setCurrentWidget(TabSheet1);
    connect(pcToolSet, &QTabWidget::currentChanged, this, &TfrmMain::pageChanged);

    sbBar1 = new StatusBar(client);
    sbBar1->setObjectName(QStringLiteral("sbBar1"));
    sbBar1->setGeometry(0, 499, 705, 24);
    sbBar1->setPanelText(0, tr("Zantrel之---串口调试"));
    sbBar1->setPanelText(1, rxZeroText());
    sbBar1->setPanelText(2, txZeroText());
    sbBar1->setPanelText(3, closedText());

    btnExit = new QPushButton(tr("退出"), client);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setGeometry(720, 500, 57, 22);
    connect(btnExit, &QPushButton::clicked, this, &TfrmMain::btnExitClick);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);
    Timer1->start();

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);
}

void TfrmMain::cbLanguageChange() {
    const QString code = cbLanguage->currentData().toString();
    try {
        m_services->settings().writeString(kLanguageSection, kLanguageKey, code.toStdString());
    } catch (const IniWriteError& e) {
        showFileError(m_dialogs, QString::fromStdString(e.path()),
                      QString::fromStdString(e.reason()));
    }
}

// The tool pages, in tab order.
void TfrmMain::createPages() {
    auto* rtCalc = new RtCalcPage(services());
    auto* ledCoder = new LedCoderPage(services());
    auto* colorResister = new ColorResistorPage(services());
    auto* hexBin = new HexBinPage(services());

    auto* comTest = new SerialTerminalPage(services(), *m_ports);
    auto* serialMon = new PortMonitorPage(
        services(), m_portTables, m_portLists, agentStarter(),
        [comTest](StatusPanels& status) {
            // The terminal's panels 1 to 3 only.
            SerialPanelsOnly panels(status);
            comTest->showStatus(panels);
        },
        m_ports);
    auto* hexEditor = new HexEditorPage(services());
    // "添加到列表" on the settings page fills the editor's constants list.
    auto* hexEdSettings = new HexEdSettingsPage(services(), hexEditor);

    m_pages = {rtCalc,  ledCoder,  colorResister, hexBin,
               comTest, serialMon, hexEditor,     hexEdSettings};
    for (ToolPage* page : m_pages)
        pcToolSet->addTab(page->pageWidget(), page->tabCaption());

    RTCalc = rtCalc;
    LEDCoder = ledCoder;
    ColorResister = colorResister;
    tsHexBin = hexBin;
    tsCOMTest = comTest;
    tsSerialMon = serialMon;
    tsHexEditor = hexEditor;
    tsHexEDSettings = hexEdSettings;
}

// The start-up sequence. Pages set up everything that does not depend on the
// settings file when they are built; what they keep in the file is restored
// here, in tab order.
void TfrmMain::FormCreate() {
    m_state.radixList = makeRadixList();
    m_state.typeList = makeTypeList();
    m_state.memoryList = makeMemoryList();

    writeDefaultSettingsIfMissing();
    readRomSize();
    allocateRomImage();

    if (auto* app = ZantrelApplication::instance())
        app->installExceptionHandler(&m_dialogs);

    setStatusPanel(4, clockText());

    buildPortTables();

    for (ToolPage* page : m_pages)
        page->restoreFromSettings();

    m_state.memMapStart = 0;
    m_state.portOpen = false;
}

void TfrmMain::writeDefaultSettingsIfMissing() {
    const QString path = QString::fromStdString(m_state.settingsPath);
    if (QFileInfo::exists(path))
        return;
    QFile resource(QStringLiteral(":/TXTFILE/RCAPPINI"));
    if (!resource.open(QIODevice::ReadOnly))
        return;
    // The per-user folder (~/.config/zantrel) does not exist on first start.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A folder we cannot write to only costs the defaults: every read below
    // falls back to its default value and start-up goes on.
    QFile out(path);
    if (out.open(QIODevice::WriteOnly))
        out.write(resource.readAll());
}

// A missing, zero or unreadable size gives the default. A size no buffer can
// have (negative, above 16 MiB, or digits beyond 32 bits) is refused with the
// sizes allowed, and the default is used: it is a bad entry, not a lack of
// memory, and must not end the program.
void TfrmMain::readRomSize() {
    constexpr int32_t kDefaultRomSize = 32768;
    const IniFile ini = services().settings();
    const std::string text = ini.readString("Project", "MaxFlashSize");
    int32_t size = ini.readInteger("Project", "MaxFlashSize", 0);
    const RomSizeText checked =
        size == 0 ? checkRomSizeText(text) : checkRomSizeText(std::to_string(size));
    if (checked.kind == RomSizeText::OutOfRange) {
        m_dialogs.message(QString::fromStdString(romSizeMessage(checked, text)) +
                              QStringLiteral("\n\"MaxFlashSize\" of section [Project] in the "
                                             "settings file is not used; the ROM size is %1 "
                                             "bytes.")
                                  .arg(kDefaultRomSize),
                          QStringLiteral("Error"), MsgIcon::Error);
        size = 0;
    }
    m_state.RomSize = size == 0 ? kDefaultRomSize : size;
}

// The size is one a buffer can have; only the machine can refuse it.
void TfrmMain::allocateRomImage() {
    if (m_state.RomImage.allocate(m_state.RomSize))
        return;
    m_dialogs.message(QStringLiteral("No enough memory. "), QStringLiteral("Error"),
                      MsgIcon::Error);
    m_terminateRequested = true;
    // The remaining start-up steps still run; the program ends as soon as the
    // event loop runs.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void TfrmMain::buildPortTables() {
    m_portLists = ::buildPortTables(*m_ports, m_portTables);
}

void TfrmMain::setStatusPanel(int index, const QString& text) {
    sbBar1->setPanelText(index, text);
}

// Only the page that comes to the front runs its show step; the About page
// has none.
void TfrmMain::pageChanged(int index) {
    QWidget* shown = pcToolSet->widget(index);
    for (ToolPage* page : m_pages) {
        if (page->pageWidget() == shown) {
            page->showStatus(*this);
            sbBar1->repaint();
            return;
        }
    }
}

void TfrmMain::btnExitClick() {
    close();
}

void TfrmMain::Timer1Timer() {
    setStatusPanel(4, clockText());
    for (ToolPage* page : m_pages)
        page->clockTick();
}

// The close sequence: every page may decline, then every page shuts down.
void TfrmMain::FormCloseQuery(bool& CanClose) {
    CanClose = true;
    for (ToolPage* page : m_pages) {
        if (!page->closeQuery()) {
            CanClose = false;
            return;
        }
    }
    for (ToolPage* page : m_pages)
        page->closeDown();
    m_state.RomImage.release();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose) {
        Timer1->stop();
        Timer2->stop();
        event->accept();
    } else {
        event->ignore();
    }
}
