/*
 * Tests the serial page's command-set logic: stepping the master through its checked commands,
 * matching collected bytes against the slave answer table and answering once per burst, and
 * keeping both tables in the settings file. File tests write a file in a temporary folder, open it
 * through IniFile, and check both its raw bytes and what the reading functions return. A final
 * group counts writes of the file with inotify to show that a whole set or scheme is saved in a
 * single write.
 */
#include "serial/command_sets.h"
#include "serial/frame_decoder.h"
#include "serial/serial_link.h"
#include "serial/variable_scheme.h"

#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;
using testing::ElementsAre;
using testing::Pair;

// The link's own hexadecimal-text conversion, as the page passes it.
bool hexPairsToBytes(std::string& text) {
    // hexTextToBytes converts a QByteArray in place, so the text goes through one; the converted
    // bytes replace text even when the returned flag is false.
    QByteArray data = QByteArray::fromStdString(text);
    const bool ok = hexTextToBytes(data);
    text = data.toStdString();
    return ok;
}

TEST(MasterStep, CyclesThroughCheckedCommands) {
    struct Case {
        std::vector<bool> checked;
        std::optional<size_t> selected;
        std::vector<std::optional<size_t>> ticks;
    };
    // Nothing selected behaves like a selection at index 0: the search starts after it and wraps,
    // so all three checked gives 1, 2, 0 and A with C checked gives C first; a lone checked A
    // still comes back as 0.
    const Case cases[] = {
        // A, B, C with A and C checked, nothing selected: C, A, C, A.
        {{true, false, true}, std::nullopt, {2, 0, 2, 0}},
        // From a selected B the next checked one is C.
        {{true, false, true}, 1, {2, 0}},
        {{true, false, false}, std::nullopt, {0, 0}},
        {{false, true, false}, std::nullopt, {1, 1}},
        {{true, true, true}, std::nullopt, {1, 2, 0, 1}},
        {{false, false}, std::nullopt, {std::nullopt}},
        {{}, std::nullopt, {std::nullopt}},
        // A selection beyond the list counts as none.
        {{true, false, true}, 7, {2}},
    };
    for (const auto& c : cases) {
        auto selected = c.selected;
        std::vector<std::optional<size_t>> ticks;
        for (size_t i = 0; i < c.ticks.size(); ++i) {
            const auto next = nextMasterCommand(c.checked, selected);
            ticks.push_back(next);
            // Only a found command becomes the new selection, as on a page tick; on nullopt the
            // old selection is kept, so a list with nothing checked keeps answering nothing.
            if (next)
                selected = next;
        }
        EXPECT_EQ(ticks, c.ticks) << testing::PrintToString(c.checked);
    }
}

