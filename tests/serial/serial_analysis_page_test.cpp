/*
 * Drives the analysis side of the serial terminal page through a pseudo-terminal: the mode
 * controls and Apply's checks, the variable list edited through the real variable dialog and saved
 * to the settings file, the master and slave command sets, decoding of frames written to the pty
 * master, plotting and map import. Each test calls build(), which also routes every variable
 * dialog through the dialogSteps queue; tests that need the port call openPort() after it. The
 * master end is non-blocking, so deviceRead() polls drain() while the event loop runs, and every
 * message box lands in the fixture's dialog recorder, which expectMessage() checks and empties.
 */
#include "app/ini_file.h"
#include "app/port_tables.h"
#include "serial/serial_link.h"
#include "serial/serial_terminal_page.h"
#include "serial/variable_dialog.h"
#include "serial/variable_plot.h"
#include "tests/support/page_fixture.h"
#include "tests/support/wait_until.h"
#include "tools/devsim/devsim.h"

#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <ostream>

// Lets gtest print QString values in failure messages as quoted UTF-8 text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Reports no serial and no parallel ports, so the page lists none and each test types the pty
// slave path into the port box itself.
class NoPorts : public PortEnumerator {
public:
    std::vector<PortInfo> serialPorts() const override { return {}; }
    std::vector<PortInfo> parallelPorts() const override { return {}; }
};

// The title every error box must carry; expectMessage checks it.
const QString kError = QStringLiteral("错误");

// Counts the quiet-line events a page gets from its link.
// Quiet-line reports the page's session passes on.
class IdleCounter {
public:
    // m_context is the connection's context object, so the connection goes away with the counter
    // and the lambda never runs on a destroyed `this`.
    explicit IdleCounter(SerialSession& session) {
        QObject::connect(&session, &SerialSession::lineIdle, &m_context, [this] { ++count; });
    }
    int count = 0;

private:
    QObject m_context;
};

class SerialAnalysisPageTest : public PageTest<SerialTerminalPage> {
protected:
    void SetUp() override {
        // Fails the test at once, with the reason, when no pty pair can be made; the master is
        // then made non-blocking so drain() returns as soon as nothing is pending.
        ASSERT_TRUE(pty.open(&ptyError)) << ptyError.toStdString();
        ::fcntl(pty.masterFd(), F_SETFL, ::fcntl(pty.masterFd(), F_GETFL) | O_NONBLOCK);
        // The main window fills these at start-up.
        state.typeList = makeTypeList();
        state.radixList = makeRadixList();
    }
    void TearDown() override {
        // The base teardown runs first; then every link thread must have stopped within the wait,
        // or the test fails.
        PageTest::TearDown();
        EXPECT_TRUE(TSerialLink::waitForStoppedThreads(kWaitTimeoutMs));
    }

