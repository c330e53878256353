// A thermistor .dat file as read from disk, and the same records written and
// read again.

#include "calc/rt_table.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstring>
#include <variant>
#include <vector>

namespace {

constexpr size_t kPieceLimit = 249;

// The records the file format promises, worked out with the C library's own
// tokenizer: pieces of at most 249 bytes ending after an LF, each ending at
// its first NUL, split at commas, the resistance cut at CR or LF.
std::vector<RtRecord> expectedRecords(std::string_view bytes) {
    std::vector<RtRecord> out;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = pos;
        while (end < bytes.size() && end - pos < kPieceLimit && bytes[end++] != '\n') {
        }
        std::string piece(bytes.substr(pos, end - pos));
        pos = end;
        char* save = nullptr;
        char* temperature = strtok_r(piece.data(), ",", &save);
        char* second = strtok_r(nullptr, ",", &save);
        if (!temperature || !second)
            continue;
        char* resistance = strtok_r(second, "\r\n", &save);
        if (!resistance)
            continue;
        out.push_back({temperature, resistance});
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string input = fuzz::scratchPath("input.dat");
    static const std::string output = fuzz::scratchPath("output.dat");
    const std::string_view bytes = fuzz::asText(data, size);
    fuzz::writeBytes(input, bytes);

    const auto read = readRtDataFile(input);
    const auto* records = std::get_if<std::vector<RtRecord>>(&read);
    FUZZ_CHECK(records != nullptr);
    FUZZ_CHECK(*records == expectedRecords(bytes));

    // Loaded into the grid and saved: every record with two texts comes back
    // trimmed, as long as its line still fits one read.
    RtTable table;
    loadRtRecords(table, *records);
    FUZZ_CHECK(table.rowCount() == static_cast<int>(records->size()) + 2);
    for (size_t i = 0; i < records->size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        FUZZ_CHECK(table.cell(RtTable::kTemperature, row) == (*records)[i].temperature);
        FUZZ_CHECK(table.cell(RtTable::kResistance, row) == (*records)[i].resistance);
    }
    FUZZ_CHECK(!writeRtDataFile(output, table).has_value());

    std::vector<RtRecord> kept;
    std::string written;
    bool fitsOneRead = true;
    for (const RtRecord& r : *records) {
        const std::string_view t = trimText(r.temperature), res = trimText(r.resistance);
        if (t.empty() || res.empty())
            continue;
        kept.push_back({std::string(t), std::string(res)});
        const std::string line = std::string(t) + "," + std::string(res) + "\r\n";
        fitsOneRead = fitsOneRead && line.size() <= kPieceLimit;
        written += line;
    }
    FUZZ_CHECK(fuzz::readBytes(output) == written);
    if (fitsOneRead) {
        const auto reread = readRtDataFile(output);
        const auto* again = std::get_if<std::vector<RtRecord>>(&reread);
        FUZZ_CHECK(again != nullptr);
        FUZZ_CHECK(*again == kept);
    }
    return 0;
}
