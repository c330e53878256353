/*
 * Drives the HEX/BIN page through its widgets with scripted dialogs. It checks defaults, radio
 * groups, the CRC of a chosen file, the three conversions and the binary-to-text tables in the
 * memo. File work runs on FileWorkRunner away from the GUI thread, and clickAndWait waits for its
 * finished signal. A plain click is used where the page must refuse or ask before any work starts.
 * Every dialog the page shows is recorded in order and compared by text, title and icon, then
 * cleared. The last two tests call the message helpers directly, with no page.
 */
#include "hexbin/hex_bin_page.h"

#include "hexbin/hex_image_messages.h"
#include "hexbin/intel_hex.h"
#include "tests/hexbin/hex_test_util.h"
#include "tests/support/page_fixture.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <sys/stat.h>

// gtest finds this overload for QString arguments, so failing expectations print the text in
// quotes rather than as an object dump.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// One shown dialog as the tests compare it; buttons are checked separately where they matter.
struct Msg {
    QString text;
    QString title;
    MsgIcon icon;
};

// Reads for the compare leave "BinData.bin" in the working directory, so each
// test works in its own folder.
class HexBinPageTest : public PageTest<HexBinPage> {
protected:
    // The working directory changes before the page is made, so anything the page writes by
    // relative path lands in the temp folder.
    void SetUp() override {
        m_oldDir = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        page = &makePage();
    }
    void TearDown() override {
        // The base teardown runs first, and only then is the old working directory restored.
        PageTest::TearDown();
        std::filesystem::current_path(m_oldDir);
    }

    // Near the left edge: a radio button or check box takes clicks only on
    // its indicator and caption.
    void click(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }

