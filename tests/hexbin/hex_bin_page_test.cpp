#include "hexbin/hex_bin_page.h"

#include "tests/hexbin/hex_test_util.h"
#include "tests/support/main_window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextLayout>

#include <filesystem>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

struct Msg {
    QString text;
    QString title;
    MsgIcon icon;
};

// The page is driven inside the main window. Reads for the compare leave
// "BinData.bin" in the working directory, so each test works in its own folder.
class HexBinPageTest : public MainWindowTest {
protected:
    void SetUp() override {
        m_oldDir = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        start();
        page = qobject_cast<HexBinPage*>(window->tsHexBin);
        ASSERT_NE(page, nullptr);
        showPage(page);
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        std::filesystem::current_path(m_oldDir);
    }

    // Near the left edge: a radio button or check box takes clicks only on
    // its indicator and caption.
    void click(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }

    std::vector<Msg> messages() const {
        std::vector<Msg> out;
        for (const auto& s : dialogs.shown())
            out.push_back({s.text, s.title, s.icon});
        return out;
    }

    void expectMessages(const std::vector<Msg>& expected) {
        const auto got = messages();
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, expected[i].text) << i;
            EXPECT_EQ(got[i].title, expected[i].title) << i;
            EXPECT_EQ(got[i].icon, expected[i].icon) << i;
        }
        dialogs.clear();
    }

    void setFiles(const std::string& source, const std::string& target) {
        page->edSource->setText(QString::fromStdString(source));
        page->edTarget->setText(QString::fromStdString(target));
    }

    HexBinPage* page = nullptr;
    std::filesystem::path m_oldDir;
};

const QString kError = QStringLiteral("错误");
const std::string kEnd = ":00000001FF\r\n";

TEST_F(HexBinPageTest, StartsWithTheDefaultsAndTogglesTheAsmControls) {
    EXPECT_TRUE(page->rbFillFF->isChecked());
    EXPECT_FALSE(page->rbFill00->isChecked());
    EXPECT_EQ(page->edStartAddress->text(), QStringLiteral("0000"));
    EXPECT_FALSE(page->cbHBCRCAppend->isEnabled());
    EXPECT_TRUE(page->cbHEXCMPIgnoreSize->isChecked());
    EXPECT_TRUE(page->rbHBCRCCCITT->isChecked());
    EXPECT_FALSE(page->cbHBCRCLSB->isEnabled());
    EXPECT_FALSE(page->cbHBCRCLSB->isChecked());
    EXPECT_EQ(page->edHBCRC->text(), QStringLiteral("0"));
    EXPECT_TRUE(page->edHBCRC->isReadOnly());
    EXPECT_TRUE(page->mHexText->isReadOnly());
    EXPECT_TRUE(page->mHexText->toPlainText().contains(QStringLiteral(": 02 0000 02 3000 CC")));
    EXPECT_TRUE(page->mHexText->toPlainText().contains(QStringLiteral(":00000001FF")));
    EXPECT_EQ(page->btnHTLoad->text(), QStringLiteral("Load  Bin"));
    EXPECT_EQ(page->btnHexCompare->toolTip(),
              QStringLiteral("将目标文件和源文件进行二进制比较，一般用于生产过程中的首件确认。"));

    const std::vector<QWidget*> asmControls = {page->edHTDB,  page->lHTDB,   page->gbHTHex,
                                               page->edHTFix, page->rbHTPre, page->rbHTPost};
    EXPECT_TRUE(page->rbHTC->isChecked());
    for (QWidget* w : asmControls)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    click(page->rbHTASM);
    for (QWidget* w : asmControls)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    click(page->rbHTC);
    for (QWidget* w : asmControls)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
}

TEST_F(HexBinPageTest, StartAddressIsTypedInCapitals) {
    page->edStartAddress->clear();
    QTest::keyClicks(page->edStartAddress, QStringLiteral("0x1ab"));
    EXPECT_EQ(page->edStartAddress->text(), QStringLiteral("0X1AB"));
}

