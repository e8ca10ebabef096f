/*
 * Converts routes to display text and to fixed keys, and parses either back. The keys do not
 * depend on the interface language, while the display text does.
 */
#include "Routing/ProgramRoute.h"
#include "Routing/MixerTexts.h"

juce::String ProgramRoutes::textOf (ProgramRoute route)
{
    switch (route)
    {
        case ProgramRoute::live:       return MixerTexts::live();
        case ProgramRoute::listenOnly: return MixerTexts::listenOnly();
        case ProgramRoute::bypass:     return MixerTexts::bypass();
    }
    return {};
}

juce::String ProgramRoutes::keyOf (ProgramRoute route)
{
    switch (route)
    {
        case ProgramRoute::live:       return "live";
        case ProgramRoute::listenOnly: return "listen";
        case ProgramRoute::bypass:     return "bypass";
    }
    return {};
}

std::optional<ProgramRoute> ProgramRoutes::parse (const juce::String& text)
{
    const char* chinese[] = { MixerTexts::liveChinese, MixerTexts::listenOnlyChinese, MixerTexts::bypassChinese };
    // Entries are paired by index, so chinese must keep the order of all. For live, "live", the
    // translated word and "直播" match; the comparison is case-sensitive, and unknown text gives
    // nullopt.
    for (size_t i = 0; i < std::size (all); ++i)
        if (text == keyOf (all[i]) || text == textOf (all[i]) || text == juce::String::fromUTF8 (chinese[i]))
            return all[i];
    return std::nullopt;
}
