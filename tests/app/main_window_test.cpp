/*
 * Tests the main window's start-up, page switching, error handling and closing. Most tests call
 * start() on the fixture, which builds a window on its own settings path, dialog recorder and port
 * enumerator. Others build TfrmMain themselves through MainWindowOptions to change the settings
 * path or start page. Checks go through the window's public widgets, its status panels, state()
 * and the dialogs the recorder has seen. A test that adds a settings file must write it before
 * start(), because the window reads it while being built.
 */
#include "tests/support/main_window_fixture.h"

#include "app/command_line.h"
#include "hexedit/hex_editor_page.h"
#include "tests/support/wait_until.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <stdexcept>

namespace {

using StartUp = MainWindowTest;

// EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that returns a
// value. A failed open gives empty bytes, so the caller also checks that the text is not empty.
QByteArray defaultSettingsText() {
    QFile f(QStringLiteral(":/TXTFILE/RCAPPINI"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

TEST_F(StartUp, CreatesTheSettingsFileFromTheDefaultTextAndShowsTheAboutPage) {
    TfrmMain& w = start();
    EXPECT_EQ(QByteArray::fromStdString(readFileBytes(settingsPath())), defaultSettingsText());
    // Without this check, an empty resource and an empty file would compare equal and pass.
    EXPECT_FALSE(defaultSettingsText().isEmpty());

    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zantrel 7.0"));
    EXPECT_EQ(w.pcToolSet->currentWidget(), w.TabSheet1);
    EXPECT_EQ(w.statusPanel(0), QStringLiteral("Zantrel之---串口调试"));
    EXPECT_EQ(w.statusPanel(1), QStringLiteral("接收: 0"));
    EXPECT_EQ(w.statusPanel(2), QStringLiteral("发送: 0"));
    EXPECT_EQ(w.statusPanel(3), QStringLiteral("关闭"));
    // Panel 4 holds the clock, so only its format can be checked.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"))
                    .match(w.statusPanel(4))
                    .hasMatch())
        << w.statusPanel(4).toStdString();
    EXPECT_TRUE(w.Memo1->isReadOnly());
    EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("串口监视器")));
    // 32768 is the ROM size taken whenever MaxFlashSize is missing, zero, unreadable or refused.
    EXPECT_EQ(w.state().RomSize, 32768);
    EXPECT_TRUE(w.state().RomImage.valid());
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(StartUp, HasTheNinePagesInOrderWithTheirCaptions) {
    TfrmMain& w = start();
    const std::vector<std::pair<QString, QString>> pages = {{"RTCalc", "RT值计算"},
                                                            {"LEDCoder", "LED 编码"},
                                                            {"ColorResister", "色环电阻"},
                                                            {"tsHexBin", "HEX/BIN"},
                                                            {"tsCOMTest", "串口调试"},
                                                            {"tsSerialMon", "串口监视"},
                                                            {"tsHexEditor", "Hex 变量编辑器"},
                                                            {"tsHexEDSettings", "HEX 变量设置"},
                                                            {"TabSheet1", "关于"}};
    // Tab i must hold pages[i], so both the order and the count of pages are fixed.
    ASSERT_EQ(w.pcToolSet->count(), static_cast<int>(pages.size()));
    for (size_t i = 0; i < pages.size(); ++i) {
        const int tab = static_cast<int>(i);
        EXPECT_EQ(w.pcToolSet->widget(tab)->objectName(), pages[i].first);
        EXPECT_EQ(w.pcToolSet->tabText(tab), pages[i].second);
    }
}

TEST_F(StartUp, TheAboutPageKeepsTheChosenLanguageForTheNextStart) {
    writeSettings("[Options]\nLanguage=en\n");
    TfrmMain& w = start();
    EXPECT_EQ(w.cbLanguage->currentText(), QStringLiteral("English"));

    // setCurrentIndex does not emit activated, because Qt emits that only on user interaction, so
    // the signal is emitted by hand to run the handler.
    w.cbLanguage->setCurrentIndex(0);
    emit w.cbLanguage->activated(0);
    EXPECT_EQ(IniFile(settingsPath()).readString("Options", "Language"), "zh");
    EXPECT_TRUE(w.lblLanguageNote->text().contains(QStringLiteral("下次启动")));

    // A settings file that cannot be written is reported with its path (a
    // folder in its place fails for root too).
    ASSERT_TRUE(QFile::remove(QString::fromStdString(settingsPath())));
    // A folder with the file's name makes the write fail even for root, which plain permission
    // bits would not stop.
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(settingsPath())));
    w.cbLanguage->setCurrentIndex(1);
    emit w.cbLanguage->activated(1);
    // The failure gives exactly one dialog, and the folder is left where it is.
    ASSERT_EQ(dialogs.shown().size(), 1U);
    EXPECT_TRUE(dialogs.shown()[0].text.contains(QString::fromStdString(settingsPath())))
        << dialogs.shown()[0].text.toStdString();
    EXPECT_TRUE(QFileInfo(QString::fromStdString(settingsPath())).isDir());
}

