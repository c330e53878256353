#include "hexedit/constant_editor.h"

#include "app/rom_buffer.h"
#include "hexbin/intel_hex.h"
#include "hexedit/hex_patch.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

// Images made by other tools, edited and saved by the editor: the saved file
// is the loaded one line for line but for the records holding the edits and
// the records added for edits no record held, and srec_cat reads the two as
// binaries that differ exactly at the edited bytes.

namespace {

bool haveSrecCat() {
    return std::system("command -v srec_cat > /dev/null 2>&1") == 0;
}

int run(const std::string& command) {
    return std::system((command + " 2>&1").c_str());
}

std::string quote(const std::string& path) {
    return "'" + path + "'";
}

std::vector<uint8_t> pseudoRandom(size_t n, uint32_t seed) {
    std::vector<uint8_t> out(n);
    for (uint8_t& b : out) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return out;
}

std::string asText(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t lf = text.find('\n', pos);
        const size_t end = lf == std::string::npos ? text.size() : lf + 1;
        lines.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return lines;
}

unsigned hexField(const std::string& line, size_t pos, size_t digits) {
    return static_cast<unsigned>(std::stoul(line.substr(pos, digits), nullptr, 16));
}

// The lines (from 0) of the records that hold one of `addresses`, worked out
// from the record layout on its own: LL, AAAA and TT, with the base of type
// 02 and 04 records.
std::set<size_t> linesHolding(const std::vector<std::string>& lines,
                              const std::set<uint32_t>& addresses) {
    std::set<size_t> holding;
    uint64_t base = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty() || line[0] != ':')
            continue;
        const unsigned length = hexField(line, 1, 2), offset = hexField(line, 3, 4),
                       type = hexField(line, 7, 2);
        if (type == 1)
            break;
        if (type == 2 || type == 4)
            base = uint64_t{hexField(line, 9, 4)} << (type == 2 ? 4 : 16);
        if (type != 0)
            continue;
        const uint64_t start = base + offset;
        const auto first = addresses.lower_bound(static_cast<uint32_t>(start));
        if (first != addresses.end() && *first < start + length)
            holding.insert(i);
    }
    return holding;
}

