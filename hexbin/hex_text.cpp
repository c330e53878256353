/*
 * Builds the C or assembler byte tables of the HEX/BIN page from raw bytes or from Intel HEX data
 * records. TableWriter appends one line per value to a caller's string, and BinToText and
 * HexToText feed it while polling the hooks for cancel and progress. The two file functions read a
 * whole file first, then map a failure, a cancel or a table above kTextTableLimit to a
 * TableFileProblem.
 */
#include "hexbin/hex_text.h"

#include "hexbin/hex_digits.h"

#include <cstdio>
#include <unistd.h>

namespace {

// Cancel and progress are looked at once per this many bytes.
constexpr size_t kStep = 64 * 1024;

// Appends the table to one text, one line per value; a value is its two
// digits as they should appear.
class TableWriter {
public:
    // Clears the target first; count must be the total number of values, as it decides which line
    // is last.
    TableWriter(const CodeOutputOptions& options, size_t count, std::string& out)
        : m_options(options), m_count(count), m_out(out) {
        m_out.clear();
        // Value, comment and index of one line, plus the assembler words.
        m_out.reserve(40 + count * (20 + options.dataDefine.size() + options.hexMarker.size()));
        m_out.append(options.language == CodeLanguage::C ? "const unsigned char BinCode[]={"
                                                         : "BinTable:");
    }

    void add(std::string_view digits) {
        char index[24];
        // The index comment is the value's position in uppercase hex, e.g. the 27th value (index
        // 26) gets 1A.
        std::snprintf(index, sizeof index, "%zX", m_index);
        m_out.push_back('\n');
        if (m_options.language == CodeLanguage::C) {
            // The flag is true for every value but the last, so the final C line can differ from
            // the others.
            m_out.append(codeDataLine(m_options, digits, m_index + 1 < m_count, "\t\t", index));
        } else {
            // A leading 0 makes every value begin with a digit.
            const char value[3] = {'0', digits[0], digits[1]};
            m_out.append(codeDataLine(m_options, std::string_view(value, 3), false, "\t\t", index));
        }
        ++m_index;
    }

    void finish() { m_out.append(m_options.language == CodeLanguage::C ? "\n};\n" : "\n"); }

private:
    const CodeOutputOptions& m_options;
    size_t m_count;
    std::string& m_out;
    size_t m_index = 0;
};

} // namespace

std::string BinToText(std::span<const uint8_t> bytes, const CodeOutputOptions& options,
                      const WorkHooks& hooks) {
    std::string text;
    TableWriter writer(options, bytes.size(), text);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Cancel and progress are checked only at multiples of kStep, e.g. at 0, 65536, 131072 and
        // 196608 for 200000 bytes; a cancel returns an empty string, not a partial table.
        if (i % kStep == 0) {
            if (hooks.cancelled())
                return {};
            hooks.report(i, bytes.size());
        }
        const char digits[2] = {kUpperHexDigits[bytes[i] >> 4], kUpperHexDigits[bytes[i] & 0xF]};
        writer.add(std::string_view(digits, 2));
    }
    writer.finish();
    return text;
}

HexTextResult HexToText(std::string_view hexText, const CodeOutputOptions& options,
                        const WorkHooks& hooks) {
    HexTextResult result;
    // A first pass counts the values, so that the last one, wherever the
    // reading stops, is known when it is written.
    const HexWalkResult walk = walkHexRecords(
        hexText, [&](const HexRecord& record) { result.dataBytes += record.length; });
    result.status = walk.status;
    result.line = walk.line;
    // A table above the limit or a cancel returns the count, status and line with no text.
    if (result.dataBytes > kTextTableLimit || hooks.cancelled())
        return result;
    TableWriter writer(options, result.dataBytes, result.text);
    size_t done = 0;
    walkHexRecords(hexText, [&](const HexRecord& record) {
        for (size_t i = 0; i < record.length; ++i)
            writer.add(record.digits.substr(2 * i, 2));
        done += record.length;
        hooks.report(done, result.dataBytes);
    });
    writer.finish();
    return result;
}

TableFileResult binFileToText(const std::string& path, const CodeOutputOptions& options,
                              const WorkHooks& hooks) {
    TableFileResult result;
    uint64_t size = 0;
    // The descriptor is only used to reject non-regular files and learn the size before reading,
    // so it is closed at once.
    const int fd = openRegularFile(path, result.failure, &size);
    if (fd < 0) {
        result.problem = TableFileProblem::Unreadable;
        return result;
    }
    ::close(fd);
    if (size > kTextTableLimit) {
        result.problem = TableFileProblem::TooLarge;
        return result;
    }
    const FileBytes bytes = readWholeFile(path, hooks);
    if (!bytes.ok()) {
        result.problem = bytes.failure.problem == FileProblem::Cancelled
                             ? TableFileProblem::Cancelled
                             : TableFileProblem::Unreadable;
        result.failure = bytes.failure;
        return result;
    }
    // The size is checked again on the bytes actually read, since the file can change between the
    // two opens.
    if (bytes.bytes.size() > kTextTableLimit) {
        result.problem = TableFileProblem::TooLarge;
        return result;
    }
    result.table.text = BinToText(bytes.bytes, options, hooks);
    result.table.dataBytes = bytes.bytes.size();
    // BinToText returns an empty text on cancel, so a cancel seen here marks the result Cancelled.
    if (hooks.cancelled())
        result.problem = TableFileProblem::Cancelled;
    return result;
}

TableFileResult hexFileToText(const std::string& path, const CodeOutputOptions& options,
                              const WorkHooks& hooks) {
    TableFileResult result;
    const FileBytes bytes = readWholeFile(path, hooks);
    if (!bytes.ok()) {
        result.problem = bytes.failure.problem == FileProblem::Cancelled
                             ? TableFileProblem::Cancelled
                             : TableFileProblem::Unreadable;
        result.failure = bytes.failure;
        return result;
    }
    result.table = HexToText(
        std::string_view(reinterpret_cast<const char*>(bytes.bytes.data()), bytes.bytes.size()),
        options, hooks);
    // A cancel outranks TooLarge; HEX input is judged against the limit only by its counted data
    // bytes.
    if (hooks.cancelled())
        result.problem = TableFileProblem::Cancelled;
    else if (result.table.dataBytes > kTextTableLimit)
        result.problem = TableFileProblem::TooLarge;
    return result;
}