    void build() {
        // Must run before any dialog opens: the hook below is installed on the page makePage just
        // built.
        makePage(ports);
        // Each dialog the page opens runs the next scripted step on the real
        // dialog; the step presses its buttons.
        page->runVariableDialog = [this](TfrmVar& dialog) {
            // A dialog with no scripted step fails the test and is answered as Rejected so the
            // page can carry on.
            EXPECT_FALSE(dialogSteps.empty()) << "unexpected variable dialog";
            if (dialogSteps.empty())
                return static_cast<int>(QDialog::Rejected);
            auto step = std::move(dialogSteps.front());
            dialogSteps.pop_front();
            // The dialog is shown so a step can check it stays visible after a refused OK; the
            // hook returns whatever result the step's button presses left on it.
            dialog.show();
            step(dialog);
            return dialog.result();
        };
    }
    void openPort() {
        // The pty slave path is typed in, since NoPorts offers nothing to pick.
        page->COMList->setEditText(pty.slavePath());
        page->btnOpenPort->click();
        // The port opens on the link's thread; the page shows it when done.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->session().isOpening(); }, kWaitTimeoutMs));
        // On failure the text of the last message box, if any, tells why the port did not open.
        ASSERT_TRUE(page->portOpen())
            << (dialogs.shown().empty() ? std::string()
                                        : dialogs.shown().back().text.toStdString());
    }
    void deviceWrite(const std::string& bytes) {
        // A short write fails the test: each chunk must reach the pty whole.
        ASSERT_EQ(::write(pty.masterFd(), bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    // What the page sent, waiting up to `ms` for `count` bytes.
    std::string deviceRead(size_t count, int ms = kWaitTimeoutMs) {
        (void)QTest::qWaitFor(
            [&] {
                // Each poll moves whatever the master holds into `sent`; the wait ends at `count`
                // bytes or after `ms`, and running out of time is not itself a failure.
                drain();
                return sent.size() >= count;
            },
            ms);
        // A last drain picks up bytes that came after the final poll; `sent` builds up across
        // calls until a test clears it, so the result can be longer than `count`.
        drain();
        return sent;
    }
    void drain() {
        char buf[4096];
        ssize_t n;
        // Stops when read returns 0 or -1; on the non-blocking master, -1 with nothing pending
        // ends the loop.
        while ((n = ::read(pty.masterFd(), buf, sizeof buf)) > 0)
            sent.append(buf, static_cast<size_t>(n));
    }
    void expectMessage(const QString& text, QWidget* focus) {
        ASSERT_FALSE(dialogs.shown().empty()) << text.toStdString();
        EXPECT_EQ(dialogs.shown().back().text, text);
        EXPECT_EQ(dialogs.shown().back().title, kError);
        EXPECT_EQ(dialogs.shown().back().icon, MsgIcon::Error);
        if (focus) {
            EXPECT_EQ(page->focusWidget(), focus) << focus->objectName().toStdString();
        }
        // Emptying the recorder lets later checks of dialogs.shown().empty() start fresh.
        dialogs.clear();
    }
    QStringList row(int index) {
        QStringList texts;
        QTreeWidgetItem* item = page->lvCOMVars->topLevelItem(index);
        if (!item)
            return texts;
        // Seven columns: number, name, value, type, offset, length or mask, and radix.
        for (int c = 0; c < 7; ++c)
            texts << item->text(c);
        return texts;
    }
    // Waits until the page has taken in `count` more bytes than `before`.
    bool waitReceived(qint64 before, qint64 count) {
        // rxTotal counts every byte the active link took in, so the wait measures progress from
        // the count taken before a write.
        return QTest::qWaitFor([&] { return page->activeLink()->rxTotal() >= before + count; },
                               kWaitTimeoutMs);
    }
    bool rowChecked(int index) {
        return page->lvCOMVars->topLevelItem(index)->checkState(0) == Qt::Checked;
    }
    // Column 2 holds the decoded value text.
    QString value(int index) { return page->lvCOMVars->topLevelItem(index)->text(2); }
    void applyMemoryMap(const QString& start) {
        page->rbMemMap->click();
        page->leMemStart->setText(start);
        page->btnVarApply->click();
        // Apply must show no message at all; otherwise the last one is printed.
        ASSERT_TRUE(dialogs.shown().empty()) << dialogs.shown().back().text.toStdString();
    }

    PtyDevice pty;
    QString ptyError;
    NoPorts ports;
    // Every byte read from the pty master; tests clear it between cases.
    std::string sent;
    // Scripted answers to variable dialogs, used front first, one per dialog the page opens.
    std::deque<std::function<void(TfrmVar&)>> dialogSteps;
};

TEST_F(SerialAnalysisPageTest, ModeControlsFollowTheEnablingTable) {
    build();
    EXPECT_TRUE(page->gbCOMVars->isEnabled());
    EXPECT_TRUE(page->pnlInteractive->isEnabled());
    EXPECT_TRUE(page->rbDataNormal->isChecked());
    EXPECT_EQ(page->leMemStart->text(), "0000");
    EXPECT_EQ(page->leMemHead->text(), "A55A");
    EXPECT_EQ(page->leMemEnd->text(), "FEDC");
    EXPECT_EQ(page->leMemHead->maxLength(), 16);
    EXPECT_EQ(page->edMemFixLength->text(), "10");
    EXPECT_EQ(page->leVarSplit->text(), "#");
    EXPECT_TRUE(page->cbVarFixLength->isChecked());
    // The start label before any mode change; see its text after the steps below.
    EXPECT_EQ(page->lMemStart->text(), "内存起始地址(0x)");

    struct State {
        bool leMemStart, cbMemFixLength, edMemFixLength, cbVarFixLength, leVarSplit, marks,
            btnVarApply;
    };
    // Takes the enabled state of each control at once; `marks` is the head mark edit, and the end
    // mark edit is checked against the same expected value.
    const auto current = [&] {
        return State{page->leMemStart->isEnabled(),     page->cbMemFixLength->isEnabled(),
                     page->edMemFixLength->isEnabled(), page->cbVarFixLength->isEnabled(),
                     page->leVarSplit->isEnabled(),     page->leMemHead->isEnabled(),
                     page->btnVarApply->isEnabled()};
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        State expected;
    };
    // Steps run in order, each starting from the state the previous one left.
    const Step steps[] = {
        {"initial", [] {}, {false, false, false, false, false, false, false}},
        {"group",
         [&] { page->rbMultiVars->click(); },
         {false, false, false, true, true, false, true}},
        {"text off",
         [&] { page->cbVarFixLength->click(); },
         {false, false, false, true, false, false, true}},
        {"memory map",
         [&] { page->rbMemMap->click(); },
         {true, true, false, false, false, true, true}},
        {"fixed length",
         [&] { page->cbMemFixLength->click(); },
         {true, true, true, false, false, false, true}},
        // Plain data leaves the count edit as the box says and Apply as it was.
        {"plain",
         [&] { page->rbDataNormal->click(); },
         {false, false, true, false, false, false, true}},
        {"marks again",
         [&] {
             page->rbMemMap->click();
             page->cbMemFixLength->click();
         },
         {true, true, false, false, false, true, true}},
    };
    for (const Step& s : steps) {
        s.act();
        const State got = current();
        EXPECT_EQ(got.leMemStart, s.expected.leMemStart) << s.what;
        EXPECT_EQ(got.cbMemFixLength, s.expected.cbMemFixLength) << s.what;
        EXPECT_EQ(got.edMemFixLength, s.expected.edMemFixLength) << s.what;
        EXPECT_EQ(got.cbVarFixLength, s.expected.cbVarFixLength) << s.what;
        EXPECT_EQ(got.leVarSplit, s.expected.leVarSplit) << s.what;
        EXPECT_EQ(got.marks, s.expected.marks) << s.what;
        // The end mark edit follows the same rule as the head mark edit.
        EXPECT_EQ(page->leMemEnd->isEnabled(), s.expected.marks) << s.what;
        EXPECT_EQ(got.btnVarApply, s.expected.btnVarApply) << s.what;
    }
    // After the steps, the start label reads "(HEX)" instead of the initial "(0x)".
    EXPECT_EQ(page->lMemStart->text(), "内存起始地址(HEX)");
    // Nothing takes effect before Apply.
    EXPECT_EQ(page->analysisSettings().dataMode, DataMode::Plain);
}

TEST_F(SerialAnalysisPageTest, ApplyReadsTheFormOrStopsAtTheFirstBadField) {
    build();
    page->rbMemMap->click();
    struct Case {
        const char* start;
        bool fixed;
        const char* count;
        const char* head;
        const char* end;
        QString message; // empty: accepted
        QLineEdit* focus;
    };
    // Cases run in order on one form; a refused case names the message and the field that must
    // then hold focus, and the last accepted case sets what Apply stores.
    const Case cases[] = {
        {"0X10", false, "10", "A55A", "FEDC", "错误的起始地址!请用十六进制表示!", page->leMemStart},
        {"0100", true, "ten", "A55A", "FEDC", "数据长度错!十六进制前面加'0x'表示!",
         page->edMemFixLength},
        {"0100", true, "0", "A55A", "FEDC", "数据长度不能为0!", page->edMemFixLength},
        {"0100", false, "10", "A5G5", "FEDC", "错误的块首标志!请用十六进制表示!", page->leMemHead},
        {"0100", false, "10", "A55A", "FEXC", "错误的块尾标志!请用十六进制表示!", page->leMemEnd},
        {"0100", true, "0x20", "ZZ", "ZZ", {}, nullptr}, // marks not read in fixed-length mode
        {"0100", false, "10", "A55", "FEDC", {}, nullptr},
    };
    for (const Case& c : cases) {
        // The box is clicked only when it differs, so it always matches the case's `fixed` flag.
        if (page->cbMemFixLength->isChecked() != c.fixed)
            page->cbMemFixLength->click();
        page->leMemStart->setText(c.start);
        page->edMemFixLength->setText(c.count);
        page->leMemHead->setText(c.head);
        page->leMemEnd->setText(c.end);
        page->btnVarApply->click();
        if (c.message.isEmpty())
            EXPECT_TRUE(dialogs.shown().empty()) << c.start << c.head;
        else
            expectMessage(c.message, c.focus);
    }
    // Stored values come from the last accepted case: the odd-length head "A55" becomes 0xA5,
    // 0x05, and the count stays 0x20 from the case before, since the count is not read with fixed
    // length off.
    const AnalysisSettings& s = page->analysisSettings();
    EXPECT_EQ(s.dataMode, DataMode::MemoryMap);
    EXPECT_EQ(s.memMapStart, 0x100);
    // Apply also copies the start into the shared state.
    EXPECT_EQ(state.memMapStart, 0x100);
    EXPECT_FALSE(s.fixedLength);
    EXPECT_EQ(s.fixedCount, 0x20u);
    EXPECT_EQ(s.headMark, (std::vector<uint8_t>{0xA5, 0x05}));
    EXPECT_EQ(s.endMark, (std::vector<uint8_t>{0xFE, 0xDC}));

    // The variable group with an empty separator splits at CR LF.
    page->rbMultiVars->click();
    // An empty separator.
    page->leVarSplit->setText(QString());
    page->btnVarApply->click();
    EXPECT_EQ(page->analysisSettings().dataMode, DataMode::VariableGroup);
    EXPECT_TRUE(page->analysisSettings().stringValues);
    EXPECT_EQ(page->analysisSettings().varSeparator, "\r\n");
}

TEST_F(SerialAnalysisPageTest, AddEditDeleteAndSaveThroughTheDialog) {
    build();
    // Add: the dialog proposes VarName0; an empty name is refused and the
    // dialog stays open until fixed.
    dialogSteps.push_back([&](TfrmVar& d) {
        // Checks the defaults the add dialog proposes before anything is typed.
        EXPECT_EQ(d.windowTitle(), "frmVar");
        EXPECT_EQ(d.edVarSeq->text(), "0");
        EXPECT_TRUE(d.edVarSeq->isReadOnly());
        EXPECT_EQ(d.edVarName->text(), "VarName0");
        EXPECT_EQ(d.edVarName->maxLength(), 78);
        EXPECT_EQ(d.cbVarType->currentText(), "char");
        EXPECT_EQ(d.edVarOffset->text(), "0000");
        EXPECT_EQ(d.edVarMask->text(), "1");
        EXPECT_FALSE(d.edVarMask->isEnabled());
        EXPECT_EQ(d.lMask->text(), "变量长度: ");
        EXPECT_EQ(d.cbVarRadix->currentText(), "十六进制");
        EXPECT_TRUE(d.cbVarChecked->isChecked());
        // OK with an empty name must show the message and leave the dialog open.
        d.edVarName->clear();
        d.btnVarOk->click();
        EXPECT_TRUE(d.isVisible());
        expectMessage("缺少变量名!", nullptr);
        d.edVarName->setText("Temp");
        d.cbVarType->setCurrentIndex(2);
        // The type handler is called directly so the length field is refreshed without relying on
        // the combo's signal.
        d.cbVarTypeSelect(2);
        EXPECT_EQ(d.edVarMask->text(), "4"); // choosing long shows its length
        d.edVarOffset->setText("10");
        d.cbVarRadix->setCurrentIndex(1);
        d.btnVarOk->click();
    });
    page->btnAddVars->click();
    ASSERT_EQ(page->lvCOMVars->topLevelItemCount(), 1);
    // The offset typed as "10" is shown padded to four digits, and radix index 1 shows as "Dec".
    EXPECT_EQ(row(0), QStringList({"0", "Temp", "0", "long", "0010", "4", "Dec"}));
    EXPECT_TRUE(rowChecked(0));

    // A BitMask, then an unchecked array.
    dialogSteps.push_back([](TfrmVar& d) {
        d.edVarName->setText("Flags");
        // Choosing BitMask proposes mask FF and the binary radix; the step then narrows the mask
        // to 0F.
        d.cbVarType->setCurrentIndex(5);
        d.cbVarTypeSelect(5);
        EXPECT_EQ(d.edVarMask->text(), "FF");
        EXPECT_EQ(d.cbVarRadix->currentText(), "二进制");
        d.edVarMask->setText("0F");
        d.btnVarOk->click();
    });
    page->btnAddVars->click();
    dialogSteps.push_back([](TfrmVar& d) {
        d.edVarName->setText("Buf x");
        d.cbVarType->setCurrentIndex(6);
        d.cbVarTypeSelect(6);
        d.edVarMask->setText("12");
        // This variable is added unchecked.
        d.cbVarChecked->setChecked(false);
        d.btnVarOk->click();
    });
    page->btnAddVars->click();
    EXPECT_EQ(row(1), QStringList({"1", "Flags", "0", "BitMask", "0000", "0F", "Bin"}));
    EXPECT_EQ(row(2), QStringList({"2", "Buf x", "0", "Array/Struct", "0000", "12", "Hex"}));
    EXPECT_FALSE(rowChecked(2));

    // Editing the BitMask without changes keeps the mask 0F (double click
    // opens the same dialog).
    page->lvCOMVars->topLevelItem(1)->setSelected(true);
    dialogSteps.push_back([](TfrmVar& d) {
        EXPECT_EQ(d.edVarSeq->text(), "1");
        EXPECT_EQ(d.edVarMask->text(), "0F");
        EXPECT_EQ(d.lMask->text(), "位掩码(HEX)：");
        EXPECT_TRUE(d.edVarMask->isEnabled());
        d.btnVarOk->click();
    });
    // Emitting the view's signal acts as a double click on row 1.
    emit page->lvCOMVars->itemDoubleClicked(page->lvCOMVars->topLevelItem(1), 1);
    EXPECT_EQ(row(1), QStringList({"1", "Flags", "0", "BitMask", "0000", "0F", "Bin"}));
    // Cancel changes nothing.
    dialogSteps.push_back([](TfrmVar& d) {
        d.edVarName->setText("Other");
        d.btnVarCancel->click();
    });
    // Edit works on the selected row, which is still row 1.
    page->btnEditVars->click();
    EXPECT_EQ(row(1)[1], "Flags");
    // A refused offset keeps the dialog open.
    dialogSteps.push_back([&](TfrmVar& d) {
        d.edVarOffset->setText("XY");
        d.btnVarOk->click();
        // The refused offset shows its message; the dialog stays open for the corrected values.
        expectMessage("错误的偏移量!", nullptr);
        EXPECT_TRUE(d.isVisible());
        d.edVarOffset->setText("1A");
        d.edVarName->setText("Mode");
        d.btnVarOk->click();
    });
    page->btnEditVars->click();
    EXPECT_EQ(row(1), QStringList({"1", "Mode", "0", "BitMask", "001A", "0F", "Bin"}));
    // Every scripted step has been used.
    EXPECT_TRUE(dialogSteps.empty());

    // Delete line 1: the next add fills the gap at position 1.
    page->lvCOMVars->clearSelection();
    page->lvCOMVars->topLevelItem(1)->setSelected(true);
    // Delete removes the selected row only.
    page->btnDelVars->click();
    ASSERT_EQ(page->lvCOMVars->topLevelItemCount(), 2);
    // The remaining rows keep their numbers, so the row now at index 1 shows 2 and number 1 is
    // free.
    EXPECT_EQ(row(1)[0], "2");
    dialogSteps.push_back([](TfrmVar& d) {
        // The add proposes the lowest free number, 1, and names it after that number.
        EXPECT_EQ(d.edVarSeq->text(), "1");
        EXPECT_EQ(d.edVarName->text(), "VarName1");
        d.btnVarOk->click();
    });
    page->btnAddVars->click();
    EXPECT_EQ(row(1), QStringList({"1", "VarName1", "0", "char", "0000", "1", "Hex"}));
    EXPECT_EQ(row(2)[0], "2");

    page->btnSaveVars->click();
    const IniFile ini(state.settingsPath);
    // Each entry holds name, value, type, offset, length and radix; a name with a space is quoted,
    // and the checked state is not among them.
    EXPECT_EQ(ini.readInteger("Var Count", "Count", 0), 3);
    EXPECT_EQ(ini.readString("VAR List", "0"), "Temp,0,long,0010,4,Dec");
    EXPECT_EQ(ini.readString("VAR List", "2"), "\"Buf x\",0,Array/Struct,0000,12,Hex");

    // The saved scheme comes back at the next start, numbered and checked.
    page.reset();
    build();
    ASSERT_EQ(page->lvCOMVars->topLevelItemCount(), 3);
    EXPECT_EQ(row(2), QStringList({"2", "Buf x", "0", "Array/Struct", "0000", "12", "Hex"}));
    // A row saved unchecked comes back checked.
    EXPECT_TRUE(rowChecked(2));
}

TEST_F(SerialAnalysisPageTest, StartUpRestoresTheSchemeAndBothCommandSets) {
    struct Case {
        const char* settings;
        std::vector<QStringList> rows;
        QStringList master;
        std::vector<std::pair<QString, QString>> slave;
    };
    // First case: Count=3 with only entry 1 gives blank rows 0 and 2, the lower-case section name
    // is still found, and a slave count of 0 leaves one empty answer row. Second case: with no Var
    // Count section no row is made, and with no master section the list is empty.
    const Case cases[] = {
        {"[Var Count]\r\nCount=3\r\n[var list]\r\n1=Temp,25,int,0010,2,Dec\r\n"
         "[Master Command Count]\r\nCount=2\r\n[Master Command List]\r\n0=AA 01\r\n1=BB\r\n"
         "[Slaver Command Count]\r\nCount=0\r\n[Slaver Command List]\r\n5AA5=0102\r\n",
         {{"0", "", "", "", "", "", ""},
          {"1", "Temp", "25", "int", "0010", "2", "Dec"},
          {"2", "", "", "", "", "", ""}},
         {"AA 01", "BB"},
         {{"", ""}}},
        {"[VAR LIST]\r\n0=A,1,char,0000,1,Hex\r\n"
         "[Slaver Command Count]\r\nCount=2\r\n[Slaver Command List]\r\n5AA5=0102\r\n01=02\r\n",
         {},
         {},
         {{"5AA5", "0102"}, {"01", "02"}}},
    };
    for (const Case& c : cases) {
        page.reset();
        writeSettings(c.settings);
        // Set to a non-zero value so the check at the end sees start-up put it back to 0.
        state.memMapStart = 77;
        build();
        ASSERT_EQ(page->lvCOMVars->topLevelItemCount(), static_cast<int>(c.rows.size()));
        for (size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(row(static_cast<int>(i)), c.rows[i]);
            EXPECT_TRUE(rowChecked(static_cast<int>(i)));
        }
        QStringList master;
        for (int i = 0; i < page->clbInteractive->count(); ++i) {
            master << page->clbInteractive->item(i)->text();
            // Restored master commands all come unchecked.
            EXPECT_EQ(page->clbInteractive->item(i)->checkState(), Qt::Unchecked);
        }
        EXPECT_EQ(master, c.master);
        ASSERT_EQ(page->vleInteractive->rowCount(), static_cast<int>(c.slave.size()));
        for (int r = 0; r < page->vleInteractive->rowCount(); ++r) {
            const auto text = [&](int col) {
                const QTableWidgetItem* item = page->vleInteractive->item(r, col);
                // An empty cell may have no item; it counts as empty text.
                return item ? item->text() : QString();
            };
            EXPECT_EQ(text(0), c.slave[static_cast<size_t>(r)].first);
            EXPECT_EQ(text(1), c.slave[static_cast<size_t>(r)].second);
        }
        // The memory map is not chosen at start-up.
        EXPECT_EQ(state.memMapStart, 0);
    }
}

TEST_F(SerialAnalysisPageTest, MasterCommandsAddReplaceDeleteSaveAndHints) {
    build();
    // Entering interactive mode enables the master command buttons, except Replace until a command
    // is selected.
    page->cbInteractive->click();
    EXPECT_TRUE(page->cbMaster->isEnabled());
    EXPECT_TRUE(page->cbInterLoop->isEnabled());
    EXPECT_TRUE(page->sbInterAdd->isEnabled());
    EXPECT_FALSE(page->sbInterEdit->isEnabled());

    page->sbInterAdd->click();
    // With an empty send memo, Add shows the hint and puts focus on the memo.
    expectMessage("请在发送数据区键入要添加的命令（每行对应一个命令），然后点击“添加”。",
                  page->mDataSend);

    // Four lines, one empty: the empty line is skipped, giving three commands.
    page->mDataSend->setPlainText("A\n\nB\nC");
    page->sbInterAdd->click();
    ASSERT_EQ(page->clbInteractive->count(), 3);
    EXPECT_EQ(page->clbInteractive->item(2)->text(), "C");

    // Selecting a command copies it into the memo and enables Replace.
    page->clbInteractive->setCurrentRow(1);
    EXPECT_EQ(page->mDataSend->toPlainText(), "B");
    EXPECT_TRUE(page->sbInterEdit->isEnabled());
    page->mDataSend->clear();
    page->sbInterEdit->click();
    expectMessage("请在发送数据区键入要添加的命令（每行对应一个命令），然后点击“替换”。",
                  page->mDataSend);
    EXPECT_EQ(page->clbInteractive->item(1)->text(), "B");
    // Replace takes only the memo's first line.
    page->mDataSend->setPlainText("B2\nignored");
    page->sbInterEdit->click();
    EXPECT_EQ(page->clbInteractive->item(1)->text(), "B2");

    // Saved while three commands are listed; the Delete after it changes only the list, not the
    // file.
    page->sbInterSave->click();
    page->sbInterDel->click();
    EXPECT_EQ(page->clbInteractive->count(), 2);
    const IniFile ini(state.settingsPath);
    EXPECT_EQ(ini.readInteger("Master Command Count", "Count", 0), 3);
    EXPECT_EQ(ini.readString("Master Command List", "1"), "B2");
    // The default answer table's empty row is no command to save.
    EXPECT_FALSE(ini.sectionExists("Slaver Command Count"));

    // Saving an empty list keeps what was saved.
    while (page->clbInteractive->count() > 0)
        delete page->clbInteractive->takeItem(0);
    page->sbInterSave->click();
    EXPECT_EQ(IniFile(state.settingsPath).readInteger("Master Command Count", "Count", 0), 3);

    // Leaving interactive mode disables the buttons.
    page->cbInteractive->click();
    // Each of these must be disabled once interactive mode is off.
    for (QWidget* w :
         std::initializer_list<QWidget*>{page->sbInterAdd, page->sbInterEdit, page->sbInterDel,
                                         page->sbInterSave, page->cbInterLoop, page->cbMaster})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
}

TEST_F(SerialAnalysisPageTest, TimedSendingCyclesThroughTheCheckedCommands) {
    build();
    openPort();
    page->cbInteractive->click();
    page->mDataSend->setPlainText("A\nB\nC");
    page->sbInterAdd->click();
    // Only A and C are checked; B must never be sent.
    page->clbInteractive->item(0)->setCheckState(Qt::Checked);
    page->clbInteractive->item(2)->setCheckState(Qt::Checked);
    page->cbInterLoop->click();
    page->mDataSend->clear(); // the start sends what the memo holds: nothing
    page->rbTimedSend->click();
    // A 100 ms period; deviceRead below waits up to the default timeout for five bytes.
    page->edTimer->setText("100");
    page->btnSend->click();
    const std::string got = deviceRead(5);
    page->btnSend->click(); // stop; sends the memo's command once more
    ASSERT_GE(got.size(), 5u);
    // Only the first five bytes are compared, since the stop click can add more; the checked
    // commands alternate, starting with C.
    EXPECT_EQ(got.substr(0, 5), "CACAC");
}

TEST_F(SerialAnalysisPageTest, SlaveAnswersABurstOnceAfterQuiet) {
    build();
    openPort();
    // With binary sending, the answer "0102" reaches the device as the bytes 01 02.
    page->cbSendBinary->click();
    page->rbMemMap->click();
    page->cbInteractive->click();
    page->cbMaster->click();
    // The slave works on plain data.
    EXPECT_TRUE(page->rbDataNormal->isChecked());
    EXPECT_FALSE(page->rbMemMap->isEnabled());
    EXPECT_FALSE(page->rbMultiVars->isEnabled());
    EXPECT_EQ(page->analysisSettings().dataMode, DataMode::Plain);
    EXPECT_TRUE(page->vleInteractive->isVisibleTo(page.get()));
    EXPECT_FALSE(page->clbInteractive->isVisibleTo(page.get()));
    page->vleInteractive->setItem(0, 0, new QTableWidgetItem("5AA5"));
    page->vleInteractive->setItem(0, 1, new QTableWidgetItem("0102"));
    // Add appends an empty row for the next pair.
    page->sbInterAdd->click();
    page->vleInteractive->setItem(1, 0, new QTableWidgetItem("5A A5")); // never matches
    page->vleInteractive->setItem(1, 1, new QTableWidgetItem("0303"));

    struct Case {
        const char* what;
        std::vector<std::string> chunks;
        bool quietBetween; // the page sees the line go quiet between the chunks
        std::string expected;
    };
    // The pattern is found only when both bytes arrive before one quiet-line report; a quiet
    // report between them splits the bytes and nothing is answered.
    const Case cases[] = {
        {"one burst", {std::string("\x00\x5A\xA5\xFF", 4)}, false, "\x01\x02"},
        {"split without a pause", {"\x5A", "\xA5"}, false, "\x01\x02"},
        {"split by a quiet line", {"\x5A", "\xA5"}, true, ""},
    };
    IdleCounter idles(page->session());
    for (const Case& c : cases) {
        sent.clear();
        const qint64 before = page->activeLink()->rxTotal();
        qint64 written = 0;
        for (size_t i = 0; i < c.chunks.size(); ++i) {
            if (i > 0 && c.quietBetween) {
                // The page has the bytes so far, then the line goes quiet.
                ASSERT_TRUE(waitReceived(before, written)) << c.what;
                const int idlesBefore = idles.count;
                ASSERT_TRUE(
                    QTest::qWaitFor([&] { return idles.count > idlesBefore; }, kWaitTimeoutMs))
                    << c.what;
            }
            deviceWrite(c.chunks[i]);
            written += qint64(c.chunks[i].size());
        }
        // The page must hold every byte written before the quiet periods are counted.
        ASSERT_TRUE(waitReceived(before, written)) << c.what;
        // Three quiet periods: the burst is answered once, not at each.
        const int idlesBefore = idles.count;
        ASSERT_TRUE(QTest::qWaitFor([&] { return idles.count >= idlesBefore + 3; }, kWaitTimeoutMs))
            << c.what;
        // The first read gathers the answer; the second waits 100 ms for one byte more, so a
        // repeated answer would make it longer than expected.
        deviceRead(c.expected.size());
        EXPECT_EQ(deviceRead(c.expected.size() + 1, 100), c.expected) << c.what;
    }
}

TEST_F(SerialAnalysisPageTest, FramesThroughAPseudoTerminalAreDecoded) {
    // w is an int at offset 0 shown in decimal, b a char at offset 1 shown in hex.
    writeSettings("[Var Count]\r\nCount=2\r\n[VAR List]\r\n0=w,0,int,0000,2,Dec\r\n"
                  "1=b,0,char,0001,1,Hex\r\n");
    build();
    openPort();
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::vector<std::string> chunks;
        QString w, b;
    };
    // First case: a stray byte before the head, payload 01 02 split across chunks, then the end
    // mark and a trailing byte; w = 0x0201 = 513 and b = 0x02. Second case: payload 34 12 after
    // the head gives w = 0x1234 = 4660 and b = 0x12.
    const Case cases[] = {
        {"frame split over two chunks",
         [&] { applyMemoryMap("0000"); },
         {std::string("\x00\xA5\x5A\x01", 4), std::string("\x02\xFE\xDC\x07", 4)},
         "513",
         "0x2"},
        {"binary variable group behind the head",
         [&] {
             page->rbMultiVars->click();
             page->cbVarFixLength->click(); // binary values
             page->btnVarApply->click();
         },
         {std::string("\xA5\x5A\x34\x12", 4)},
         "4660",
         "0x12"},
    };
    for (const Case& c : cases) {
        c.setUp();
        QSignalSpy decoded(page.get(), &SerialTerminalPage::variablesDecoded);
        for (size_t i = 0; i < c.chunks.size(); ++i) {
            const qint64 before = page->activeLink()->rxTotal();
            deviceWrite(c.chunks[i]);
            // Between chunks, once the page has the first chunk, no frame may be decoded yet and
            // the list still shows 0.
            if (i + 1 < c.chunks.size()) {
                ASSERT_TRUE(waitReceived(before, qint64(c.chunks[i].size()))) << c.what;
                // Nothing before the end mark.
                EXPECT_EQ(decoded.count(), 0) << c.what;
                EXPECT_EQ(value(0), "0") << c.what;
            }
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return value(0) == c.w; }, kWaitTimeoutMs))
            << c.what << ": " << value(0).toStdString();
        EXPECT_EQ(value(1), c.b) << c.what;
    }

