#include "serial/received_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const std::string kHeader = "           0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F ";

Bytes bytesFrom(uint8_t first, size_t count) {
    Bytes b(count);
    for (size_t i = 0; i < count; ++i)
        b[i] = static_cast<uint8_t>(first + i);
    return b;
}

// The memo as the page keeps it: every update applied in order.
struct Memo {
    ReceivedView view;
    QString text;

    explicit Memo(const QString& initial = {}) : view(initial), text(initial) {}

    ReceivedUpdate apply(ReceivedUpdate u) {
        if (u.clearFirst)
            text.clear();
        text += u.append;
        return u;
    }
    ReceivedUpdate hex(const Bytes& b, uint32_t start = 0) {
        return apply(view.showHexDump(b, start, true));
    }
    ReceivedUpdate txt(const Bytes& b, bool clearFirst = false) {
        return apply(view.showText(b, clearFirst, true));
    }
    // Lines as a plain-text widget counts them when its text ends without
    // a break.
    int32_t widgetLines() const {
        if (text.isEmpty())
            return 0;
        return static_cast<int32_t>(text.count(QLatin1Char('\n'))) +
               (text.endsWith(QLatin1Char('\n')) ? 0 : 1);
    }
};

TEST(ReceivedText, StopsAtTheFirstZeroByte) {
    struct Case {
        Bytes block;
        QString shown;
        std::string record;
    };
    const std::vector<Case> cases = {
        {{0x41, 0x42, 0x00, 0x43}, "AB", "AB"},
        {{0x00, 0x41}, "", ""},
        {{0x41, 0x42, 0x43}, "ABC", "ABC"},
        {{0x41, 0x0D, 0x0A, 0x42}, "A\nB", "A\r\nB"},
    };
    for (const Case& c : cases) {
        Memo memo;
        const ReceivedUpdate u = memo.txt(c.block);
        EXPECT_EQ(memo.text, c.shown);
        EXPECT_EQ(u.record, c.record);
    }
}

TEST(ReceivedText, LineBreaksAcrossBlocksCountOnce) {
    // CR at the end of one block and LF at the start of the next are one
    // break; lone CR and lone LF are one each.
    Memo memo;
    memo.txt({'a', '\r'});
    memo.txt({'\n', 'b', '\n', 'c', '\r', 'd'});
    EXPECT_EQ(memo.text, "a\nb\nc\nd");
    EXPECT_EQ(memo.view.lineCount(), 4);
    EXPECT_EQ(memo.view.lineCount(), memo.widgetLines());
}

TEST(ReceivedText, UTF8CharacterSplitAcrossBlocks) {
    Memo memo;
    const std::string zhong = "中"; // three bytes
    memo.txt({static_cast<uint8_t>(zhong[0])});
    memo.txt({static_cast<uint8_t>(zhong[1]), static_cast<uint8_t>(zhong[2]), 'x'});
    EXPECT_EQ(memo.text, QStringLiteral("中x"));
}

TEST(ReceivedText, EmptiedWhenTheLineLimitIsReached) {
    Memo memo;
    memo.view.setMaxLines(10);
    std::string nine;
    for (int i = 0; i < 9; ++i)
        nine += "line\r\n";
    memo.txt(Bytes(nine.begin(), nine.end()));
    // Nine breaks and an empty last line: nine lines, still below the limit.
    EXPECT_EQ(memo.view.lineCount(), 9);
    EXPECT_FALSE(memo.txt({'x'}).clearFirst);
    EXPECT_EQ(memo.view.lineCount(), 10);
    // Ten lines held: the next block starts an empty memo.
    const ReceivedUpdate u = memo.txt({'y', 'z'});
    EXPECT_TRUE(u.clearFirst);
    EXPECT_EQ(memo.text, "yz");
    EXPECT_EQ(memo.view.lineCount(), 1);
}

TEST(ReceivedText, InitialTextCountsAsContent) {
    Memo memo(QStringLiteral("00000000: 00"));
    memo.txt({'A'});
    EXPECT_EQ(memo.text, "00000000: 00A");
    Memo cleared(QStringLiteral("x"));
    EXPECT_TRUE(cleared.txt({'A'}, true).clearFirst);
    EXPECT_EQ(cleared.text, "A");
}

TEST(ReceivedHexDump, FreshMemoStartsWithHeaderAndFirstRow) {
    Memo memo;
    const ReceivedUpdate u = memo.hex({0x41, 0x42, 0x43});
    EXPECT_TRUE(u.clearFirst);
    EXPECT_EQ(memo.text.toStdString(), kHeader + "\n00000000: 41 42 43 ");
    EXPECT_EQ(u.record, "00000000: 41 42 43 ");
}

