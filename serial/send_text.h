#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How the terminal turns its text into bytes and back.
enum class TextEncoding { Utf8, Gb18030, Latin1 };
// The names the page offers and the settings file keeps, in enum order.
const std::vector<QString>& textEncodingNames();
// The encoding of a name (case ignored); nullopt when unknown.
std::optional<TextEncoding> textEncodingNamed(const QString& name);
QString textEncodingName(TextEncoding encoding);
// Qt's converter name for it.
const char* converterName(TextEncoding encoding);

// The send memo's text as it goes out: in `encoding`, CR LF between lines.
QByteArray sendBytes(const QString& memoText, TextEncoding encoding = TextEncoding::Utf8);

// The memo's lines in `encoding`, one history record each; a final line
// break ends the last line and starts none.
std::vector<std::string> sendLines(const QString& memoText,
                                   TextEncoding encoding = TextEncoding::Utf8);

// File sending's progress line: bytes sent of the total, the percentage and,
// once something has gone out, the time left at the rate so far.
QString sendProgressText(int64_t sent, int64_t total, int64_t elapsedMs);
