// A thermistor table exported as CSV, and the table computed from it.

#include "calc/adc_table.h"
#include "calc/rt_table.h"
#include "tests/fuzz/fuzz_support.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::asText(data, size);
    const RtCsvResult read = readRtCsvText(text);
    size_t lines = 0;
    for (const char c : text)
        lines += c == '\n';
    if (!text.empty() && text.back() != '\n')
        ++lines;
    FUZZ_CHECK(read.badLine <= lines);
    FUZZ_CHECK(read.records.size() <= lines);
    // No field of a record holds a line end.
    for (const RtRecord& r : read.records)
        FUZZ_CHECK(r.temperature.find('\n') == std::string::npos &&
                   r.resistance.find('\n') == std::string::npos);

    // The table computes or stops at a bad cell; nothing else escapes but a
    // divisor of zero or a code beyond 32 bits.
    RtTable table;
    loadRtRecords(table, read.records);
    FUZZ_CHECK(table.rowCount() == static_cast<int>(read.records.size()) + 2);
    AdcDivider divider;
    divider.r = 10;
    size_t emitted = 0;
    try {
        emitRtTable(table, divider, {}, [&emitted](const std::string&) { ++emitted; });
    } catch (const std::domain_error&) {
    } catch (const std::range_error&) {
    }
    FUZZ_CHECK(emitted >= 1 && emitted <= read.records.size() + 2);
    return 0;
}
