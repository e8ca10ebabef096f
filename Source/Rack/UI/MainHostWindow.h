#pragma once

#include "Rack/UI/PluginFaultNotice.h"
#include "Rack/UI/GraphDocumentComponent.h"
#include "Rack/UI/PluginListWindow.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** The effect editor's host: a document window without title bar, embedded
    in the DIY effect panel, holding the graph document component. It owns
    the plug-in formats, the offered internal types and its own plug-in list
    ("pluginList", edited in the "Available Plugins" window), answers the
    editor's keyboard commands, and relays messages: 3 goes to the graph
    document, everything else reaches the owner as 45. Message thread. */
class MainHostWindow : public juce::DocumentWindow,
                       public juce::MenuBarModel,
                       public juce::ApplicationCommandTarget,
                       public juce::ChangeListener,
                       public juce::MessageListener
{
public:
    enum CommandIDs
    {
        newFile                 = 0x30003,
        open                    = 0x30000,
        save                    = 0x30001,
        saveAs                  = 0x30002,
        showPluginListEditor    = 0x30100,
        showAudioSettings       = 0x30200,
        toggleDoublePrecision   = 0x30500,
        aboutBox                = 0x30300,
        allWindowsForward       = 0x30400
    };

    MainHostWindow (EngineAssembly* engine, juce::MessageListener* owner);
    ~MainHostWindow() override;

    void handleMessage (const juce::Message&) override;
    /** Embedded: no frame around the content either. */
    juce::BorderSize<int> getBorderThickness() override { return {}; }
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::StringArray getMenuBarNames() override { return {}; }
    juce::PopupMenu getMenuForIndex (int, const juce::String&) override { return {}; }
    void menuItemSelected (int, int) override {}

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;

    /** Quits once no modal component and no plug-in window is left, after
        asking to save a changed effect; otherwise tries again in 500 ms. */
    void tryToQuitApplication();

    void showPluginListWindow();

    GraphDocumentComponent& getGraphDocument() noexcept         { return *graphHolder; }
    juce::AudioPluginFormatManager& getFormatManager() noexcept { return formatManager; }
    const juce::Array<juce::PluginDescription>& getInternalTypes() const noexcept { return internalTypes; }
    juce::KnownPluginList& getKnownPluginList() noexcept        { return knownPluginList; }
    PluginListWindow* getPluginListWindow() noexcept            { return pluginListWindow.get(); }
    juce::ApplicationCommandManager& getCommandManager() noexcept;

private:
    /** Asks the application to quit again after a while. */
    struct AsyncQuitRetrier : private juce::Timer
    {
        AsyncQuitRetrier() { startTimer (500); }
        void timerCallback() override;
    };

    juce::AudioPluginFormatManager formatManager;
    juce::Array<juce::PluginDescription> internalTypes;
    std::unique_ptr<GraphDocumentComponent> graphHolder;
    EngineAssembly* engine;
    juce::MessageListener* owner;
    juce::KnownPluginList knownPluginList;
    std::unique_ptr<PluginListWindow> pluginListWindow;
    std::unique_ptr<juce::ApplicationCommandManager> ownCommandManager;
    // Tells the user of a plug-in whose host process failed; blacklists it in the list above.
    PluginFaultNotice faultNotice { [this] (const juce::PluginDescription& d)
                                    { knownPluginList.addToBlacklist (d.createIdentifierString()); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainHostWindow)
};