    // Text values are shown one per line, the memo showing the latest block.
    page->cbVarFixLength->click();
    page->btnVarApply->click();
    // The default separator "#" splits the text into two values.
    deviceWrite("Var1=1111#var2=2222");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return page->mCOMRx->toPlainText() == "Var1=1111\nvar2=2222"; }, kWaitTimeoutMs))
        << page->mCOMRx->toPlainText().toStdString();
}

TEST_F(SerialAnalysisPageTest, EveryFrameIsDecodedAndTheListRestsOnTheLastOne) {
    writeSettings("[Var Count]\r\nCount=2\r\n[VAR List]\r\n0=w,0,int,0000,2,Dec\r\n"
                  "1=b,0,char,0002,1,Hex\r\n");
    build();
    applyMemoryMap("0000");
    openPort();
    std::vector<std::pair<std::string, std::string>> decoded;
    // Records both values at each decode, so frames handled within one burst are all seen.
    QObject::connect(page.get(), &SerialTerminalPage::variablesDecoded, [&] {
        decoded.emplace_back(page->variables()[0].value, page->variables()[1].value);
    });
    const auto frame = [](uint8_t lo, uint8_t hi, uint8_t b) {
        return std::string("\xA5\x5A", 2) + static_cast<char>(lo) + static_cast<char>(hi) +
               static_cast<char>(b) + std::string("\xFE\xDC", 2);
    };
    // Frames in one burst: each is decoded, the list ends on the last.
    deviceWrite(frame(1, 0, 0x10) + frame(2, 0, 0x20) + frame(0xFE, 0xFF, 0x30));
    ASSERT_TRUE(QTest::qWaitFor([&] { return decoded.size() == 3; }, kWaitTimeoutMs))
        << decoded.size();
    const std::vector<std::pair<std::string, std::string>> expected{
        {"1", "0x10"}, {"2", "0x20"}, {"-2", "0x30"}};
    EXPECT_EQ(decoded, expected);
    EXPECT_TRUE(QTest::qWaitFor([&] { return value(0) == "-2"; }, kWaitTimeoutMs))
        << value(0).toStdString();
    EXPECT_EQ(value(1), "0x30");
}