TEST_F(HexBinPageTest, GetCrcShowsTheChosenCrcAndTheBitOrderFollowsTheChoice) {
    writeFileBytes(dir.file("check.bin"), "123456789");
    const QString path = QString::fromStdString(dir.file("check.bin"));
    const std::vector<std::pair<QRadioButton*, QString>> choices = {
        {page->rbHBCRC32, "CBF43926"}, {page->rbHBCRC16, "FEE8"}, {page->rbHBCRCCCITT, "31C3"}};
    for (const auto& [radio, expected] : choices) {
        click(radio);
        EXPECT_EQ(page->cbHBCRCLSB->isChecked(), radio == page->rbHBCRC32);
        dialogs.answerOpen(path);
        click(page->btnCRC);
        EXPECT_EQ(page->edHBCRC->text(), expected);
    }
    EXPECT_EQ(dialogs.asked().back().request.filter, QStringLiteral("All files (*)"));

    // The choice alone does not recompute; cancel does nothing.
    click(page->rbHBCRC32);
    EXPECT_EQ(page->edHBCRC->text(), QStringLiteral("31C3"));
    click(page->btnCRC);
    EXPECT_EQ(page->edHBCRC->text(), QStringLiteral("31C3"));
    EXPECT_TRUE(dialogs.shown().empty());

    dialogs.answerOpen(QString::fromStdString(dir.file("missing.bin")));
    click(page->btnCRC);
    expectMessages({{QStringLiteral("打开数据文件时出错!"), kError, MsgIcon::Error}});
}

TEST_F(HexBinPageTest, FileButtonsFillTheBoxes) {
    dialogs.answerOpen(QStringLiteral("/tmp/a.hex"));
    click(page->btnSource);
    dialogs.answerSave(QStringLiteral("/tmp/b.bin"));
    click(page->btnTarget);
    EXPECT_EQ(page->edSource->text(), QStringLiteral("/tmp/a.hex"));
    EXPECT_EQ(page->edTarget->text(), QStringLiteral("/tmp/b.bin"));
    ASSERT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.asked()[0].kind, ScriptedDialogs::Asked::Open);
    EXPECT_EQ(dialogs.asked()[1].kind, ScriptedDialogs::Asked::Save);
    EXPECT_EQ(dialogs.asked()[0].request.filter,
              QStringLiteral("Data files (*.hex *.bin *.eep *.dat);;All files (*)"));
}

TEST_F(HexBinPageTest, HexToBinWritesTheBinaryShowsTheCrcAndEnds) {
    const std::string hex = dir.file("in.hex"), bin = dir.file("out.bin");
    writeFileBytes(hex, hexRecord(0, {1, 2}) + hexRecord(4, {3}) + kEnd);
    setFiles(" " + hex + " ", bin);
    click(page->rbFill00);
    click(page->btnHBLoad);
    EXPECT_EQ(readFileBytes(bin), std::string("\x01\x02\x00\x00\x03", 5));
    EXPECT_EQ(page->edHBCRC->text().size(), 4);
    EXPECT_NE(page->edHBCRC->text(), QStringLiteral("0"));
    expectMessages({{QStringLiteral("转换结束。"), QStringLiteral("结束"), MsgIcon::Information}});

    // Without an end record: the binary, but no message and no new CRC.
    page->edHBCRC->setText(QStringLiteral("0"));
    writeFileBytes(hex, hexRecord(0, {1, 2}) + hexRecord(4, {3}));
    click(page->rbFillFF);
    click(page->btnHBLoad);
    EXPECT_EQ(readFileBytes(bin), std::string("\x01\x02\xFF\xFF\x03", 5));
    EXPECT_EQ(page->edHBCRC->text(), QStringLiteral("0"));
    expectMessages({});
}

TEST_F(HexBinPageTest, HexToBinMessages) {
    const std::string hex = dir.file("in.hex"), bin = dir.file("out.bin");
    setFiles("", bin);
    click(page->btnHBLoad);
    expectMessages({{QStringLiteral("请指定源文件和目标文件!"), kError, MsgIcon::Error}});

    setFiles(hex, bin);
    click(page->btnHBLoad);
    expectMessages({{QStringLiteral("打开Hex文件时出错!"), kError, MsgIcon::Error}});

    writeFileBytes(hex, hexRecord(0, {1}) + ":020000040000FA\r\n");
    click(page->btnHBLoad);
    expectMessages({{QStringLiteral("无法辨认的HEX文件格式!"), kError, MsgIcon::Error}});

    writeFileBytes(hex, hexRecord(0, {1}) + ":0100010022DD\r\n");
    click(page->btnHBLoad);
    expectMessages({{QStringLiteral("HEX文件校验错!"), kError, MsgIcon::Error}});
    EXPECT_EQ(readFileBytes(bin), "\x01");

    setFiles(hex, dir.file("no/such/dir/out.bin"));
    click(page->btnHBLoad);
    expectMessages({{QStringLiteral("打开Bin文件时出错!"), kError, MsgIcon::Error}});
}