    // Clicks a button whose work runs off the GUI thread and waits until its
    // result has been shown.
    void clickAndWait(QAbstractButton* button) {
        // The spy is attached before the click so that a quick finish is not missed. busy()
        // straight after the click shows that work was started rather than refused up front.
        QSignalSpy finished(&page->fileWork(), &FileWorkRunner::finished);
        click(button);
        ASSERT_TRUE(page->fileWork().busy()) << "no work was started";
        // wait() runs the event loop, so the finished result reaches the page before the checks
        // that follow.
        ASSERT_TRUE(finished.wait(kWaitTimeoutMs));
        EXPECT_FALSE(page->fileWork().busy());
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
        // Clearing makes each call check only the dialogs shown since the previous one.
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
const Msg kConverted{QStringLiteral("转换结束。"), QStringLiteral("结束"), MsgIcon::Information};
const QString kOverwrite = QStringLiteral("文件已经存在，要覆盖它吗?");

// A failed open as the page shows it: path, the page's words, the system's reason.
Msg fileError(const std::string& path, const char* what, const QString& reason) {
    return {QString::fromStdString(path) + QLatin1Char('\n') + QString::fromUtf8(what) +
                QLatin1Char('\n') + reason,
            kError, MsgIcon::Error};
}

QString systemText(int error) {
    // strerror text decoded with the local 8-bit codec, as the expected reason line.
    return QString::fromLocal8Bit(std::strerror(error));
}

const QString kNotRegular = QStringLiteral("不是普通文件（设备、管道或文件夹），不能读取");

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
    // The memo starts with a sample of HEX records that ends in the end record.
    EXPECT_TRUE(page->mHexText->toPlainText().contains(QStringLiteral(": 02 0000 02 3000 CC")));
    EXPECT_TRUE(page->mHexText->toPlainText().contains(QStringLiteral(":00000001FF")));
    EXPECT_EQ(page->btnHTLoad->text(), QStringLiteral("Load  Bin"));
    EXPECT_EQ(page->btnHexCompare->toolTip(),
              QStringLiteral("将目标文件和源文件进行二进制比较，一般用于生产过程中的首件确认。"));
    EXPECT_EQ(page->objectName(), QStringLiteral("tsHexBin"));

    // These widgets serve the assembler table style and are enabled only while rbHTASM is checked.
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

TEST_F(HexBinPageTest, ShowStatusNamesThePage) {
    page->showStatus(panels);
    EXPECT_EQ(panels.texts[0], QStringLiteral("Zantrel之---HEX/BIN转换"));
}

TEST_F(HexBinPageTest, ClickingACheckedRadioButtonKeepsItAndOnlyItsOwnSetChanges) {
    click(page->rbHTASM); // the marker buttons take clicks only when enabled
    // Each set, and a button of every other set that must stay checked.
    const std::vector<std::vector<QRadioButton*>> sets = {
        {page->rbFill00, page->rbFillFF},
        {page->rbHBCRCCCITT, page->rbHBCRC16, page->rbHBCRC32},
        {page->rbHTC, page->rbHTASM},
        {page->rbHTPre, page->rbHTPost},
    };
    // Checked buttons of the other sets are captured before each click, since earlier clicks move
    // them. The third set ends on rbHTASM, which keeps the fourth set enabled for its turn.
    for (const auto& set : sets) {
        for (QRadioButton* button : set) {
            std::vector<QRadioButton*> others;
            for (const auto& other : sets)
                if (&other != &set)
                    for (QRadioButton* b : other)
                        if (b->isChecked())
                            others.push_back(b);
            const std::string name = button->objectName().toStdString();
            click(button);
            EXPECT_TRUE(button->isChecked()) << name;
            click(button); // again, now that it is checked
            EXPECT_TRUE(button->isChecked()) << name << " unchecked itself";
            for (QRadioButton* b : set)
                EXPECT_EQ(b->isChecked(), b == button) << name;
            for (QRadioButton* b : others)
                EXPECT_TRUE(b->isChecked()) << b->objectName().toStdString() << " lost by " << name;
        }
    }
}

TEST_F(HexBinPageTest, StartAddressIsTypedInCapitals) {
    page->edStartAddress->clear();
    // The typed x and the hex letters come out in capitals.
    QTest::keyClicks(page->edStartAddress, QStringLiteral("0x1ab"));
    EXPECT_EQ(page->edStartAddress->text(), QStringLiteral("0X1AB"));
}

TEST_F(HexBinPageTest, GetCrcShowsTheChosenCrcAndTheBitOrderFollowsTheChoice) {
    // "123456789" is the common CRC check string, and CBF43926 is the familiar CRC-32 check value
    // for it.
    writeFileBytes(dir.file("check.bin"), "123456789");
    const QString path = QString::fromStdString(dir.file("check.bin"));
    const std::vector<std::pair<QRadioButton*, QString>> choices = {
        {page->rbHBCRC32, "CBF43926"}, {page->rbHBCRC16, "FEE8"}, {page->rbHBCRCCCITT, "31C3"}};
    for (const auto& [radio, expected] : choices) {
        click(radio);
        // Choosing CRC-32 checks the LSB box and the other kinds clear it, although the box itself
        // stays disabled.
        EXPECT_EQ(page->cbHBCRCLSB->isChecked(), radio == page->rbHBCRC32);
        // Sets the path the next open dialog returns.
        dialogs.answerOpen(path);
        clickAndWait(page->btnCRC);
        EXPECT_EQ(page->edHBCRC->text(), expected);
    }
    EXPECT_EQ(dialogs.asked().back().request.filter, QStringLiteral("All files (*)"));

    // The choice alone does not recompute; cancel does nothing.
    click(page->rbHBCRC32);
    EXPECT_EQ(page->edHBCRC->text(), QStringLiteral("31C3"));
    // No open answer is scripted this time, so no work starts and busy() stays false.
    click(page->btnCRC);
    EXPECT_FALSE(page->fileWork().busy());
    EXPECT_EQ(page->edHBCRC->text(), QStringLiteral("31C3"));
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(HexBinPageTest, GetCrcRefusesWhatIsNotARegularFileAndNamesTheReason) {
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string missing = dir.file("missing.bin");
    const std::vector<std::pair<std::string, QString>> cases = {
        {missing, systemText(ENOENT)},
        {fifo, kNotRegular},
        {"/dev/zero", kNotRegular},
        {dir.path(), kNotRegular},
    };
    for (const auto& [path, reason] : cases) {
        // Reset on each pass so every case shows that a failure leaves the CRC box alone.
        page->edHBCRC->setText(QStringLiteral("0"));
        dialogs.answerOpen(QString::fromStdString(path));
        clickAndWait(page->btnCRC);
        // A missing path and a non-regular one are both shown as an open failure; only the reason
        // line differs.
        expectMessages({fileError(path, "打开数据文件时出错!", reason)});
        EXPECT_EQ(page->edHBCRC->text(), QStringLiteral("0")) << path;
    }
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
    // Spaces around the source path must be trimmed before the file is opened.
    setFiles(" " + hex + " ", bin);
    click(page->rbFill00);
    // With fill 00, records at 0 {1,2} and at 4 {3} leave bytes 2 and 3 as fill, giving 01 02 00
    // 00 03.
    clickAndWait(page->btnHBLoad);
    EXPECT_EQ(readFileBytes(bin), std::string("\x01\x02\x00\x00\x03", 5));
    // Four digits: the default CCITT kind.
    EXPECT_EQ(page->edHBCRC->text().size(), 4);
    EXPECT_NE(page->edHBCRC->text(), QStringLiteral("0"));
    expectMessages({kConverted});

    // Without an end record: the binary, but no message and no new CRC. The
    // target exists now, so the user is asked first.
    page->edHBCRC->setText(QStringLiteral("0"));
    writeFileBytes(hex, hexRecord(0, {1, 2}) + hexRecord(4, {3}));
    click(page->rbFillFF);
    // Ok answers the overwrite prompt, which appears because out.bin now exists.
    dialogs.answerMessage(MsgResult::Ok);
    clickAndWait(page->btnHBLoad);
    EXPECT_EQ(readFileBytes(bin), std::string("\x01\x02\xFF\xFF\x03", 5));
    EXPECT_EQ(page->edHBCRC->text(), QStringLiteral("0"));
    // Only the prompt is shown: a run without an end record gives no conversion message.
    expectMessages({{kOverwrite, QStringLiteral("文件覆盖"), MsgIcon::Warning}});
}

TEST_F(HexBinPageTest, ConversionsAskBeforeReplacingAnExistingTarget) {
    const std::string bin = dir.file("in.bin"), hex = dir.file("in.hex"), out = dir.file("out");
    writeFileBytes(bin, "\x01\x02");
    writeFileBytes(hex, hexRecord(0, {1, 2}) + kEnd);
    const std::vector<std::pair<std::string, QPushButton*>> cases = {{bin, page->btnB2H},
                                                                     {hex, page->btnHBLoad}};
    // Each conversion faces an existing target twice: refused at the prompt, then allowed.
    for (const auto& [source, button] : cases) {
        writeFileBytes(out, "old");
        setFiles(source, out);
        dialogs.answerMessage(MsgResult::Cancel);
        // Cancel stops the page before any work, so a plain click suffices and busy() stays false.
        click(button);
        EXPECT_FALSE(page->fileWork().busy());
        EXPECT_EQ(readFileBytes(out), "old");
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].text, kOverwrite);
        EXPECT_EQ(dialogs.shown()[0].title, QStringLiteral("文件覆盖"));
        EXPECT_EQ(dialogs.shown()[0].buttons, MsgButtons::OkCancel);
        dialogs.clear();

        dialogs.answerMessage(MsgResult::Ok);
        clickAndWait(button);
        // Two dialogs: the overwrite prompt, then the conversion message.
        EXPECT_NE(readFileBytes(out), "old");
        ASSERT_EQ(dialogs.shown().size(), 2u);
        EXPECT_EQ(dialogs.shown()[1].text, kConverted.text);
        dialogs.clear();
    }
}

TEST_F(HexBinPageTest, ConversionsRefuseATargetThatIsTheSourceItself) {
    const std::string bin = dir.file("in.bin"), hex = dir.file("in.hex");
    writeFileBytes(bin, "\x01\x02");
    writeFileBytes(hex, hexRecord(0, {1, 2}) + kEnd);
    std::filesystem::create_symlink(hex, dir.file("link.hex"));
    // The symlink and the ./ spelling both resolve to the source. The refusal comes before any
    // prompt or work.
    const std::vector<std::tuple<std::string, std::string, QPushButton*>> cases = {
        {bin, bin, page->btnB2H},
        {hex, dir.file("link.hex"), page->btnHBLoad},
        {hex, dir.path() + "/./in.hex", page->btnHBLoad},
    };
    for (const auto& [source, target, button] : cases) {
        const std::string before = readFileBytes(source);
        setFiles(source, target);
        click(button);
        EXPECT_FALSE(page->fileWork().busy());
        expectMessages(
            {{QStringLiteral("源文件和目标文件不能是同一个文件!"), kError, MsgIcon::Error}});
        EXPECT_EQ(readFileBytes(source), before);
    }
}

TEST_F(HexBinPageTest, HexToBinMessages) {
    const std::string hex = dir.file("in.hex"), bin = dir.file("out.bin");
    setFiles("", bin);
    // An empty source is refused at once, with no work started.
    click(page->btnHBLoad);
    expectMessages({{QStringLiteral("请指定源文件和目标文件!"), kError, MsgIcon::Error}});

    setFiles(hex, bin);
    // A missing source is shown without waiting for any work, using the system's ENOENT text.
    click(page->btnHBLoad);
    expectMessages({fileError(hex, "打开Hex文件时出错!", systemText(ENOENT))});

    // A type 04 record after one data record is reported as an unrecognised format.
    writeFileBytes(hex, hexRecord(0, {1}) + ":020000040000FA\r\n");
    clickAndWait(page->btnHBLoad);
    expectMessages({{QStringLiteral("无法辨认的HEX文件格式!"), kError, MsgIcon::Error}});

    // The second record's checksum DD should be 0x100 - (01 + 00 + 01 + 00 + 22) = DC, so it
    // fails. out.bin already exists from the previous run, hence the Ok scripted for the overwrite
    // prompt.
    writeFileBytes(hex, hexRecord(0, {1}) + ":0100010022DD\r\n");
    dialogs.answerMessage(MsgResult::Ok);
    clickAndWait(page->btnHBLoad);
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[1].text, QStringLiteral("HEX文件校验错!"));
    dialogs.clear();
    // Only the first record's byte reached the binary.
    EXPECT_EQ(readFileBytes(bin), "\x01");