// The Value text a variable must show for the device's frame, worked out
// here from the frame's bytes.
struct Expected {
    static QString dec(long long v) { return QString::number(v); }
    // Upper-case hex digits with a 0x prefix and no padding, as the list shows them, e.g. 2 gives
    // "0x2".
    static QString hex(uint32_t v) { return "0x" + QString::number(v, 16).toUpper(); }
    static QString bin(uint32_t v) { return QString::number(v, 2); }
};

TEST_F(SerialAnalysisPageTest, EndToEndTheListShowsWhatTheSimulatedDeviceSent) {
    using L = MemoryImageLayout;
    // A memory image at 0x0100: the variables' offsets are memory addresses.
    writeSettings("[Var Count]\r\nCount=7\r\n[VAR List]\r\n"
                  "0=counter,0,char,0100,1,Dec\r\n"
                  "1=saw,0,int,0101,2,Hex\r\n"
                  "2=temp,0,int,0103,2,Dec\r\n"
                  "3=uptime,0,long,0105,4,Dec\r\n"
                  "4=volt,0,float,0109,4,Dec\r\n"
                  "5=flags,0,BitMask,010D,FF,Bin\r\n"
                  "6=image,0,Array/Struct,0100,4,Hex\r\n");
    build();
    // Received data is taken as binary.
    page->cbRcvBinary->click();
    applyMemoryMap("0100");
    DevSimOptions options;
    options.mode = DevSimOptions::Mode::Frames;
    options.periodMs = 40;
    // The simulated device writes memory-image frames to the pty every 40 ms once started.
    DevSim sim(pty, options);
    openPort();
    sim.start();
    // Waits until the counter shows at least 5, so several frames have come through.
    ASSERT_TRUE(QTest::qWaitFor([&] { return value(0).toInt() >= 5; }, kWaitTimeoutMs))
        << value(0).toStdString();

    // Read the whole list at once: no event runs in between.
    const quint32 tick = value(0).toUInt();
    // memoryFrame rebuilds the frame for that counter value, so expectations come from the same
    // bytes the device sent.
    const QByteArray frame = memoryFrame(tick, options.periodMs);
    // Reads `size` payload bytes at `at` as little-endian, skipping the frame's two head bytes;
    // bytes 34 12 give 0x1234.
    const auto le = [&](int at, int size) {
        uint32_t v = 0;
        for (int i = size - 1; i >= 0; --i)
            v = v << 8 | static_cast<uint8_t>(frame[2 + at + i]);
        return v;
    };
    float volts = 0;
    // The float's bits are copied into a float and printed with %.15g, the text the list is
    // expected to show.
    const uint32_t voltBits = le(L::kVoltage, 4);
    std::memcpy(&volts, &voltBits, sizeof volts);
    char voltText[64];
    std::snprintf(voltText, sizeof voltText, "%.15g", static_cast<double>(volts));
    // The counter char is the tick's low byte; the sawtooth int is sign-extended through 16 bits
    // and shown as 32-bit hex; the array shows its first four bytes in hex, comma-separated.
    const QString expected[] = {
        Expected::dec(tick & 0xFF),
        Expected::hex(
            static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(le(L::kSawtooth, 2))))),
        Expected::dec(static_cast<int16_t>(le(L::kTemperature, 2))),
        Expected::dec(static_cast<int32_t>(le(L::kUptimeMs, 4))),
        QString::fromLatin1(voltText),
        Expected::bin(le(L::kFlags, 1)),
        QStringLiteral("%1,%2,%3,%4")
            .arg(Expected::hex(le(0, 1)), Expected::hex(le(1, 1)), Expected::hex(le(2, 1)),
                 Expected::hex(le(3, 1))),
    };
    // Each mismatch is labelled with the variable's name.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(value(i), expected[i]) << row(i)[1].toStdString();
    EXPECT_EQ(le(L::kUptimeMs, 4), tick * 40u); // the device's own record of the frame

    // The hex dump of the payload is addressed from the memory start.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->mCOMRx->toPlainText().contains("00000100: "); },
                                kWaitTimeoutMs))
        << page->mCOMRx->toPlainText().toStdString();
}

