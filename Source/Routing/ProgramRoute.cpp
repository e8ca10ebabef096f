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
    for (auto route : all)
        if (text == keyOf (route) || text == textOf (route))
            return route;
    return std::nullopt;
}