    const std::string unwritable = dir.file("no/such/dir/out.bin");
    setFiles(hex, unwritable);
    clickAndWait(page->btnHBLoad);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    // The reason line is system text, so only its presence is checked, through the total length.
    EXPECT_TRUE(dialogs.shown()[0].text.startsWith(QString::fromStdString(unwritable) +
                                                   QStringLiteral("\n打开Bin文件时出错!\n")))
        << dialogs.shown()[0].text.toStdString();
    EXPECT_GT(dialogs.shown()[0].text.size(), QString::fromStdString(unwritable).size() +
                                                  QStringLiteral("\n打开Bin文件时出错!\n").size());
    EXPECT_EQ(dialogs.shown()[0].title, kError);
}

TEST_F(HexBinPageTest, BinToHex) {
    const std::string bin = dir.file("in.bin"), hex = dir.file("out.hex");
    std::string bytes(20, '\0');
    for (int i = 0; i < 20; ++i)
        bytes[i] = static_cast<char>(i);
    writeFileBytes(bin, bytes);

    // A blank source does nothing: no message and no file.
    setFiles("  ", hex);
    click(page->btnB2H);
    EXPECT_FALSE(std::filesystem::exists(hex));
    expectMessages({});

    setFiles(bin, hex);
    // The same 20 bytes and expected text as the converter test, now through the page.
    page->edStartAddress->setText(QStringLiteral("0100"));
    clickAndWait(page->btnB2H);
    const std::string written =
        ":10010000000102030405060708090A0B0C0D0E0F77\r\n:0401100010111213A5\r\n:00000001FF\r\n";
    EXPECT_EQ(readFileBytes(hex), written);
    expectMessages({kConverted});
}