TEST_F(HexBinPageTest, BinToHex) {
    const std::string bin = dir.file("in.bin"), hex = dir.file("out.hex");
    std::string bytes(20, '\0');
    for (int i = 0; i < 20; ++i)
        bytes[i] = static_cast<char>(i);
    writeFileBytes(bin, bytes);

    setFiles("  ", hex);
    click(page->btnB2H);
    EXPECT_FALSE(std::filesystem::exists(hex));
    expectMessages({});

    setFiles(bin, hex);
    page->edStartAddress->setText(QStringLiteral("0100"));
    click(page->btnB2H);
    EXPECT_EQ(
        readFileBytes(hex),
        ":10010000000102030405060708090A0B0C0D0E0F77\r\n:0401100010111213A5\r\n:00000001FF\r\n");
    expectMessages({{QStringLiteral("转换结束。"), QStringLiteral("结束"), MsgIcon::Information}});

    page->edStartAddress->setText(QStringLiteral("G1"));
    click(page->btnB2H);
    expectMessages({{QStringLiteral("请正确地址信息!"), kError, MsgIcon::Error}});
    EXPECT_EQ(readFileBytes(hex), "");
    EXPECT_TRUE(page->edStartAddress->hasFocus());

    page->edStartAddress->setText(QStringLiteral("FFF0"));
    click(page->btnB2H);
    expectMessages({{QStringLiteral("数据超出64K地址空间，请减小起始地址或文件长度!"), kError,
                     MsgIcon::Error}});

    setFiles(dir.file("missing.bin"), hex);
    click(page->btnB2H);
    expectMessages({{QStringLiteral("打开Bin文件时出错!"), kError, MsgIcon::Error}});
}

std::string block(unsigned address, size_t n) {
    std::string text;
    for (size_t pos = 0; pos < n; pos += 16) {
        std::vector<uint8_t> data(std::min<size_t>(16, n - pos));
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(pos + i);
        text += hexRecord(static_cast<unsigned>(address + pos), data);
    }
    return text;
}

TEST_F(HexBinPageTest, CompareShowsItsOutcomeAfterTheReadersMessages) {
    const std::string a = dir.file("a.hex"), b = dir.file("b.hex");
    const QString title = QStringLiteral("错误！");
    writeFileBytes(a, block(0, 100) + kEnd);
    writeFileBytes(b, block(0, 120) + kEnd);
    setFiles(a, b);
    click(page->btnHexCompare);
    expectMessages(
        {{QStringLiteral("恭喜！文件1 与 文件2 完全相同！ "), title, MsgIcon::Information}});
    // The copy in the working directory holds the second file's image.
    EXPECT_EQ(std::filesystem::file_size(dir.file("BinData.bin")), 120u);

    click(page->cbHEXCMPIgnoreSize);
    click(page->btnHexCompare);
    expectMessages({{QStringLiteral("文件1 与 文件2 长度不匹配！ "), title, MsgIcon::Error}});

    writeFileBytes(b, block(0, 99) + hexRecord(99, {0}) + kEnd);
    click(page->btnHexCompare);
    expectMessages({{QStringLiteral("文件1 与 文件2 不匹配！ "), title, MsgIcon::Error}});

    writeFileBytes(b, ":020000040000FA\r\n");
    click(page->btnHexCompare);
    expectMessages(
        {{QStringLiteral("Unknown HEX format!"), QStringLiteral("error"), MsgIcon::Error},
         {QStringLiteral("文件2 长度为 0. "), title, MsgIcon::Error}});

    writeFileBytes(a, "not a hex file\r\n");
    click(page->btnHexCompare);
    expectMessages({{QStringLiteral("文件1 长度为 0. "), title, MsgIcon::Error}});

    setFiles(a, "");
    click(page->btnHexCompare);
    expectMessages({{QStringLiteral("请指定源文件和目标文件!"), kError, MsgIcon::Error}});
}

