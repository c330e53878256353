// HEX text as read from a file: into an image, into a binary and into a table.

#include "hexbin/hex_bin_convert.h"
#include "hexbin/hex_text.h"
#include "hexbin/intel_hex.h"
#include "tests/fuzz/fuzz_support.h"

#include "app/ascii.h"

#include <algorithm>
#include <vector>

namespace {

// Gives 0 to 15 for a hex digit of either case and -1 for any other character.
int digitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads two hex digits at pos as one byte, for example "F5" gives 245, or returns -1 when either
// digit is missing or not hex.
int byteAt(std::string_view line, size_t pos) {
    if (pos + 1 >= line.size() || digitValue(line[pos]) < 0 || digitValue(line[pos + 1]) < 0)
        return -1;
    return digitValue(line[pos]) * 16 + digitValue(line[pos + 1]);
}

// What one line must decode to, worked out from the record layout.
void checkRecord(std::string_view line) {
    // Parsed with the default dialect, where the checks below expect only types 00 and 01 to be
    // recognised.
    const HexRecord record = ParseHexRecord(line);
    if (line.empty() || line[0] != ':') {
        FUZZ_CHECK(record.kind == HexRecordKind::Skip);
        return;
    }
    // The layout after ':' is a length at 1, an address at 3 to 6 and a type at 7, so missing or
    // non-hex type digits give -1 and fall into UnknownType.
    const int type = byteAt(line, 7);
    if (type == 1) {
        FUZZ_CHECK(record.kind == HexRecordKind::EndOfFile);
        return;
    }
    if (type != 0) {
        FUZZ_CHECK(record.kind == HexRecordKind::UnknownType);
        return;
    }
    // The run of digits from position 1; an odd last digit is a high nibble.
    size_t run = 0;
    while (1 + run < line.size() && digitValue(line[1 + run]) >= 0)
        ++run;
    unsigned sum = 0;
    // Even-indexed digits are shifted up a nibble so that each pair adds as a byte: ":0100000AF5"
    // sums 01+00+00+00+0A+F5 = 0x100, whose low byte is 0, and its run of 10 equals 8 + 2*1, so it
    // is valid data.
    for (size_t i = 0; i < run; ++i)
        sum += static_cast<unsigned>(digitValue(line[1 + i])) << (i % 2 == 0 ? 4 : 0);
    const size_t length = static_cast<size_t>(byteAt(line, 1)); // run >= 8 holds it
    // A bad sum, a header of fewer than 8 digits, or too few digits for the stated length all
    // count as a checksum error, and run < 8 is tested before length is used.
    if ((sum & 0xFF) != 0 || run < 8 || run < 8 + 2 * length) {
        FUZZ_CHECK(record.kind == HexRecordKind::ChecksumError);
        return;
    }
    FUZZ_CHECK(record.kind == HexRecordKind::Data);
    FUZZ_CHECK(record.length == length);
    FUZZ_CHECK(record.address == byteAt(line, 3) * 256 + byteAt(line, 5));
    // The data digits are a view into the line itself, starting just past the 8 header digits.
    FUZZ_CHECK(record.digits.data() == line.data() + 9);
    FUZZ_CHECK(record.digits.size() == 2 * length);
    for (size_t i = 0; i < length; ++i)
        FUZZ_CHECK(byteAt(record.digits, 2 * i) == record.data[i]);
}

// kGap marks model cells that no record wrote, and kUntouched fills each image so bytes the reader
// left alone can be told apart.
constexpr int kGap = -1;
constexpr uint8_t kUntouched = 0xA5;

// Built from the records the walk delivers: cells keep the last value written at each address,
// while dataInFileOrder keeps every byte in arrival order, overwritten ones included.
struct Model {
    std::vector<int> cells; // byte value, or kGap where no record wrote
    std::vector<uint8_t> dataInFileOrder;
    std::vector<HexRecord> records;