TEST_F(HexBinPageTest, FailedBinToHexLeavesTheTargetAsItWasAndAsksNothing) {
    const std::string bin = dir.file("in.bin"), hex = dir.file("out.hex");
    writeFileBytes(bin, std::string(0x20, 'x'));
    struct Case {
        std::string source;
        QString address;
        Msg shown;
    };
    // Each case fails a check: a bad hex address, 0x20 bytes from FFF0 reaching 0x1000F, a missing
    // source, or a device.
    const std::vector<Case> cases = {
        {bin, "zz", {QStringLiteral("请正确地址信息!"), kError, MsgIcon::Error}},
        {bin, "G1", {QStringLiteral("请正确地址信息!"), kError, MsgIcon::Error}},
        {bin,
         "FFF0",
         {QStringLiteral("数据超出64K地址空间，请减小起始地址或文件长度!"), kError,
          MsgIcon::Error}},
        {dir.file("missing.bin"), "0",
         fileError(dir.file("missing.bin"), "打开Bin文件时出错!", systemText(ENOENT))},
        {"/dev/zero", "0", fileError("/dev/zero", "打开Bin文件时出错!", kNotRegular)},
    };
    for (const auto& c : cases) {
        // The target exists in every case, yet only the failure message appears, with no overwrite
        // prompt.
        writeFileBytes(hex, "the old image");
        setFiles(c.source, hex);
        page->edStartAddress->setText(c.address);
        click(page->btnB2H);
        EXPECT_FALSE(page->fileWork().busy());
        expectMessages({c.shown});
        EXPECT_EQ(readFileBytes(hex), "the old image") << c.address.toStdString();
    }
    // The address box gets the focus back after a bad address.
    page->activateWindow();
    // hasFocus needs an active window, so the test waits for activation first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page, kWaitTimeoutMs));
    page->edStartAddress->setText(QStringLiteral("zz"));
    setFiles(bin, hex);
    click(page->btnB2H);
    EXPECT_TRUE(page->edStartAddress->hasFocus());
    // Nor is a missing target created.
    setFiles(bin, dir.file("new.hex"));
    click(page->btnB2H);
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.hex")));
}

