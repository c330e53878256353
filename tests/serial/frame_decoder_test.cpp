/*
 * Pins down how received serial bytes become blocks for display. findBytes and parseMarkText cover
 * the byte search and the mark parsing. applyAnalysisSettings reads the form's text fields into
 * AnalysisSettings. FrameDecoder::receive keeps a FrameBuffer across calls and returns, for each
 * chunk, the blocks to show: whole frames, or bytes shown as they came. Because the cases feed
 * chunks in order to one decoder, what a later chunk yields depends on what earlier ones left in
 * the buffer. Memory-map data is cut at head and end marks or by a fixed count, variable groups by
 * their head length or a text separator, and plain data passes straight through.
 */
#include "serial/frame_decoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the block expected for a decoded frame; the second member, the frame flag, is true.
ReceivedBlock frame(Bytes bytes) {
    return {std::move(bytes), true};
}
// Builds the block expected for bytes passed on without being cut into a frame, so the frame flag
// is false.
ReceivedBlock shown(Bytes bytes) {
    return {std::move(bytes), false};
}

// Copies the string byte for byte, embedded zero bytes included, so that text cases compare as raw
// bytes.
Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Gives settings for mark-cut memory-map decoding; every other field keeps the default of
// AnalysisSettings.
AnalysisSettings memoryMap(Bytes head, Bytes end) {
    AnalysisSettings settings;
    settings.dataMode = DataMode::MemoryMap;
    settings.headMark = std::move(head);
    settings.endMark = std::move(end);
    return settings;
}

// Expects the index of the first full match. A match that only begins at the buffer end, an empty
// buffer and an empty sequence all give nullopt. The A5 A5 5A case shows that a stray first byte
// does not hide the real match one place later.
TEST(FindBytes, FirstOccurrenceOrNone) {
    struct Case {
        Bytes buffer, sequence;
        std::optional<size_t> expected;
    };
    const Case cases[] = {
        {{0x00, 0xA5, 0x5A, 0x01}, {0xA5, 0x5A}, 1},
        {{0xA5, 0xA5, 0x5A}, {0xA5, 0x5A}, 1},
        {{0xA5, 0x5A, 0xA5, 0x5A}, {0xA5, 0x5A}, 0},
        {{0x01, 0x02, 0xFE}, {0xFE, 0xDC}, std::nullopt}, // cut off at the end
        {{0xFE}, {0xFE, 0xDC}, std::nullopt},             // buffer shorter than the sequence
        {{}, {0x01}, std::nullopt},
        {{0x01, 0x02}, {}, std::nullopt},
        {{0x01, 0x02}, {0x01, 0x02}, 0},
    };
    // The cases have no names, so both vectors are printed on failure to tell which case broke.
    for (const auto& c : cases)
        EXPECT_EQ(findBytes(c.buffer, c.sequence), c.expected)
            << testing::PrintToString(c.buffer) << " / " << testing::PrintToString(c.sequence);
}