    // Takes the first count cells and puts gap in place of each kGap.
    std::vector<uint8_t> bytes(uint8_t gap, size_t count) const {
        std::vector<uint8_t> out(count);
        for (size_t i = 0; i < count; ++i)
            out[i] = cells[i] == kGap ? gap : static_cast<uint8_t>(cells[i]);
        return out;
    }
};

void checkImageRead(std::string_view text, const Model& model, const HexWalkResult& walk,
                    size_t capacity) {
    std::vector<uint8_t> image(capacity, kUntouched);
    const HexReadResult read = readHexIntoImage(text, image);
    FUZZ_CHECK(read.status == walk.status);
    FUZZ_CHECK(read.line == walk.line);
    // The reader must report the model's span cut to the capacity, fill gaps below it with zero
    // and leave everything above untouched.
    const size_t loaded = std::min(model.cells.size(), capacity);
    FUZZ_CHECK(read.loadedLength == loaded);
    const std::vector<uint8_t> expected = model.bytes(0x00, loaded);
    FUZZ_CHECK(std::equal(expected.begin(), expected.end(), image.begin()));
    FUZZ_CHECK(std::all_of(image.begin() + static_cast<ptrdiff_t>(loaded), image.end(),
                           [](uint8_t b) { return b == kUntouched; }));
    // Bytes are counted per record, so an address past the capacity that two records write counts
    // twice.
    uint64_t dropped = 0;
    for (const HexRecord& r : model.records)
        for (size_t i = 0; i < r.length; ++i)
            dropped += r.address + i >= capacity ? 1 : 0;
    FUZZ_CHECK(read.droppedBytes == dropped);
}

// The table from HEX text holds the same bytes as the table from a binary,
// only the digits may differ in case.
void checkTable(std::string_view text, const Model& model, const HexWalkResult& walk) {
    const HexTextResult table = HexToText(text, {});
    FUZZ_CHECK(table.status == walk.status);
    FUZZ_CHECK(table.line == walk.line);
    const std::string fromBin = BinToText(model.dataInFileOrder, {});
    // The table built from the HEX text must match one built from the bytes in file order, not
    // from the image, so overwritten bytes still appear.
    FUZZ_CHECK(equalsIgnoreCase(table.text, fromBin));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::asText(data, size);

    HexLines lines(text);
    std::string_view line;
    while (lines.next(line)) {
        FUZZ_CHECK(line.find('\n') == std::string_view::npos);
        checkRecord(line);
    }

    Model model;
    const HexWalkResult walk = walkHexRecords(text, [&](const HexRecord& r) {
        model.records.push_back(r);
        // Cells grow to the record's end, and new cells start as gaps.
        if (r.address + size_t{r.length} > model.cells.size())
            model.cells.resize(r.address + size_t{r.length}, kGap);
        for (size_t i = 0; i < r.length; ++i) {
            model.cells[r.address + i] = r.data[i];
            model.dataInFileOrder.push_back(r.data[i]);
        }
    });
    FUZZ_CHECK((walk.line == 0) == (walk.status == HexReadStatus::EndRecord ||
                                    walk.status == HexReadStatus::NoEndRecord));

    // Room for every address a record can reach, then less than the data,
    // then none at all.
    checkImageRead(text, model, walk, 0x10000 + 0xFF);
    // Half the span is used so that some bytes are dropped; an empty model gives 0 here too.
    checkImageRead(text, model, walk, model.cells.size() / 2);
    checkImageRead(text, model, walk, 0);

    const HexToBinImage bin = hexToBinBytes(text, 0xFF);
    FUZZ_CHECK(bin.status == walk.status);
    FUZZ_CHECK(bin.line == walk.line);
    // The binary spans every cell up to the highest address written and fills gaps with 0xFF.
    FUZZ_CHECK(bin.bytes == model.bytes(0xFF, model.cells.size()));

    checkTable(text, model, walk);

    // What was read, written again, reads back the same.
    if (model.cells.size() <= hexAddressSpace(0)) {
        const std::vector<uint8_t> loaded = model.bytes(0x00, model.cells.size());
        const std::string again = formatHexImage(loaded);
        std::vector<uint8_t> image(model.cells.size());
        const HexReadResult reread = readHexIntoImage(again, image);
        FUZZ_CHECK(reread.status == HexReadStatus::EndRecord);
        FUZZ_CHECK(reread.loadedLength == loaded.size());
        FUZZ_CHECK(reread.droppedBytes == 0);
        FUZZ_CHECK(image == loaded);
    }
    return 0;
}
