// The language of the player-visible texts that have translations (the
// launcher's captions, the title menu's picture rows). Japanese is the
// original and the fallback; English is the one translation.
//
// Chosen from the environment the way gettext chooses a message catalogue,
// but from the variables themselves, so that it works on a machine where the
// locale was never generated (setlocale would fail there and say "C"):
//  - the messages locale is the first non-empty of LC_ALL, LC_MESSAGES, LANG;
//  - when it is unset, "C", "POSIX" or a C locale with a code set ("C.UTF-8"),
//    the original texts are shown and LANGUAGE is ignored;
//  - otherwise the first entry of the colon-separated LANGUAGE list that has
//    texts here wins, else the original (the list replaces the locale, as in
//    gettext); without LANGUAGE, the messages locale's own language if it has
//    texts here, else the original.
// A locale name is language[_territory][.codeset][@modifier]; only the language
// counts ("en_GB.UTF-8" and "en" are English).
#pragma once

enum class UiLanguage { Japanese, English };

struct UiLocaleVariables {
    const char* language = nullptr;   // LANGUAGE
    const char* lcAll = nullptr;      // LC_ALL
    const char* lcMessages = nullptr; // LC_MESSAGES
    const char* lang = nullptr;       // LANG
};

UiLanguage UiLanguageChoose(const UiLocaleVariables& vars);

// UiLanguageChoose over this process's environment, read once and kept.
UiLanguage UiLanguageForThisRun();

// "ja" or "en": the name of a language's picture folder under image/.
const char* UiLanguageCode(UiLanguage language);
