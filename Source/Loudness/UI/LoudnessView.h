#pragma once

#include "Loudness/BroadcastLoudness.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** The broadcast's loudness on the engine page: short-term, integrated and
    momentary loudness, the true peak since the last reset, and two buttons:
    "重置" starts the integrated value over, "混音台" opens the mixer.
    Message thread; the page's meter timer hands it the readings. */
class LoudnessView : public juce::Component
{
public:
    LoudnessView();

    /** The newest readings; running false shows no values. */
    void show (const BroadcastLoudness::Reading&, bool running);

    std::function<void()> onReset, onOpenMixer;

    juce::TextButton& getResetButton() noexcept { return resetButton; }
    juce::TextButton& getMixerButton() noexcept { return mixerButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

    /** A reading as shown: one decimal, or "--" for silence. */
    static juce::String format (float value);

private:
    BroadcastLoudness::Reading reading;
    bool running = false;
    juce::TextButton resetButton, mixerButton;
};
