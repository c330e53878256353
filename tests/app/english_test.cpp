// The window in English: every caption fits its control, the translated
// pages show no Chinese text, and their main paths work and speak English.

#include "tests/support/main_window_fixture.h"

#include "app/translation.h"
#include "calc/color_resistor_page.h"
#include "calc/rt_calc_page.h"
#include "hexbin/hex_bin_page.h"
#include "hexedit/definitions.h"
#include "hexedit/hex_ed_settings_page.h"
#include "led/led_coder_page.h"
#include "portmon/port_monitor_page.h"
#include "serial/serial_link.h"
#include "serial/serial_terminal_page.h"
#include "tests/support/wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTranslator>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Covers CJK unified ideographs and the CJK symbols and punctuation block, so a caption that has
// only Chinese punctuation still counts as Chinese.
bool hasChinese(const QString& text) {
    static const QRegularExpression cjk(QStringLiteral("[\\x{4e00}-\\x{9fff}\\x{3000}-\\x{303f}]"));
    return cjk.match(text).hasMatch();
}

// Measures each line after trimming it and dropping '&' mnemonic markers, then returns the widest;
// "E&xit\nNow" measures the wider of "Exit" and "Now".
int textWidth(const QFontMetrics& metrics, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line.trimmed().remove(u'&')));
    return widest;
}

// One failure to report: the control's object name (or its class name when it has none), its text,
// the pixels it needs and the pixels it has.
struct Caption {
    QString control;
    QString text;
    int needed = 0;
    int width = 0;
};

// Every caption of `root` that is wider than the room its control gives it.
std::vector<Caption> captionsThatDoNotFit(QWidget* root) {
    std::vector<Caption> found;
    // Empty texts never fail, however little room the control has.
    const auto check = [&found](QWidget* w, const QString& text, int needed, int room) {
        if (!text.isEmpty() && needed > room)
            found.push_back({w->objectName().isEmpty()
                                 ? QString::fromLatin1(w->metaObject()->className())
                                 : w->objectName(),
                             text, needed, room});
    };
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // Only widgets that would be visible when root is shown are measured; hidden ones may have
        // no real size.
        if (!w->isVisibleTo(root))
            continue;
        const QFontMetrics metrics(w->font());
        QStyle* style = w->style();
        // Check boxes and radio buttons also need their indicator and its spacing before the text;
        // this widget's own style gives both widths.
        if (auto* box = qobject_cast<QCheckBox*>(w)) {
            const int indicator = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
                                  style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
            check(w, box->text(), indicator + textWidth(metrics, box->text()), box->width());
        } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            const int indicator =
                style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) +
                style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
            check(w, radio->text(), indicator + textWidth(metrics, radio->text()), radio->width());
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            // The bevel takes a few pixels on each side.
            check(w, button->text(), textWidth(metrics, button->text()) + 6, button->width());
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            // Word-wrapped labels can grow downward instead, and rich text would be measured with
            // its tags, so only plain unwrapped labels are checked. Their room is the contents
            // rect, without frame and margins.
            if (!label->wordWrap() && label->textFormat() != Qt::RichText &&
                !Qt::mightBeRichText(label->text()))
                check(w, label->text(), textWidth(metrics, label->text()),
                      label->contentsRect().width());
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            // The title is allowed 8 extra pixels for the group box frame.
            check(w, group->title(), textWidth(metrics, group->title()) + 8, group->width());
        }
    }
    return found;
}

// Every text a user reads on `root`: captions, titles, cells and headers.
QStringList visibleTexts(QWidget* root) {
    QStringList texts;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root))
            continue;
        // Collects button, label and group-box texts; any table view also adds the horizontal
        // header text of every column of its model.
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            texts << b->text();
        else if (auto* l = qobject_cast<QLabel*>(w))
            texts << l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            texts << g->title();
        if (auto* view = qobject_cast<QTableView*>(w); view && view->model()) {
            for (int c = 0; c < view->model()->columnCount(); ++c)
                texts << view->model()->headerData(c, Qt::Horizontal).toString();
        }
    }
    return texts;
}

// Installs the English catalogue before each test and removes it afterwards. The window is only
// built when a test calls startEnglish, so it is made with the translator already in place.
class EnglishWindow : public MainWindowTest {
protected:
    void SetUp() override {
        m_translator = new QTranslator(qApp);
        // The catalogue is loaded from the program's resources, so this assertion fails when it is
        // not built in.
        ASSERT_TRUE(m_translator->load(QStringLiteral(":/i18n/zantrel_en.qm")));
        QCoreApplication::installTranslator(m_translator);
    }
    void TearDown() override {
        // The base teardown runs first, while English is still installed; only then is the
        // translator removed and freed.
        MainWindowTest::TearDown();
        QCoreApplication::removeTranslator(m_translator);
        delete m_translator;
    }

    TfrmMain& startEnglish() {
        TfrmMain& w = start();
        return w;
    }

    QTranslator* m_translator = nullptr;
};

