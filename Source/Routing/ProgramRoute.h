#pragma once

#include <juce_core/juce_core.h>
#include <optional>

/** Where a program's sound goes while the engine runs: into the broadcast as
    music (zuvvad_music), to the user's ears only (zuvvad_listen), or past
    the program altogether, on the user's own speakers. */
enum class ProgramRoute { live, listenOnly, bypass };

namespace ProgramRoutes
{
    /** The UI texts of the three routes (MixerTexts). */
    juce::String textOf (ProgramRoute);
    /** The word the routes file and zuvtool use: "live", "listen", "bypass". */
    juce::String keyOf (ProgramRoute);
    /** A route from its key, its UI text or its Chinese word; nothing for anything else. */
    std::optional<ProgramRoute> parse (const juce::String&);

    inline constexpr ProgramRoute all[] = { ProgramRoute::live, ProgramRoute::listenOnly, ProgramRoute::bypass };
}