// One record in the usual layout, for the lines a save is expected to add.
std::string record(unsigned type, unsigned address, const std::vector<uint8_t>& bytes,
                   const std::string& lineEnd) {
    unsigned sum = static_cast<unsigned>(bytes.size()) + (address >> 8) + (address & 0xFF) + type;
    char head[16];
    std::snprintf(head, sizeof head, ":%02X%04X%02X", static_cast<unsigned>(bytes.size()), address,
                  type);
    std::string line = head;
    for (uint8_t b : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", b);
        line += digits;
        sum += b;
    }
    char checksum[3];
    std::snprintf(checksum, sizeof checksum, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return line + checksum + lineEnd;
}

struct Constant {
    const char* name;
    uint32_t address;
    size_t length;
};

struct Saved {
    std::string path;
    std::string original;
    std::string text;
    std::set<uint32_t> edited; // every byte of every constant
    std::vector<uint8_t> image;
};

// Loads `source` as the editor does, gives every byte of the constants a new
// value through the display grid, applies and saves.
Saved editAndSave(TempDir& dir, const std::string& source, int32_t romSize,
                  const std::vector<Constant>& constants) {
    Saved saved;
    RomBuffer rom;
    EXPECT_TRUE(rom.allocate(romSize));
    const std::span<uint8_t> image(rom.data(), rom.size());
    const HexImageResult loaded =
        ReadHexImage(source, image, dir.file("BinData.bin"), {}, {HexDialect::Extended, true});
    EXPECT_EQ(loaded.error, HexImageError::None);
    EXPECT_EQ(loaded.droppedBytes, 0u);
    saved.original = loaded.text;

    ConstantList list;
    for (const Constant& c : constants) {
        char address[16];
        std::snprintf(address, sizeof address, "%04X", c.address);
        list.merge(c.name, address, std::to_string(c.length));
    }
    TextGrid grid = makeConstantGrid();
    EXPECT_EQ(FetchConstants(list, image, grid).outsideRom, 0);
    // Each byte gets a value it does not have and that is not 0, so that it
    // differs from a gap as well.
    const auto newValue = [&](uint32_t at) {
        const uint8_t v = static_cast<uint8_t>(image[at] ^ 0xA5);
        return v == 0 ? uint8_t{0x5A} : v;
    };
    int row = 1;
    for (const Constant& c : constants) {
        if (c.length == 1) {
            grid.setCell(ConstCol::Value, row++, std::to_string(newValue(c.address)));
            continue;
        }
        ++row;
        for (size_t k = 0; k < c.length; ++k) {
            const auto at = static_cast<uint32_t>(c.address + k);
            grid.setCell(ConstCol::Value, row++, std::to_string(newValue(at)));
        }
    }
    for (const Constant& c : constants)
        for (size_t k = 0; k < c.length; ++k)
            saved.edited.insert(static_cast<uint32_t>(c.address + k));

    EditedBytes edited;
    const ApplyResult applied = ApplyEdits(grid, image, &edited);
    EXPECT_TRUE(applied.applied()) << applied.message;
    EXPECT_EQ(edited, saved.edited);
    const HexPatch patch = patchHexText(loaded.text, edited, image);
    EXPECT_EQ(patch.status, HexPatch::Patched);
    saved.path = dir.file("saved.hex");
    EXPECT_EQ(writeHexText(saved.path, patch.text).status, HexWriteStatus::Written);
    saved.text = readFileBytes(saved.path);
    saved.image.assign(image.begin(), image.end());
    return saved;
}

struct LineDiff {
    std::set<size_t> changed;       // lines of the loaded file
    std::vector<std::string> added; // lines of the saved file
    bool allLinesKept = false;
};

// Walks both files together: a line of the loaded file is either found as it
// was, or changed in place (a record with the same start, length, address
// and type), and every other saved line was added.
LineDiff diffLines(const std::string& loaded, const std::string& saved) {
    const std::vector<std::string> a = linesOf(loaded), b = linesOf(saved);
    LineDiff diff;
    size_t i = 0;
    for (const std::string& line : b) {
        if (i < a.size() && line == a[i]) {
            ++i;
        } else if (i < a.size() && line.size() == a[i].size() && line[0] == ':' &&
                   line.compare(0, 9, a[i], 0, 9) == 0 && line.substr(7, 2) == "00") {
            diff.changed.insert(i++);
        } else {
            diff.added.push_back(line);
        }
    }
    diff.allLinesKept = i == a.size();
    return diff;
}

// The addresses at which srec_cat's binaries of the two files differ, the
// shorter one taken as zeros beyond its end.
std::set<uint32_t> srecCatDifferences(TempDir& dir, const std::string& a, const std::string& b) {
    const std::string binA = dir.file("a.bin"), binB = dir.file("b.bin");
    EXPECT_EQ(run("srec_cat " + quote(a) + " -intel -o " + quote(binA) + " -binary"), 0);
    EXPECT_EQ(run("srec_cat " + quote(b) + " -intel -o " + quote(binB) + " -binary"), 0);
    std::string x = readFileBytes(binA), y = readFileBytes(binB);
    const size_t size = std::max(x.size(), y.size());
    x.resize(size, '\0');
    y.resize(size, '\0');
    std::set<uint32_t> differ;
    for (size_t i = 0; i < size; ++i)
        if (x[i] != y[i])
            differ.insert(static_cast<uint32_t>(i));
    return differ;
}

class SrecRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveSrecCat())
            GTEST_SKIP() << "srec_cat is not installed";
    }

    // The checks every round trip shares; returns the lines the save added.
    std::vector<std::string> check(const Saved& saved) {
        const LineDiff diff = diffLines(saved.original, saved.text);
        EXPECT_TRUE(diff.allLinesKept) << "a loaded line went missing";
        EXPECT_EQ(diff.changed, linesHolding(linesOf(saved.original), saved.edited));
        EXPECT_EQ(srecCatDifferences(dir, source, saved.path), saved.edited);
        // Our own reader agrees with srec_cat.
        std::vector<uint8_t> again(saved.image.size());
        const HexImageResult reread = ReadHexImage(saved.path, again, dir.file("again.bin"), {},
                                                   {HexDialect::Extended, false});
        EXPECT_EQ(reread.error, HexImageError::None);
        again.resize(reread.LoadedLength);
        EXPECT_TRUE(std::equal(again.begin(), again.end(), saved.image.begin()));
        return diff.added;
    }

    TempDir dir;
    std::string source = dir.file("source.hex");
};