// Goes through the real installTranslation: Chinese installs nothing and leaves the source text
// unchanged, while English turns the same source text into its translation.
TEST(EnglishCatalogue, IsBuiltIntoTheProgramAndInstalledForEnglishOnly) {
    QCoreApplication& app = *QCoreApplication::instance();
    EXPECT_TRUE(installTranslation(app, UiLanguage::Chinese).isEmpty());
    EXPECT_EQ(QCoreApplication::translate("TfrmMain", "退出"), QStringLiteral("退出"));
    ASSERT_TRUE(installTranslation(app, UiLanguage::English).isEmpty());
    EXPECT_EQ(QCoreApplication::translate("TfrmMain", "退出"), QStringLiteral("Exit"));
    // Leave the application as the other tests expect it: in Chinese.
    for (QTranslator* t : app.findChildren<QTranslator*>())
        QCoreApplication::removeTranslator(t);
    EXPECT_EQ(QCoreApplication::translate("TfrmMain", "退出"), QStringLiteral("退出"));
}

// Each tab page is shown in turn so its layout gives real widths. Every caption that does not fit
// is reported with both widths, and the loop carries on to the remaining pages.
TEST_F(EnglishWindow, EveryCaptionFitsItsControlOnEveryPage) {
    TfrmMain& w = startEnglish();
    for (int i = 0; i < w.pcToolSet->count(); ++i) {
        QWidget* page = w.pcToolSet->widget(i);
        showPage(page);
        for (const Caption& c : captionsThatDoNotFit(page))
            ADD_FAILURE() << page->objectName().toStdString() << ": " << c.control.toStdString()
                          << " \"" << c.text.toStdString() << "\" needs " << c.needed << " px, has "
                          << c.width;
    }
}

TEST_F(EnglishWindow, TranslatedPagesShowNoChineseText) {
    TfrmMain& w = startEnglish();
    // Every visible text on these pages must be free of CJK characters. The about page is checked
    // separately through its memo, its tab caption and the exit button.
    for (QWidget* page : {w.RTCalc, w.LEDCoder, w.ColorResister, w.tsHexBin, w.tsCOMTest,
                          w.tsSerialMon, w.tsHexEditor, w.tsHexEDSettings}) {
        showPage(page);
        for (const QString& text : visibleTexts(page))
            EXPECT_FALSE(hasChinese(text))
                << page->objectName().toStdString() << ": " << text.toStdString();
    }
    showPage(w.TabSheet1);
    EXPECT_FALSE(hasChinese(w.Memo1->toPlainText()));
    EXPECT_EQ(w.pcToolSet->tabText(w.pcToolSet->indexOf(w.TabSheet1)), QStringLiteral("About"));
    EXPECT_EQ(w.btnExit->text(), QStringLiteral("Exit"));
}

TEST_F(EnglishWindow, RtPageCalculatesAndExplainsInEnglish) {
    TfrmMain& w = startEnglish();
    auto* page = qobject_cast<RtCalcPage*>(w.RTCalc);
    ASSERT_NE(page, nullptr);
    showPage(page);
    EXPECT_TRUE(page->mRT->toPlainText().startsWith(QStringLiteral("Welcome to the Zantrel R-T")));
    // The same worked example as in Chinese gives the same table.
    page->sgRTVal->setRowCount(2);
    page->sgRTVal->setItem(0, 0, new QTableWidgetItem(QStringLiteral("0")));
    page->sgRTVal->setItem(0, 1, new QTableWidgetItem(QStringLiteral("32.65")));
    page->sgRTVal->setItem(1, 0, new QTableWidgetItem(QStringLiteral("25")));
    page->sgRTVal->setItem(1, 1, new QTableWidgetItem(QStringLiteral("x")));
    QTest::mouseClick(page->btnRTCalc, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown().size(), 1U);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("Please enter a valid resistance!"));
    EXPECT_EQ(dialogs.shown()[0].title, QStringLiteral("Error"));

    // With a valid value the calculation succeeds: no second dialog appears, and the memo gains
    // output containing a brace.
    page->sgRTVal->item(1, 1)->setText(QStringLiteral("10"));
    QTest::mouseClick(page->btnRTCalc, Qt::LeftButton);
    EXPECT_EQ(dialogs.shown().size(), 1U);
    EXPECT_TRUE(page->mRT->toPlainText().contains(QStringLiteral("{")))
        << page->mRT->toPlainText().toStdString();
    EXPECT_EQ(page->sgRTVal->horizontalHeaderItem(0)->text(), QStringLiteral("Temp."));
}

TEST_F(EnglishWindow, LedPageExplainsMissingPositionsInEnglish) {
    TfrmMain& w = startEnglish();
    auto* page = qobject_cast<LedCoderPage*>(w.LEDCoder);
    ASSERT_NE(page, nullptr);
    showPage(page);
    EXPECT_TRUE(
        page->mLEDCode->toPlainText().startsWith(QStringLiteral("Welcome to the Zantrel LED")));
    // The segment positions start empty.
    QTest::mouseClick(page->btnEncode, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown().size(), 1U);
    EXPECT_EQ(dialogs.shown()[0].text,
              QStringLiteral("Please enter a valid bit position for every segment!"));
    EXPECT_EQ(dialogs.shown()[0].title, QStringLiteral("Error"));
}

