#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The engine settings on the settings page. */
class VSTSettingPanel : public juce::Component
{
public:
    explicit VSTSettingPanel (juce::MessageListener* owner) : ownerListener (owner) {}

    void refreshStatus() {}
    void setRestoreEnabled (bool) {}
    void setFormatEnabled (bool) {}

private:
    juce::MessageListener* ownerListener;
};
