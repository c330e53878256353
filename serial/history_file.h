#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>

#include <string>
#include <string_view>

// Record tags of the communication history file.
inline constexpr std::string_view kSendTag = "Send:  ";
inline constexpr std::string_view kSendFileTag = "Send File:  ";
inline constexpr std::string_view kReceivedTag = "Received:  ";
// Received bytes that were lost at this point; the data is their number.
inline constexpr std::string_view kLostTag = "Lost:  ";

// One record: CR LF, the local date and time, a TAB, the tag and the data.
std::string historyRecord(const QDateTime& when, std::string_view tag, std::string_view data);

// The history file: created or truncated when opened, written in binary and
// flushed record by record, so that what was logged survives a crash.
class HistoryFile {
public:
    // False when the file cannot be created; errorString() says why.
    bool open(const QString& path);
    bool isOpen() const { return m_file.isOpen(); }
    void close();
    QString fileName() const { return m_file.fileName(); }
    QString errorString() const { return m_file.errorString(); }

    // False when the record could not be written whole.
    bool write(std::string_view tag, std::string_view data,
               const QDateTime& when = QDateTime::currentDateTime());

private:
    QFile m_file;
};