TEST(SlaveAnswer, FindsTheFirstMatchingRow) {
    struct Case {
        const char* what;
        std::vector<SlaveAnswerRow> rows;
        bool binary;
        Bytes collected;
        std::optional<size_t> expected;
    };
    // In binary mode a command is read as hexadecimal pairs and searched anywhere in the collected
    // bytes; in text mode its characters are searched as they are. The row order decides, not the
    // position: with rows "", "01" and "02" and bytes 02 01, the empty row is skipped and "01" at
    // index 1 wins, though "02" comes first in the bytes. The 256-byte cases mark the longest
    // command that is still matched.
    const Case cases[] = {
        {"binary command inside the burst", {{"5AA5", "0102"}}, true, {0x00, 0x5A, 0xA5, 0xFF}, 0},
        {"binary, lower case digits", {{"5aa5", "0102"}}, true, {0x5A, 0xA5}, 0},
        {"a blank makes the command unusable", {{"5A A5", "0102"}}, true, {0x5A, 0xA5}, {}},
        {"a blank between the bytes is not matched either",
         {{"5A A5", "0102"}},
         true,
         {0x5A, 0x20, 0xA5},
         {}},
        {"not there", {{"5AA5", "0102"}}, true, {0x5A, 0x00, 0xA5}, {}},
        {"text command", {{"AT", "OK"}}, false, {'x', 'A', 'T', 'y'}, 0},
        {"text command is not hexadecimal here", {{"5AA5", "0102"}}, false, {0x5A, 0xA5}, {}},
        {"empty command skipped, first match wins",
         {{"", "x"}, {"01", "a"}, {"02", "b"}},
         true,
         {0x02, 0x01},
         1},
        {"a command of 256 bytes is matched",
         {{std::string(256, 'Q'), "a"}},
         false,
         Bytes(300, 'Q'),
         0},
        {"a longer command never", {{std::string(257, 'Q'), "a"}}, false, Bytes(300, 'Q'), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findSlaveAnswer(c.collected, c.rows, c.binary, hexPairsToBytes), c.expected)
            << c.what;
}

// Bursts as the link delivers them: chunks, each after a quiet line or not,
// and the idle events in between.
TEST(SlaveAnswer, AnswersEachBurstOnce) {
    const std::vector<SlaveAnswerRow> rows{{"5AA5", "0102"}};
    struct Step {
        bool idle;
        Bytes chunk;
        bool lineIdle;
        std::optional<size_t> answer;
    };
    // A chunk step checks nothing itself; only idle steps carry an expected answer.
    const auto chunk = [](Bytes bytes, bool lineIdle) {
        return Step{false, std::move(bytes), lineIdle, std::nullopt};
    };
    const auto idle = [](std::optional<size_t> answer = std::nullopt) {
        return Step{true, {}, false, answer};
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // After an answer, further idle events give nothing until another chunk is collected. A second
    // chunk arriving after a quiet line does not join the 0x5A before it, so that split command is
    // never matched, while the same split without a pause is.
    const Case cases[] = {
        {"one burst, repeated idle events",
         {chunk({0x00, 0x5A, 0xA5, 0xFF}, true), idle(0), idle(), idle()}},
        {"split without a pause", {chunk({0x5A}, true), chunk({0xA5}, false), idle(0)}},
        {"split by a pause", {chunk({0x5A}, true), idle(), chunk({0xA5}, true), idle()}},
        {"the next burst is answered again",
         {chunk({0x5A, 0xA5}, true), idle(0), chunk({0x5A, 0xA5}, true), idle(0)}},
        {"a later burst without the command",
         {chunk({0x5A, 0xA5}, true), idle(0), chunk({0x01}, true), idle()}},
        {"nothing collected", {idle()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh decoder and responder per case, so no burst carries over between cases.
        FrameDecoder decoder;
        SlaveResponder responder;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const auto& step = c.steps[i];
            if (!step.idle) {
                decoder.collectForAnswer(step.chunk, step.lineIdle);
                // The responder is told of every chunk right after the decoder has taken it, so
                // that the next idle event may answer the bytes collected so far.
                responder.chunkCollected();
            } else {
                // The answer is looked up in the decoder's buffer in binary mode, with the same
                // hex conversion the page uses.
                EXPECT_EQ(
                    responder.answerOnIdle(decoder.buffer().bytes(), rows, true, hexPairsToBytes),
                    step.answer)
                    << "step " << i;
            }
        }
    }
}

// Saving two empty sets leaves the file byte for byte as it was, line endings and section order
// included, so the old master list still reads back.
TEST(CommandSetsFile, EmptySetsWriteNothing) {
    TempDir dir;
    const std::string path = dir.file("z.INI");
    const std::string before = "[Master Command List]\r\n0=OLD0\r\n1=OLD1\r\n"
                               "[Master Command Count]\r\nCount=2\r\n"
                               "[Slaver Command Count]\r\nCount=1\r\n"
                               "[Slaver Command List]\r\nAA=BB\r\n";
    writeFileBytes(path, before);
    IniFile ini(path);
    saveCommandSets(ini, {}, {});
    EXPECT_EQ(readFileBytes(path), before);
    EXPECT_EQ(readMasterCommands(ini), (std::vector<std::string>{"OLD0", "OLD1"}));
}

TEST(CommandSetsFile, SavedAnswerTableHoldsItsRowsOnly) {
    TempDir dir;
    const std::string path = dir.file("z.INI");
    writeFileBytes(path, "[Master Command List]\r\n0=OLD0\r\n1=OLD1\r\n2=OLD2\r\n"
                         "[Slaver Command List]\r\nAA=BB\r\nCC=DD\r\n"
                         "[Other]\r\nKeep=1\r\n");
    IniFile ini(path);
    // One master command over three old keys, and three answer rows of which two spell the same
    // command in different letter case.
    saveCommandSets(ini, {"NEW0"}, {{"5AA5", "0102"}, {"CC", "EE"}, {"5aa5", "0304"}});

    // The master list: count and its keys; older keys beyond it stay unread.
    EXPECT_EQ(ini.readInteger("Master Command Count", "Count"), 1);
    // The count of 1 limits reading to key 0, so the leftover key 2 is never returned although it
    // is still in the file.
    EXPECT_EQ(readMasterCommands(ini), std::vector<std::string>{"NEW0"});
    EXPECT_EQ(ini.readString("Master Command List", "2"), "OLD2");

    // The row AA deleted in the table is gone; the same command twice is one
    // key with the later answer.
    EXPECT_EQ(ini.readInteger("Slaver Command Count", "Count"), 3);
    EXPECT_THAT(ini.readSectionPairs("Slaver Command List"),
                ElementsAre(Pair("5AA5", "0304"), Pair("CC", "EE")));
    // Sections other than the two tables are left untouched by the save.
    EXPECT_EQ(ini.readString("Other", "Keep"), "1");
    const auto rows = readSlaveAnswers(ini);
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, (std::vector<SlaveAnswerRow>{{"5AA5", "0304"}, {"CC", "EE"}}));
}

TEST(CommandSetsFile, AnswerTableIsRestoredOnlyWithAPositiveCount) {
    TempDir dir;
    const std::string path = dir.file("z.INI");
    // A count of zero, a negative one or one that is not a number each gives nullopt, although a
    // list row exists.
    for (const char* count : {"0", "-1", "x"}) {
        writeFileBytes(path, std::string("[Slaver Command Count]\r\nCount=") + count +
                                 "\r\n[Slaver Command List]\r\nAA=BB\r\n");
        EXPECT_EQ(readSlaveAnswers(IniFile(path)), std::nullopt) << count;
    }
    // Master count beyond the keys present: missing keys read as empty.
    writeFileBytes(path, "[master command count]\r\ncount=3\r\n[Master Command List]\r\n1=B\r\n");
    // A count of three with only key 1 present gives three entries, the missing keys reading as
    // empty strings.
    EXPECT_EQ(readMasterCommands(IniFile(path)), (std::vector<std::string>{"", "B", ""}));
}

TEST(CommandSetsFile, AnswerCommandsTheFileCannotHoldAreRefused) {
    // Shared tail of the message for every command the file cannot hold; each case adds its own
    // quoted command in front.
    const std::string kHolds =
        " cannot be kept in the settings file: commands may not contain \"=\" or a line break, "
        "start with \";\" or \"[\", nor begin or end with a blank.";
    struct Case {
        std::string command;
        std::string message;
    };
    const Case cases[] = {
        {"AT+BAUD=9600", "Command \"AT+BAUD=9600\"" + kHolds},
        {";comment", "Command \";comment\"" + kHolds},
        {"[tag]", "Command \"[tag]\"" + kHolds},
        {" AT", "Command \" AT\"" + kHolds},
        {"AT ", "Command \"AT \"" + kHolds},
        {"AT\t", "Command \"AT\t\"" + kHolds},
        {"A\nB", "Command \"A\nB\"" + kHolds},
        {"A\rB", "Command \"A\rB\"" + kHolds},
        {"ok", "Commands \"OK\" and \"ok\" would share one key of the settings file, which "
               "ignores letter case; change one of them."},
    };
    // The check of a single row and the check of the whole table must give the same message; the
    // first row is always "OK", so the last case collides with it only by letter case.
    for (const auto& c : cases) {
        const std::vector<SlaveAnswerRow> rows{{"OK", "1"}, {c.command, "2"}};
        EXPECT_EQ(slaveCommandProblem(rows, 1), c.message) << c.command;
        EXPECT_EQ(slaveCommandsProblem(rows), c.message) << c.command;
    }
    // Commands the file holds as typed pass; so do empty ones (never saved) and
    // the same spelling twice (one key, as saving documents).
    for (const std::string command : {"AT+BAUD?", "a;b", "a[b]", "A B", "", "OK", "5A A5"}) {
        const std::vector<SlaveAnswerRow> rows{{"OK", "1"}, {command, "2"}};
        EXPECT_EQ(slaveCommandsProblem(rows), std::nullopt) << command;
    }
}

} // namespace

namespace {

// How many times a file named like `path` was written in its folder while
// `action` ran: closed after writing, or renamed into place.
int writesOf(const std::string& path, const std::function<void()>& action) {
    // The folder is watched rather than the file, so a file renamed into place counts as well as
    // one rewritten where it is.
    const std::string folder = path.substr(0, path.rfind('/'));
    const std::string name = path.substr(path.rfind('/') + 1);
    // Nonblocking, so the read loop stops once the queued events are used up; all events come from
    // the time the action ran, since reading starts after it returns.
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_GE(inotify_add_watch(fd, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    action();
    int writes = 0;
    // Aligned for the casts below; each record is the fixed header followed by len bytes of padded
    // name.
    alignas(inotify_event) char buffer[64 * 1024];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events without a name, and events for other names in the folder, are not counted.
            if (event->len > 0 && name == event->name)
                ++writes;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(fd);
    return writes;
}

// Saving a set or a scheme is one write of the settings file, however many
// lines it has: all of it is in the file or none.
TEST(SettingsSaves, OneWritePerSave) {
    TempDir dir;
    const std::string path = dir.file("z.INI");
    writeFileBytes(path, "[Other]\r\nKeep=1\r\n");
    IniFile ini(path);
    const std::vector<std::string> commands{"AT", "AT+GMR", "AT+RST", "ATE0"};
    const std::vector<SlaveAnswerRow> rows{{"PING", "PONG"}, {"VER", "1.0"}, {"ID", "7"}};
    // Four commands and three rows still make one write, and both tables read back equal to what
    // was saved.
    EXPECT_EQ(writesOf(path, [&] { saveCommandSets(ini, commands, rows); }), 1);
    EXPECT_EQ(readMasterCommands(ini), commands);
    EXPECT_EQ(readSlaveAnswers(ini), rows);

    std::vector<VariableLine> lines;
    for (int i = 0; i < 20; ++i) {
        VariableLine line;
        line.name = "v" + std::to_string(i);
        line.value = "0";
        line.type = "char";
        line.offset = "0000";
        line.maskLength = "1";
        line.radix = "Hex";
        lines.push_back(line);
    }
    // Twenty variable lines are one write as well, and the earlier section survives this second
    // save.
    EXPECT_EQ(writesOf(path, [&] { saveVariableScheme(ini, lines); }), 1);
    EXPECT_EQ(readVariableScheme(ini).size(), lines.size());
    EXPECT_EQ(ini.readString("Other", "Keep"), "1");
}

} // namespace
