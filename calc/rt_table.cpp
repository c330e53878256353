/*
 * Implements the temperature/resistance grid model and the operations the page runs on it. RtTable
 * stores two texts per row in a store that only grows, while the row count decides what is shown.
 * rtGridEnter checks the current row, grows the table and writes the next temperature with
 * formatTemperatureStep. clearRtTable shrinks the table back to one data row. Records come from
 * .dat files read byte by byte or from CSV text, loadRtRecords puts them in the grid, and
 * writeRtDataFile saves the grid through a QSaveFile.
 */
#include "calc/rt_table.h"

#include "app/text_to_int.h"

#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The unsigned cast keeps bytes from 0x80 up, such as UTF-8 sequences, from counting as blanks
// where char is signed.
bool isTrimmed(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// Trims first, so " 25 " parses like "25"; an empty optional means the text is not a number.
std::optional<double> parseCell(std::string_view text) {
    return tryTextToFloat(trimText(text));
}

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The deleter closes the file on every return path; a failed fopen gives a null File, on which the
// deleter is not called.
File openFile(const std::string& path, const char* mode) {
    return File(std::fopen(path.c_str(), mode), &std::fclose);
}

// Splits at commas like strtok: runs of commas act as one, empty pieces are
// dropped. A NUL byte ends the text, as it ends a C string.
std::vector<std::string_view> commaPieces(std::string_view text) {
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);
    std::vector<std::string_view> pieces;
    size_t i = 0;
    while (i < text.size()) {
        // For ",,25,,3.3\r\n" the commas are skipped in runs, giving the pieces "25" and
        // "3.3\r\n".
        while (i < text.size() && text[i] == ',')
            ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ',')
            ++i;
        if (i > start)
            pieces.push_back(text.substr(start, i - start));
    }
    return pieces;
}

// The resistance piece up to its first CR or LF, leading CRs and LFs skipped.
std::string_view cutAtLineEnd(std::string_view piece) {
    // "\r\n10k\r\nx" gives "10k", and a piece of only CRs and LFs gives an empty view.
    const size_t start = piece.find_first_not_of("\r\n");
    if (start == std::string_view::npos)
        return {};
    piece = piece.substr(start);
    return piece.substr(0, piece.find_first_of("\r\n"));
}

} // namespace

