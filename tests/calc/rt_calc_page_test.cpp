/*
 * Drives the RT conversion page through its widgets as a user would, on top of PageTest, which
 * builds the page and supplies scripted dialogs, status panels and a temporary folder. Cells are
 * typed into the grid with setRow, buttons are clicked with QTest, and results are read from the
 * output text, the grid, the clipboard, the files and the dialogs the page asked to show. The page
 * turns temperature and resistance rows into a C or assembler code table and key rows into a
 * keypad bound table, and loads and saves rows as comma-separated files. Dialog answers are queued
 * with answerOpen, answerSave and answerMessage before the click that needs them.
 */
#include "calc/rt_calc_page.h"

#include "tests/calc/radio_choice.h"
#include "tests/support/page_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <sys/resource.h>

#include <csignal>
#include <ostream>

namespace {

// The message expected when the calculation itself fails and no single input is to blame, as with
// a zero divisor, or with a divider that does not parse during the keypad calculation.
const QString kGeneralError = QStringLiteral("程序产生异常！请检查输入数据的合理性！");
// The first line of every keypad output, which stays even when the calculation fails after it.
const QString kKeypadHeader =
    QStringLiteral("unsigned int waADButtons[]={      // AD bound value for each button\n");

class RtCalcPageTest : public PageTest<RtCalcPage> {
protected:
    // Later checks on hasFocus and focusWidget only hold once the page's window is the active one.
    void SetUp() override {
        makePage();
        page->activateWindow();
        QApplication::setActiveWindow(page.get());
    }

    // Types into grid row `row` (data rows count from 1) as the user would
    // leave it after editing.
    void setRow(int row, const QString& temperature, const QString& resistance) {
        QTableWidget* grid = page->sgRTVal;
        // The grid only ever grows here, so rows past the one being set keep their cells.
        if (grid->rowCount() < row)
            grid->setRowCount(row);
        for (int col = 0; col < 2; ++col) {
            const QString& text = col == 0 ? temperature : resistance;
            // An existing item is reused. A new one is handed to the grid, which takes ownership
            // of it.
            if (QTableWidgetItem* item = grid->item(row - 1, col))
                item->setText(text);
            else
                grid->setItem(row - 1, col, new QTableWidgetItem(text));
        }
    }

    // Rows count from 1 as in setRow, and a cell that was never set reads as an empty string.
    QString cellText(int row, int col) {
        QTableWidgetItem* item = page->sgRTVal->item(row - 1, col);
        return item ? item->text() : QString();
    }

    void expectOneMessage(const QString& text, const QString& title, MsgIcon icon) {
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].text, text);
        EXPECT_EQ(dialogs.shown()[0].title, title);
        EXPECT_EQ(dialogs.shown()[0].icon, icon);
    }

    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

    // The one message of a failed file operation: the path, what failed and
    // the system's reason.
    void expectFileError(const std::string& path, const QString& what) {
        ASSERT_EQ(dialogs.shown().size(), 1u);
        // The message must start with the path and what failed, each on its own line, and must
        // have more text after that for the system's reason. The reason's wording is not checked.
        const QString prefix =
            QString::fromStdString(path) + QLatin1Char('\n') + what + QLatin1Char('\n');
        EXPECT_TRUE(dialogs.shown()[0].text.startsWith(prefix))
            << dialogs.shown()[0].text.toStdString();
        EXPECT_GT(dialogs.shown()[0].text.size(), prefix.size()) << "the system's reason";
        EXPECT_EQ(dialogs.shown()[0].title, QStringLiteral("错误"));
        EXPECT_EQ(dialogs.shown()[0].icon, MsgIcon::Error);
    }
};

// The text the output box shows at start and after the help button, and the text the first copy
// puts on the clipboard.
QString helpText() {
    return QStringLiteral("欢迎使用Zantrel之 RT 转换器！使用方法：\n"
                          " \n"
                          "1. 选择所用采样电路类型，分压电阻，采样精度；\n"
                          "2. 输入或从文件中读入数据；\n"
                          "3. 可以将输入的数据保存供以后使用;\n"
                          "4. 选择生成编码的使用语言(C/ASM)，选ASM时，在\n"
                          "    旁边的编辑框内填入相应数据定义指令，默认为\n"
                          "    DB; 以及16进制数据描述符，分前缀或后缀，如\n"
                          "    0xFF,$FF,FFH等；\n"
                          "5. 单击\"计算\"生成编码；\n"
                          "6. 单击\"复制\"将编码结果拷贝到粘贴板, 一切OK！\n");
}

