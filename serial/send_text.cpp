#include "serial/send_text.h"

#include <QStringList>

#include <algorithm>

QByteArray sendBytes(const QString& memoText) {
    QByteArray bytes = memoText.toUtf8();
    bytes.replace("\r\n", "\n");
    bytes.replace('\n', "\r\n");
    return bytes;
}

std::vector<std::string> sendLines(const QString& memoText) {
    std::vector<std::string> lines;
    if (memoText.isEmpty())
        return lines;
    QString text = memoText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    for (const QString& line : text.split(QLatin1Char('\n')))
        lines.push_back(line.toStdString());
    return lines;
}

QString sendProgressText(int64_t sent, int64_t total, int64_t elapsedMs) {
    sent = std::clamp<int64_t>(sent, 0, std::max<int64_t>(total, 0));
    const int64_t percent = total > 0 ? sent * 100 / total : 100;
    QString text = QStringLiteral("%1/%2 字节 %3%").arg(sent).arg(total).arg(percent);
    if (sent > 0 && sent < total && elapsedMs > 0) {
        const int64_t leftSeconds = ((total - sent) * elapsedMs / sent + 999) / 1000;
        text += QStringLiteral(" 剩余 %1:%2")
                    .arg(leftSeconds / 60)
                    .arg(leftSeconds % 60, 2, 10, QLatin1Char('0'));
    }
    return text;
}
