#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Texts as the grid shows them: removes leading and trailing blanks and
// control characters (every byte up to and including the space).
std::string_view trimText(std::string_view text);
inline bool isBlankText(std::string_view text) {
    return trimText(text).empty();
}

// The temperature/resistance grid. Row 0 is the header; data rows are 1 to
// rowCount() - 1. The cell store does not shrink with the row count: rows
// hidden by lowering it keep their texts and show them again when it grows.
class RtTable {
public:
    static constexpr int kTemperature = 0;
    static constexpr int kResistance = 1;

    int rowCount() const { return m_rowCount; }
    // At least 1 (the header row).
    void setRowCount(int rows);

    // Empty for a cell never written. Rows at or beyond the row count may be
    // read and written; writing only stores the text.
    const std::string& cell(int col, int row) const;
    void setCell(int col, int row, std::string text);
    bool isBlank(int col, int row) const { return isBlankText(cell(col, row)); }

private:
    int m_rowCount = 2;
    std::vector<std::array<std::string, 2>> m_cells;
};

struct GridCell {
    int col = 0;
    int row = 1;
    friend bool operator==(const GridCell&, const GridCell&) = default;
};

// The automatic temperature increment: active while the check box is set and
// the step text is not blank.
struct TempStep {
    bool autoIncrement = true;
    std::string stepText = "1";
};

enum class RtEnterError { None, BadStep, BadResistance, BadTemperature };

struct RtEnterOutcome {
    GridCell current;
    RtEnterError error = RtEnterError::None;
};

// The Enter key in the grid: checks the row, grows the table when the last row
// is complete, writes the next temperature, and says where the cursor goes.
RtEnterOutcome rtGridEnter(RtTable& table, GridCell current, const TempStep& step);

// Back to one empty data row. Resistances of the rows hidden on the way are
// erased; their temperatures stay and show again when the table grows.
void clearRtTable(RtTable& table);

// The next temperature written by the Enter key, temperature + step: the
// shortest general decimal text with at most 15 significant digits, digits
// below the 15th of the larger operand dropped as rounding noise.
std::string formatTemperatureStep(double temperature, double step);

// One line of a .dat file: temperature text and resistance text, as read.
struct RtRecord {
    std::string temperature;
    std::string resistance;
    friend bool operator==(const RtRecord&, const RtRecord&) = default;
};

// A .dat file that could not be opened, read or written, with the system's
// reason.
struct RtFileError {
    enum Kind { OpenFailed, ReadFailed, WriteFailed } kind;
    std::string reason;
};

// Records of a .dat file. Lines are read in pieces of at most 249 bytes, each
// handled as a line of its own; a line is split at commas (empty pieces
// ignored), the second piece is cut at its first CR or LF, and lines without
// both texts are skipped. A file that cannot be read to its end (a folder, a
// failing disk) is an error, not an empty table.
std::variant<std::vector<RtRecord>, RtFileError> readRtDataFile(const std::string& path);

// A table exported as CSV: fields separated by commas, or by semicolons when
// the first line that holds anything has a semicolon outside quotes; a field
// may stand in double quotes, a doubled quote inside standing for one. The
// first two fields of a line are the temperature and the resistance, the rest
// are ignored. Lines end at LF, a CR before it is dropped. Blank lines are
// skipped, and so is a first line whose two fields are not both numbers (a
// header). Any other line is kept as it stands, so that a bad number is
// reported where the table is computed; a line of one field is refused, with
// its number in `badLine`.
struct RtCsvResult {
    std::vector<RtRecord> records;
    size_t badLine = 0; // 1-based; 0 when every line was taken
};
RtCsvResult readRtCsvText(std::string_view text);

// Writes the records over rows 1, 2, ... without erasing later rows, keeping
// one empty-looking row after the last record visible.
void loadRtRecords(RtTable& table, const std::vector<RtRecord>& records);

// Writes every row whose two cells are not blank as "temperature,resistance"
// (both trimmed) and CR LF. The file is written beside the target and renamed
// over it at the end, so a failed write leaves the old file as it was.
std::optional<RtFileError> writeRtDataFile(const std::string& path, const RtTable& table);