TEST_F(StartUp, WindowHasAFixedSizeAndNoMaximiseButton) {
    TfrmMain& w = start();
    EXPECT_EQ(w.size(), QSize(793, 524));
    // Equal minimum and maximum sizes keep the window from being resized.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(w.btnExit->text(), QStringLiteral("退出"));
    EXPECT_EQ(w.btnExit->geometry(), QRect(720, 500, 57, 22));
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_EQ(w.Timer1->interval(), 500);
    EXPECT_FALSE(w.Timer2->isActive());
}

TEST_F(StartUp, Timer1RewritesTheClock) {
    TfrmMain& w = start();
    w.setStatusPanel(4, QStringLiteral("stale"));
    QSignalSpy ticks(w.Timer1, &QTimer::timeout);
    // Whole seconds: the tick came between these two.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-999);
    ASSERT_TRUE(ticks.wait(kWaitTimeoutMs));
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_NE(w.statusPanel(4), QStringLiteral("stale"));
    const QDateTime shown =
        QDateTime::fromString(w.statusPanel(4), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ASSERT_TRUE(shown.isValid()) << w.statusPanel(4).toStdString();
    EXPECT_GE(shown, before) << w.statusPanel(4).toStdString();
    EXPECT_LE(shown, after) << w.statusPanel(4).toStdString();
    // Formatting the parsed time again must give the panel text exactly, which rules out missing
    // padding or extra text.
    EXPECT_EQ(shown.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), w.statusPanel(4));
}

struct RomSizeCase {
    const char* settings;
    // The expected RomSize and RomImage size after start-up.
    int32_t romSize;
    // How the refusal starts; null when the size is taken without a word.
    const char* refused;
};

// gtest prints this for a failing case. For example, "[Project]\r\nMaxFlashSize=0\r\n" prints as
// "[Project] MaxFlashSize=0 ".
void PrintTo(const RomSizeCase& c, std::ostream* os) {
    std::string settings = c.settings;
    std::erase(settings, '\r');
    std::replace(settings.begin(), settings.end(), '\n', ' ');
    *os << (settings.empty() ? std::string("empty settings") : settings);
}

class RomSizeTest : public MainWindowTest, public ::testing::WithParamInterface<RomSizeCase> {};

