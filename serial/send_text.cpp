/*
 * Maps the three text encodings to display names and Qt converter names. Turns send-memo text into
 * outgoing bytes and per-line history records, and builds the file-send progress line.
 */
#include "serial/send_text.h"

#include <QCoreApplication>
#include <QStringEncoder>
#include <QStringList>

#include <algorithm>

const std::vector<QString>& textEncodingNames() {
    static const std::vector<QString> names{QStringLiteral("UTF-8"), QStringLiteral("GB18030"),
                                            QStringLiteral("Latin-1")};
    return names;
}

// Compares the trimmed name case-insensitively. A name's index in textEncodingNames() is taken as
// the enum value, so that list must follow the enum's order.
std::optional<TextEncoding> textEncodingNamed(const QString& name) {
    const auto& names = textEncodingNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return static_cast<TextEncoding>(i);
    return std::nullopt;
}

QString textEncodingName(TextEncoding encoding) {
    return textEncodingNames().at(static_cast<size_t>(encoding));
}

const char* converterName(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Gb18030:
        return "GB18030";
    case TextEncoding::Latin1:
        return "ISO-8859-1";
    case TextEncoding::Utf8:
        break;
    }
    return "UTF-8";
}

namespace {

// Falls back to UTF-8 bytes when Qt has no converter of that name.
QByteArray encoded(const QString& text, TextEncoding encoding) {
    QStringEncoder encoder(converterName(encoding));
    return encoder.isValid() ? QByteArray(encoder.encode(text)) : text.toUtf8();
}

} // namespace

QByteArray sendBytes(const QString& memoText, TextEncoding encoding) {
    QByteArray bytes = encoded(memoText, encoding);
    // CR LF first becomes LF so the next step does not double it: "a\r\nb\nc" gives "a\r\nb\r\nc".
    // A lone CR stays as it is.
    bytes.replace("\r\n", "\n");
    bytes.replace('\n', "\r\n");
    return bytes;
}

std::vector<std::string> sendLines(const QString& memoText, TextEncoding encoding) {
    std::vector<std::string> lines;
    if (memoText.isEmpty())
        return lines;
    QString text = memoText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Only one final break is dropped: "a\nb\n" gives two lines, and "\n" gives one empty line.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    for (const QString& line : text.split(QLatin1Char('\n')))
        lines.push_back(encoded(line, encoding).toStdString());
    return lines;
}

QString sendProgressText(int64_t sent, int64_t total, int64_t elapsedMs) {
    sent = std::clamp<int64_t>(sent, 0, std::max<int64_t>(total, 0));
    // A zero or negative total counts as 100 percent.
    const int64_t percent = total > 0 ? sent * 100 / total : 100;
    QString text =
        QCoreApplication::translate("SerialMessages", "%1/%2 字节 %3%")
            .arg(QString::number(sent), QString::number(total), QString::number(percent));
    if (sent > 0 && sent < total && elapsedMs > 0) {
        // The remaining time comes from the average rate, rounded up to whole seconds. For
        // example, 250 of 1000 bytes in 3000 ms gives (750*3000/250+999)/1000 = 9 s, shown as
        // 0:09.
        const int64_t leftSeconds = ((total - sent) * elapsedMs / sent + 999) / 1000;
        text += QCoreApplication::translate("SerialMessages", " 剩余 %1:%2")
                    .arg(QString::number(leftSeconds / 60),
                         QStringLiteral("%1").arg(leftSeconds % 60, 2, 10, QLatin1Char('0')));
    }
    return text;
}
