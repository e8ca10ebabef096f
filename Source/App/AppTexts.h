#pragma once

#include <juce_core/juce_core.h>

/** The process-wide table of user-interface texts, keys 13 to 65.
    Filled once by the application object before any window exists; read-only
    afterwards, so any thread may read it. */
class AppTexts
{
public:
    /** Fills the table. Called once at start-up (tests may call it again). */
    static void fill();

    /** A copy of the text, or an empty text for a key that is not in the table. */
    static juce::String get (int key);

private:
    static juce::HashMap<int, juce::String>& table();
};