TEST_F(SerialAnalysisPageTest, PlotSamplesCheckedNumbersAndExportsThem) {
    writeSettings("[Var Count]\r\nCount=4\r\n[VAR List]\r\n0=w,0,int,0000,2,Dec\r\n"
                  "1=h,0,char,0000,1,Hex\r\n2=arr,0,Array/Struct,0000,2,Dec\r\n"
                  "3=off,0,char,0001,1,Dec\r\n");
    build();
    // Row 3 is unchecked so it must not be plotted.
    page->lvCOMVars->topLevelItem(3)->setCheckState(0, Qt::Unchecked);
    applyMemoryMap("0000");
    openPort();
    page->btnPlotVars->click();
    VariablePlotWindow* plot = page->plotWindow();
    ASSERT_NE(plot, nullptr);
    EXPECT_TRUE(plot->isVisible());

    const auto frame = [](uint8_t lo, uint8_t hi) {
        return std::string("\xA5\x5A", 2) + static_cast<char>(lo) + static_cast<char>(hi) +
               std::string("\xFE\xDC", 2);
    };
    // Three frames in one write, so each series must reach three samples.
    deviceWrite(frame(1, 0) + frame(2, 0) + frame(0xFE, 0xFF));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !page->plotSamples().series().empty() &&
                   page->plotSamples().series()[0].samples.size() == 3;
        },
        kWaitTimeoutMs));
    const auto& series = page->plotSamples().series();
    ASSERT_EQ(series.size(), 2u); // the array and the unchecked line are not plotted
    EXPECT_EQ(series[0].name, "w");
    EXPECT_EQ(series[1].name, "h");
    // FE FF as an int is -2; h is the char at offset 0, 0xFE, plotted as 254.
    EXPECT_EQ(series[0].samples.back().value, -2);
    EXPECT_EQ(series[1].samples.back().value, 0xFE);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The legend shows each plotted series as "name = value" with the latest value in
            // decimal.
            return plot->legendTexts() == QStringList({"w = -2", "h = 254"});
        },
        kWaitTimeoutMs))
        << plot->legendTexts().join('|').toStdString();

    const std::string path = dir.file("samples.csv");
    // The next save dialog answers with this path.
    dialogs.answerSave(QString::fromStdString(path));
    plot->btnExport->click();
    // The exported file holds exactly what csv() gives.
    EXPECT_EQ(readFileBytes(path), page->plotSamples().csv());
    EXPECT_NE(readFileBytes(path).find("time_s,w,h\r\n"), std::string::npos);

    // Export into a folder that does not exist names the path.
    const QString bad = QString::fromStdString(dir.file("no-such-dir/s.csv"));
    dialogs.answerSave(bad);
    plot->btnExport->click();
    // Exactly one error box, and its text names the path that failed.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(dialogs.shown()[0].text.contains(bad));
    EXPECT_EQ(dialogs.shown()[0].icon, MsgIcon::Error);
    dialogs.clear();

    // Paused, frames are still decoded but not sampled.
    plot->btnPause->click();
    deviceWrite(frame(7, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return value(0) == "7"; }, kWaitTimeoutMs));
    // The series still holds its three samples after the paused frame.
    EXPECT_EQ(series[0].samples.size(), 3u);
    plot->btnClear->click();
    // Clear empties every series.
    EXPECT_TRUE(page->plotSamples().series().empty());
    plot->close();
    // Closing the window lets the page drop it, after which plotWindow() is null.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->plotWindow() == nullptr; }, kWaitTimeoutMs));
}