// Checks every default the page opens with: header texts and column widths, the help text, the
// captions, and which options start switched on.
TEST_F(RtCalcPageTest, StartsWithHeaderHelpAndTheInitialSettings) {
    RtCalcPage& p = *page;
    EXPECT_EQ(p.sgRTVal->horizontalHeaderItem(0)->text(), QStringLiteral("温度"));
    EXPECT_EQ(p.sgRTVal->horizontalHeaderItem(1)->text(), QStringLiteral("阻值(K欧)"));
    EXPECT_EQ(p.sgRTVal->rowCount(), 1) << "header and one data row";
    EXPECT_EQ(p.sgRTVal->columnWidth(0), 52);
    EXPECT_EQ(p.sgRTVal->columnWidth(1), 118);
    EXPECT_EQ(p.mRT->toPlainText(), helpText());

    struct Caption {
        const char* name;
        const char* text;
    };
    for (const Caption& c : std::initializer_list<Caption>{{"btnRTFile", "打 开 ..."},
                                                           {"btnRTSave", "另存为..."},
                                                           {"btnRTClear", "清  除"},
                                                           {"btnRTCalc", "计 算"},
                                                           {"btnRTHelp", "帮 助"},
                                                           {"Button1", "复 制"},
                                                           {"btnADBTNCalc", "计  算"}})
        EXPECT_EQ(control<QPushButton>(c.name)->text(), QString::fromUtf8(c.text)) << c.name;
    for (const Caption& c : std::initializer_list<Caption>{{"rbCir1", "电路1"},
                                                           {"rbCir2", "电路2"},
                                                           {"rbRT8Bits", "8 Bits"},
                                                           {"rbRT10Bits", "10 Bits"},
                                                           {"rbRTCStyle", "C 格式"},
                                                           {"rbRTASMStyle", "ASM 格式"},
                                                           {"rbRTPrefix", "Prefix"},
                                                           {"rbRTPostfix", "Postfix"},
                                                           {"rbADBTNSerial", "串联方式"},
                                                           {"rbADBTNParallel", "并联方式"}})
        EXPECT_EQ(control<QRadioButton>(c.name)->text(), QString::fromUtf8(c.text)) << c.name;
    EXPECT_EQ(p.cbTInc->text(), QStringLiteral("温度自动递增"));
    EXPECT_EQ(p.cbADBTNCombineKeys->text(), QStringLiteral("允许组合键(仅支持双键组合)"));

    for (QAbstractButton* on :
         std::vector<QAbstractButton*>{p.cbTInc, p.rbCir1, p.rbRT8Bits, p.rbRTCStyle, p.rbRTPostfix,
                                       p.rbADBTNParallel, p.cbADBTNCombineKeys})
        EXPECT_TRUE(on->isChecked()) << on->objectName().toStdString();
    for (QAbstractButton* off : std::vector<QAbstractButton*>{
             p.rbCir2, p.rbRT10Bits, p.rbRTASMStyle, p.rbRTPrefix, p.rbADBTNSerial})
        EXPECT_FALSE(off->isChecked()) << off->objectName().toStdString();
    EXPECT_EQ(p.edR->text(), QStringLiteral("4.75"));
    EXPECT_EQ(p.edTStep->text(), QStringLiteral("1"));
    EXPECT_TRUE(p.edTStep->isEnabled());
    EXPECT_EQ(p.edDB->text(), QStringLiteral("DB"));
    EXPECT_EQ(p.edRTFix->text(), QStringLiteral("H"));
    EXPECT_FALSE(p.Image1->pixmap().isNull());
}

// Panel 0 carries the page title, and panels 1 to 3 each hold a single space.
TEST_F(RtCalcPageTest, ShowsItsTitleInTheStatusBar) {
    page->showStatus(panels);
    EXPECT_EQ(panels.texts[0], QStringLiteral("Zantrel之---RT值计算"));
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(panels.texts[static_cast<size_t>(i)], QStringLiteral(" ")) << "panel " << i;
}

