#include "App/Translation.h"
#include "App/EnglishTexts.h"

#include <atomic>
#include <unordered_map>

namespace
{
    std::atomic<Translation::Language> language { Translation::Language::chinese };

    const std::unordered_map<std::string, juce::String>& englishTable()
    {
        static const auto table = [] {
            std::unordered_map<std::string, juce::String> map;
            for (const auto& entry : EnglishTexts::entries())
                map.emplace (entry.chinese, juce::String::fromUTF8 (entry.english));
            return map;
        }();
        return table;
    }
}

namespace Translation
{
    Language fromLocale (const juce::String& lcAll, const juce::String& lcMessages, const juce::String& lang)
    {
        for (const auto* value : { &lcAll, &lcMessages, &lang })
            if (value->isNotEmpty())
                return value->startsWithIgnoreCase ("zh") ? Language::chinese : Language::english;
        return Language::english;
    }

    Language fromEnvironment()
    {
        // The program's own override comes first: ZUV_LANGUAGE=zh or =en.
        const auto own = juce::SystemStats::getEnvironmentVariable ("ZUV_LANGUAGE", {});
        if (own.isNotEmpty())
            return fromLocale (own, {}, {});
        return fromLocale (juce::SystemStats::getEnvironmentVariable ("LC_ALL", {}),
                           juce::SystemStats::getEnvironmentVariable ("LC_MESSAGES", {}),
                           juce::SystemStats::getEnvironmentVariable ("LANG", {}));
    }

    Language resolve (int choice, Language localeLanguage) noexcept
    {
        switch (choice)
        {
            case chooseChinese: return Language::chinese;
            case chooseEnglish: return Language::english;
            default:            return localeLanguage;
        }
    }

    void chooseAtStartUp (int storedChoice)
    {
        setCurrent (resolve (storedChoice, fromEnvironment()));
    }

    Language current() noexcept          { return language.load(); }
    void setCurrent (Language l) noexcept { language = l; }

    juce::String englishFor (const juce::String& chinese)
    {
        const auto& table = englishTable();
        const auto found = table.find (chinese.toStdString());
        return found != table.end() ? found->second : juce::String();
    }

    juce::String translate (const juce::String& chinese)
    {
        if (current() == Language::chinese)
            return chinese;
        const auto english = englishFor (chinese);
        return english.isNotEmpty() ? english : chinese;
    }

    juce::StringArray tableKeys()
    {
        juce::StringArray keys;
        for (const auto& entry : EnglishTexts::entries())
            keys.add (juce::String::fromUTF8 (entry.chinese));
        return keys;
    }
}

juce::String tr8 (const char* utf8Chinese)
{
    return Translation::translate (juce::String::fromUTF8 (utf8Chinese));
}

juce::String tr8 (const juce::String& chinese)
{
    return Translation::translate (chinese);
}