// A size no buffer can have is a bad entry of the settings file: it is
// refused naming the sizes allowed, the default is used, and the program
// goes on. "No enough memory. " is for a machine that has none to give.
TEST_P(RomSizeTest, ComesFromMaxFlashSize) {
    const RomSizeCase& c = GetParam();
    // Raw settings text with CRLF line ends, written before start() reads it.
    writeSettings(c.settings);
    TfrmMain& w = start();
    EXPECT_EQ(w.state().RomSize, c.romSize);
    EXPECT_TRUE(w.state().RomImage.valid());
    EXPECT_EQ(w.state().RomImage.size(), static_cast<uint32_t>(c.romSize));
    EXPECT_FALSE(w.terminateRequested());
    // The hex editor page's neRomSize field must show the size that was taken.
    auto* editor = control<HexEditorPage>("tsHexEditor");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->neRomSize->text(), QString::number(c.romSize));
    if (!c.refused) {
        EXPECT_TRUE(dialogs.shown().empty());
        return;
    }
    ASSERT_EQ(dialogs.shown().size(), 1u);
    const QString text = dialogs.shown()[0].text;
    // The refusal names the value as it was written (hex stays hex), then the allowed range and
    // the default used.
    EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.refused))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("from 1 to 16777216"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("the ROM size is 32768 bytes"))) << text.toStdString();
    EXPECT_EQ(dialogs.shown()[0].title, QStringLiteral("Error"));
    EXPECT_EQ(dialogs.shown()[0].icon, MsgIcon::Error);
    // Later start-up steps still ran.
    EXPECT_FALSE(w.statusPanel(4).isEmpty());
    // The clock panel and the seven type entries show that the start-up steps after the ROM size
    // still ran.
    EXPECT_EQ(w.state().typeList.size(), 7u);
}

// Zero, a missing section, an empty file and a non-number give the default with no dialog. Section
// and key names match in any letter case, and "0x10000" reads as 65536. Negative values, values
// above 16777216 and values past 32 bits are refused, and 32768 is used instead.
INSTANTIATE_TEST_SUITE_P(
    Settings, RomSizeTest,
    ::testing::Values(RomSizeCase{"[Project]\r\nMaxFlashSize=0\r\n", 32768, nullptr},
                      RomSizeCase{"[Other]\r\nx=1\r\n", 32768, nullptr},
                      RomSizeCase{"", 32768, nullptr},
                      RomSizeCase{"[Project]\r\nMaxFlashSize=abc\r\n", 32768, nullptr},
                      RomSizeCase{"[project]\r\nmaxflashsize=0x10000\r\n", 65536, nullptr},
                      // The cap: 16 MiB is granted, anything above is refused even where the
                      // system would promise the memory.
                      RomSizeCase{"[Project]\r\nMaxFlashSize=16777216\r\n", 16777216, nullptr},
                      RomSizeCase{"[Project]\r\nMaxFlashSize=-1\r\n", 32768,
                                  "ROM size -1 is out of range."},
                      RomSizeCase{"[Project]\r\nMaxFlashSize=16777217\r\n", 32768,
                                  "ROM size 16777217 is out of range."},
                      RomSizeCase{"[Project]\r\nMaxFlashSize=0x7FFFFFFF\r\n", 32768,
                                  "ROM size 0x7FFFFFFF is out of range."},
                      RomSizeCase{"[Project]\r\nMaxFlashSize=99999999999\r\n", 32768,
                                  "ROM size 99999999999 is out of range."}));

