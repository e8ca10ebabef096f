#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One channel of the microphone meter: a green-yellow-red bar with a smoothed
    level that falls by 0.02 per repaint and a peak-hold marker that falls by 0.01.
    Message thread. */
class VolColorBar : public juce::Component,
                    private juce::Timer
{
public:
    VolColorBar();

    void setLevel (double newLevel) noexcept { level = newLevel; }

    /** Advances the smoothed level and the peak hold as one repaint does. */
    void advance() noexcept;

    double getLevel() const noexcept    { return level; }
    double getSmoothed() const noexcept { return smoothed; }
    double getHold() const noexcept     { return hold; }

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override {}

    double level = 0.0, smoothed = 0.0, hold = 0.0;
    juce::ColourGradient gradient;
};
