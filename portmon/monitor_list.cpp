/*
 * Holds the port monitor's logic apart from its widgets. MonitorRows turns each parsed record into
 * a new row or merges it into the row it completes. The free functions word a record for the log
 * file or the saved list, build and check the capture filter, read the size edits, and format
 * record times and the lost-event count. A record with a non-empty first field is a request; one
 * whose first field is empty completes the earlier request with the same sequence number. Only
 * MonitorRows keeps state.
 */
#include "portmon/monitor_list.h"

#include "app/text_to_int.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <cctype>

namespace portmon {
namespace {

// Fields 1 to 5 of a record go into columns 2 to 6; further fields are not
// shown (the log line still carries them).
constexpr size_t kFirstFieldColumn = 2;
// 7 columns minus the 2 for number and time leave 5 shown fields.
constexpr size_t kShownFields = kMonitorColumns - kFirstFieldColumn;

// toupper works byte by byte, so UTF-8 multibyte bytes pass through and the length stays the same.
std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A text that is not a number gives 64 and the failure message. A number above the limit gives the
// limit, marked limited: with limit 999, "5000" gives 999 and "abc" gives 64.
SizeSetting parseSize(std::string_view text, uint32_t limit, const char* failure) {
    const auto number = tryTextToInt(text);
    if (!number)
        return {64, false, failure};
    const auto value = static_cast<uint32_t>(*number);
    if (value > limit)
        return {limit, true, {}};
    return {value, false, {}};
}

} // namespace

MonitorRows::Result MonitorRows::apply(uint32_t sequence, const std::vector<std::string>& fields,
                                       const std::string& timeText) {
    Result result;
    if (fields.empty())
        return result;
    // A non-empty first field opens a new request row.
    if (!fields[0].empty()) {
        // With maxLines 3 and three rows, the list is emptied and the new row becomes row 0. With
        // maxLines 0 the test always holds, so at most one row remains. cleared is set only when
        // rows were actually dropped.
        if (m_rows.size() >= m_maxLines) {
            result.cleared = !m_rows.empty();
            m_rows.clear();
        }
        MonitorRow row;
        row.sequence = sequence;
        row.columns[0] = std::to_string(sequence);
        row.columns[1] = timeText;
        for (size_t i = 0; i < std::min(fields.size(), kShownFields); ++i)
            row.columns[kFirstFieldColumn + i] = fields[i];
        m_rows.push_back(std::move(row));
        result.outcome = Outcome::Added;
        result.row = m_rows.size() - 1;
        return result;
    }
    // Rows are appended in rising sequence order, so the backward scan can stop at the first older
    // row. A completion whose row was dropped by a clear finds nothing.
    for (size_t i = m_rows.size(); i-- > 0;) {
        MonitorRow& row = m_rows[i];
        if (row.sequence < sequence)
            break;
        if (row.sequence != sequence)
            continue;
        // Field 0 is the empty completion marker. Fields 1 to 4 land in columns 3 to 6, and only
        // non-empty ones overwrite, so columns the completion leaves blank keep the request's
        // values.
        for (size_t f = 1; f < std::min(fields.size(), kShownFields); ++f) {
            if (!fields[f].empty())
                row.columns[kFirstFieldColumn + f] = fields[f];
        }
        result.outcome = Outcome::Updated;
        result.row = i;
        return result;
    }
    result.outcome = Outcome::NotFound;
    return result;
}

std::string monitorLogLine(const std::vector<std::string>& fields, MonitorRows::Outcome outcome) {
    std::string line;
    // NoFields and NotFound still give a CR LF, so the log gets one line for every record.
    if (outcome == MonitorRows::Outcome::Added || outcome == MonitorRows::Outcome::Updated) {
        for (const std::string& field : fields) {
            line += field;
            line += '\t';
        }
    }
    line += "\r\n";
    return line;
}

std::string monitorSavedLine(const MonitorRow& row) {
    std::string line;
    for (size_t i = 0; i < row.columns.size(); ++i) {
        if (i > 0)
            line += '\t';
        line += row.columns[i];
    }
    line += "\r\n";
    return line;
}

FilterResult monitorFilter(std::string_view include, std::string_view exclude, bool recordReads,
                           bool recordWrites) {
    CaptureFilter filter;
    // Upper-cased, presumably to match the upper-case request names the agent uses.
    filter.include = include.empty() ? std::string("*") : upper(include);
    filter.exclude = upper(exclude);
    filter.recordReads = recordReads;
    filter.recordWrites = recordWrites;
    // Length is checked in bytes after upper-casing, which leaves the length unchanged. One byte
    // of kFilterTextSize stays free for the terminating NUL.
    for (const std::string* text : {&filter.include, &filter.exclude}) {
        if (text->size() > kFilterTextSize - 1)
            return {std::nullopt, QCoreApplication::translate("PortMonitor", "过滤条件太长: %1")
                                      .arg(QString::fromStdString(*text))
                                      .toStdString()};
    }
    return {filter, {}};
}

SizeSetting parseDataLength(std::string_view text) {
    return parseSize(text, kMaxDataLength, kBadDataLengthMessage);
}

SizeSetting parseMaxLines(std::string_view text) {
    return parseSize(text, 999, kBadMaxLinesMessage);
}

std::string monitorTimeText(uint64_t fileTime) {
    if (fileTime == 0)
        return {};
    // QDateTime gives the time in the machine's local time zone.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(unixMsFromFileTime(fileTime));
    return local.toString(QStringLiteral("HH:mm:ss")).toStdString();
}

std::optional<uint64_t> lostEventCount(const CaptureRecord& record) {
    if (record.kind != kRecordNotice)
        return std::nullopt;
    const auto fields = splitFields(record.text);
    // "zantrel-portmond", "EVENTS LOST" or "RECORDS LOST", "", "<n> ...".
    if (fields.size() < 4 || fields[1].find("LOST") == std::string::npos)
        return std::nullopt;
    uint64_t n = 0;
    size_t i = 0;
    // Only leading digits count: "12 events" gives 12, while a text that starts with a non-digit,
    // or an empty one, gives nothing.
    for (; i < fields[3].size() && std::isdigit(static_cast<unsigned char>(fields[3][i])); ++i)
        n = n * 10 + uint64_t(fields[3][i] - '0');
    if (i == 0)
        return std::nullopt;
    return n;
}

std::string lostEventsPanelText(int64_t unixMs, uint64_t lost) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(unixMs);
    return QCoreApplication::translate("PortMonitor", "%1 丢失:%2")
        .arg(local.toString(QStringLiteral("HH:mm:ss")), QString::number(lost))
        .toStdString();
}

} // namespace portmon