// Hand-made: a gap, CR LF and LF lines, records of 16, 8, 4 and 12 bytes, a
// lower-case record, a type 03 start record and two bases.
TEST_F(SrecRoundTrip, HandMadeFileWithGapsLineEndsAndAStartRecord) {
    const std::string text = ":020000040000FA\r\n"
                             ":10000000000102030405060708090A0B0C0D0E0F78\r\n"
                             ":08001000a1a2a3a4a5a6a7a8c4\n"
                             ":0400400001020304B2\r\n"
                             ":0400000300001000E9\r\n"
                             ":020000040001F9\r\n"
                             ":0C000000F0F1F2F3F4F5F6F7F8F9FAFB72\r\n"
                             ":00000001FF\r\n";
    writeFileBytes(source, text);
    // Two constants in the records (one across two of them), one in the gap,
    // one behind the last record.
    const Saved saved = editAndSave(
        dir, source, 0x20000,
        {{"gain", 0x000E, 4}, {"trim", 0x10004, 1}, {"inGap", 0x0020, 2}, {"tail", 0x10020, 1}});
    const std::vector<std::string> added = check(saved);
    const auto& image = saved.image;
    EXPECT_EQ(added, (std::vector<std::string>{record(0, 0x20, {image[0x20], image[0x21]}, "\n"),
                                               record(0, 0x20, {image[0x10020]}, "\r\n")}));
    EXPECT_EQ(linesOf(saved.text)[3], record(0, 0x20, {image[0x20], image[0x21]}, "\n"));
    EXPECT_EQ(linesOf(saved.text)[8], record(0, 0x20, {image[0x10020]}, "\r\n"));
}

// srec_cat's 32-bit format: type 04 records, 32-byte records, LF line ends; a
// hole of 64 KiB between the two pieces of a 256 KiB image.
TEST_F(SrecRoundTrip, QuarterMebibyteImageWithLinearAddressRecords) {
    writeFileBytes(dir.file("low.bin"), asText(pseudoRandom(0x20000, 1)));
    writeFileBytes(dir.file("high.bin"), asText(pseudoRandom(0x10000, 2)));
    ASSERT_EQ(run("srec_cat " + quote(dir.file("low.bin")) + " -binary " +
                  quote(dir.file("high.bin")) + " -binary -offset 0x30000 -o " + quote(source) +
                  " -intel -address-length=4"),
              0);
    ASSERT_NE(readFileBytes(source).find(":020000040003F7"), std::string::npos);

    const Saved saved = editAndSave(dir, source, 0x80000,
                                    {{"cal", 0x00100, 2},
                                     {"high", 0x3ABCD, 3},
                                     {"acrossTheHole", 0x1FFFE, 4},
                                     {"inHole", 0x28000, 1},
                                     {"tail", 0x40010, 2}});
    const std::vector<std::string> added = check(saved);
    const auto& image = saved.image;
    // The hole's bytes get the base they need; the records after them set
    // their own. Behind the last record, before the end record, the same.
    EXPECT_EQ(added, (std::vector<std::string>{
                         record(4, 0, {0x00, 0x02}, "\n"),
                         record(0, 0x0000, {image[0x20000], image[0x20001]}, "\n"),
                         record(0, 0x8000, {image[0x28000]}, "\n"),
                         record(4, 0, {0x00, 0x04}, "\n"),
                         record(0, 0x0010, {image[0x40010], image[0x40011]}, "\n"),
                     }));
}

