#pragma once

#include "CheerBoard/UI/SoundTile.h"

/** A tile of the hotkey preview grid: the play button shows the category, a
    backslash and the sound's name ("Applause\Big"). Message thread. */
class PreviewSoundKeyBtn : public SoundTile
{
public:
    PreviewSoundKeyBtn (const juce::String& category, const juce::String& soundName, int keyCode,
                        juce::MessageListener* grid);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviewSoundKeyBtn)
};
