/*
 * Formats history records and writes them one at a time, flushing after each.
 */
#include "serial/history_file.h"

std::string historyRecord(const QDateTime& when, std::string_view tag, std::string_view data) {
    // Each record starts with its own line break, so the file begins with an empty line and has no
    // break after the last record.
    std::string record = "\r\n";
    record += when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString();
    record += '\t';
    record += tag;
    record += data;
    return record;
}

bool HistoryFile::open(const QString& path) {
    close();
    m_file.setFileName(path);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void HistoryFile::close() {
    if (m_file.isOpen())
        m_file.close();
}

bool HistoryFile::write(std::string_view tag, std::string_view data, const QDateTime& when) {
    if (!m_file.isOpen())
        return false;
    const std::string record = historyRecord(when, tag, data);
    const auto size = static_cast<qint64>(record.size());
    return m_file.write(record.data(), size) == size && m_file.flush();
}
