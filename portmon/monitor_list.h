#pragma once

// What the port monitor page does with fetched records, apart from its
// widgets: the rows of the list, the log and saved-list lines, the filter it
// sends, its size settings and the time text of a record.

#include "portmon/capture_client.h"
#include "portmon/capture_records.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace portmon {

// Columns of the list: caption (sequence number), time, application,
// request, port, result, content.
inline constexpr int kMonitorColumns = 7;

struct MonitorRow {
    uint32_t sequence = 0;
    std::array<std::string, kMonitorColumns> columns;
    bool operator==(const MonitorRow&) const = default;
};

// The rows of the list. New requests are appended; a full list is emptied
// before the next one rather than trimmed, so adding stays cheap.
class MonitorRows {
public:
    enum class Outcome {
        NoFields, // an empty record text: nothing to show
        Added,    // a new request row at the end
        Updated,  // a completion merged into its row
        NotFound, // a completion whose row is gone
    };
    struct Result {
        Outcome outcome = Outcome::NoFields;
        bool cleared = false; // the list was emptied before the row was added
        size_t row = 0;       // the row added or updated
    };

    // maxLines: rows held before the list is emptied (0 behaves as 1).
    void setMaxLines(uint32_t maxLines) { m_maxLines = maxLines; }
    uint32_t maxLines() const { return m_maxLines; }

    // One record, its fields split by splitFields and its time text.
    Result apply(uint32_t sequence, const std::vector<std::string>& fields,
                 const std::string& timeText);

    void clear() { m_rows.clear(); }
    size_t size() const { return m_rows.size(); }
    const MonitorRow& at(size_t row) const { return m_rows[row]; }
    const std::vector<MonitorRow>& rows() const { return m_rows; }

private:
    std::vector<MonitorRow> m_rows;
    uint32_t m_maxLines = 64;
};

// The log file's line for a record: each field followed by a TAB, then CR LF;
// only CR LF for a completion whose row is gone or a record without fields.
std::string monitorLogLine(const std::vector<std::string>& fields, MonitorRows::Outcome outcome);

// The saved list's line for a row: the seven columns separated by TAB, CR LF.
std::string monitorSavedLine(const MonitorRow& row);

// The filter sent for the page's edits and boxes: an empty include means
// every request ("*"), an empty exclude none; both upper case. A text that
// does not fit its 127 bytes is refused rather than cut, since a cut pattern
// would match other requests.
struct FilterResult {
    std::optional<CaptureFilter> filter;
    std::string failure;
};
FilterResult monitorFilter(std::string_view include, std::string_view exclude, bool recordReads,
                           bool recordWrites);

// A size typed into the page: a number above the limit (as an unsigned
// number, so negative ones too) becomes the limit; a text that is not a
// number gives the default and the message to show.
struct SizeSetting {
    uint32_t value = 0;
    bool limited = false; // the edit is to show the limit
    std::string failure;  // not empty: show it, value is the default
};
SizeSetting parseDataLength(std::string_view text); // 8192 at most, default 64
SizeSetting parseMaxLines(std::string_view text);   // 999 at most, default 64

inline constexpr char kBadDataLengthMessage[] =
    QT_TRANSLATE_NOOP("PortMonitor", "非法的缓冲长度!请重新设置或用默认值：64");
inline constexpr char kBadMaxLinesMessage[] = QT_TRANSLATE_NOOP("PortMonitor", "请填入正确的数值!");

// The time column of a record: its local time of day; empty without a stamp.
std::string monitorTimeText(uint64_t fileTime);

// The number of captured events the agent reports lost in a notice record;
// nothing for any other record.
std::optional<uint64_t> lostEventCount(const CaptureRecord& record);

// The clock panel while captured events were lost: the time of day (at
// unixMs) and the number lost, short enough for the clock's panel.
std::string lostEventsPanelText(int64_t unixMs, uint64_t lost);

} // namespace portmon
