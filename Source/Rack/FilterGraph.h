#pragma once

#include "Rack/PluginWindowType.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <set>

class PluginWindow;

/** The voice effect: one audio processor graph (2 inputs, 2 outputs) of hosted
    plug-ins and built-in processors, held as a document whose files are the
    enciphered effect files (".efx", EffectFileFormat.h).

    There is one FilterGraph for the whole run; loading an effect rebuilds the
    same graph in place while the audio thread keeps rendering the previous
    sequence until the new one is ready. Every operation runs on the message
    thread; the audio thread only enters the graph through the player
    (FilterGraphPlayer).

    Each node carries the properties "x" and "y" (its place in the editor,
    0..1) and, per window type T, "uiLastX_"+T, "uiLastY_"+T and "uiopen_"+T. */
class FilterGraph : public juce::FileBasedDocument,
                    public juce::AudioProcessorListener,
                    public juce::ChangeListener
{
public:
    using NodeID = juce::AudioProcessorGraph::NodeID;

    /** The format manager must know "VST" and "Internal" and outlive the graph. */
    explicit FilterGraph (juce::AudioPluginFormatManager& formatManager);
    ~FilterGraph() override;

    juce::AudioProcessorGraph& getGraph() noexcept      { return graph; }
    juce::AudioPluginFormatManager& getFormatManager() noexcept { return formatManager; }

    /** The user settings that hold the recent-files list; by default the
        application's. Tests and tools give their own (or none). */
    void setUserSettings (juce::PropertiesFile* settings) noexcept { userSettings = settings; useAppSettings = false; }

    //==============================================================================
    /** Closes all windows, clears the graph and the document file; the graph is
        left empty. The changed flag is cleared later, once the rebuild's change
        messages are through. */
    void resetDocument();

    /** A new effect: the input node at (0.5, 0.05) and the output node at
        (0.5, 0.95), not connected. The nodes arrive asynchronously. */
    void createBlankEffect();

    /** Creates the plug-in asynchronously and adds it at the position (0..1);
        a failure shows "Couldn't create filter" with the format's error. */
    void addPlugin (const juce::PluginDescription& description, juce::Point<double> position);

    void setFilterPosition (NodeID nodeID, juce::Point<double> position);
    juce::Point<double> getFilterPosition (NodeID nodeID) const;

    /** The first node whose processor has this name (ignoring case), or none. */
    juce::AudioProcessorGraph::Node::Ptr findFilterByName (const juce::String& name) const;

    /** The node's open window of this type, else a new one; none for the graph's
        own input and output nodes. */
    PluginWindow* openPluginWindow (juce::AudioProcessorGraph::Node* node, PluginWindowType type);

    /** Shows the node's window of this type: an open one is brought to the
        front; a new one opens on top by itself and is not raised again, so
        the windows its plug-in opened while its editor was made stay above it. */
    void showPluginWindow (juce::AudioProcessorGraph::Node* node, PluginWindowType type);

    /** Deletes every open plug-in window; whether there were any. */
    bool closePluginWindows();

    int getNumOpenPluginWindows() const noexcept;

    //==============================================================================
    /** The effect document of the current graph ("FILTERGRAPH"). */
    std::unique_ptr<juce::XmlElement> buildGraphXml() const;

    /** Replaces the graph by the one the document describes. Nodes that cannot
        be created are skipped and wired through (SkippedNodeBridge.h): what
        fed them reaches what they fed. */
    void restoreGraphFromXml (const juce::XmlElement& root);

    /** The names of the plug-ins the last restore left out because they are
        not on this machine or could not be created. */
    const juce::StringArray& getMissingPlugins() const noexcept { return missingPlugins; }

    /** Loads an effect file without holding the message thread while its
        plug-ins' host processes start: they are started on a thread of their
        own, and the graph is rebuilt on the message thread once they are
        ready (until then the previous effect keeps playing). An effect with
        no such plug-in loads at once. `done` gets the result on the message
        thread; a later load makes an earlier one's result void (never called). */
    void loadInBackground (const juce::File& file, std::function<void (juce::Result)> done);

    /** Loads the effect built into the program. On any failure the graph stays
        as it was; returns whether it loaded. */
    bool loadBuiltInEffect();

    //==============================================================================
    juce::String getDocumentTitle() override;
    juce::Result loadDocument (const juce::File& file) override;
    juce::Result saveDocument (const juce::File& file) override;
    juce::File getLastDocumentOpened() override;
    void setLastDocumentOpened (const juce::File& file) override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;

    /** The settings key of the recent-files list. */
    static constexpr const char* recentFilesKey = "recentFilterGraphFiles";

private:
    void onFilterCreated (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& error,
                          juce::Point<double> position);
    void createFilterFromXml (const juce::XmlElement& xml);
    std::unique_ptr<juce::XmlElement> createNodeXml (juce::AudioProcessorGraph::Node* node) const;
    void restoreFromRoot (const juce::XmlElement& root);
    void pauseChangeListening();
    juce::PropertiesFile* getUserSettings() const;

    /** Clears the changed flag and listens to the graph again, after the
        change messages of a rebuild have been delivered. */
    struct ListeningResumer : public juce::AsyncUpdater
    {
        explicit ListeningResumer (FilterGraph& g) : owner (g) {}
        void handleAsyncUpdate() override;
        FilterGraph& owner;
    };

    juce::AudioProcessorGraph graph;
    juce::AudioPluginFormatManager& formatManager;
    juce::OwnedArray<PluginWindow> activePluginWindows;

    juce::StringArray missingPlugins;
    // Instances a background load made ready, taken by createFilterFromXml by description.
    std::vector<std::pair<juce::String, std::unique_ptr<juce::AudioPluginInstance>>> preparedInstances;
    int backgroundLoads = 0;   // the newest background load's number
    std::set<juce::uint32> skippedNodes;
    juce::PropertiesFile* userSettings = nullptr;
    bool useAppSettings = true;
    ListeningResumer resumer { *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (FilterGraph)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterGraph)
};