// Same as the converter test's block, except the bytes start at 0 by default, so image byte k
// holds k truncated to 8 bits.
std::string block(unsigned address, size_t n, uint8_t first = 0) {
    std::string text;
    for (size_t pos = 0; pos < n; pos += 16) {
        std::vector<uint8_t> data(std::min<size_t>(16, n - pos));
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(first + pos + i);
        text += hexRecord(static_cast<unsigned>(address + pos), data);
    }
    return text;
}

TEST_F(HexBinPageTest, CompareShowsItsOutcomeAfterTheReadersMessages) {
    const std::string a = dir.file("a.hex"), b = dir.file("b.hex");
    const QString title = QStringLiteral("错误！");
    // Ignore-size is on by default, so 100 bytes against 120 bytes that agree on the first 100
    // compare identical.
    writeFileBytes(a, block(0, 100) + kEnd);
    writeFileBytes(b, block(0, 120) + kEnd);
    setFiles(a, b);
    clickAndWait(page->btnHexCompare);
    expectMessages(
        {{QStringLiteral("恭喜！文件1 与 文件2 完全相同！ "), title, MsgIcon::Information}});
    // The copy in the working directory holds the second file's image.
    EXPECT_EQ(std::filesystem::file_size(dir.file("BinData.bin")), 120u);

    // Unchecks ignore-size, so the lengths now count.
    click(page->cbHEXCMPIgnoreSize);
    clickAndWait(page->btnHexCompare);
    expectMessages({{QStringLiteral("文件1 与 文件2 长度不匹配！ "), title, MsgIcon::Error}});

    // Byte 99 of a holds 99, while b has 0 there; the lengths are equal.
    writeFileBytes(b, block(0, 99) + hexRecord(99, {0}) + kEnd);
    clickAndWait(page->btnHexCompare);
    expectMessages({{QStringLiteral("文件1 与 文件2 不匹配！ "), title, MsgIcon::Error}});

    // b fails at its first record. The reader's own message comes first, then the compare's
    // length-zero message for file 2.
    writeFileBytes(b, ":020000040000FA\r\n");
    clickAndWait(page->btnHexCompare);
    expectMessages(
        {{QStringLiteral("Unknown HEX format!"), QStringLiteral("error"), MsgIcon::Error},
         {QStringLiteral("文件2 长度为 0. "), title, MsgIcon::Error}});

    // a has no records, so b is never read and only one message appears.
    writeFileBytes(a, "not a hex file\r\n");
    clickAndWait(page->btnHexCompare);
    expectMessages({{QStringLiteral("文件1 长度为 0. "), title, MsgIcon::Error}});

    // The open failure for a is shown with the system's reason before the length message.
    std::filesystem::remove(a);
    clickAndWait(page->btnHexCompare);
    expectMessages({fileError(a, "Open Hex file failure!", systemText(ENOENT)),
                    {QStringLiteral("文件1 长度为 0. "), title, MsgIcon::Error}});

    // An empty target is refused at once.
    setFiles(a, "");
    click(page->btnHexCompare);
    expectMessages({{QStringLiteral("请指定源文件和目标文件!"), kError, MsgIcon::Error}});
}

