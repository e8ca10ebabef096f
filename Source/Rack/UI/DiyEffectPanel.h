#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "Rack/FilterGraph.h"
#include "Rack/FilterGraphPlayer.h"

class MyAudioManager;
class MyASIOManager;

/** The engine page's effect area. It owns the running effect: the graph, its
    player (the first audio callback of both engine managers, so the voice runs
    through it) and the plug-in formats; it loads the outside processors once
    and loads effects by their library name (message 3). Message thread. */
class DiyEffectPanel : public juce::Component,
                       public juce::MessageListener
{
public:
    DiyEffectPanel (MyAudioManager* audioManager, MyASIOManager* asioManager, juce::MessageListener* owner);
    ~DiyEffectPanel() override;

    void paint (juce::Graphics&) override;
    void handleMessage (const juce::Message&) override;

    /** Loads the built-in default effect; false when it could not be loaded. */
    bool loadBuiltInEffect();

    /** Loads "effect/<library name>.efx" when it exists; tells the owner the name (45). */
    bool loadLibraryEffect (const juce::String& libraryName);

    FilterGraph& getGraph() noexcept { return *graph; }

private:
    MyAudioManager* audioManager;
    MyASIOManager* asioManager;
    juce::MessageListener* ownerListener;
    juce::AudioPluginFormatManager formatManager;
    std::unique_ptr<FilterGraph> graph;
    std::unique_ptr<FilterGraphPlayer> player;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiyEffectPanel)
};