TEST_F(SerialAnalysisPageTest, MapImportAddsTheRamVariables) {
    build();
    const std::string longName(90, 'n');
    // Symbols between __bss_start and __bss_end are added without their leading underscore; each
    // gets the gap to the next address as its length: 0x61 - 0x60 = 1 gives char, 0x63 - 0x61 = 2
    // gives int, 0x67 - 0x63 = 4 gives long.
    const std::string map = "Area  Addr  Size\r\n"
                            "00000060  __bss_start\r\n"
                            "00000060  _a\r\n"
                            "00000061  _b\r\n"
                            "00000063  _" +
                            longName +
                            "\r\n"
                            "00000067  __bss_end\r\n";
    const std::string path = dir.file("app.map");
    writeFileBytes(path, map);
    dialogs.answerOpen(QString::fromStdString(path));
    page->btnReadMap->click();
    // One open dialog was asked for, with "map" as its default extension.
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].request.defaultExt, "map");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, "3条变量被添加! ");
    EXPECT_EQ(dialogs.shown()[0].title, "变量添加");
    EXPECT_EQ(dialogs.shown()[0].icon, MsgIcon::Information);
    ASSERT_EQ(page->lvCOMVars->topLevelItemCount(), 3);
    EXPECT_EQ(row(0), QStringList({"0", "a", "0", "char", "0060", "1", "Hex"}));
    EXPECT_EQ(row(1), QStringList({"1", "b", "0", "int", "0061", "2", "Hex"}));
    // The list keeps the whole 90-character name.
    EXPECT_EQ(row(2)[1], QString::fromStdString(longName));

    // The dialog holds 78 characters of the long name, and OK stores them.
    page->lvCOMVars->topLevelItem(2)->setSelected(true);
    dialogSteps.push_back([&](TfrmVar& d) {
        // The name field holds at most 78 characters, so OK stores the shortened name.
        EXPECT_EQ(d.edVarName->text(), QString::fromStdString(longName.substr(0, 78)));
        d.btnVarOk->click();
    });
    page->btnEditVars->click();
    EXPECT_EQ(row(2), QStringList({"2", QString::fromStdString(longName.substr(0, 78)), "0", "long",
                                   "0063", "4", "Hex"}));

    dialogs.clear();
    // A file that does not exist gives an error naming it and leaves the list as it was.
    const QString missing = QString::fromStdString(dir.file("none.map"));
    dialogs.answerOpen(missing);
    page->btnReadMap->click();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(dialogs.shown()[0].text.startsWith("打开MAP时出错!"));
    EXPECT_TRUE(dialogs.shown()[0].text.contains(missing));
    EXPECT_EQ(dialogs.shown()[0].title, kError);
    EXPECT_EQ(page->lvCOMVars->topLevelItemCount(), 3);
}