TEST_F(HexBinPageTest, CompareSeesDifferencesAnywhereAFileCanAddress) {
    const std::string a = dir.file("a.hex"), b = dir.file("b.hex");
    // top fills the last bytes a record at FFFF can carry; topChanged differs only in its final
    // byte.
    std::vector<uint8_t> top(255, 0x11);
    std::vector<uint8_t> topChanged = top;
    topChanged.back() = 0x12;
    // Equal below, different only above 32 KiB: in a 40 KiB image, and in the
    // last byte a record at FFFF can carry.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {block(0, 0xA000) + hexRecord(0x9FF0, {1}) + kEnd,
         block(0, 0xA000) + hexRecord(0x9FF0, {2}) + kEnd},
        {block(0, 16) + hexRecord(0xFFFF, top) + kEnd,
         block(0, 16) + hexRecord(0xFFFF, topChanged) + kEnd},
    };
    setFiles(a, b);
    // Both size settings must catch each difference: byte 0x9FF0 written as 1 versus 2 above equal
    // 40 KiB blocks, and the top byte.
    for (bool ignoreSize : {true, false}) {
        page->cbHEXCMPIgnoreSize->setChecked(ignoreSize);
        for (const auto& [one, two] : cases) {
            writeFileBytes(a, one);
            writeFileBytes(b, two);
            clickAndWait(page->btnHexCompare);
            expectMessages({{QStringLiteral("文件1 与 文件2 不匹配！ "), QStringLiteral("错误！"),
                             MsgIcon::Error}});
        }
    }
}

TEST_F(HexBinPageTest, LoadBinFillsTheMemoInTheChosenStyle) {
    const std::string bin = dir.file("data.bin");
    // C style gives one line per byte with its decimal index, and a comma after every byte but the
    // last.
    writeFileBytes(bin, "\x12\xAB\x05");
    dialogs.answerOpen(QString::fromStdString(bin));
    clickAndWait(page->btnHTLoad);
    EXPECT_EQ(page->mBinText->toPlainText(),
              QStringLiteral("const unsigned char BinCode[]={\n\t0x12,\t\t// 0\n\t0xAB,\t\t// "
                             "1\n\t0x05\t\t// 2\n};\n"));
    // The open dialog proposes bin as its default extension.
    EXPECT_EQ(dialogs.asked().back().request.defaultExt, QStringLiteral("bin"));

    click(page->rbHTASM);
    click(page->rbHTPre);
    // Spaces around the prefix and the directive are trimmed. Each value is then written as the
    // prefix, a 0, and two hex digits.
    page->edHTFix->setText(QStringLiteral(" 0x "));
    page->edHTDB->setText(QStringLiteral(" DB "));
    dialogs.answerOpen(QString::fromStdString(bin));
    clickAndWait(page->btnHTLoad);
    EXPECT_EQ(
        page->mBinText->toPlainText(),
        QStringLiteral("BinTable:\n\tDB\t0x012\t\t; 0\n\tDB\t0x0AB\t\t; 1\n\tDB\t0x005\t\t; 2\n"));

    click(page->btnHTLoad); // cancelled
    EXPECT_FALSE(page->fileWork().busy());
    // A cancelled load keeps the previous table.
    EXPECT_TRUE(page->mBinText->toPlainText().startsWith(QStringLiteral("BinTable:")));
    const std::string missing = dir.file("missing.bin");
    dialogs.answerOpen(QString::fromStdString(missing));
    clickAndWait(page->btnHTLoad);
    expectMessages({fileError(missing, "打开文件时出错!", systemText(ENOENT))});
}

