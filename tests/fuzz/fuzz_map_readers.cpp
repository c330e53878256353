// The linker map readers of the HEX editor: ICC AVR (constant and variable
// areas) and IAR AVR. The first byte chooses the reader.

#include "hexedit/map_readers.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

MapImport readWith(uint8_t choice, std::string_view text, TextGrid& grid, bool takeAll) {
    const MapTarget target{grid, takeAll};
    switch (choice % 3) {
    case 0:
        return readIccMapText(text, target, IccArea::Lit);
    case 1:
        return readIccMapText(text, target, IccArea::Bss);
    default:
        return readIarMapText(text, target);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string_view text = fuzz::asText(data + 1, size - 1);

    TextGrid grid(8);
    const MapImport first = readWith(data[0], text, grid, true);
    FUZZ_CHECK(first.kind != MapImport::OpenFailed);
    FUZZ_CHECK(first.count >= 0);
    FUZZ_CHECK(first.kind != MapImport::BadAddress || first.line >= 1);
    FUZZ_CHECK(grid.rowCount() >= 2);

    // Importing the same map again into "the shown variables only" updates
    // rows that are there and never adds one.
    const int rows = grid.rowCount();
    const MapImport again = readWith(data[0], text, grid, false);
    FUZZ_CHECK(again.kind == first.kind);
    FUZZ_CHECK(grid.rowCount() == rows);
    return 0;
}
