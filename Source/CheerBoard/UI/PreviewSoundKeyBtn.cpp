/*
 * Builds a tile that shows its full sound key, so equal names in different categories stay
 * distinguishable.
 */
#include "CheerBoard/UI/PreviewSoundKeyBtn.h"
#include "CheerBoard/SoundLibrary.h"

PreviewSoundKeyBtn::PreviewSoundKeyBtn (const juce::String& cat, const juce::String& name, int code,
                                        juce::MessageListener* g)
    : SoundTile (name, cat, code, g, SoundLibrary::soundKey (cat, name))
{
}