TEST_F(HexBinPageTest, TablesAreRefusedAboveOneMiBOfData) {
    page->mBinText->setPlainText(QStringLiteral("kept"));
    const std::string bin = dir.file("big.bin"), hex = dir.file("big.hex");
    // One byte over 1 MiB.
    writeFileBytes(bin, std::string((1 << 20) + 1, '\0'));
    std::string text;
    // 1 MiB and one byte of data in records that all sit at address 0.
    const std::string record = hexRecord(0, std::vector<uint8_t>(128, 0x5A));
    // 8192 records × 128 bytes = 1,048,576 bytes, plus the one-byte record. The limit counts
    // record data, even though the image is only 128 bytes long.
    for (int i = 0; i < 8192; ++i)
        text += record;
    text += hexRecord(0, {1}) + kEnd;
    writeFileBytes(hex, text);
    for (const auto& [file, button] : std::vector<std::pair<std::string, QPushButton*>>{
             {bin, page->btnHTLoad}, {hex, page->btnLoadHex}}) {
        dialogs.answerOpen(QString::fromStdString(file));
        clickAndWait(button);
        expectMessages(
            {{QStringLiteral("数据超过 1 MiB，不能转换为文本!"), kError, MsgIcon::Error}});
        // A refusal leaves the memo text as it was.
        EXPECT_EQ(page->mBinText->toPlainText(), QStringLiteral("kept"));
    }
}

// Width of one memo line as the memo lays it out, tabs expanded.
qreal memoLineWidth(const QPlainTextEdit* memo, const QString& line) {
    // Laid out with the memo's font and tab stop distance, so tabs expand as on screen.
    // naturalTextWidth is the width with no wrapping.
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
        clickAndWait(page->btnHTLoad);
        const QStringList lines = page->mBinText->toPlainText().split(QLatin1Char('\n'));
        // C style has a header, 0x1000 byte lines, a closing line, and the empty string after the
        // final newline. ASM style has no closing line.
        ASSERT_EQ(lines.size(), style == page->rbHTC ? 0x1000 + 3 : 0x1000 + 2);
        // The longest lines: the last bytes, with three-digit indices.
        for (const QString& line : lines.mid(0xFF0, 0x12))
            EXPECT_LE(memoLineWidth(page->mBinText, line), page->mBinText->viewport()->width())
                << line.toStdString();
    }
}

TEST_F(HexBinPageTest, LoadHexClosesTheTableAfterAChecksumErrorAndCopyTakesTheText) {
    const std::string hex = dir.file("data.hex");
    // The third record's checksum CC should be CB, so loading stops there.
    writeFileBytes(hex,
                   hexRecord(0, {0x11}) + hexRecord(0x8000, {0x22}) + ":0100010033CC\r\n" + kEnd);
    dialogs.answerOpen(QString::fromStdString(hex));
    clickAndWait(page->btnLoadHex);
    // The bytes at 0 and 0x8000 appear as indices 0 and 1. The table follows record data in order,
    // not an image with a gap.
    const QString expected =
        QStringLiteral("const unsigned char BinCode[]={\n\t0x11,\t\t// 0\n\t0x22\t\t// 1\n};\n");
    EXPECT_EQ(page->mBinText->toPlainText(), expected);
    EXPECT_EQ(dialogs.asked().back().request.filter,
              QStringLiteral("Data files (*.dat *.hex *.eep);;All files (*)"));
    // The checksum error is shown after the table has been closed with its brace line.
    expectMessages({{QStringLiteral("HEX文件校验错!"), kError, MsgIcon::Error}});

    click(page->btnHTCopy);
    // Copy puts the whole memo text on the clipboard and leaves no selection behind.
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
    EXPECT_FALSE(page->mBinText->textCursor().hasSelection());
}

