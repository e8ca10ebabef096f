#pragma once

#include <juce_core/juce_core.h>

/** The interface's language. Every text the user reads is written in the
    program's Chinese; translate() gives its English form when English is the
    language, from one table keyed by the Chinese text (EnglishTexts.cpp).
    A text without an English entry stays Chinese, so a missing entry never
    loses a text. Names the user gave (effects, categories, sounds), stored
    files and message codes never pass through here.

    The language is chosen once at start-up (setting "Language", else the
    locale) and is then read-only: any thread may translate. */
namespace Translation
{
    enum class Language { chinese, english };

    /** The setting "Language" in set.ini: 0 follow the locale (default), 1 Chinese, 2 English. */
    enum Choice { followLocale = 0, chooseChinese = 1, chooseEnglish = 2 };
    inline constexpr const char* choiceKey = "Language";

    /** The language the locale asks for: the first of LC_ALL, LC_MESSAGES,
        LANG that is set decides; Chinese for "zh..." , English otherwise (also
        for "C" and an unset locale). */
    Language fromLocale (const juce::String& lcAll, const juce::String& lcMessages, const juce::String& lang);
    /** ZUV_LANGUAGE ("zh", "en") when set, else the locale. */
    Language fromEnvironment();

    Language resolve (int choice, Language localeLanguage) noexcept;

    /** Makes the language the one the stored choice (setting "Language") and the
        environment give. */
    void chooseAtStartUp (int storedChoice);

    Language current() noexcept;
    void setCurrent (Language) noexcept;   // start-up and tests

    /** The text in the current language. */
    juce::String translate (const juce::String& chinese);

    /** The English entry of a Chinese text, empty when the table has none. */
    juce::String englishFor (const juce::String& chinese);

    /** Every Chinese text the table translates (tests check them). */
    juce::StringArray tableKeys();
}

/** The text given as UTF-8 Chinese in the current language. */
juce::String tr8 (const char* utf8Chinese);
juce::String tr8 (const juce::String& chinese);