std::string_view trimText(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && isTrimmed(text[b]))
        ++b;
    while (e > b && isTrimmed(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

void RtTable::setRowCount(int rows) {
    m_rowCount = rows < 1 ? 1 : rows;
}

const std::string& RtTable::cell(int col, int row) const {
    // Out-of-range reads return this static, so the returned reference stays valid after the call.
    static const std::string empty;
    if (row < 0 || col < 0 || col > 1 || row >= static_cast<int>(m_cells.size()))
        return empty;
    return m_cells[row][col];
}

void RtTable::setCell(int col, int row, std::string text) {
    if (row < 0 || col < 0 || col > 1)
        return;
    // The store grows to reach the row and never shrinks, which keeps the texts of hidden rows.
    if (row >= static_cast<int>(m_cells.size()))
        m_cells.resize(row + 1);
    m_cells[row][col] = std::move(text);
}

std::string formatTemperatureStep(double temperature, double step) {
    double value = temperature + step;
    // 15 significant digits of the larger of the operands and the sum, not of
    // the sum alone: -9.9 + 10 comes out as 0.0999999999999996, whose last
    // digits are the operands' binary rounding, and the next temperature is 0.1.
    const double scale = std::max({std::fabs(temperature), std::fabs(step), std::fabs(value)});
    if (std::isfinite(value) && scale > 0) {
        // For -9.9 + 10 the scale is 10, so the decimals are 14 - 1 = 13, and 0.0999999999999996
        // rounds to 0.1000000000000. At a scale of 1e14 or more the decimals drop to 0 or below
        // and the sum is left unrounded.
        const int decimals = 14 - static_cast<int>(std::floor(std::log10(scale)));
        if (decimals > 0) {
            char fixed[512];
            const auto [end, ec] = std::to_chars(fixed, fixed + sizeof fixed, value,
                                                 std::chars_format::fixed, decimals);
            if (ec == std::errc())
                std::from_chars(fixed, end, value);
        }
    }
    // Rounding a tiny negative sum gives -0, which compares equal to 0 and is replaced by +0.
    if (value == 0)
        value = 0; // no "-0"
    char buf[64];
    // General format with precision 15 drops trailing zeros, so the 0.1 above becomes "0.1".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

RtEnterOutcome rtGridEnter(RtTable& table, GridCell current, const TempStep& step) {
    const int r = current.row;
    const bool tempBlank = table.isBlank(RtTable::kTemperature, r);
    const bool resBlank = table.isBlank(RtTable::kResistance, r);
    const bool lastRow = r >= table.rowCount() - 1;

    // The step is parsed before the row is looked at, so a bad step is reported even on an empty
    // row. A blank step text falls through to the plain cursor moves below.
    if (step.autoIncrement && !isBlankText(step.stepText)) {
        const auto delta = parseCell(step.stepText);
        if (!delta)
            return {current, RtEnterError::BadStep};
        if (tempBlank || resBlank)
            return {{tempBlank ? 0 : 1, r}, RtEnterError::None};
        if (!parseCell(table.cell(RtTable::kResistance, r)))
            return {current, RtEnterError::BadResistance};
        // The row is added only once the resistance has parsed. A temperature that then fails to
        // parse leaves the added row in place.
        if (lastRow)
            table.setRowCount(table.rowCount() + 1);
        const auto temperature = parseCell(table.cell(RtTable::kTemperature, r));
        if (!temperature)
            return {{0, r}, RtEnterError::BadTemperature};
        // With 25 and a resistance of 10 in row 1 and step "5", row 2 gets "30" and the cursor
        // goes to its resistance cell.
        table.setCell(RtTable::kTemperature, r + 1, formatTemperatureStep(*temperature, *delta));
        return {{1, r + 1}, RtEnterError::None};
    }

    if (tempBlank)
        return {{0, r}, RtEnterError::None};
    // Without the increment, Enter on a filled resistance moves to the next row's temperature.
    // Otherwise it moves from temperature to resistance in the same row.
    if (current.col == 1 && !resBlank) {
        if (!parseCell(table.cell(RtTable::kResistance, r)))
            return {current, RtEnterError::BadResistance};
        if (lastRow)
            table.setRowCount(table.rowCount() + 1);
        return {{0, r + 1}, RtEnterError::None};
    }
    return {{1, r}, RtEnterError::None};
}

void clearRtTable(RtTable& table) {
    // Starting with 4 rows, the resistances of rows 4, 3 and 2 are erased while the count drops to
    // 2, and then both cells of row 1.
    table.setCell(RtTable::kResistance, table.rowCount(), {});
    while (table.rowCount() > 2) {
        table.setRowCount(table.rowCount() - 1);
        table.setCell(RtTable::kResistance, table.rowCount(), {});
    }
    table.setCell(RtTable::kTemperature, 1, {});
    table.setCell(RtTable::kResistance, 1, {});
}

std::variant<std::vector<RtRecord>, RtFileError> readRtDataFile(const std::string& path) {
    File f = openFile(path, "rb");
    if (!f)
        return RtFileError{RtFileError::OpenFailed, std::strerror(errno)};
    std::vector<RtRecord> records;
    std::string piece;
    int c = 0;
    while (c != EOF) {
        // One read: up to 249 bytes, ending after an LF.
        piece.clear();
        // c keeps the last byte read. A 300-byte line is read as a piece of 249 bytes and one of
        // 51, and each is parsed as a line of its own.
        while (piece.size() < 249 && (c = std::fgetc(f.get())) != EOF) {
            piece.push_back(static_cast<char>(c));
            if (c == '\n')
                break;
        }
        // Empty only when EOF came before any byte.
        if (piece.empty())
            break;
        const auto pieces = commaPieces(piece);
        if (pieces.size() < 2)
            continue;
        // "25,10.5\r\n" gives "25" and "10.5". The temperature piece is kept untrimmed.
        const std::string_view resistance = cutAtLineEnd(pieces[1]);
        if (resistance.empty())
            continue;
        records.push_back({std::string(pieces[0]), std::string(resistance)});
    }
    // A folder opens like a file and fails on the first read.
    if (std::ferror(f.get()))
        return RtFileError{RtFileError::ReadFailed, std::strerror(errno)};
    return records;
}

namespace {

// The fields of one CSV line; quotes removed, nothing trimmed.
std::vector<std::string> csvFields(std::string_view line, char separator) {
    // Starts with one field, so a line without a separator gives a single field.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != '"')
                fields.back() += c;
            else if (i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += line[++i];
            else
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == separator) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

bool semicolonOutsideQuotes(std::string_view line) {
    bool quoted = false;
    // The first separator outside quotes decides: "T;R,x" gives ';' and "25,3;4" gives ','.
    for (const char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ';' && !quoted)
            return true;
        else if (c == ',' && !quoted)
            return false;
    }
    return false;
}

} // namespace

RtCsvResult readRtCsvText(std::string_view text) {
    RtCsvResult result;
    char separator = 0;
    bool first = true;
    size_t lineNumber = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // A last line without an LF is still read, and pos then runs past the end, which stops the
        // loop.
        pos = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (isBlankText(line))
            continue;
        // Chosen once, from the first non-blank line, and used for every later line.
        if (separator == 0)
            separator = semicolonOutsideQuotes(line) ? ';' : ',';
        const std::vector<std::string> fields = csvFields(line, separator);
        // Stops at the first one-field line. The records taken so far stay in the result next to
        // badLine.
        if (fields.size() < 2) {
            result.badLine = lineNumber;
            return result;
        }
        // Only the first non-blank line can be a header. "T,R" is dropped, and "25,10" is kept as
        // data.
        const bool header = first && !(parseCell(fields[0]) && parseCell(fields[1]));
        first = false;
        if (!header)
            result.records.push_back({fields[0], fields[1]});
    }
    return result;
}

void loadRtRecords(RtTable& table, const std::vector<RtRecord>& records) {
    int row = 1;
    for (const RtRecord& record : records) {
        table.setCell(RtTable::kTemperature, row, record.temperature);
        table.setCell(RtTable::kResistance, row, record.resistance);
        // From 2 rows with 3 records the count grows to 3, 4 and then 5, leaving row 4 shown after
        // the last record. Row 4 may show an older text, because later rows are not erased.
        if (row + 1 >= table.rowCount())
            table.setRowCount(table.rowCount() + 1);
        ++row;
    }
}

std::optional<RtFileError> writeRtDataFile(const std::string& path, const RtTable& table) {
    std::string text;
    for (int row = 1; row < table.rowCount(); ++row) {
        // A row with only one of its two cells filled is left out of the file.
        if (table.isBlank(RtTable::kTemperature, row) || table.isBlank(RtTable::kResistance, row))
            continue;
        text += trimText(table.cell(RtTable::kTemperature, row));
        text += ',';
        text += trimText(table.cell(RtTable::kResistance, row));
        text += "\r\n";
    }

    // Unbuffered: a buffered flush that writes only part of its bytes (a full
    // disk) still lets commit() succeed with a cut file. Writing the rest
    // again gets the system's reason.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return RtFileError{RtFileError::OpenFailed, file.errorString().toStdString()};
    qint64 written = 0;
    const auto size = static_cast<qint64>(text.size());
    // write may take fewer bytes than asked for, so the loop writes the rest. If it returns 0 or
    // -1, the function returns before commit, and the QSaveFile then discards its temporary file.
    while (written < size) {
        const qint64 n = file.write(text.data() + written, size - written);
        if (n <= 0)
            return RtFileError{RtFileError::WriteFailed, file.errorString().toStdString()};
        written += n;
    }
    if (!file.commit())
        return RtFileError{RtFileError::WriteFailed, file.errorString().toStdString()};
    return std::nullopt;
}
