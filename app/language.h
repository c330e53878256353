#pragma once

#include <optional>
#include <string>
#include <string_view>

// The interface language. Chinese is the language the texts are written in;
// English comes from the compiled catalogue.
enum class UiLanguage { Chinese, English };

// Where the chosen language is kept in the settings file.
inline constexpr const char* kLanguageSection = "Options";
inline constexpr const char* kLanguageKey = "Language";

// "zh" or "en" (ASCII case ignored, blanks around allowed); nothing otherwise.
std::optional<UiLanguage> languageFromCode(std::string_view code);
// "zh" or "en".
const char* languageCode(UiLanguage language);

// The language to show: the command line's choice first, then the one kept
// in the settings file, else the system's: Chinese for a "zh" locale
// (zh_CN, zh_TW.UTF-8, ...), English for any other.
UiLanguage chooseLanguage(std::optional<UiLanguage> commandLine, std::optional<UiLanguage> stored,
                          std::string_view systemLocaleName);