TEST_F(RtCalcPageTest, EachSetOfRadioButtonsIsOneChoice) {
    RtCalcPage& p = *page;
    // The prefix and postfix buttons start disabled, and a disabled button ignores clicks, so
    // every group can be clicked through only after ASM style is chosen.
    click(p.rbRTASMStyle); // enables the hex marker choice
    const std::vector<std::vector<QAbstractButton*>> choices = {
        {p.rbCir1, p.rbCir2},
        {p.rbRT8Bits, p.rbRT10Bits},
        {p.rbRTCStyle, p.rbRTASMStyle},
        {p.rbRTPrefix, p.rbRTPostfix},
        {p.rbADBTNParallel, p.rbADBTNSerial}};
    for (const auto& choice : choices)
        expectOneExclusiveChoice(choice);
}

// The data directive, prefix, postfix and marker edit are enabled only in ASM style, and unticking
// the increment box disables the step edit.
TEST_F(RtCalcPageTest, OptionsAreEnabledWithTheirSwitches) {
    RtCalcPage& p = *page;
    const std::vector<QWidget*> asmOnly = {p.edDB, p.rbRTPrefix, p.rbRTPostfix, p.edRTFix};
    for (QWidget* w : asmOnly)
        EXPECT_FALSE(w->isEnabled());
    click(p.rbRTASMStyle);
    for (QWidget* w : asmOnly)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    click(p.rbRTCStyle);
    for (QWidget* w : asmOnly)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

    click(p.cbTInc);
    EXPECT_FALSE(p.edTStep->isEnabled());
    click(p.cbTInc);
    EXPECT_TRUE(p.edTStep->isEnabled());
}