TEST_F(SerialAnalysisPageTest, ImportedLengthsAndOffsetsSurviveEditWithOkUnchanged) {
    build();
    // Gaps give the lengths: 0xC4 - 0x60 = 100 and 0x1F0 - 0xC4 = 300, both above four bytes, so
    // both are Array/Struct; c gets 0x10006 - 0x10004 = 2, an int, with a five-digit offset.
    const std::string map = "00000060  __bss_start\r\n"
                            "00000060  _a\r\n" // 100 bytes
                            "000000C4  _b\r\n" // 300 bytes
                            "000001F0  _pad\r\n"
                            "00010004  _c\r\n" // int at a five-digit offset
                            "00010006  __bss_end\r\n";
    const std::string path = dir.file("big.map");
    writeFileBytes(path, map);
    dialogs.answerOpen(QString::fromStdString(path));
    page->btnReadMap->click();
    ASSERT_EQ(page->lvCOMVars->topLevelItemCount(), 4);
    const QStringList expected[] = {
        {"0", "a", "0", "Array/Struct", "0060", "100", "Hex"},
        {"1", "b", "0", "Array/Struct", "00C4", "300", "Hex"},
        {"3", "c", "0", "int", "10004", "2", "Hex"},
    };
    // Row 2 is _pad and is not checked.
    const int rows[] = {0, 1, 3};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(row(rows[i]), expected[i]);
        page->lvCOMVars->clearSelection();
        page->lvCOMVars->topLevelItem(rows[i])->setSelected(true);
        // `i` is captured by value, since the step runs during the Edit click after the loop
        // variable may change.
        dialogSteps.push_back([&, i](TfrmVar& d) {
            EXPECT_EQ(d.edVarOffset->text(), expected[i][4]);
            EXPECT_EQ(d.edVarMask->text(), expected[i][5]);
            d.btnVarOk->click();
        });
        page->btnEditVars->click();
        EXPECT_TRUE(dialogSteps.empty());
        // OK with nothing changed leaves the row exactly as imported.
        EXPECT_EQ(row(rows[i]), expected[i]);
    }
}

