// The serial terminal's saved variable scheme (comma text) and its ICC map
// import. The first byte chooses the reader.

#include "serial/icc_map.h"
#include "serial/variable_scheme.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string_view text = fuzz::asText(data + 1, size - 1);

    if (data[0] % 2 == 0) {
        // Whatever a settings file holds, the items read from it are written
        // back so that they read the same again.
        const std::vector<std::string> items = splitCommaText(text);
        FUZZ_CHECK(splitCommaText(joinCommaText(items)) == items);
        const VariableLine line = variableFromCommaText(text, 0);
        FUZZ_CHECK(variableFromCommaText(variableCommaText(line), 0) == line);
    } else {
        const IccMapResult map = readIccMap(text);
        FUZZ_CHECK(!map.badAddress || map.badLine >= 1);
    }
    return 0;
}
