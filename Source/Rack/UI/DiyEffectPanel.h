#pragma once

#include "Rack/UI/MainHostWindow.h"
#include <juce_gui_basics/juce_gui_basics.h>

class EngineAssembly;

/** The engine page's effect area: it loads the outside processors once and
    embeds the host window (graph editor, plug-in list, new/save buttons),
    which owns the running effect and its player (the first audio callback of
    both engine managers). It relays messages: 3 (load an effect) to the host
    window, 45 (the current effect's name) from it to the owner. Message
    thread. */
class DiyEffectPanel : public juce::Component,
                       public juce::MessageListener
{
public:
    DiyEffectPanel (EngineAssembly* engine, juce::MessageListener* owner);
    ~DiyEffectPanel() override;

    void resized() override;
    void handleMessage (const juce::Message&) override;

    /** Loads the built-in default effect; false when it could not be loaded. */
    bool loadBuiltInEffect();

    /** Loads "effect/<library name>.efx" when it exists (what message 3 ends in). */
    bool loadLibraryEffect (const juce::String& libraryName);

    FilterGraph& getGraph() noexcept            { return *hostWindow->getGraphDocument().getGraph(); }
    MainHostWindow& getHostWindow() noexcept    { return *hostWindow; }

private:
    juce::MessageListener* owner;
    std::unique_ptr<MainHostWindow> hostWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiyEffectPanel)
};
