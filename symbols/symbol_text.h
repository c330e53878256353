#pragma once

#include <QCoreApplication>
#include <QString>

#include <initializer_list>
#include <string>

// A message of the symbol readers in the interface's language: `source`
// (marked with QT_TRANSLATE_NOOP("Symbols", ...)) translated, then each %1 to
// %9 replaced by that argument in one pass, so that a '%' inside an argument
// (a file name, say) is never taken for a place holder.
inline std::string symbolText(const char* source, std::initializer_list<std::string> args = {}) {
    const std::string text = QCoreApplication::translate("Symbols", source).toStdString();
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const size_t n = static_cast<size_t>(text[i + 1] - '1');
            if (n < args.size()) {
                out += *(args.begin() + n);
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}
