#pragma once

#include "Rack/FilterGraph.h"
#include "Rack/FilterGraphPlayer.h"
#include "Rack/UI/GraphEditorPanel.h"
#include "Rack/UI/plugin_list.h"

class EngineAssembly;

/** The host window's content: the graph editor, the plug-in list and the
    buttons "新建效果", "保存" and "保存给他人使用". It owns the running effect:
    the FilterGraph and the player that both engine managers call as their
    first audio callback. Message thread. */
class GraphDocumentComponent : public juce::Component,
                               public juce::DragAndDropContainer,
                               public juce::Button::Listener,
                               public juce::MessageListener,
                               private juce::ChangeListener
{
public:
    GraphDocumentComponent (juce::AudioPluginFormatManager& formatManager,
                            const juce::Array<juce::PluginDescription>& internalTypes,
                            EngineAssembly* engine,
                            juce::MessageListener* owner);
    ~GraphDocumentComponent() override;

    void resized() override;
    void buttonClicked (juce::Button*) override;
    void handleMessage (const juce::Message&) override;

    /** "新建效果": a blank effect with no file; tells the owner (45). */
    void newEffect();
    /** "保存": into its file, or into the library through the "保存音效" dialog. */
    void saveIntoLibrary();
    /** "保存给他人使用": the system's save dialog. */
    void saveForOthers();
    /** "默认": the built-in default effect again, with no file; tells the owner (45). */
    void loadDefaultEffect();

    /** Takes the graph out of both engines and deletes it (quitting). */
    void releaseGraph();

    void setDoublePrecision (bool);

    FilterGraph* getGraph() noexcept                   { return graph.get(); }
    GraphEditorPanel* getGraphPanel() noexcept         { return graphPanel.get(); }
    plugin_list& getPluginList() noexcept              { return *pluginList; }
    juce::KnownPluginList& getScannedList() noexcept   { return scannedList; }
    juce::TextButton& getNewButton() noexcept          { return *newButton; }
    juce::TextButton& getSaveButton() noexcept         { return *saveButton; }
    juce::TextButton& getSaveForOthersButton() noexcept { return *saveForOthersButton; }
    juce::TextButton& getDefaultButton() noexcept      { return *defaultButton; }

private:
    /** Whether the file may be written: yes when there is none yet, else the user is asked. */
    bool mayOverwrite (const juce::File& file);

    /** The effect changed: the list greys the built-ins it holds. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    std::unique_ptr<FilterGraph> graph;
    std::unique_ptr<GraphEditorPanel> graphPanel;
    juce::KnownPluginList scannedList;
    juce::MessageListener* owner;
    std::unique_ptr<plugin_list> pluginList;
    std::unique_ptr<juce::TextButton> newButton, saveButton, saveForOthersButton, defaultButton;
    EngineAssembly* engine;
    std::unique_ptr<FilterGraphPlayer> graphPlayer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphDocumentComponent)
};
