#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// The send memo's text as it goes out: UTF-8 with CR LF between lines.
QByteArray sendBytes(const QString& memoText);

// The memo's lines, one history record each; a final line break ends the last
// line and starts none.
std::vector<std::string> sendLines(const QString& memoText);

// File sending's progress line: bytes sent of the total, the percentage and,
// once something has gone out, the time left at the rate so far.
QString sendProgressText(int64_t sent, int64_t total, int64_t elapsedMs);