TEST_F(EnglishWindow, ColourPageNamesBandsAndToleranceInEnglish) {
    TfrmMain& w = startEnglish();
    auto* page = qobject_cast<ColorResistorPage*>(w.ColorResister);
    ASSERT_NE(page, nullptr);
    showPage(page);
    // The first colour label shows the English abbreviation for black.
    EXPECT_EQ(page->lCl1->text(), QStringLiteral("Blk"));
    EXPECT_TRUE(page->lPrecision->text().startsWith(QStringLiteral("Tolerance: ")))
        << page->lPrecision->text().toStdString();
}

TEST_F(EnglishWindow, HexBinPageAsksForFilesInEnglish) {
    TfrmMain& w = startEnglish();
    auto* page = qobject_cast<HexBinPage*>(w.tsHexBin);
    ASSERT_NE(page, nullptr);
    showPage(page);
    // Loading with no source or target chosen raises the error dialog.
    QTest::mouseClick(page->btnHBLoad, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown().size(), 1U);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("Please choose a source and a target file!"));
}

TEST_F(EnglishWindow, HexSettingsAddsARowWhoseStoredValuesDoNotChangeWithTheLanguage) {
    TfrmMain& w = startEnglish();
    auto* page = qobject_cast<HexEdSettingsPage*>(w.tsHexEDSettings);
    ASSERT_NE(page, nullptr);
    showPage(page);
    EXPECT_EQ(page->btnVarsAdd->text(), QStringLiteral("Add"));
    // Add creates exactly one row. Its header is translated, but its Type and Memory cells stay
    // settings-file values.
    page->btnVarsAdd->click();
    ASSERT_EQ(page->sgVars->rowCount(), 1);
    QAbstractItemModel* model = page->sgVars->model();
    EXPECT_EQ(model->headerData(VarCol::Name, Qt::Horizontal).toString(), QStringLiteral("Name"));
    // Type, display and memory are values of the settings file, not captions.
    EXPECT_EQ(model->index(0, VarCol::Type).data().toString(), QStringLiteral("char"));
    EXPECT_EQ(model->index(0, VarCol::Memory).data().toString(), QStringLiteral("RAM"));
}

TEST_F(EnglishWindow, SerialTerminalOpensAPortAndCountsInEnglish) {
    int master = -1;
    int slave = -1;
    char name[256] = {};
    // A pseudo-terminal pair: the page opens the slave end by its name, and bytes the test writes
    // to the master arrive as received data.
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    termios raw{};
    tcgetattr(slave, &raw);
    // Raw mode stops the terminal from buffering or echoing, so the three bytes reach the page
    // unchanged.
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    // The port list offered to the page holds only the pty's name.
    ports.serial = {{name, "pty"}};
    TfrmMain& w = startEnglish();
    auto* page = qobject_cast<SerialTerminalPage*>(w.tsCOMTest);
    ASSERT_NE(page, nullptr);
    showPage(page);
    EXPECT_EQ(page->btnOpenPort->text(), QStringLiteral("Open port"));
    page->COMList->setEditText(QString::fromLocal8Bit(name));
    page->btnOpenPort->click();
    // The port may open after the click returns, so the test polls portOpen with a time limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->portOpen(); }, kWaitTimeoutMs));
    EXPECT_EQ(page->btnOpenPort->text(), QStringLiteral("Close port"));
    ASSERT_EQ(::write(master, "abc", 3), 3);
    // Status panel 1 counts received bytes; after three bytes it must read "RX: 3" in English.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.statusPanel(1) == QStringLiteral("RX: 3"); },
                                kWaitTimeoutMs))
        << w.statusPanel(1).toStdString();
    page->btnOpenPort->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->portOpen(); }, kWaitTimeoutMs));
    EXPECT_EQ(page->btnOpenPort->text(), QStringLiteral("Open port"));
    // The window is destroyed first and the serial link's threads must stop; only then are both
    // pty ends closed.
    window.reset();
    EXPECT_TRUE(TSerialLink::waitForStoppedThreads(kWaitTimeoutMs));
    close(slave);
    close(master);
}

TEST_F(EnglishWindow, PortMonitorRefusesABadLengthInEnglish) {
    TfrmMain& w = startEnglish();
    auto* page = qobject_cast<PortMonitorPage*>(w.tsSerialMon);
    ASSERT_NE(page, nullptr);
    showPage(page);
    EXPECT_EQ(page->btnStartVorAve->text(), QStringLiteral("Load agent"));
    // A non-numeric buffer length is refused, and the error names the default of 64.
    page->edMaxBytes->setText(QStringLiteral("abc"));
    page->btnMaxBytes->click();
    ASSERT_EQ(dialogs.shown().size(), 1U);
    EXPECT_EQ(dialogs.shown()[0].text,
              QStringLiteral("Invalid buffer length! Enter another or use the default, 64"));
    EXPECT_EQ(dialogs.shown()[0].title, QStringLiteral("Error"));
}

} // namespace