// Hex text is read two digits per byte from the left, and a lone last digit becomes a low nibble,
// so A55 gives A5 05. Only the first eight bytes are read. Any non-hex character within them, a
// blank or a sign included, rejects the whole text, while empty text gives an empty mark rather
// than a failure.
TEST(MarkText, PairsFromTheLeft) {
    struct Case {
        std::string text;
        std::optional<Bytes> expected;
    };
    const Case cases[] = {
        {"A55A", Bytes{0xA5, 0x5A}},
        {"A55", Bytes{0xA5, 0x05}},
        {"fedc", Bytes{0xFE, 0xDC}},
        {"7", Bytes{0x07}},
        {"", Bytes{}},
        {"0123456789ABCDEF", Bytes{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
        // Nothing beyond eight bytes is read, a bad pair there included.
        {"0123456789ABCDEFGG", Bytes{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
        {"A5G1", std::nullopt},
        {"A 5A", std::nullopt},
        {"-1", std::nullopt},
        {"x1", std::nullopt},
        {"A5 ", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseMarkText(c.text), c.expected) << c.text;
}

// One form is applied several times to the same settings, so each step also checks what the
// previous Apply left behind.
TEST(Apply, ReadsTheFormStepByStep) {
    AnalysisForm form;
    // Clearing both radio flags selects memory-map mode with single-block marks.
    form.rbDataNormal = false;
    form.rbMultiVars = false;
    // The start address is hex text without a prefix, so 0100 becomes 0x100.
    form.leMemStart = "0100";
    form.leMemHead = "A55A";
    form.leMemEnd = "FEDC";
    AnalysisSettings settings;
    EXPECT_EQ(applyAnalysisSettings(form, settings), std::nullopt);
    EXPECT_EQ(settings.dataMode, DataMode::MemoryMap);
    EXPECT_EQ(settings.memMapStart, 0x100);
    EXPECT_EQ(settings.headMark, (Bytes{0xA5, 0x5A}));
    EXPECT_EQ(settings.endMark, (Bytes{0xFE, 0xDC}));

    // Empty mark texts keep the marks; a bad end mark keeps the new head.
    form.leMemHead = "";
    form.leMemEnd = "";
    EXPECT_EQ(applyAnalysisSettings(form, settings), std::nullopt);
    EXPECT_EQ(settings.headMark, (Bytes{0xA5, 0x5A}));
    EXPECT_EQ(settings.endMark, (Bytes{0xFE, 0xDC}));
    form.leMemHead = "11";
    form.leMemEnd = "ZZ";
    // The failure carries the field name leMemEnd as well as the message, so the form can point at
    // the bad field.
    EXPECT_EQ(applyAnalysisSettings(form, settings),
              (FormFailure{"错误的块尾标志!请用十六进制表示!", "leMemEnd"}));
    EXPECT_EQ(settings.headMark, (Bytes{0x11}));
    EXPECT_EQ(settings.endMark, (Bytes{0xFE, 0xDC}));

    // Fixed length does not read the marks at all.
    form.cbMemFixLength = true;
    // The fixed length needs the 0x prefix and is read as hex, so 0x0A gives 10. The GG head would
    // fail if the marks were still read here.
    form.edMemFixLength = "0x0A";
    form.leMemHead = "GG";
    EXPECT_EQ(applyAnalysisSettings(form, settings), std::nullopt);
    EXPECT_TRUE(settings.fixedLength);
    EXPECT_EQ(settings.fixedCount, 10u);
}

// Each case starts from the base form and changes one field, so the failure reported comes from
// that field alone. A fresh settings object per case keeps the cases apart.
TEST(Apply, Failures) {
    struct Case {
        AnalysisForm form;
        FormFailure failure;
    };
    AnalysisForm base;
    base.rbDataNormal = false;
    base.leMemStart = "0000";
    std::vector<Case> cases;
    auto f = base;
    f.leMemStart = "01G0";
    cases.push_back({f, {"错误的起始地址!请用十六进制表示!", "leMemStart"}});
    f = base;
    // An empty start address fails, unlike empty mark texts, which keep the old marks.
    f.leMemStart = "";
    cases.push_back({f, {"错误的起始地址!请用十六进制表示!", "leMemStart"}});
    f = base;
    f.cbMemFixLength = true;
    // Without the 0x prefix the length is refused even though 0A is valid hex. The next case keeps
    // cbMemFixLength set and checks that zero is refused with its own message.
    f.edMemFixLength = "0A";
    cases.push_back({f, {"数据长度错!十六进制前面加'0x'表示!", "edMemFixLength"}});
    f.edMemFixLength = "0";
    cases.push_back({f, {"数据长度不能为0!", "edMemFixLength"}});
    f = base;
    f.leMemHead = "A5Z";
    cases.push_back({f, {"错误的块首标志!请用十六进制表示!", "leMemHead"}});
    for (const auto& c : cases) {
        AnalysisSettings settings;
        EXPECT_EQ(applyAnalysisSettings(c.form, settings), c.failure) << c.failure.message;
    }
}

// With several variables selected, cbVarFixLength sets stringValues, and the split text becomes
// the separator. An empty split and a lone LF both become CR LF. When the values are not text, the
// separator is left untouched.
TEST(Apply, VariableGroupSeparator) {
    struct Case {
        bool text;
        std::string split, separator;
    };
    const Case cases[] = {
        {true, "#", "#"},       {true, "", "\r\n"}, {true, "\n", "\r\n"},
        {true, "\r\n", "\r\n"}, {true, ";;", ";;"}, {false, "#", "old"},
    };
    for (const auto& c : cases) {
        AnalysisForm form;
        form.rbDataNormal = false;
        form.rbMultiVars = true;
        form.cbVarFixLength = c.text;
        form.leVarSplit = c.split;
        form.leMemStart = "0";
        AnalysisSettings settings;
        // Preset so that the binary case can show the separator is not rewritten.
        settings.varSeparator = "old";
        EXPECT_EQ(applyAnalysisSettings(form, settings), std::nullopt);
        EXPECT_EQ(settings.dataMode, DataMode::VariableGroup);
        EXPECT_EQ(settings.stringValues, c.text);
        EXPECT_EQ(settings.varSeparator, c.separator) << c.split;
    }
}

// Chunks fed in turn to a decoder with marks A5 5A / FE DC; what each shows
// and what stays in the buffer at the end.
TEST(ExtractFrame, MarkedFrames) {
    // shownPerChunk holds, for each chunk in turn, the blocks receive must return; left is what
    // the buffer must hold after the last chunk.
    struct Case {
        const char* what;
        Bytes head, end;
        std::vector<Bytes> chunks;
        std::vector<std::vector<ReceivedBlock>> shownPerChunk;
        Bytes left;
    };
    const Bytes H{0xA5, 0x5A}, E{0xFE, 0xDC};
    // The cases cover a frame split over chunks, a head after a stray first head byte, the tail of
    // an earlier frame dropped up to its end mark, bytes behind a frame that wait unsearched, and
    // an end mark overlapping the head. They also cover empty marks: with no head, frames run from
    // the buffer start to each end mark; with no end, a frame runs to the buffer end.
    const Case cases[] = {
        {"one frame, a byte behind it stays",
         H,
         E,
         {{0x00, 0xA5, 0x5A, 0x01, 0x02, 0xFE, 0xDC, 0x07}},
         {{frame({0x01, 0x02})}},
         {0x07}},
        {"split over two chunks",
         H,
         E,
         {{0x00, 0xA5, 0x5A, 0x01}, {0x02, 0xFE, 0xDC, 0x07}},
         {{}, {frame({0x01, 0x02})}},
         {0x07}},
        {"head after a lone first head byte",
         H,
         E,
         {{0xA5, 0xA5, 0x5A, 0x01, 0xFE, 0xDC}},
         {{frame({0x01})}},
         {}},
        {"two frames in one chunk",
         H,
         E,
         {{0xA5, 0x5A, 0x01, 0xFE, 0xDC, 0x00, 0xA5, 0x5A, 0x02, 0x03, 0xFE, 0xDC}},
         {{frame({0x01}), frame({0x02, 0x03})}},
         {}},
        {"tail of an earlier frame, then a whole one",
         H,
         E,
         {{0x09, 0xFE, 0xDC, 0xA5, 0x5A, 0x03, 0xFE, 0xDC}},
         {{frame({0x03})}},
         {}},
        {"tail of an earlier frame, then a head",
         H,
         E,
         {{0x09, 0xFE, 0xDC, 0xA5, 0x5A, 0x03}, {0x04, 0xFE, 0xDC}},
         {{}, {frame({0x03, 0x04})}},
         {}},
        {"empty payload", H, E, {{0xA5, 0x5A, 0xFE, 0xDC}}, {{frame({})}}, {}},
        {"end mark only: dropped with what is in front",
         H,
         E,
         {{0x01, 0xFE, 0xDC, 0x09}},
         {{}},
         {0x09}},
        {"no mark: shown as it came", H, E, {{0x01, 0x02}}, {{shown({0x01, 0x02})}}, {}},
        {"bytes behind a frame wait as they are",
         H,
         E,
         {{0xA5, 0x5A, 0x01, 0xFE, 0xDC, 0x00, 0xFE, 0xDC}},
         {{frame({0x01})}},
         {0x00, 0xFE, 0xDC}},
        {"end mark overlapping the head",
         {0x5A, 0x5A},
         {0x5A},
         {{0x5A, 0x5A, 0x01, 0x5A}},
         {{frame({0x01})}},
         {}},
        {"no head mark: frames end at the end mark",
         {},
         E,
         {{0x01, 0x02, 0xFE, 0xDC, 0x03, 0xFE, 0xDC, 0x04}},
         {{frame({0x01, 0x02}), frame({0x03})}},
         {0x04}},
        {"no end mark: a frame runs to the buffer end",
         H,
         {},
         {{0x00, 0xA5, 0x5A, 0x01}},
         {{frame({0x01})}},
         {}},
    };
    // A fresh decoder per case, so no buffer content carries over from an earlier case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FrameDecoder decoder;
        const auto settings = memoryMap(c.head, c.end);
        // interactive stays false throughout, the mode in which a frame also sets newFrame.
        for (size_t i = 0; i < c.chunks.size(); ++i)
            EXPECT_EQ(decoder.receive(c.chunks[i], settings, false), c.shownPerChunk[i])
                << "chunk " << i;
        // The buffer's bytes are copied into a vector so they compare with the expected bytes.
        EXPECT_EQ(Bytes(decoder.buffer().bytes().begin(), decoder.buffer().bytes().end()), c.left);
    }
}

// A frame sets newFrame only when receive is not interactive, shown bytes never set it, and
// clearNewFrame resets it. Both modes still return the one frame block.
TEST(ExtractFrame, NewFrameOnlyOutsideInteractiveMode) {
    const auto settings = memoryMap({0xA5}, {0xFE});
    // With one-byte marks A5 and FE, this chunk is a single frame whose payload is 01.
    const Bytes chunk{0xA5, 0x01, 0xFE};
    for (bool interactive : {false, true}) {
        FrameDecoder decoder;
        EXPECT_EQ(decoder.receive(Bytes{0x01}, settings, interactive),
                  std::vector<ReceivedBlock>{shown({0x01})});
        EXPECT_FALSE(decoder.newFrame()); // shown bytes are no frame
        EXPECT_EQ(decoder.receive(chunk, settings, interactive).size(), 1u);
        EXPECT_EQ(decoder.newFrame(), !interactive);
        decoder.clearNewFrame();
        EXPECT_FALSE(decoder.newFrame());
    }
}

// A device streaming numbered 68-byte frames (head, 64 payload bytes, end),
// cut into chunks of every size the link can hand over.
class FrameStream {
public:
    // Every byte is kept below 0x80, so no A5, 5A, FE or DC can appear inside a payload. The first
    // two bytes carry n in seven-bit pieces, so frame 300 starts 2C 02, and payloads stay distinct
    // for n below 16384.
    static Bytes payload(uint32_t n) {
        Bytes bytes(64);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>((n + i) & 0x7F); // never a mark byte
        bytes[0] = static_cast<uint8_t>(n & 0x7F);
        bytes[1] = static_cast<uint8_t>((n >> 7) & 0x7F);
        return bytes;
    }
    // Frames follow each other with no gaps, 68 bytes each, so 400 frames make 27200 bytes.
    static Bytes frames(uint32_t count) {
        Bytes out;
        for (uint32_t n = 0; n < count; ++n) {
            const Bytes p = payload(n);
            out.insert(out.end(), {0xA5, 0x5A});
            out.insert(out.end(), p.begin(), p.end());
            out.insert(out.end(), {0xFE, 0xDC});
        }
        return out;
    }
};

// The whole stream is fed in slices of each size. Every block must be a frame, all 400 payloads
// must arrive in order, the buffer must never exceed kCapacity, and it must be empty at the end.
TEST(ExtractFrame, NoFrameIsLostAtAChunkBoundary) {
    const auto settings = memoryMap({0xA5, 0x5A}, {0xFE, 0xDC});
    constexpr uint32_t kFrames = 400;
    const Bytes stream = FrameStream::frames(kFrames);
    // Full chunks leave an unfinished frame in front of the next full chunk;
    // a chunk of one byte can hold the first head byte alone.
    const size_t chunkSizes[] = {2048, 2047, 2049, 1, 2, 3, 67, 68, 69, 1000, 4096};
    for (size_t chunkSize : chunkSizes) {
        SCOPED_TRACE(chunkSize);
        FrameDecoder decoder;
        std::vector<Bytes> payloads;
        // The last slice is shorter whenever the stream length is not a multiple of chunkSize.
        for (size_t at = 0; at < stream.size(); at += chunkSize) {
            const auto chunk =
                std::span(stream).subspan(at, std::min(chunkSize, stream.size() - at));
            for (const ReceivedBlock& block : decoder.receive(chunk, settings, false)) {
                EXPECT_TRUE(block.frame) << testing::PrintToString(block.bytes);
                payloads.push_back(block.bytes);
            }
            EXPECT_LE(decoder.buffer().size(), FrameBuffer::kCapacity);
        }
        EXPECT_EQ(payloads.size(), kFrames);
        // When the counts differ, the per-frame comparison is skipped because indexing payloads by
        // n could run past its end.
        if (payloads.size() != kFrames)
            continue;
        for (uint32_t n = 0; n < kFrames; ++n)
            ASSERT_EQ(payloads[n], FrameStream::payload(n)) << "frame " << n;
        EXPECT_TRUE(decoder.buffer().empty());
    }
}

// The buffer holds at most kCapacity bytes. An unfinished frame is kept while it still fits, one
// that outgrows the buffer is dropped without losing later frames, and a head inside the
// overflowing data starts the next frame.
TEST(ExtractFrame, BufferRestartsOnlyForBytesThatCannotBecomeAFrame) {
    const Bytes H{0xA5, 0x5A}, E{0xFE, 0xDC};
    // Pads front with fill up to size: H padded to 2000 gives the head plus 1998 bytes of 0x11,
    // which with the 0x11 opening the next chunk makes the 1999-byte frame expected.
    auto filled = [](Bytes front, size_t size, uint8_t fill) {
        front.resize(size, fill);
        return front;
    };
    struct Case {
        const char* what;
        std::vector<Bytes> chunks;
        std::vector<ReceivedBlock> lastShown;
        Bytes left;
    };
    const Case cases[] = {
        {"an unfinished frame that still fits completes",
         {filled(H, 2000, 0x11),
          filled({0x11, 0xFE, 0xDC, 0xA5, 0x5A, 0x07, 0xFE, 0xDC}, 60, 0x22)},
         {frame(Bytes(1999, 0x11)), frame({0x07})},
         Bytes(52, 0x22)},
        {"a head with more than a buffer's worth behind it is dropped",
         {filled(H, 2000, 0x11), Bytes(100, 0x11), {0xFE, 0xDC, 0xA5, 0x5A, 0x07, 0xFE, 0xDC}},
         {frame({0x07})},
         {}},
        {"the newest head survives the restart",
         {filled(H, 2000, 0x11), filled({0x11, 0xA5, 0x5A, 0x01}, 100, 0x02), {0xFE, 0xDC}},
         {frame(filled({0x01}, 97, 0x02))},
         {}},
        {"a first head byte at the end of unmarked bytes waits for the rest",
         {{0x01, 0x02, 0xA5}, {0x5A, 0x03, 0xFE, 0xDC}},
         {frame({0x03})},
         {}},
    };
    const auto settings = memoryMap(H, E);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FrameDecoder decoder;
        std::vector<ReceivedBlock> shownLast;
        for (const Bytes& chunk : c.chunks) {
            // Only the last chunk's blocks are compared; earlier chunks may show or drop bytes.
            shownLast = decoder.receive(chunk, settings, false);
            EXPECT_LE(decoder.buffer().size(), FrameBuffer::kCapacity);
        }
        EXPECT_EQ(shownLast, c.lastShown);
        EXPECT_EQ(Bytes(decoder.buffer().bytes().begin(), decoder.buffer().bytes().end()), c.left);
    }

    // Outside the mark search a full buffer still restarts: exactly full is
    // appended, one byte more starts afresh.
    FrameDecoder full;
    // 2046 plus 2 bytes reach 2048, which is still kept whole with the first byte in place.
    full.buffer().append(Bytes(2046, 0x33));
    full.buffer().append(Bytes{0x44, 0x55});
    EXPECT_EQ(full.buffer().size(), 2048u);
    EXPECT_EQ(full.buffer().bytes().front(), 0x33);
    full.buffer().append(Bytes{0x66});
    EXPECT_EQ(full.buffer().size(), 1u);
}

// The 3000-byte chunk is larger than the buffer, yet the frame placed at offset 2500 must come out
// as the last block, so no part of the chunk may be lost.
TEST(ExtractFrame, OversizedChunkIsTakenInPieces) {
    const auto settings = memoryMap({0xA5, 0x5A}, {0xFE, 0xDC});
    Bytes chunk(3000, 0x00);
    const Bytes framed{0xA5, 0x5A, 0x09, 0xFE, 0xDC};
    std::copy(framed.begin(), framed.end(), chunk.begin() + 2500);
    FrameDecoder decoder;
    const auto blocks = decoder.receive(chunk, settings, false);
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks.back(), frame({0x09}));
}

// With fixedLength set, every fixedCount bytes in the buffer make a frame, whatever the chunk
// borders. The 7-byte call shows nothing yet, and the following 18 bytes complete two frames and
// leave 5 bytes waiting.
TEST(ExtractFrame, FixedLengthCountsBytesAcrossChunks) {
    AnalysisSettings settings;
    settings.dataMode = DataMode::MemoryMap;
    settings.fixedLength = true;
    settings.fixedCount = 10;
    Bytes stream;
    for (uint8_t i = 0; i < 25; ++i)
        stream.push_back(i);

    // Ten bytes make a frame however they came: 10 alone, 7 + 3, or three
    // frames and a half in one chunk.
    FrameDecoder decoder;
    EXPECT_EQ(decoder.receive(Bytes(stream.begin(), stream.begin() + 10), settings, false),
              std::vector<ReceivedBlock>{frame(Bytes(stream.begin(), stream.begin() + 10))});
    EXPECT_TRUE(decoder.buffer().empty());
    EXPECT_TRUE(
        decoder.receive(Bytes(stream.begin(), stream.begin() + 7), settings, false).empty());
    EXPECT_EQ(decoder.receive(Bytes(stream.begin() + 7, stream.begin() + 25), settings, false),
              (std::vector<ReceivedBlock>{frame(Bytes(stream.begin(), stream.begin() + 10)),
                                          frame(Bytes(stream.begin() + 10, stream.begin() + 20))}));
    EXPECT_EQ(decoder.buffer().size(), 5u);

    // A head mark kept from an earlier Apply is searched for: bytes before
    // it are dropped, and the count starts behind it.
    settings.headMark = {0xA5, 0x5A};
    FrameDecoder marked;
    Bytes chunk{0x01, 0x02, 0xA5};
    // A5 at the chunk end may begin the head, so only it is kept and 01 02 are dropped.
    EXPECT_TRUE(marked.receive(chunk, settings, false).empty());
    EXPECT_EQ(marked.buffer().size(), 1u); // the head's first byte waits for the rest
    Bytes rest{0x5A};
    // 5A completes the head and twelve counted bytes follow, so the count of ten starts right
    // behind the head.
    rest.insert(rest.end(), stream.begin(), stream.begin() + 12);
    EXPECT_EQ(marked.receive(rest, settings, false),
              std::vector<ReceivedBlock>{frame(Bytes(stream.begin(), stream.begin() + 10))});
    EXPECT_EQ(marked.buffer().size(), 0u); // two bytes without a head dropped
}

// For a binary variable group, receive takes everything after the head's length as one frame and
// leaves the buffer empty. A one-byte block, shorter than the two-byte head, yields no block and
// is not kept.
TEST(ExtractFrame, BinaryVariableGroup) {
    AnalysisSettings settings;
    settings.dataMode = DataMode::VariableGroup;
    settings.headMark = {0xA5, 0x5A};
    settings.endMark = {0xFE, 0xDC};
    FrameDecoder decoder;
    // No search: the block behind the head's length is the payload, end
    // mark included.
    EXPECT_EQ(decoder.receive(Bytes{0xA5, 0x5A, 0x01, 0x02, 0xFE, 0xDC}, settings, false),
              std::vector<ReceivedBlock>{frame({0x01, 0x02, 0xFE, 0xDC})});
    EXPECT_TRUE(decoder.buffer().empty());
    // A block shorter than the head gives nothing rather than a negative length.
    EXPECT_TRUE(decoder.receive(Bytes{0x01}, settings, false).empty());
    EXPECT_TRUE(decoder.buffer().empty());
}

// Each whole separator becomes CR LF, and the text goes out as one shown block. If the buffer ends
// in the first part of a separator, the text behind the last whole separator waits for the next
// chunk. A zero byte ends the text shown, and the bytes after it leave the buffer as well.
TEST(SplitTextValues, SeparatorsBecomeLines) {
    struct Case {
        std::string separator;
        std::vector<std::string> chunks;
        std::vector<std::string> shownPerChunk;
        std::string left;
    };
    const Case cases[] = {
        {"#", {"Var1=1111#var2=2222"}, {"Var1=1111\r\nvar2=2222"}, ""},
        {"#", {"Var1=1111#var2=2222#var3=333.333"}, {"Var1=1111\r\nvar2=2222\r\nvar3=333.333"}, ""},
        {"#", {"a=1#"}, {"a=1\r\n"}, ""},
        {"\r\n", {"a=1\r\nb=2"}, {"a=1\r\nb=2"}, ""},
        {"##", {"a=1##b=2#", "#c=3"}, {"a=1\r\n", "b=2\r\nc=3"}, ""},
        // Cut before any whole separator came: all of it waits.
        {"##", {"a=1#", "#b=2"}, {"", "a=1\r\nb=2"}, ""},
        {"##", {"a=1##b=2"}, {"a=1\r\nb=2"}, ""},
        {"#", {std::string("a=1#b\0xyz", 9)}, {"a=1\r\nb"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunks.front());
        FrameDecoder decoder;
        AnalysisSettings settings;
        settings.dataMode = DataMode::VariableGroup;
        settings.stringValues = true;
        settings.varSeparator = c.separator;
        for (size_t i = 0; i < c.chunks.size(); ++i) {
            const auto blocks = decoder.receive(bytesOf(c.chunks[i]), settings, false);
            // An empty expected text means receive must return no block at all, not an empty
            // block.
            if (c.shownPerChunk[i].empty())
                EXPECT_TRUE(blocks.empty());
            else
                EXPECT_EQ(blocks, std::vector<ReceivedBlock>{shown(bytesOf(c.shownPerChunk[i]))});
        }
        EXPECT_EQ(Bytes(decoder.buffer().bytes().begin(), decoder.buffer().bytes().end()),
                  bytesOf(c.left));
    }
}

// With an empty separator, splitTextValues returns the whole buffer as it is and empties the
// buffer.
TEST(SplitTextValues, EmptySeparatorShowsAll) {
    FrameBuffer buffer;
    buffer.append(bytesOf("a#b"));
    EXPECT_EQ(splitTextValues(buffer, ""), "a#b");
    EXPECT_TRUE(buffer.empty());
}

// Plain mode shows the new chunk as it came and clears the buffer, although the head mark left in
// the buffer would have made a frame with it; newFrame stays false.
TEST(ExtractFrame, PlainDataIsShownAsItCame) {
    FrameDecoder decoder;
    decoder.buffer().append(Bytes{0xA5, 0x5A});
    AnalysisSettings settings = memoryMap({0xA5, 0x5A}, {0xFE, 0xDC});
    settings.dataMode = DataMode::Plain;
    EXPECT_EQ(decoder.receive(Bytes{0x01, 0xFE, 0xDC}, settings, false),
              std::vector<ReceivedBlock>{shown({0x01, 0xFE, 0xDC})});
    EXPECT_TRUE(decoder.buffer().empty());
    EXPECT_FALSE(decoder.newFrame());
}

// collectForAnswer appends to the buffer until the flag marks a quiet line, which starts a new
// burst holding only the new bytes. A 2048-byte burst then leaves the buffer full of its own
// bytes, with 0x01 gone.
TEST(AnswerCollection, QuietLineStartsANewBurst) {
    FrameDecoder decoder;
    decoder.collectForAnswer(Bytes{0x5A}, true);
    decoder.collectForAnswer(Bytes{0xA5}, false);
    EXPECT_EQ(Bytes(decoder.buffer().bytes().begin(), decoder.buffer().bytes().end()),
              (Bytes{0x5A, 0xA5}));
    decoder.collectForAnswer(Bytes{0x01}, true);
    EXPECT_EQ(Bytes(decoder.buffer().bytes().begin(), decoder.buffer().bytes().end()),
              (Bytes{0x01}));
    decoder.collectForAnswer(Bytes(2048, 0x02), false);
    EXPECT_EQ(decoder.buffer().size(), 2048u);
    EXPECT_EQ(decoder.buffer().bytes().front(), 0x02);
}

} // namespace