TEST_F(HexBinPageTest, CompareWarnsWhenDataLiesBeyondTheRomSize) {
    const std::string a = dir.file("a.hex"), b = dir.file("b.hex");
    const uint32_t romSize = static_cast<uint32_t>(window->state().RomSize);
    writeFileBytes(a, block(0, 16) + hexRecord(romSize, {1}) + kEnd);
    writeFileBytes(b, block(0, 16) + kEnd);
    setFiles(a, b);
    click(page->cbHEXCMPIgnoreSize);
    click(page->btnHexCompare);
    expectMessages({{QStringLiteral("HEX data beyond the buffer size ignored!"),
                     QStringLiteral("warning"), MsgIcon::Warning},
                    {QStringLiteral("文件1 与 文件2 长度不匹配！ "), QStringLiteral("错误！"),
                     MsgIcon::Error}});
}

TEST_F(HexBinPageTest, LoadBinFillsTheMemoInTheChosenStyle) {
    const std::string bin = dir.file("data.bin");
    writeFileBytes(bin, "\x12\xAB\x05");
    dialogs.answerOpen(QString::fromStdString(bin));
    click(page->btnHTLoad);
    EXPECT_EQ(page->mBinText->toPlainText(),
              QStringLiteral("const unsigned char BinCode[]={\n\t0x12,\t\t// 0\n\t0xAB,\t\t// "
                             "1\n\t0x05\t\t// 2\n};\n"));
    EXPECT_EQ(dialogs.asked().back().request.defaultExt, QStringLiteral("bin"));

    click(page->rbHTASM);
    click(page->rbHTPre);
    page->edHTFix->setText(QStringLiteral(" 0x "));
    page->edHTDB->setText(QStringLiteral(" DB "));
    dialogs.answerOpen(QString::fromStdString(bin));
    click(page->btnHTLoad);
    EXPECT_EQ(
        page->mBinText->toPlainText(),
        QStringLiteral("BinTable:\n\tDB\t0x012\t\t; 0\n\tDB\t0x0AB\t\t; 1\n\tDB\t0x005\t\t; 2\n"));

    click(page->btnHTLoad); // cancelled
    EXPECT_TRUE(page->mBinText->toPlainText().startsWith(QStringLiteral("BinTable:")));
    dialogs.answerOpen(QString::fromStdString(dir.file("missing.bin")));
    click(page->btnHTLoad);
    expectMessages({{QStringLiteral("打开文件时出错!"), kError, MsgIcon::Error}});
}

// Width of one memo line as the memo lays it out, tabs expanded.
qreal memoLineWidth(const QPlainTextEdit* memo, const QString& line) {
    QTextLayout layout(line, memo->font());
    QTextOption option;
    option.setTabStopDistance(memo->tabStopDistance());
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    layout.endLayout();
    return textLine.naturalTextWidth();
}

TEST_F(HexBinPageTest, TableLinesFitTheMemoUpToA4KTable) {
    const std::string bin = dir.file("eeprom.bin");
    writeFileBytes(bin, std::string(0x1000, '\x5A'));
    for (QRadioButton* style : {page->rbHTC, page->rbHTASM}) {
        click(style);
        dialogs.answerOpen(QString::fromStdString(bin));
        click(page->btnHTLoad);
        const QStringList lines = page->mBinText->toPlainText().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), style == page->rbHTC ? 0x1000 + 3 : 0x1000 + 2);
        // The longest lines: the last bytes, with three-digit indices.
        for (const QString& line : lines.mid(0xFF0, 0x12))
            EXPECT_LE(memoLineWidth(page->mBinText, line), page->mBinText->viewport()->width())
                << line.toStdString();
    }
}

TEST_F(HexBinPageTest, LoadHexClosesTheTableAfterAChecksumErrorAndCopyTakesTheText) {
    const std::string hex = dir.file("data.hex");
    writeFileBytes(hex,
                   hexRecord(0, {0x11}) + hexRecord(0x8000, {0x22}) + ":0100010033CC\r\n" + kEnd);
    dialogs.answerOpen(QString::fromStdString(hex));
    click(page->btnLoadHex);
    const QString expected =
        QStringLiteral("const unsigned char BinCode[]={\n\t0x11,\t\t// 0\n\t0x22\t\t// 1\n};\n");
    EXPECT_EQ(page->mBinText->toPlainText(), expected);
    EXPECT_EQ(dialogs.asked().back().request.filter,
              QStringLiteral("Data files (*.dat *.hex *.eep);;All files (*)"));
    expectMessages({{QStringLiteral("HEX文件校验错!"), kError, MsgIcon::Error}});

    click(page->btnHTCopy);
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
    EXPECT_FALSE(page->mBinText->textCursor().hasSelection());
}

} // namespace
