/*
 * Maps the two-letter interface codes to UiLanguage and back, and picks the language to show at
 * start-up. languageFromCode trims blanks and compares without ASCII case, so " ZH " reads as
 * Chinese. chooseLanguage takes the command line's value, then the stored one, and only then looks
 * at the system locale name.
 */
#include "app/language.h"

#include <cctype>

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

std::optional<UiLanguage> languageFromCode(std::string_view code) {
    code = trimmed(code);
    if (sameIgnoringCase(code, "zh"))
        return UiLanguage::Chinese;
    if (sameIgnoringCase(code, "en"))
        return UiLanguage::English;
    return std::nullopt;
}

const char* languageCode(UiLanguage language) {
    return language == UiLanguage::Chinese ? "zh" : "en";
}

UiLanguage chooseLanguage(std::optional<UiLanguage> commandLine, std::optional<UiLanguage> stored,
                          std::string_view systemLocaleName) {
    if (commandLine)
        return *commandLine;
    if (stored)
        return *stored;
    // substr gives the whole name when it is shorter than two characters, and sameIgnoringCase
    // then fails on size. The third character is read only once the prefix matched, so
    // "zh_TW.UTF-8" gives Chinese while "zhx" gives English.
    const std::string_view prefix = systemLocaleName.substr(0, 2);
    const bool chinese = sameIgnoringCase(prefix, "zh") &&
                         (systemLocaleName.size() == 2 || systemLocaleName[2] == '_' ||
                          systemLocaleName[2] == '-' || systemLocaleName[2] == '.');
    return chinese ? UiLanguage::Chinese : UiLanguage::English;
}
