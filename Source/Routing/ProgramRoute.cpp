#include "Routing/ProgramRoute.h"

namespace
{
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
}

juce::String ProgramRoutes::textOf (ProgramRoute route)
{
    switch (route)
    {
        case ProgramRoute::live:       return utf8 ("直播");
        case ProgramRoute::listenOnly: return utf8 ("仅监听");
        case ProgramRoute::bypass:     return utf8 ("不经过");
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