// With a step of 0.5, Enter on a temperature moves to the resistance cell. Enter on a resistance
// adds a row whose temperature is the previous one plus the step, so the temperatures go -0.5, 0,
// 0.5.
TEST_F(RtCalcPageTest, TypingAndEnterFillTheTable) {
    RtCalcPage& p = *page;
    p.edTStep->setText(QStringLiteral("0.5"));
    p.sgRTVal->setFocus();
    p.sgRTVal->setCurrentCell(0, 0);
    QApplication::processEvents();
    const auto typeAndEnter = [&p](const QString& text) {
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(editor, p.sgRTVal) << "the cell editor is shown";
        QTest::keyClicks(editor, text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
    };
    typeAndEnter(QStringLiteral("-0.5"));
    EXPECT_EQ(p.sgRTVal->currentColumn(), 1) << "temperature typed: on to the resistance";
    typeAndEnter(QStringLiteral("33.1"));
    EXPECT_EQ(p.sgRTVal->rowCount(), 2);
    EXPECT_EQ(cellText(2, 0), QStringLiteral("0"));
    EXPECT_EQ(p.sgRTVal->currentRow(), 1);
    EXPECT_EQ(p.sgRTVal->currentColumn(), 1);
    typeAndEnter(QStringLiteral("30"));
    EXPECT_EQ(cellText(3, 0), QStringLiteral("0.5"));
    // The typed resistance also reaches the page's own table(), not only the grid items.
    EXPECT_EQ(p.table().cell(1, 2), "30");

    // Tab moves between cells, the editor following.
    p.sgRTVal->setCurrentCell(1, 0);
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(p.sgRTVal->currentRow(), 1);
    EXPECT_EQ(p.sgRTVal->currentColumn(), 1);
    EXPECT_NE(QApplication::focusWidget(), p.sgRTVal);
    EXPECT_TRUE(dialogs.shown().empty());
}

// Enter on row 1's resistance cell with a bad step, resistance or temperature. Each case names the
// message, the column the cursor ends on and whether the step edit takes focus.
struct EnterErrorCase {
    const char* name;
    const char* step;
    const char* temperature;
    const char* resistance;
    const char* message;
    int column; // current column afterwards
    bool stepFocused;
};

void PrintTo(const EnterErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class EnterErrors : public RtCalcPageTest, public ::testing::WithParamInterface<EnterErrorCase> {};

TEST_P(EnterErrors, ShowTheirMessage) {
    const EnterErrorCase& c = GetParam();
    RtCalcPage& p = *page;
    p.edTStep->setText(QString::fromUtf8(c.step));
    setRow(1, QString::fromUtf8(c.temperature), QString::fromUtf8(c.resistance));
    p.sgRTVal->setCurrentCell(0, 1);
    p.sgRTVal->setFocus();
    // Character 13 is a carriage return, which is how the handler receives Enter.
    p.sgRTValKeyPress(QChar(13));
    expectOneMessage(QString::fromUtf8(c.message), QStringLiteral("错误"), MsgIcon::Error);
    EXPECT_EQ(p.sgRTVal->currentColumn(), c.column);
    EXPECT_EQ(p.sgRTVal->currentRow(), 0);
    EXPECT_EQ(p.edTStep->hasFocus(), c.stepFocused);
}

// A bad step moves focus to the step edit. A bad resistance keeps the cursor on the resistance
// column, and a bad temperature sends it back to column 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnterErrors,
    ::testing::Values(EnterErrorCase{"Step", "one", "25", "10", "请正确填写温度步长!", 1, true},
                      EnterErrorCase{"Resistance", "1", "25", "10k", "请正确填写电阻值!", 1, false},
                      EnterErrorCase{"Temperature", "1", "t25", "10", "请正确填写温度值!", 0,
                                     false}),
    [](const auto& info) { return std::string(info.param.name); });

// The codes fit 255·Rd/(R+Rd) truncated, for circuit 1 at 8 bits with the default divider of 4.75:
// 255·4.75/14.75 = 82.1 gives 0x052, and 255·4.75/14.35 = 84.4 gives 0x054. The last entry has no
// comma, and the array is closed.
TEST_F(RtCalcPageTest, CalculatesTheCTableOfTheWorkedExample) {
    RtCalcPage& p = *page;
    setRow(1, "25", "10");
    setRow(2, "26", "9.6");
    click(p.btnRTCalc);
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(p.mRT->toPlainText(), QStringLiteral("unsigned char rtTable[] = {\n"
                                                   "\t0x052,\t// 25.00\t\t10.0000\n"
                                                   "\t0x054\t// 26.00\t\t9.6000\n"
                                                   "};\n"));

    // And back to the help.
    click(p.btnRTHelp);
    EXPECT_EQ(p.mRT->toPlainText(), helpText());
}

// With a divider of 2.2, 255·2.2/12.2 = 45.98 gives $02d, and a zero resistance gives the full
// 255, $0ff. An emptied data directive still writes DB, and assembler output ends with a blank
// line instead of a closing brace.
TEST_F(RtCalcPageTest, CalculatesAssemblerWithTheChosenMarkers) {
    RtCalcPage& p = *page;
    setRow(1, "25", "10");
    setRow(2, "26", "0");
    p.edR->setText(QStringLiteral("2.2"));
    click(p.rbRTASMStyle);
    click(p.rbRTPrefix);
    p.edRTFix->setText(QStringLiteral("$"));
    p.edDB->setText(QString());
    click(p.btnRTCalc);
    EXPECT_EQ(p.mRT->toPlainText(), QStringLiteral("rtTable:\n"
                                                   "\tDB\t$02d\t; 25.00\t\t10.0000\n"
                                                   "\tDB\t$0ff\t; 26.00\t\t0.0000\n"
                                                   "\n"));
}

// Row 2's comma stops the output after row 1 with no closing line. The cursor ends on the
// resistance column, and the grid or its cell editor holds focus.
TEST_F(RtCalcPageTest, ABadCellStopsTheTableWithoutFooter) {
    RtCalcPage& p = *page;
    setRow(1, "25", "10");
    setRow(2, "26", "9,6");
    setRow(3, "27", "9.2");
    p.sgRTVal->setCurrentCell(2, 0);
    click(p.btnRTCalc);
    expectOneMessage(QStringLiteral("请正确填写电阻值!"), QStringLiteral("错误"), MsgIcon::Error);
    EXPECT_EQ(p.mRT->toPlainText(),
              QStringLiteral("unsigned char rtTable[] = {\n\t0x052,\t// 25.00\t\t10.0000\n"));
    EXPECT_EQ(p.sgRTVal->currentColumn(), 1);
    EXPECT_EQ(p.sgRTVal->currentRow(), 2);
    EXPECT_TRUE(p.sgRTVal->hasFocus() || p.sgRTVal->isAncestorOf(QApplication::focusWidget()));
}

// A blank divider gives a warning and focuses the divider edit, while a divider that does not
// parse gives an error. Neither one changes the output.
TEST_F(RtCalcPageTest, ADividerThatIsBlankOrNotANumberLeavesTheOutput) {
    RtCalcPage& p = *page;
    setRow(1, "25", "10");
    p.edR->setText(QStringLiteral("  "));
    click(p.btnRTCalc);
    expectOneMessage(QStringLiteral("请选择分压电阻值!"), QStringLiteral("错误"), MsgIcon::Warning);
    EXPECT_TRUE(p.edR->hasFocus());
    dialogs.clear();
    p.edR->setText(QStringLiteral("4.7k"));
    click(p.btnRTCalc);
    expectOneMessage(QStringLiteral("请正确填写分压电阻值!"), QStringLiteral("错误"),
                     MsgIcon::Error);
    EXPECT_EQ(p.mRT->toPlainText(), helpText());
}

// Codes are the truncated exact values of the typed numbers; the comments
// show the numbers as before.
TEST_F(RtCalcPageTest, CodesJustBelowAnIntegerAreTruncatedExactly) {
    // Circuit 2 at 10 bits with a divider of 10: 1023·591.7647/601.7647 is exactly
    // 6053752881/6017647, which is one 6017647th below 1006. Truncating that exact value gives
    // 1005, which is 0x3ed.
    RtCalcPage& p = *page;
    setRow(1, "-5", "591.7647");
    p.edR->setText(QStringLiteral("10"));
    click(p.rbCir2);
    click(p.rbRT10Bits);
    click(p.btnRTCalc);
    EXPECT_EQ(p.mRT->toPlainText(), QStringLiteral("unsigned int rtTable[] = {\n"
                                                   "\t0x03ed\t// -5.00\t\t591.7647\n"
                                                   "};\n"));

    // For the keypad on circuit 1 at 8 bits, 256·0.47/(0 + 0.47) is exactly 256, the full count.
    // The temperature column supplies the key name K.
    setRow(1, "K", "0");
    p.edR->setText(QStringLiteral("0.47"));
    click(p.rbCir1);
    click(p.rbRT8Bits);
    click(p.btnADBTNCalc);
    EXPECT_EQ(p.mRT->toPlainText(), kKeypadHeader + QStringLiteral("\t256,\t// K:\t\t0.000K\n"
                                                                   "};\n"));
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(RtCalcPageTest, AZeroDivisorShowsTheGeneralMessage) {
    RtCalcPage& p = *page;
    setRow(1, "25", "10");
    setRow(2, "26", "-4.75");
    click(p.btnRTCalc);
    expectOneMessage(kGeneralError, QStringLiteral("错误"), MsgIcon::Error);
    EXPECT_EQ(p.mRT->toPlainText(),
              QStringLiteral("unsigned char rtTable[] = {\n\t0x052,\t// 25.00\t\t10.0000\n"));
}

// Circuit 2, 8 bits, parallel, combined keys: the codes fit 256·R/(R+4.75) truncated. So 10 gives
// 173 and 22 gives 210, and UP with DN in parallel, 10·22/32 = 6.875, gives 151, listed between
// the two single keys.
TEST_F(RtCalcPageTest, KeypadCodes) {
    RtCalcPage& p = *page;
    setRow(1, "UP", "10");
    setRow(2, "DN", "22");
    click(p.rbCir2);
    click(p.btnADBTNCalc);
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(p.mRT->toPlainText(), kKeypadHeader + QStringLiteral("\t173,\t// UP:\t\t10.000K\n"
                                                                   "\t151,\t// UP_DN:\t6.875K\n"
                                                                   "\t210,\t// DN:\t\t22.000K\n"
                                                                   "};\n"));
    // Circuit 1, serial, 10 bits, no combined keys: the codes fit 1024·4.75/(R+4.75) with UP at 22
    // and DN at 10, as the output's comments show, giving 181 and 329.
    click(p.rbCir1);
    click(p.rbADBTNSerial);
    click(p.rbRT10Bits);
    click(p.cbADBTNCombineKeys);
    click(p.btnADBTNCalc);
    EXPECT_EQ(p.mRT->toPlainText(), kKeypadHeader + QStringLiteral("\t181,\t// UP:\t\t22.000K\n"
                                                                   "\t329,\t// DN:\t\t10.000K\n"
                                                                   "};\n"));
}

// A divider that does not parse leaves only the header in the keypad output and shows the general
// message, not a divider message.
TEST_F(RtCalcPageTest, KeypadWithABadDividerShowsTheGeneralMessageAndTheHeader) {
    RtCalcPage& p = *page;
    setRow(1, "1", "10");
    p.edR->setText(QStringLiteral("R4.75"));
    click(p.btnADBTNCalc);
    expectOneMessage(kGeneralError, QStringLiteral("错误"), MsgIcon::Error);
    EXPECT_EQ(p.mRT->toPlainText(), kKeypadHeader);
}

// Blank lines and empty comma fields are skipped, and CRLF is dropped while blanks inside fields
// are kept. Rows are filled from the top, rows past the file keep their text, and the grid stays
// at 5 rows.
TEST_F(RtCalcPageTest, LoadsADataFileOverTheTable) {
    RtCalcPage& p = *page;
    for (int row = 1; row <= 5; ++row)
        setRow(row, QString::number(row), QStringLiteral("old"));
    ASSERT_EQ(p.sgRTVal->rowCount(), 5);
    writeFileBytes(dir.file("rt.dat"), "20,15.2\r\n21 , 14.6\r\n\r\n,,30,,8\n");
    dialogs.answerOpen(QString::fromStdString(dir.file("rt.dat")));
    click(p.btnRTFile);
    EXPECT_TRUE(dialogs.shown().empty());
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].request.defaultExt, QStringLiteral("dat"));
    EXPECT_EQ(cellText(1, 0), QStringLiteral("20"));
    EXPECT_EQ(cellText(2, 0), QStringLiteral("21 "));
    EXPECT_EQ(cellText(2, 1), QStringLiteral(" 14.6"));
    EXPECT_EQ(cellText(3, 0), QStringLiteral("30"));
    EXPECT_EQ(cellText(3, 1), QStringLiteral("8"));
    EXPECT_EQ(cellText(4, 1), QStringLiteral("old"));
    EXPECT_EQ(p.sgRTVal->rowCount(), 5);
}