TEST_F(StartUp, AnUnwritableSettingsFolderStillStartsEverything) {
    // A settings path whose folder cannot be made (a file is in the way):
    // the default text cannot be written, every read falls back to its
    // default.
    writeFileBytes(dir.file("a-file"), "x");
    MainWindowOptions options;
    options.settingsPath = dir.file("a-file/zantrel.INI");
    options.dialogs = &dialogs;
    options.ports = &ports;
    window = std::make_unique<TfrmMain>(options);
    EXPECT_EQ(window->state().RomSize, 32768);
    EXPECT_TRUE(window->state().RomImage.valid());
    // The lists still get their defaults, for example three radix entries, and no error dialog is
    // shown.
    EXPECT_EQ(window->state().radixList.size(), 3u);
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(StartUp, MakesTheSettingsFolderOnFirstStartAndNamesTheFileOnTheAboutPage) {
    // The per-user folder (~/.config/zantrel) is missing on a first start.
    const std::string path = dir.file("home/.config/zantrel/zantrel.INI");
    MainWindowOptions options;
    options.settingsPath = path;
    options.dialogs = &dialogs;
    options.ports = &ports;
    window = std::make_unique<TfrmMain>(options);
    EXPECT_EQ(QByteArray::fromStdString(readFileBytes(path)), defaultSettingsText());
    const QStringList lines = window->Memo1->toPlainText().split(u'\n');
    // The About text ends with a line naming the settings file in use.
    EXPECT_EQ(lines.last(), QStringLiteral("本次使用的设置文件：") + QString::fromStdString(path));
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(StartUp, StartsOnThePageNamedOnTheCommandLine) {
    // Each alias gets a fresh window, which is closed and destroyed before the next, so only one
    // exists at a time.
    for (const PageAlias& p : pageAliases()) {
        const std::optional<QString> objectName = pageObjectName(QString::fromLatin1(p.alias));
        ASSERT_TRUE(objectName.has_value()) << p.alias;
        MainWindowOptions options;
        options.settingsPath = settingsPath();
        options.dialogs = &dialogs;
        options.ports = &ports;
        options.startPage = *objectName;
        window = std::make_unique<TfrmMain>(options);
        window->show();
        // Lets the show handling run, so the start page's show step sets the panels.
        QCoreApplication::processEvents();
        EXPECT_EQ(window->pcToolSet->currentWidget()->objectName(), *objectName) << p.alias;
        // The page ran its show step: panel 0 names it, not the start-up text.
        if (*objectName != QLatin1String("tsCOMTest")) {
            EXPECT_NE(window->statusPanel(0), QStringLiteral("Zantrel之---串口调试")) << p.alias;
        }
        window->close();
        window.reset();
    }
}

TEST_F(StartUp, FillsThePortTablesFromTheEnumerator) {
    // The enumerator lists ttyUSB1 before ttyS0, so the tables and check lists keep that order.
    ports.serial = {{"/dev/ttyUSB1", "ttyUSB1"}, {"/dev/ttyS0", "ttyS0"}};
    ports.parallel = {{"/dev/parport0", "parport0"}};
    TfrmMain& w = start();
    EXPECT_EQ(w.portTables().serialPortNames.at(0), "/dev/ttyUSB1");
    EXPECT_EQ(w.portTables().serialDeviceNames.at(1), "ttyS0");
    EXPECT_EQ(w.portTables().parallelPortNames.at(0), "/dev/parport0");
    // comList alone is sorted: "/dev/ttyS0" comes before "/dev/ttyUSB1" because 'S' sorts before
    // 'U'. Each parallel line joins the port and device names with ": ".
    EXPECT_EQ(w.portLists().comList, (std::vector<std::string>{"/dev/ttyS0", "/dev/ttyUSB1"}));
    EXPECT_EQ(w.portLists().parallelLines, (std::vector<std::string>{"/dev/parport0: parport0"}));
    // The port monitor's check lists follow the tables line for line.
    auto* serialList = w.tsSerialMon->findChild<QListWidget*>("clbSerialList");
    auto* parallelList = w.tsSerialMon->findChild<QListWidget*>("clbParallelList");
    ASSERT_TRUE(serialList && parallelList);
    ASSERT_EQ(serialList->count(), 2);
    EXPECT_EQ(serialList->item(0)->text(), "/dev/ttyUSB1: ttyUSB1");
    EXPECT_EQ(serialList->item(1)->text(), "/dev/ttyS0: ttyS0");
    ASSERT_EQ(parallelList->count(), 1);
    EXPECT_EQ(parallelList->item(0)->text(), "/dev/parport0: parport0");
}

using PageShow = MainWindowTest;

// The serial pages reset their counters and show the port closed. The hex pages show "HEX File: "
// followed by the loaded name, empty here. The other pages blank panels 1 to 3 with a single
// space.
TEST_F(PageShow, EachPageSetsTheFirstFourPanels) {
    TfrmMain& w = start();
    const QString blank = QStringLiteral(" ");
    struct Expect {
        QWidget* page;
        QString p0, p1, p2, p3;
    };
    const std::vector<Expect> table = {
        {w.RTCalc, "Zantrel之---RT值计算", blank, blank, blank},
        {w.tsCOMTest, "Zantrel之---串口调试器", "接收: 0", "发送: 0", "关闭"},
        {w.LEDCoder, "Zantrel之---LED编码器", blank, blank, blank},
        {w.ColorResister, "Zantrel之---色环电阻识别", blank, blank, blank},
        {w.tsSerialMon, "Zantrel之---串口监视器", "接收: 0", "发送: 0", "关闭"},
        {w.tsHexBin, "Zantrel之---HEX/BIN转换", blank, blank, blank},
        {w.tsHexEditor, "Zantrel之---HEX 变量编辑器", blank, blank, "HEX File: "},
        {w.tsHexEDSettings, "Zantrel之---HEX 变量设置", blank, blank, "HEX File: "},
    };
    for (const Expect& e : table) {
        showPage(e.page);
        EXPECT_EQ(w.statusPanel(0), e.p0);
        EXPECT_EQ(w.statusPanel(1), e.p1) << e.p0.toStdString();
        EXPECT_EQ(w.statusPanel(2), e.p2) << e.p0.toStdString();
        EXPECT_EQ(w.statusPanel(3), e.p3) << e.p0.toStdString();
    }
    // The About page has no show handler: the panels stay as they were.
    showPage(w.TabSheet1);
    // The last panel 0 text, from the HEX settings page, is left in place.
    EXPECT_EQ(w.statusPanel(0), QStringLiteral("Zantrel之---HEX 变量设置"));
}

TEST_F(PageShow, HexEditorPagesNameTheLoadedFile) {
    TfrmMain& w = start();
    // Set directly in state, without loading a file. The page reads it when it is shown.
    w.state().HexFileName = "/tmp/firmware.hex";
    showPage(w.tsHexEDSettings);
    EXPECT_EQ(w.statusPanel(3), QStringLiteral("HEX File: /tmp/firmware.hex"));
}

using Exceptions = MainWindowTest;

TEST_F(Exceptions, AnExceptionInAClickHandlerShowsTheGeneralMessageAndTheProgramGoesOn) {
    TfrmMain& w = start();
    // A child of the RTCalc page, given a geometry and shown, so that mouseClick hits it once the
    // page is visible.
    auto* button = new QPushButton(QStringLiteral("boom"), w.RTCalc);
    button->setGeometry(10, 10, 80, 24);
    button->show();
    int clicks = 0;
    // Queued, so that the exception leaves through the event loop's own
    // frames. Thrown from inside a widget's mouse handling it would also skip
    // Qt's clean-ups there and leak the event, which is why handlers must not
    // throw at all.
    QObject::connect(
        button, &QPushButton::clicked, button,
        [&clicks] {
            ++clicks;
            throw std::runtime_error("bad input");
        },
        Qt::QueuedConnection);
    showPage(w.RTCalc);

    QTest::mouseClick(button, Qt::LeftButton);
    // Delivers the queued call. Its exception becomes one general error dialog, and the test goes
    // on.
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("程序产生异常！请检查输入数据的合理性！"));
    EXPECT_EQ(dialogs.shown()[0].title, QStringLiteral("错误"));
    EXPECT_EQ(dialogs.shown()[0].icon, MsgIcon::Error);

    // The program carries on: the same button works again, the window too.
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(dialogs.shown().size(), 2u);
    // Page switching still runs show steps after both exceptions.
    showPage(w.LEDCoder);
    EXPECT_EQ(w.statusPanel(0), QStringLiteral("Zantrel之---LED编码器"));
}

using Closing = MainWindowTest;

TEST_F(Closing, ExitButtonClosesTheWindowAndReleasesTheRomImage) {
    TfrmMain& w = start();
    ASSERT_TRUE(w.isVisible());
    QTest::mouseClick(w.btnExit, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    // Closing releases the ROM buffer, so it no longer counts as valid.
    EXPECT_FALSE(w.state().RomImage.valid());
}

} // namespace