// A boot loader at 0x7000: no zeros come in front of it.
TEST_F(SrecRoundTrip, ImageAt0x7000) {
    writeFileBytes(dir.file("boot.bin"), asText(pseudoRandom(0x1F3, 3)));
    ASSERT_EQ(run("srec_cat " + quote(dir.file("boot.bin")) + " -binary -offset 0x7000 -o " +
                  quote(source) + " -intel -crlf"),
              0);

    const Saved saved = editAndSave(
        dir, source, 0x8000, {{"version", 0x7010, 2}, {"crc", 0x71F0, 3}, {"tail", 0x7200, 1}});
    const std::vector<std::string> added = check(saved);
    EXPECT_EQ(added, std::vector<std::string>{record(0, 0x7200, {saved.image[0x7200]}, "\r\n")});
    EXPECT_EQ(linesOf(saved.text).front(), linesOf(saved.original).front());
    EXPECT_LT(saved.text.size(), saved.original.size() + 20);
}

// srec_cat's 20-bit format: type 02 records.
TEST_F(SrecRoundTrip, SegmentedImage) {
    writeFileBytes(dir.file("app.bin"), asText(pseudoRandom(0x14000, 4)));
    ASSERT_EQ(run("srec_cat " + quote(dir.file("app.bin")) + " -binary -offset 0x8000 -o " +
                  quote(source) + " -intel -address-length=3"),
              0);
    ASSERT_NE(readFileBytes(source).find(":020000021000EC"), std::string::npos);

    const Saved saved = editAndSave(dir, source, 0x40000,
                                    {{"low", 0x8001, 1},
                                     {"acrossTheSegment", 0xFFFE, 4},
                                     {"tail", 0x1C010, 1},
                                     {"far", 0x30000, 1}});
    const std::vector<std::string> added = check(saved);
    EXPECT_EQ(added, (std::vector<std::string>{
                         record(0, 0xC010, {saved.image[0x1C010]}, "\n"),
                         record(2, 0, {0x30, 0x00}, "\n"),
                         record(0, 0x0000, {saved.image[0x30000]}, "\n"),
                     }));
}

// avr-objcopy's file of an ATmega2560 program (tests/data/hexedit, made by
// make_avr_fixture.sh): CR LF, 16-byte records, a type 02 record before a
// table above 64 KiB.
TEST_F(SrecRoundTrip, AvrObjcopyImageWithASegmentRecord) {
    writeFileBytes(source, readFileBytes(std::string(ZANTREL_TEST_DATA) + "/hexedit/avr_far.hex"));
    ASSERT_NE(readFileBytes(source).find(":020000021000EC\r\n"), std::string::npos);

    // calibration is at 0x00E4 and farTable at 0x10100 (avr-nm).
    const Saved saved = editAndSave(dir, source, 0x40000,
                                    {{"calibration", 0x00E4, 4},
                                     {"farTableAcrossTwoRecords", 0x1011E, 4},
                                     {"inGap", 0x8000, 1},
                                     {"tail", 0x10130, 2}});
    const std::vector<std::string> added = check(saved);
    const auto& image = saved.image;
    EXPECT_EQ(added, (std::vector<std::string>{
                         record(0, 0x8000, {image[0x8000]}, "\r\n"),
                         record(0, 0x0130, {image[0x10130], image[0x10131]}, "\r\n"),
                     }));
}

} // namespace