// A file that cannot be opened, and a folder that opens but cannot be read,
// leave the table as it was.
TEST_F(RtCalcPageTest, AFileThatCannotBeReadShowsItsPathAndReason) {
    RtCalcPage& p = *page;
    setRow(1, "20", "15.2");
    for (const std::string& path : {dir.file("missing.dat"), dir.path()}) {
        dialogs.clear();
        dialogs.answerOpen(QString::fromStdString(path));
        click(p.btnRTFile);
        expectFileError(path, QStringLiteral("打开文件时出错!"));
        EXPECT_EQ(cellText(1, 0), QStringLiteral("20"));
        EXPECT_EQ(cellText(1, 1), QStringLiteral("15.2"));
        EXPECT_EQ(p.sgRTVal->rowCount(), 1);
    }
}

// Saving trims blanks, skips a row that has an empty cell and ends each line with CRLF. An
// existing file first gets an OK/Cancel warning, and Cancel leaves it unchanged.
TEST_F(RtCalcPageTest, SavesCompleteRowsAndAsksBeforeOverwriting) {
    RtCalcPage& p = *page;
    setRow(1, " 20", "15.2 ");
    setRow(2, "21", "");
    setRow(3, "22", "14");
    const std::string path = dir.file("out.dat");
    writeFileBytes(path, "keep");

    dialogs.answerSave(QString::fromStdString(path));
    dialogs.answerMessage(MsgResult::Cancel);
    click(p.btnRTSave);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("文件已经存在，要覆盖它吗?"));
    EXPECT_EQ(dialogs.shown()[0].title, QStringLiteral("文件覆盖"));
    EXPECT_EQ(dialogs.shown()[0].icon, MsgIcon::Warning);
    EXPECT_EQ(dialogs.shown()[0].buttons, MsgButtons::OkCancel);
    EXPECT_EQ(readFileBytes(path), "keep");

    dialogs.answerSave(QString::fromStdString(path));
    dialogs.answerMessage(MsgResult::Ok);
    click(p.btnRTSave);
    EXPECT_EQ(readFileBytes(path), "20,15.2\r\n22,14\r\n");
}

