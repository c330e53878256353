// A values file of the command-line patch, put into an editor grid.

#include "app/text_to_int.h"
#include "hexedit/constant_assignments.h"
#include "hexedit/constant_editor.h"
#include "tests/fuzz/fuzz_support.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::asText(data, size);
    const AssignmentText read = parseAssignmentText(text);
    FUZZ_CHECK(read.badLine == 0 || !read.error.empty());
    for (const ConstantAssignment& a : read.assignments) {
        FUZZ_CHECK(!a.name.empty() && !a.values.empty() && a.line > 0);
        // Every value is an integer the apply step converts.
        for (const std::string& v : a.values)
            FUZZ_CHECK(tryTextToInt(v).has_value());
    }

    // Into the grid of two constants of a small ROM: either every value
    // lands in a value cell or nothing changes.
    ConstantList list;
    list.merge("A", "0000", "1");
    list.merge("B", "0002", "3");
    std::vector<uint8_t> rom(16, 0x5A);
    TextGrid grid = makeConstantGrid();
    FetchConstants(list, rom, grid);
    const TextGrid before = grid;
    const AssignOutcome outcome = assignConstantValues(list, grid, read.assignments);
    if (!outcome.assigned()) {
        FUZZ_CHECK(outcome.assignment < read.assignments.size());
        for (int row = 1; row <= grid.lastRow(); ++row)
            FUZZ_CHECK(grid.cell(ConstCol::Value, row) == before.cell(ConstCol::Value, row));
        return 0;
    }
    // Applying them stores only inside the ROM.
    EditedBytes edited;
    const ApplyResult applied = ApplyEdits(grid, rom, &edited);
    FUZZ_CHECK(applied.applied());
    for (const uint32_t at : edited)
        FUZZ_CHECK(at < rom.size());
    return 0;
}
