/*
 * Tests how the interface language is read from a code and chosen at start-up. A command-line
 * choice beats the saved setting, and the saved setting beats the system locale. A locale counts
 * as Chinese only when it starts with "zh", in any letter case, and then ends or goes on with a
 * separator.
 */
#include "app/language.h"

#include <gtest/gtest.h>

namespace {

constexpr auto zh = UiLanguage::Chinese;
constexpr auto en = UiLanguage::English;

TEST(LanguageFromCode, ReadsTheTwoCodesOnly) {
    EXPECT_EQ(languageFromCode("zh"), zh);
    // Surrounding spaces and letter case are ignored, but a region suffix, a whole word or a
    // single letter is refused.
    EXPECT_EQ(languageFromCode(" EN "), en);
    for (const char* bad : {"", "de", "zh_CN", "english", "e"})
        EXPECT_EQ(languageFromCode(bad), std::nullopt) << bad;
    // Each code written by languageCode must read back as the same language.
    EXPECT_EQ(languageFromCode(languageCode(zh)), zh);
    EXPECT_EQ(languageFromCode(languageCode(en)), en);
}

TEST(ChooseLanguage, CommandLineThenSettingsThenSystem) {
    EXPECT_EQ(chooseLanguage(en, zh, "zh_CN"), en);
    EXPECT_EQ(chooseLanguage(zh, en, "en_US"), zh);
    EXPECT_EQ(chooseLanguage(std::nullopt, en, "zh_CN"), en);
    EXPECT_EQ(chooseLanguage(std::nullopt, zh, "C"), zh);
}

TEST(ChooseLanguage, SystemLocaleZhMeansChinese) {
    for (const char* locale : {"zh", "zh_CN", "zh_TW.UTF-8", "ZH_hk", "zh-Hans"})
        EXPECT_EQ(chooseLanguage(std::nullopt, std::nullopt, locale), zh) << locale;
    for (const char* locale : {"", "C", "POSIX", "en_US", "de_DE.UTF-8", "zu_ZA", "zha"})
        EXPECT_EQ(chooseLanguage(std::nullopt, std::nullopt, locale), en) << locale;
}

} // namespace