TEST_F(SerialAnalysisPageTest, AnswerCommandsTheFileCannotHoldAreRefused) {
    const std::string before = "[Slaver Command Count]\r\nCount=1\r\n"
                               "[Slaver Command List]\r\nAA=BB\r\n";
    // Written straight to the settings file so its bytes can be compared after the refused save.
    writeFileBytes(state.settingsPath, before);
    build();
    page->cbInteractive->click();
    page->cbMaster->click();
    const int rowsBefore = page->vleInteractive->rowCount();
    ASSERT_GE(rowsBefore, 1);
    // A command containing "=" is one the settings file cannot hold.
    page->vleInteractive->setItem(rowsBefore - 1, 0, new QTableWidgetItem("AT+BAUD=9600"));
    page->vleInteractive->setItem(rowsBefore - 1, 1, new QTableWidgetItem("OK"));
    const QString message = QStringLiteral(
        "Command \"AT+BAUD=9600\" cannot be kept in the settings file: commands may not contain "
        "\"=\" or a line break, start with \";\" or \"[\", nor begin or end with a blank.");

    // Add is refused: no row is added, the bad row stays current and the table gets focus.
    page->sbInterAdd->click();
    expectMessage(message, page->vleInteractive);
    EXPECT_EQ(page->vleInteractive->rowCount(), rowsBefore);
    EXPECT_EQ(page->vleInteractive->currentRow(), rowsBefore - 1);
    EXPECT_EQ(page->vleInteractive->item(rowsBefore - 1, 0)->text(), "AT+BAUD=9600");

    // Save is refused too, and the file is left byte for byte as it was.
    page->sbInterSave->click();
    expectMessage(message, page->vleInteractive);
    EXPECT_EQ(readFileBytes(state.settingsPath), before);

    // Once the command is one the file holds, both go ahead.
    page->vleInteractive->item(rowsBefore - 1, 0)->setText("AT+BAUD?");
    page->sbInterAdd->click();
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(page->vleInteractive->rowCount(), rowsBefore + 1);
    page->sbInterSave->click();
    EXPECT_TRUE(dialogs.shown().empty());
    // The answer is stored under its command as the key.
    EXPECT_EQ(IniFile(state.settingsPath).readString("Slaver Command List", "AT+BAUD?"), "OK");
}

} // namespace
