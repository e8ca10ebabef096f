#pragma once

#include "Engine/UI/VolColorBar.h"

/** The microphone meter under the engine switch: the left channel's bar above
    the right one's. Message thread. */
class LevelMeter : public juce::Component
{
public:
    LevelMeter();

    void setLevels (double left, double right);

    void paint (juce::Graphics&) override;
    void resized() override;

    VolColorBar& getLeftBar() noexcept  { return leftBar; }
    VolColorBar& getRightBar() noexcept { return rightBar; }

private:
    VolColorBar leftBar, rightBar;
};
