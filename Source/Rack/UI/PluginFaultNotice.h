#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class HostedPluginInstance;

/** The "提示" the program shows when a plug-in's host process crashed or hung:
    it names the plug-in, says the voice goes on without it, and offers to
    restart it or to leave it out; a plug-in that keeps failing is offered
    for the blacklist instead of a restart. One notice per fault; it does not
    wait (the node already passes its input through). Installed by the rack's
    window for as long as it lives. */
class PluginFaultNotice
{
public:
    /** blacklist: called with the plug-in chosen for the blacklist. */
    explicit PluginFaultNotice (std::function<void (const juce::PluginDescription&)> blacklist);
    ~PluginFaultNotice();

    /** The notice's text for the plug-in. */
    static juce::String describe (const juce::String& pluginName, bool crashed, int faultCount);

private:
    void show (HostedPluginInstance& node, bool crashed, int faultCount);

    std::function<void (const juce::PluginDescription&)> blacklist;
};
