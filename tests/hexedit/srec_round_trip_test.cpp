#include "hexedit/constant_editor.h"

#include "app/rom_buffer.h"
#include "hexbin/intel_hex.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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

// An image made by another tool, patched by the editor and written by our
// writer, must read back in that tool as the same image but for the edits.
TEST(SrecRoundTrip, EditedImageReadsBackInSrecCat) {
    if (!haveSrecCat())
        GTEST_SKIP() << "srec_cat is not installed";
    TempDir dir;
    // Three pieces: the second starts off a 16-byte boundary after a gap,
    // the third right behind it, so records are split at the pieces' edges.
    const std::vector<uint8_t> a = pseudoRandom(0x100, 1), b = pseudoRandom(0xF3, 2),
                               c = pseudoRandom(0x64, 3);
    writeFileBytes(dir.file("a.bin"), asText(a));
    writeFileBytes(dir.file("b.bin"), asText(b));
    writeFileBytes(dir.file("c.bin"), asText(c));
    const std::string source = dir.file("source.hex");
    ASSERT_EQ(run("srec_cat " + quote(dir.file("a.bin")) + " -binary " + quote(dir.file("b.bin")) +
                  " -binary -offset 0x105 " + quote(dir.file("c.bin")) +
                  " -binary -offset 0x1F8 -o " + quote(source) +
                  " -intel -address-length=2 -obs=16 -crlf"),
              0);
    const std::string sourceText = readFileBytes(source);
    ASSERT_NE(sourceText.find(":10010500"), std::string::npos) << "a record split at 0x105";
    ASSERT_NE(sourceText.find("\r\n"), std::string::npos);
    for (size_t at = sourceText.find('\n'); at != std::string::npos;
         at = sourceText.find('\n', at + 1))
        ASSERT_EQ(sourceText[at - 1], '\r') << "CR LF line ends";

    RomBuffer rom;
    ASSERT_TRUE(rom.allocate(0x8000));
    const std::span<uint8_t> image(rom.data(), rom.size());
    const HexImageResult loaded = ReadHexImage(source, image, dir.file("BinData.bin"));
    ASSERT_EQ(loaded.error, HexImageError::None);
    ASSERT_EQ(loaded.LoadedLength, 0x25Cu);

    // One byte in the first piece, two in the second, one of them in the gap.
    ConstantList list;
    list.merge("trim", "0010", "1");
    list.merge("gain", "0103", "3");
    TextGrid grid = makeConstantGrid();
    ASSERT_EQ(FetchConstants(list, image, grid).kind, FetchResult::Done);
    ASSERT_EQ(grid.dataRowCount(), 5);
    EXPECT_EQ(grid.cell(ConstCol::Value, 1), std::to_string(a[0x10]));
    EXPECT_EQ(grid.cell(ConstCol::Value, 4), "0"); // 0x104 lies in the gap
    grid.setCell(ConstCol::Value, 1, std::to_string((a[0x10] + 1) & 0xFF));
    grid.setCell(ConstCol::Value, 4, "0x5A");
    const ApplyResult applied = ApplyEdits(grid, image);
    ASSERT_TRUE(applied.applied()) << applied.message;

    const std::string saved = dir.file("saved.hex");
    ASSERT_EQ(WriteHexImage(image, saved, loaded.LoadedLength).status, HexWriteStatus::Written);

    const std::string originalBin = dir.file("original.bin"), savedBin = dir.file("saved.bin");
    ASSERT_EQ(run("srec_cat " + quote(source) + " -intel -o " + quote(originalBin) + " -binary"),
              0);
    ASSERT_EQ(run("srec_cat " + quote(saved) + " -intel -o " + quote(savedBin) + " -binary"), 0);
    const std::string before = readFileBytes(originalBin), after = readFileBytes(savedBin);
    ASSERT_EQ(before.size(), 0x25Cu);
    ASSERT_EQ(after.size(), before.size());
    std::vector<size_t> changed;
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
            changed.push_back(i);
    EXPECT_EQ(changed, (std::vector<size_t>{0x10, 0x104}));
    EXPECT_EQ(static_cast<uint8_t>(after[0x10]), (a[0x10] + 1) & 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(after[0x104]), 0x5A);
}

} // namespace