struct ReadMessageCase {
    HexImageError error;
    uint64_t dropped;
    std::vector<Msg> shown;
};

TEST(HexImageMessages, NameTheFailureThenWarnOfDroppedData) {
    // A base result with a path and reason; each case overrides only error and droppedBytes.
    HexImageResult openFailed;
    openFailed.failedPath = "/x/in.hex";
    openFailed.failure = {FileProblem::OpenFailed, "No such file or directory"};
    const QString error = QStringLiteral("error");
    // None and Cancelled show nothing. A nonzero dropped count adds a warning after the error
    // message.
    const std::vector<ReadMessageCase> cases = {
        {HexImageError::None, 0, {}},
        {HexImageError::Cancelled, 0, {}},
        {HexImageError::OpenHex,
         0,
         {{QStringLiteral("/x/in.hex\nOpen Hex file failure!\nNo such file or directory"), kError,
           MsgIcon::Error}}},
        {HexImageError::OpenBin,
         0,
         {{QStringLiteral("/x/in.hex\nOpen Bin file failure!\nNo such file or directory"), kError,
           MsgIcon::Error}}},
        {HexImageError::UnknownType,
         0,
         {{QStringLiteral("Unknown HEX format!"), error, MsgIcon::Error}}},
        {HexImageError::ChecksumError,
         0,
         {{QStringLiteral("HEX Check sum error!"), error, MsgIcon::Error}}},
        {HexImageError::ChecksumError,
         3,
         {{QStringLiteral("HEX Check sum error!"), error, MsgIcon::Error},
          {QStringLiteral("HEX data beyond the buffer size ignored!"), QStringLiteral("warning"),
           MsgIcon::Warning}}},
    };
    for (const auto& c : cases) {
        // Fresh dialogs per case, so the shown counts are exact.
        ScriptedDialogs dialogs;
        HexImageResult r = openFailed;
        r.error = c.error;
        r.droppedBytes = c.dropped;
        showReadHexImageMessages(dialogs, r);
        ASSERT_EQ(dialogs.shown().size(), c.shown.size()) << static_cast<int>(c.error);
        for (size_t i = 0; i < c.shown.size(); ++i) {
            EXPECT_EQ(dialogs.shown()[i].text, c.shown[i].text);
            EXPECT_EQ(dialogs.shown()[i].title, c.shown[i].title);
            EXPECT_EQ(dialogs.shown()[i].icon, c.shown[i].icon);
        }
    }
}

TEST(HexImageMessages, WriteResults) {
    const QString path = QStringLiteral("/x/out.hex");
    // Only Written returns true. Each result shows exactly one dialog, and open and write failures
    // put the path first.
    const std::vector<std::tuple<HexWriteResult, bool, Msg>> cases = {
        {{HexWriteStatus::Written, {}},
         true,
         {QStringLiteral("Complete!"), QStringLiteral("End"), MsgIcon::Information}},
        {{HexWriteStatus::OpenFailed, "Permission denied"},
         false,
         {QStringLiteral("/x/out.hex\nOpen Hex file failure!\nPermission denied"), kError,
          MsgIcon::Error}},
        {{HexWriteStatus::WriteFailed, "No space left on device"},
         false,
         {QStringLiteral("/x/out.hex\nWrite Hex file failure!\nNo space left on device"), kError,
          MsgIcon::Error}},
        {{HexWriteStatus::TooLarge, {}},
         false,
         {QStringLiteral("Image exceeds the 64K HEX address space!"), QStringLiteral("error"),
          MsgIcon::Error}},
    };
    for (const auto& [result, written, shown] : cases) {
        ScriptedDialogs dialogs;
        EXPECT_EQ(showWriteHexImageMessage(dialogs, result, path), written);
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].text, shown.text);
        EXPECT_EQ(dialogs.shown()[0].title, shown.title);
        EXPECT_EQ(dialogs.shown()[0].icon, shown.icon);
    }
}

} // namespace