TEST_F(RtCalcPageTest, AFailedSaveShowsThePathAndReasonAndKeepsTheOldFile) {
    RtCalcPage& p = *page;
    for (int row = 1; row <= 100; ++row)
        setRow(row, QString::number(row), QStringLiteral("10.5"));

    // A path inside a folder that does not exist fails at open and shows the open message.
    const std::string missingFolder = dir.file("no-such-folder/out.dat");
    dialogs.answerSave(QString::fromStdString(missingFolder));
    click(p.btnRTSave);
    expectFileError(missingFolder, QStringLiteral("打开文件时出错!"));

    // A file-size limit fails the write like a full disk, for root too.
    const std::string path = dir.file("old.dat");
    writeFileBytes(path, "1,2\r\n");
    dialogs.clear();
    dialogs.answerSave(QString::fromStdString(path));
    dialogs.answerMessage(MsgResult::Ok); // overwrite
    // 100 rows of at least 8 bytes each pass the 64-byte limit. Going over RLIMIT_FSIZE raises
    // SIGXFSZ, which would end the process, so the signal is ignored and the write fails instead.
    // The limit and the handler are both restored before any assertion can return early.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 64;
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    click(p.btnRTSave);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
    // The overwrite question comes first and the write error second, and the old file keeps its
    // bytes.
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[0].title, QStringLiteral("文件覆盖"));
    const ScriptedDialogs::Shown failure = dialogs.shown()[1];
    EXPECT_TRUE(failure.text.startsWith(QString::fromStdString(path) +
                                        QStringLiteral("\n写入文件时出错!\n")))
        << failure.text.toStdString();
    EXPECT_EQ(failure.title, QStringLiteral("错误"));
    EXPECT_EQ(failure.icon, MsgIcon::Error);
    EXPECT_EQ(readFileBytes(path), "1,2\r\n");
}