TEST(ReceivedHexDump, RowBreaksAtSixteenAlsoAcrossBlocks) {
    struct Case {
        std::vector<size_t> blockSizes;
        std::string text;
    };
    const std::string row0 = "00000000: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ";
    const std::vector<Case> cases = {
        // 3 bytes, then 20 more: the row completes at 16 and 00000010 opens.
        {{3, 20}, kHeader + "\n" + row0 + "\n00000010: 10 11 12 13 14 15 16 "},
        // A row completed exactly at the end of a block.
        {{16, 1}, kHeader + "\n" + row0 + "\n00000010: 10 "},
        {{16}, kHeader + "\n" + row0},
        {{1, 1, 14, 1}, kHeader + "\n" + row0 + "\n00000010: 10 "},
    };
    for (const Case& c : cases) {
        Memo memo;
        uint8_t next = 0;
        for (size_t n : c.blockSizes) {
            memo.hex(bytesFrom(next, n));
            next = static_cast<uint8_t>(next + n);
        }
        EXPECT_EQ(memo.text.toStdString(), c.text);
        EXPECT_EQ(memo.view.lineCount(), memo.widgetLines());
    }
}

TEST(ReceivedHexDump, RecordHoldsEveryRowTheBlockAdded) {
    Memo memo;
    EXPECT_EQ(memo.hex(bytesFrom(0, 3)).record, "00000000: 00 01 02 ");
    // The open row gets its remaining cells, then a whole row and part of one.
    EXPECT_EQ(memo.hex(bytesFrom(3, 30)).record,
              "03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \r\n"
              "00000010: 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F \r\n"
              "00000020: 20 ");
    // A block starting a row starts its record with the address.
    memo.hex(bytesFrom(0x21, 15));
    EXPECT_EQ(memo.hex({0xFF}).record, "00000030: FF ");
    EXPECT_TRUE(memo.view.showHexDump(Bytes{1}, 0, false).record.empty());
}

TEST(ReceivedHexDump, FirstRowOfAnUnalignedStartStandsInItsColumn) {
    Memo memo;
    memo.hex({0xAA, 0xBB}, 0x0105);
    EXPECT_EQ(memo.text.toStdString(), kHeader + "\n00000105: " + std::string(15, ' ') + "AA BB ");
    // The row fills up to the aligned range's end, then 00000110 opens.
    memo.hex(bytesFrom(0, 10), 0x0105);
    EXPECT_TRUE(memo.text.endsWith(QStringLiteral("AA BB 00 01 02 03 04 05 06 07 08 \n"
                                                  "00000110: 09 ")));
    EXPECT_EQ(memo.view.dumpAddress(), 0x111u);
}

TEST(ReceivedHexDump, NewFrameAndClearRestartTheDump) {
    Memo memo;
    memo.hex(bytesFrom(0, 5));
    memo.view.startNewFrame();
    memo.hex({0x77}, 0x20);
    EXPECT_EQ(memo.text.toStdString(), kHeader + "\n00000020: 77 ");
    memo.view.clear();
    memo.text.clear();
    memo.hex({0x01});
    EXPECT_EQ(memo.text.toStdString(), kHeader + "\n00000000: 01 ");
}

TEST(ReceivedHexDump, NonEmptyMemoGetsRowsWithoutHeader) {
    // Whatever the memo held stays; the dump goes on from address 0 on a new
    // line.
    Memo memo(QStringLiteral("00000000: 00 00"));
    memo.hex({0x41});
    EXPECT_EQ(memo.text, QStringLiteral("00000000: 00 00\n00000000: 41 "));
}

TEST(ReceivedHexDump, LineLimitRestartsWithHeaderKeepingTheAddress) {
    Memo memo;
    memo.view.setMaxLines(10);
    // Header and nine rows: ten lines.
    memo.hex(bytesFrom(0, 9 * 16));
    EXPECT_EQ(memo.view.lineCount(), 10);
    const ReceivedUpdate u = memo.hex({0xEE, 0xEF});
    EXPECT_TRUE(u.clearFirst);
    EXPECT_EQ(memo.text.toStdString(), kHeader + "\n00000090: EE EF ");
    EXPECT_EQ(u.record, "00000090: EE EF ");
    // Within one block the restart drops what the block showed before it,
    // but the record keeps every row.
    Memo big;
    big.view.setMaxLines(10);
    const ReceivedUpdate all = big.hex(Bytes(10 * 16 + 1, 0x55));
    EXPECT_EQ(big.view.lineCount(), 3);
    EXPECT_TRUE(big.text.startsWith(QString::fromStdString(kHeader + "\n00000090: 55")));
    EXPECT_EQ(std::count(all.record.begin(), all.record.end(), '\n'), 10);
    EXPECT_EQ(all.record.substr(all.record.size() - 15), "\r\n000000A0: 55 ");
}

} // namespace
