// The texts' language from the locale variables, by gettext's rules: Japanese
// (the original) unless English is asked for in a locale that is not C.
#include <gtest/gtest.h>

#include <string>

#include "ui_language.h"

namespace {

// One row of the table. Each of the four variables is a nullptr for unset or a string for set, and
// the cases treat an empty string as unset. The name becomes the test's name.
struct LocaleCase {
    const char* name;
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    UiLanguage expected;
};

// GoogleTest finds this overload in the same namespace and uses it to print a failing parameter,
// so a failure shows the case's name and not the struct's raw bytes.
void PrintTo(const LocaleCase& c, std::ostream* os)
{
    *os << c.name;
}

// Short aliases keep each row of the table on one line.
const UiLanguage ja = UiLanguage::Japanese;
const UiLanguage en = UiLanguage::English;

// Precedence as the rows expect it: LC_ALL, then LC_MESSAGES, then LANG give the locale. A C,
// C.UTF-8, C.utf8 or POSIX locale, or none at all, gives Japanese even when LANGUAGE says en.
// Otherwise a non-empty LANGUAGE list replaces the locale. Its first entry whose language has
// texts decides: "fr:en_GB:ja" gives English, and "de:fr" gives Japanese even over an English
// LANG. Only a language part of exactly "en" counts, so "eng_XX" stays Japanese.
const LocaleCase kCases[] = {
    {"AllUnset", nullptr, nullptr, nullptr, nullptr, ja},
    {"AllEmpty", "", "", "", "", ja},
    {"LangEnglish", nullptr, nullptr, nullptr, "en_US.UTF-8", en},
    {"LangBritish", nullptr, nullptr, nullptr, "en_GB", en},
    {"LangPlainEn", nullptr, nullptr, nullptr, "en", en},
    {"LangEnglishModifier", nullptr, nullptr, nullptr, "en@shaw", en},
    {"LangJapanese", nullptr, nullptr, nullptr, "ja_JP.UTF-8", ja},
    {"LangC", nullptr, nullptr, nullptr, "C", ja},
    {"LangCUtf8", nullptr, nullptr, nullptr, "C.UTF-8", ja},
    {"LangCutf8Lower", nullptr, nullptr, nullptr, "C.utf8", ja},
    {"LangPosix", nullptr, nullptr, nullptr, "POSIX", ja},
    {"LangGermanHasNoTexts", nullptr, nullptr, nullptr, "de_DE.UTF-8", ja},
    {"LangEndonymLookalike", nullptr, nullptr, nullptr, "eng_XX", ja},
    {"LcMessagesOverLang", nullptr, nullptr, "en_US.UTF-8", "ja_JP.UTF-8", en},
    {"LcMessagesJapaneseOverLang", nullptr, nullptr, "ja_JP.UTF-8", "en_US.UTF-8", ja},
    {"LcAllOverAll", nullptr, "ja_JP.UTF-8", "en_US.UTF-8", "en_US.UTF-8", ja},
    {"LcAllEnglish", nullptr, "en_US.UTF-8", "ja_JP.UTF-8", "C", en},
    {"LcAllCSilencesLang", nullptr, "C", nullptr, "en_US.UTF-8", ja},
    {"EmptyLcAllIsUnset", nullptr, "", nullptr, "en_US.UTF-8", en},
    {"LanguageListFirstKnown", "fr:en_GB:ja", nullptr, nullptr, "de_DE.UTF-8", en},
    {"LanguageListJapaneseFirst", "ja:en", nullptr, nullptr, "en_US.UTF-8", ja},
    {"LanguageReplacesLocale", "de:fr", nullptr, nullptr, "en_US.UTF-8", ja},
    {"LanguageEmptyEntries", "::en", nullptr, nullptr, "ja_JP.UTF-8", en},
    {"LanguageIgnoredInCLocale", "en", nullptr, nullptr, "C.UTF-8", ja},
    {"LanguageIgnoredWithoutLocale", "en", nullptr, nullptr, nullptr, ja},
    {"EmptyLanguageIsUnset", "", nullptr, nullptr, "en_US.UTF-8", en},
};

class UiLanguageTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(UiLanguageTest, FollowsTheLocaleVariables)
{
    // Each variable is copied into UiLocaleVariables as it stands, so unset and empty reach
    // UiLanguageChoose as distinct values.
    const LocaleCase& c = GetParam();
    UiLocaleVariables vars;
    vars.language = c.language;
    vars.lcAll = c.lcAll;
    vars.lcMessages = c.lcMessages;
    vars.lang = c.lang;
    EXPECT_EQ(UiLanguageChoose(vars), c.expected);
}

// The generator names each instance after the row's name. GoogleTest requires these names to be
// unique and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Environments, UiLanguageTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LocaleCase>& info) {
                             return std::string(info.param.name);
                         });

// Each language maps to its two-letter code.
TEST(UiLanguageCodeTest, NamesThePictureFolders)
{
    EXPECT_STREQ(UiLanguageCode(UiLanguage::English), "en");
    EXPECT_STREQ(UiLanguageCode(UiLanguage::Japanese), "ja");
}

} // namespace