// Clearing leaves one empty row. With increment off, Enter on row 1's resistance then adds row 2
// showing 20, the temperature it held before clearing, and the cursor moves to its temperature
// cell.
TEST_F(RtCalcPageTest, ClearingThenGrowingBringsBackOldTemperatures) {
    RtCalcPage& p = *page;
    for (int row = 1; row <= 4; ++row)
        setRow(row, QString::number(row * 10), QString::number(row));
    click(p.btnRTClear);
    EXPECT_EQ(p.sgRTVal->rowCount(), 1);
    EXPECT_EQ(cellText(1, 0), QString());
    EXPECT_EQ(cellText(1, 1), QString());

    click(p.cbTInc); // increment off
    setRow(1, "5", "1");
    p.sgRTVal->setCurrentCell(0, 1);
    p.sgRTValKeyPress(QChar(13));
    EXPECT_EQ(p.sgRTVal->rowCount(), 2);
    EXPECT_EQ(cellText(2, 0), QStringLiteral("20"));
    EXPECT_EQ(cellText(2, 1), QString());
    EXPECT_EQ(p.sgRTVal->currentRow(), 1);
    EXPECT_EQ(p.sgRTVal->currentColumn(), 0);
}

// Copy puts the whole output on the clipboard without leaving it selected.
TEST_F(RtCalcPageTest, CopyPutsTheOutputOnTheClipboardAndDropsTheSelection) {
    RtCalcPage& p = *page;
    QApplication::clipboard()->clear();
    click(p.Button1);
    EXPECT_EQ(QApplication::clipboard()->text(), helpText());
    EXPECT_FALSE(p.mRT->textCursor().hasSelection());

    // A long output stays where the user is looking.
    for (int row = 1; row <= 60; ++row)
        setRow(row, QString::number(row), QStringLiteral("10"));
    click(p.btnRTCalc);
    QScrollBar* scroll = p.mRT->verticalScrollBar();
    // Sixty rows make the output taller than its view, so copying can be checked not to move a
    // scroll position of 5.
    ASSERT_GT(scroll->maximum(), 10);
    scroll->setValue(5);
    click(p.Button1);
    QApplication::processEvents();
    EXPECT_EQ(scroll->value(), 5);
    EXPECT_FALSE(p.mRT->textCursor().hasSelection());
    EXPECT_TRUE(QApplication::clipboard()->text().endsWith(QStringLiteral("};\n")));
}

} // namespace
