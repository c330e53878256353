#pragma once

#include "hexbin/intel_hex.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Saving the constant editor's image: the file that was loaded, patched. What
// gets flashed must differ from what was loaded in the edited bytes only, so
// the loaded text is written back as it stands but for the records that hold
// an edited byte, and new records for edited bytes no record held.

// Addresses of ROM bytes the editor changed since the image was loaded or
// last saved.
using EditedBytes = std::set<uint32_t>;

struct HexPatch {
    enum Status {
        Patched,
        EditOutsideImage, // an edited address lies at or beyond the image's end
    };
    Status status = Patched;
    std::string text;
    // For every line of `text` (lines end at LF): the line of the loaded text
    // it stands for, counted from 0, or -1 for a line the patch added.
    std::vector<int64_t> origin;
    size_t changedRecords = 0; // records of the loaded text given new data
    size_t addedRecords = 0;   // data records added for edits no record held
    // EditOutsideImage: which address, in the user's words.
    std::string message;
};

// The loaded text (read in the extended dialect) with the edits of `image` at
// the `edited` addresses put in.
//
// Every line that holds no edited byte is copied byte for byte: record
// lengths, addresses, types 02 to 05, line ends, digit case, order, the end
// record and everything after it. A data record holding edited bytes keeps
// its line and gets the new data digits and a checksum corrected by the
// difference, in the record's digit case; where an edited byte already has
// its value there, the record is left alone. Edited bytes that no record read
// before the end record holds go into new data records of up to 16 bytes,
// placed in address order behind the record that starts below them, with the
// address record they need (type 04, or 02 when the file uses only those)
// and, where data records of the old base follow, one that sets it back.
HexPatch patchHexText(std::string_view loaded, const EditedBytes& edited,
                      std::span<const uint8_t> image);

// Writes `text` as the new content of `path`, replacing the file only once
// all of it is written.
HexWriteResult writeHexText(const std::string& path, std::string_view text);
