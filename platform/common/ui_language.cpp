// Which language the player's environment asks for, by gettext's rules.
#include "ui_language.h"

#include <cstdlib>
#include <cstring>

namespace {

bool Set(const char* value)
{
    return value != nullptr && value[0] != '\0';
}

// "C", "POSIX", and "C" with a code set or modifier ("C.UTF-8", "C.utf8").
bool IsCLocale(const char* name)
{
    if (std::strcmp(name, "POSIX") == 0)
        return true;
    return name[0] == 'C' && (name[1] == '\0' || name[1] == '.' || name[1] == '@');
}

// Whether the language part of a locale name (up to '_', '.', '@' or the end
// of the entry at end) is one we have texts for.
bool LanguageOf(const char* name, const char* end, UiLanguage* out)
{
    size_t n = 0;
    while (name + n < end && name[n] != '_' && name[n] != '.' && name[n] != '@')
        ++n;
    if (n == 2 && std::strncmp(name, "ja", 2) == 0) {
        *out = UiLanguage::Japanese;
        return true;
    }
    if (n == 2 && std::strncmp(name, "en", 2) == 0) {
        *out = UiLanguage::English;
        return true;
    }
    return false;
}

} // namespace

UiLanguage UiLanguageChoose(const UiLocaleVariables& vars)
{
    const char* messages = Set(vars.lcAll) ? vars.lcAll
                           : Set(vars.lcMessages) ? vars.lcMessages
                           : Set(vars.lang)       ? vars.lang
                                                  : nullptr;
    if (messages == nullptr || IsCLocale(messages))
        return UiLanguage::Japanese;
    UiLanguage found = UiLanguage::Japanese;
    if (Set(vars.language)) {
        const char* p = vars.language;
        while (*p != '\0') {
            const char* end = std::strchr(p, ':');
            if (end == nullptr)
                end = p + std::strlen(p);
            if (end > p && LanguageOf(p, end, &found))
                return found;
            p = *end == ':' ? end + 1 : end;
        }
        // As gettext: the list replaces the locale's language.
        return UiLanguage::Japanese;
    }
    if (LanguageOf(messages, messages + std::strlen(messages), &found))
        return found;
    return UiLanguage::Japanese;
}

UiLanguage UiLanguageForThisRun()
{
    static const UiLanguage language = [] {
        UiLocaleVariables vars;
        vars.language = std::getenv("LANGUAGE");
        vars.lcAll = std::getenv("LC_ALL");
        vars.lcMessages = std::getenv("LC_MESSAGES");
        vars.lang = std::getenv("LANG");
        return UiLanguageChoose(vars);
    }();
    return language;
}

const char* UiLanguageCode(UiLanguage language)
{
    return language == UiLanguage::English ? "en" : "ja";
}
