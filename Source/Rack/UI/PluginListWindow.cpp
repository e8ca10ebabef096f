/*
 * Puts JUCE's plug-in list component into a window and keeps the window's place in the user
 * settings. The constructor restores that state once the defaults are in place, and the destructor
 * writes it back, so the settings object must outlive the window. Closing is left to the owner's
 * callback.
 */
#include "Rack/UI/PluginListWindow.h"

namespace
{
    /** The host list's dead-man's pedal, beside the user settings file. */
    juce::File crashedPluginsFile (juce::PropertiesFile* settings)
    {
        const auto folder = settings != nullptr ? settings->getFile().getParentDirectory()
                                                : juce::File::getSpecialLocation (juce::File::tempDirectory);
        return folder.getChildFile ("RecentlyCrashedPluginsList");
    }
}

PluginListWindow::PluginListWindow (juce::AudioPluginFormatManager& formatManager, juce::KnownPluginList& list,
                                    juce::PropertiesFile* userSettings, std::function<void()> closeCallback)
    : juce::DocumentWindow ("Available Plugins",
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      settings (userSettings), onClose (std::move (closeCallback))
{
    setContentOwned (new juce::PluginListComponent (formatManager, list, crashedPluginsFile (settings), settings, true), true);
    setResizable (true, false);
    setResizeLimits (300, 400, 800, 1500);
    setTopLeftPosition (60, 60);
    setUsingNativeTitleBar (false);

    // Comes after the limits and the default position, so a saved state replaces 60, 60; one that
    // cannot be parsed leaves the defaults.
    if (settings != nullptr)
        restoreWindowStateFromString (settings->getValue ("listWindowPos"));

    setVisible (true);
}

PluginListWindow::~PluginListWindow()
{
    // Saved before the content is torn down, while the window still has its final bounds.
    if (settings != nullptr)
        settings->setValue ("listWindowPos", getWindowStateAsString());
    clearContentComponent();
}

void PluginListWindow::closeButtonPressed()
{
    // The callback may delete this window, so no member may be used after it.
    if (onClose)
        onClose();
}
