#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** "Available Plugins": JUCE's plug-in list editor on the host window's own
    list (the user setting "pluginList"). Its scans run out of process too
    (the list's custom scanner). The window state is kept under
    "listWindowPos". Message thread. */
class PluginListWindow : public juce::DocumentWindow
{
public:
    /** onClose is called when the close button is pressed (the owner deletes the window). */
    PluginListWindow (juce::AudioPluginFormatManager& formatManager, juce::KnownPluginList& list,
                      juce::PropertiesFile* userSettings, std::function<void()> onClose);
    ~PluginListWindow() override;

    void closeButtonPressed() override;

private:
    juce::PropertiesFile* settings;
    std::function<void()> onClose;
};
