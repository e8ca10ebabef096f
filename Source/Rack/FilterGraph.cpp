/*
 * Holds an effect as a graph of processors, rebuilds it from effect XML, writes it back and keeps
 * the plug-in windows that belong to its nodes. Every load ends in restoreFromRoot, which stops
 * listening to the graph, rebuilds it and leaves it to a later message to clear the changed flag
 * and listen again. loadInBackground first creates the isolated plug-ins on a thread and hands
 * them over in preparedInstances, where createFilterFromXml picks them up. Windows point at nodes,
 * so they are closed before the graph is cleared.
 */
#include "Rack/FilterGraph.h"
#include "App/Translation.h"
#include "Rack/EffectFileFormat.h"
#include "Rack/InternalPluginFormat.h"
#include "Rack/Hosting/IsolatingPluginFormat.h"
#include "Rack/PluginFolders.h"
#include "Rack/SkippedNodeBridge.h"
#include "Rack/DefaultEffect.h"
#include "Rack/UI/PluginWindow.h"
#include "Rack/RackUserSettings.h"
#include "App/AtomicWrite.h"
#include "App/ProgramFolder.h"

namespace
{
    // Only the settings the graph starts with; plug-ins are created and prepared with what the
    // graph reports at that moment.
    constexpr int graphChannels = 2;
    constexpr double graphSampleRate = 48000.0;
    constexpr int graphBlockSize = 512;

    // createNodeXml and createFilterFromXml both walk this list, so a window type missing here is
    // neither saved nor restored.
    const PluginWindowType windowTypes[] = { PluginWindowType::normal, PluginWindowType::generic,
                                             PluginWindowType::programs, PluginWindowType::audioIO };

    /** Applies one "INPUTS" or "OUTPUTS" list of a "LAYOUT" element to the
        layout and the instance's bus count. */
    void applyBusList (juce::AudioProcessor::BusesLayout& layout, juce::AudioProcessor& instance,
                       const juce::XmlElement& layoutXml, bool isInput)
    {
        auto& sets = isInput ? layout.inputBuses : layout.outputBuses;
        // One more than the highest index seen, not the number of BUS elements: a list holding
        // only index 1 gives 2. Without a list it stays 0, and the loop at the end tries to remove
        // all buses of this direction.
        int busesSeen = 0;

        if (auto* list = layoutXml.getChildByName (isInput ? "INPUTS" : "OUTPUTS"))
        {
            for (auto* bus : list->getChildWithTagNameIterator ("BUS"))
            {
                const auto index = bus->getIntAttribute ("index");
                if (index < 0)
                    continue;

                busesSeen = juce::jmax (busesSeen, index + 1);

                // Adding a bus in one direction may add one in the other, so
                // count the instance's buses afresh each time.
                while (instance.getBusCount (isInput) < index + 1)
                    if (! instance.addBus (isInput))
                        return;

                // New entries start with the layout the instance reports for that bus, so a BUS
                // without a "layout" text keeps it.
                while (sets.size() < index + 1)
                    sets.add (instance.getChannelLayoutOfBus (isInput, sets.size()));

                const auto text = bus->getStringAttribute ("layout");
                if (text.isNotEmpty())
                    sets.getReference (index) = juce::AudioChannelSet::fromAbbreviatedString (text);
            }
        }

        // With three sets and only index 0 in the list, the last two go. The entry is dropped only
        // after the instance has given up the bus, so a refusal leaves both in place.
        while (sets.size() > busesSeen)
        {
            if (! instance.removeBus (isInput))
                return;
            sets.removeLast();
        }
    }

    /** Prepares a processor for the graph's current settings before it joins
        the graph. JUCE 7.0.5's graph remembers prepared nodes by node ID and
        never forgets a removed one, so a node added under an ID used before
        (effect files keep their IDs) would run unprepared while the audio
        device plays. Preparing it here, before any rendering sequence holds
        it, is safe; the graph may prepare it once more. */
    void prepareForGraph (juce::AudioProcessor& processor, const juce::AudioProcessorGraph& graph)
    {
        // The precision has to be set before prepareToPlay, which allocates for it. A processor
        // without double support runs in single precision even in a double precision graph.
        processor.setProcessingPrecision (processor.supportsDoublePrecisionProcessing() ? graph.getProcessingPrecision()
                                                                                       : juce::AudioProcessor::singlePrecision);
        processor.setRateAndBufferSizeDetails (graph.getSampleRate(), graph.getBlockSize());
        processor.prepareToPlay (graph.getSampleRate(), graph.getBlockSize());
    }

    // The caller owns the returned element; createNodeXml passes it straight to addChildElement,
    // which takes it over.
    juce::XmlElement* busListXml (const juce::AudioProcessor::BusesLayout& layout, bool isInput)
    {
        auto* list = new juce::XmlElement (isInput ? "INPUTS" : "OUTPUTS");
        const auto& sets = isInput ? layout.inputBuses : layout.outputBuses;

        for (int i = 0; i < sets.size(); ++i)
        {
            auto* bus = list->createNewChildElement ("BUS");
            bus->setAttribute ("index", i);
            const auto& set = sets.getReference (i);
            // A disabled bus has no speakers and would give an empty text, which applyBusList
            // passes over, leaving the bus as the instance had it.
            bus->setAttribute ("layout", set.isDisabled() ? juce::String ("disabled") : set.getSpeakerArrangementAsString());
        }
        return list;
    }
}

//==============================================================================
FilterGraph::FilterGraph (juce::AudioPluginFormatManager& fm)
    : FileBasedDocument (".efx", "*.efx", tr8 ("加载效果"), tr8 ("保存效果")),
      formatManager (fm)
{
    graph.setPlayConfigDetails (graphChannels, graphChannels, graphSampleRate, graphBlockSize);
    resetDocument();
    // Joined only after the reset, so setting up the empty graph does not call back here. The
    // change listener follows later, through the resumer.
    graph.addListener (this);
}

FilterGraph::~FilterGraph()
{
    // The pending resume and both listeners go first, so that clearing the graph cannot call into
    // a document being destroyed; the windows go before the nodes they show.
    resumer.cancelPendingUpdate();
    graph.removeListener (this);
    graph.removeChangeListener (this);
    closePluginWindows();
    graph.clear();
}

//==============================================================================
void FilterGraph::pauseChangeListening()
{
    // Also drops a resume still pending from an earlier load. Whoever calls this has to trigger
    // the resumer afterwards, or changes to the graph go unnoticed from then on.
    graph.removeChangeListener (this);
    resumer.cancelPendingUpdate();
}

void FilterGraph::ListeningResumer::handleAsyncUpdate()
{
    // Change messages are delivered asynchronously, so those of a rebuild can arrive after it has
    // returned. Listening again only in a later message keeps them from marking a fresh effect as
    // changed. The flag is cleared first, which also drops any change() made between the load and
    // this message.
    owner.setChangedFlag (false);
    owner.graph.addChangeListener (&owner);
}

void FilterGraph::resetDocument()
{
    closePluginWindows();
    graph.clear();
    changed();
    // Without a file the title becomes "Unnamed".
    setFile ({});

    pauseChangeListening();
    resumer.triggerAsyncUpdate();
}

void FilterGraph::createBlankEffect()
{
    // Unlike resetDocument this keeps the current file and does not pause listening, so the blank
    // effect counts as a change to be saved. The input and output nodes arrive through addPlugin's
    // callback, perhaps after this returns, and no connection is made between them.
    closePluginWindows();
    graph.clear();

    InternalPluginFormat internalFormat;
    addPlugin (internalFormat.audioInDesc, { 0.5, 0.05 });
    addPlugin (internalFormat.audioOutDesc, { 0.5, 0.95 });
    changed();
}

void FilterGraph::addPlugin (const juce::PluginDescription& description, juce::Point<double> position)
{
    // The instance may be ready only after this document is gone; the weak reference is then null
    // and the instance is deleted with the callback's argument.
    juce::WeakReference<FilterGraph> self (this);
    formatManager.createPluginInstanceAsync (description, graph.getSampleRate(), graph.getBlockSize(),
        [self, position] (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& error)
        {
            if (self != nullptr)
                self->onFilterCreated (std::move (instance), error, position);
        });
}

void FilterGraph::onFilterCreated (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& error,
                                   juce::Point<double> position)
{
    if (instance == nullptr)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                TRANS ("Couldn't create filter"), error);
        return;
    }

    // Buses are enabled before preparing, so that prepareToPlay sees the channels the node will
    // run with.
    instance->enableAllBuses();
    prepareForGraph (*instance, graph);

    if (auto node = graph.addNode (std::move (instance)))
    {
        node->properties.set ("x", position.x);
        node->properties.set ("y", position.y);
        changed();
    }
}

void FilterGraph::setFilterPosition (NodeID nodeID, juce::Point<double> position)
{
    if (auto node = graph.getNodeForId (nodeID))
    {
        // Limited to 0 to 1: a drag to 1.2 is stored as 1.0. The position lives in the node's
        // properties, where createNodeXml finds it.
        node->properties.set ("x", juce::jlimit (0.0, 1.0, position.x));
        node->properties.set ("y", juce::jlimit (0.0, 1.0, position.y));
    }
}

juce::Point<double> FilterGraph::getFilterPosition (NodeID nodeID) const
{
    if (auto node = graph.getNodeForId (nodeID))
        return { (double) node->properties["x"], (double) node->properties["y"] };

    return {};
}

juce::AudioProcessorGraph::Node::Ptr FilterGraph::findFilterByName (const juce::String& name) const
{
    // Where several nodes share a name, the first in the graph's order is returned.
    for (auto* node : graph.getNodes())
        if (node->getProcessor()->getName().equalsIgnoreCase (name))
            return node;

    return {};
}

//==============================================================================
PluginWindow* FilterGraph::openPluginWindow (juce::AudioProcessorGraph::Node* node, PluginWindowType type)
{
    jassert (node != nullptr);

    // There is one window for each pair of node and type; asking again returns the one already
    // open.
    for (auto* w : activePluginWindows)
        if (w->node.get() == node && w->type == type)
            return w;

    auto* processor = node->getProcessor();
    if (auto* plugin = dynamic_cast<juce::AudioPluginInstance*> (processor))
    {
        // An internal processor without an editor gets no window, so callers must expect nullptr.
        // Plug-ins of other formats go on to get one whether or not they have an editor.
        juce::PluginDescription description;
        plugin->fillInPluginDescription (description);
        if (description.pluginFormatName == InternalPluginFormat::getFormatName() && ! plugin->hasEditor())
            return nullptr;
    }

    // Per-monitor DPI awareness is a Windows matter; X11 windows have none to switch off.
    return activePluginWindows.add (new PluginWindow (node, type, activePluginWindows, &graph));
}

void FilterGraph::showPluginWindow (juce::AudioProcessorGraph::Node* node, PluginWindowType type)
{
    // Looked up before the call below, which adds the window and would make the answer true every
    // time.
    const auto wasOpen = std::any_of (activePluginWindows.begin(), activePluginWindows.end(),
                                      [&] (PluginWindow* w) { return w->node.get() == node && w->type == type; });
    if (auto* w = openPluginWindow (node, type); w != nullptr && wasOpen)
        w->toFront (true);
}

bool FilterGraph::closePluginWindows()
{
    const bool wasEmpty = activePluginWindows.isEmpty();
    activePluginWindows.clear();
    return ! wasEmpty;
}

int FilterGraph::getNumOpenPluginWindows() const noexcept
{
    return activePluginWindows.size();
}

//==============================================================================
std::unique_ptr<juce::XmlElement> FilterGraph::createNodeXml (juce::AudioProcessorGraph::Node* node) const
{
    // A processor that is not a plug-in instance has no description to store; buildGraphXml leaves
    // such a node out.
    auto* plugin = dynamic_cast<juce::AudioPluginInstance*> (node->getProcessor());
    if (plugin == nullptr)
        return {};

    auto e = std::make_unique<juce::XmlElement> ("FILTER");
    // Written as a signed int and cast back to unsigned on loading, so large IDs survive:
    // 4294967295 is stored as -1 and read as 4294967295.
    e->setAttribute ("uid", (int) node->nodeID.uid);
    e->setAttribute ("x", node->properties["x"].toString());
    e->setAttribute ("y", node->properties["y"].toString());

    for (auto type : windowTypes)
    {
        // The open property marks a type that has window data; without it the position is not
        // written either.
        if (node->properties.contains (getOpenProp (type)))
        {
            e->setAttribute (getLastXProp (type), node->properties[getLastXProp (type)].toString());
            e->setAttribute (getLastYProp (type), node->properties[getLastYProp (type)].toString());
            e->setAttribute (getOpenProp (type), node->properties[getOpenProp (type)].toString());
        }
    }

    juce::PluginDescription description;
    plugin->fillInPluginDescription (description);
    e->addChildElement (description.createXml().release());

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    // MemoryBlock's own Base64 variant, which starts with the size; only fromBase64Encoding reads
    // it back, not a general decoder.
    e->createNewChildElement ("STATE")->addTextElement (state.toBase64Encoding());

    const auto layout = plugin->getBusesLayout();
    auto* layoutXml = e->createNewChildElement ("LAYOUT");
    layoutXml->addChildElement (busListXml (layout, true));
    layoutXml->addChildElement (busListXml (layout, false));

    return e;
}

std::unique_ptr<juce::XmlElement> FilterGraph::buildGraphXml() const
{
    auto root = std::make_unique<juce::XmlElement> (EffectFileFormat::rootTag);

    for (auto* node : graph.getNodes())
        if (auto e = createNodeXml (node))
            root->addChildElement (e.release());

    for (const auto& c : graph.getConnections())
    {
        auto* e = root->createNewChildElement ("CONNECTION");
        e->setAttribute ("srcFilter", (int) c.source.nodeID.uid);
        e->setAttribute ("srcChannel", c.source.channelIndex);
        e->setAttribute ("dstFilter", (int) c.destination.nodeID.uid);
        e->setAttribute ("dstChannel", c.destination.channelIndex);
    }

    return root;
}

void FilterGraph::createFilterFromXml (const juce::XmlElement& xml)
{
    juce::PluginDescription description;
    // The first child that loads as a description wins; others, such as STATE and LAYOUT, make
    // loadFromXml return false.
    bool found = false;
    for (auto* child : xml.getChildIterator())
        if ((found = description.loadFromXml (*child)))
            break;

    if (! found)
        return;

    // Plug-ins are found again by a name that does not depend on the machine
    // that wrote the effect (PluginFolders.h); a path the file made up is never loaded.
    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    if (PluginFolders::resolveStoredPlugin (description))
    {
        // Taken after resolving, as loadInBackground does, so that both sides compare identifiers
        // of the resolved description.
        const auto id = description.createIdentifierString();
        // Moving an instance out leaves null in its entry, so two nodes with the same plug-in take
        // one prepared instance each. Entries that are null because creation failed are passed
        // over too, and the plug-in is then created here.
        const auto prepared = std::find_if (preparedInstances.begin(), preparedInstances.end(),
                                            [&] (auto& p) { return p.first == id && p.second != nullptr; });
        instance = prepared != preparedInstances.end()
                     ? std::move (prepared->second)
                     : formatManager.createPluginInstance (description, graph.getSampleRate(), graph.getBlockSize(), error);
    }
    if (instance == nullptr)
    {
        // The name is listed once however many nodes use it, but each node's ID is kept, since the
        // wires have to be bridged node by node.
        missingPlugins.addIfNotAlreadyThere (description.name);
        skippedNodes.insert ((juce::uint32) xml.getIntAttribute ("uid"));
        return;
    }

    if (auto* layoutXml = xml.getChildByName ("LAYOUT"))
    {
        // Done before the node is prepared and added, so that the channels named by the saved
        // connections are there when these are made.
        auto layout = instance->getBusesLayout();
        applyBusList (layout, *instance, *layoutXml, true);
        applyBusList (layout, *instance, *layoutXml, false);
        instance->setBusesLayout (layout);
    }

    prepareForGraph (*instance, graph);
    // Keeps the saved ID, because the CONNECTION elements refer to nodes by it.
    auto node = graph.addNode (std::move (instance), NodeID ((juce::uint32) xml.getIntAttribute ("uid")));
    if (node == nullptr)
        return;

    if (auto* stateXml = xml.getChildByName ("STATE"))
    {
        // Text that does not decode leaves the plug-in in the state it was created with; the node
        // stays in the graph.
        juce::MemoryBlock state;
        if (state.fromBase64Encoding (stateXml->getAllSubText()))
            node->getProcessor()->setStateInformation (state.getData(), (int) state.getSize());
    }

    node->properties.set ("x", xml.getDoubleAttribute ("x"));
    node->properties.set ("y", xml.getDoubleAttribute ("y"));

    for (auto type : windowTypes)
    {
        if (! xml.hasAttribute (getOpenProp (type)))
            continue;

        // Stored in the node before the window opens, so its saved place is already there. An open
        // value of 0 keeps the position but opens nothing.
        node->properties.set (getLastXProp (type), xml.getIntAttribute (getLastXProp (type)));
        node->properties.set (getLastYProp (type), xml.getIntAttribute (getLastYProp (type)));
        node->properties.set (getOpenProp (type), xml.getIntAttribute (getOpenProp (type)));

        if (xml.getIntAttribute (getOpenProp (type)) != 0)
            showPluginWindow (node.get(), type);
    }
}

void FilterGraph::restoreGraphFromXml (const juce::XmlElement& root)
{
    // Both lists describe the latest rebuild only. A leftover ID in skippedNodes could match a
    // node of the new effect and have it bridged although it loaded.
    missingPlugins.clear();
    skippedNodes.clear();
    closePluginWindows();
    graph.clear();
    changed();

    // All nodes come before any connection, since a connection can only be added between nodes the
    // graph already has.
    for (auto* e : root.getChildWithTagNameIterator ("FILTER"))
    {
        createFilterFromXml (*e);
        changed();
    }

    // Wires to and from skipped nodes are collected as well; the bridge needs them to know what to
    // join.
    std::vector<SkippedNodeBridge::Wire> stored;
    for (auto* e : root.getChildWithTagNameIterator ("CONNECTION"))
        stored.push_back ({ (juce::uint32) e->getIntAttribute ("srcFilter"), e->getIntAttribute ("srcChannel"),
                            (juce::uint32) e->getIntAttribute ("dstFilter"), e->getIntAttribute ("dstChannel") });

    // A plug-in this machine lacks becomes a plain wire, so the voice still gets through.
    for (auto& w : SkippedNodeBridge::bridge (stored, skippedNodes))
        graph.addConnection ({ { NodeID (w.srcNode), w.srcChannel }, { NodeID (w.dstNode), w.dstChannel } });

    // A last sweep over the finished graph drops connections to channels a processor does not
    // have.
    graph.removeIllegalConnections();
}

void FilterGraph::restoreFromRoot (const juce::XmlElement& root)
{
    // The order matters: pausing cancels a pending resume, so the trigger has to come after it,
    // and the rebuild has to lie between the two.
    pauseChangeListening();
    restoreGraphFromXml (root);
    resumer.triggerAsyncUpdate();
}

bool FilterGraph::loadBuiltInEffect()
{
    // MemoryBlock copies the built-in bytes, which then take the same way as a file's. When they
    // do not decode, the current graph is left as it is.
    juce::MemoryBlock data (DefaultEffect::data(), DefaultEffect::size());
    auto root = EffectFileFormat::decode (data);
    if (root == nullptr)
        return false;

    restoreFromRoot (*root);
    return true;
}

//==============================================================================
juce::String FilterGraph::getDocumentTitle()
{
    // A file that has since been deleted or moved gives "Unnamed" as well.
    if (! getFile().existsAsFile())
        return "Unnamed";

    return getFile().getFileNameWithoutExtension();
}

juce::Result FilterGraph::loadDocument (const juce::File& file)
{
    juce::MemoryBlock data;
    // Reading and decoding finish before the graph is touched, so a failed load keeps the current
    // effect.
    if (EffectFileFormat::readFile (file, data) != BoundedFile::Status::ok)
        return juce::Result::fail (" ");

    auto root = EffectFileFormat::decode (data);
    if (root == nullptr)
        return juce::Result::fail (" ");

    restoreFromRoot (*root);
    return juce::Result::ok();
}

void FilterGraph::loadInBackground (const juce::File& file, std::function<void (juce::Result)> done)
{
    // Raised before the file is read, so even a newer load that fails makes an older one give up:
    // when load 1 returns and finds the counter at 2, its result is dropped.
    const int load = ++backgroundLoads;
    juce::MemoryBlock data;
    // Shared, because the lambdas that carry it are stored in std::function, which needs copyable
    // captures; the instances below are shared for the same reason.
    std::shared_ptr<juce::XmlElement> root;
    if (EffectFileFormat::readFile (file, data) == BoundedFile::Status::ok)
        root = EffectFileFormat::decode (data);
    if (root == nullptr)
    {
        done (juce::Result::fail (" "));
        return;
    }

    // The plug-ins that get a host process, found as the rebuild will find them.
    std::vector<juce::PluginDescription> hosted;
    // Follows createFilterFromXml: the first child that loads counts, and it is resolved before
    // its identifier is used. Each node adds its own entry, so a plug-in used twice is created
    // twice.
    for (auto* e : root->getChildWithTagNameIterator ("FILTER"))
        for (auto* child : e->getChildIterator())
        {
            juce::PluginDescription d;
            if (d.loadFromXml (*child))
            {
                if (d.pluginFormatName != "Internal" && PluginFolders::resolveStoredPlugin (d)
                    && IsolatingPluginFormat::runsIsolated (d))
                    hosted.push_back (d);
                break;
            }
        }

    // Holds a plain this, so it may run only on the message thread while the document exists:
    // directly below, or after the callback has checked self. The file is set after the rebuild,
    // and done comes last, when the document is complete.
    auto finish = [this, file, root, done]
    {
        restoreFromRoot (*root);
        preparedInstances.clear();   // those the effect did not take after all
        setFile (file);
        setLastDocumentOpened (file);
        done (juce::Result::ok());
    };

    // Nothing to wait for: done is called before loadInBackground returns, as it is when reading
    // fails.
    if (hosted.empty())
    {
        finish();
        return;
    }

    juce::WeakReference<FilterGraph> self (this);
    // Read here so that the thread works on copies and never touches the graph.
    const auto rate = graph.getSampleRate();
    const auto block = graph.getBlockSize();
    juce::Thread::launch ([self, load, hosted, rate, block, finish]
    {
        auto ready = std::make_shared<std::vector<std::pair<juce::String, std::unique_ptr<juce::AudioPluginInstance>>>>();
        // Created one after another. A failure leaves a null entry and does not stop the rest.
        for (auto& d : hosted)
        {
            juce::String error;
            ready->emplace_back (d.createIdentifierString(), IsolatingPluginFormat::createHosted (d, rate, block, error));
        }

        // Only the message thread may rebuild the graph. A load that was overtaken ends here
        // without calling done, so a caller cannot count on one answer for each call.
        juce::MessageManager::callAsync ([self, load, ready, finish]
        {
            if (self == nullptr || self->backgroundLoads != load)
                return;   // a newer load (or none) owns the graph; the instances go
            self->preparedInstances = std::move (*ready);
            finish();
        });
    });
}

juce::Result FilterGraph::saveDocument (const juce::File& file)
{
    // Asks every plug-in for its present state, so the document is complete in memory before the
    // disk is touched.
    const auto xml = buildGraphXml();
    const auto bytes = EffectFileFormat::encode (*xml);

    // Written beside the old file and renamed over it, so a failed write
    // leaves the old effect as it was.
    if (! writeFileAtomically (file, bytes))
        return juce::Result::fail (tr8 ("无法写入效果文件: ") + file.getFullPathName());

    return juce::Result::ok();
}

//==============================================================================
juce::PropertiesFile* FilterGraph::getUserSettings() const
{
    // The result may be null in this case, so callers have to check it.
    if (! useAppSettings)
        return userSettings;

    return rackUserSettings();
}

juce::File FilterGraph::getLastDocumentOpened()
{
    // The list keeps the newest file first, so index 0 is the last one opened; with no settings or
    // an empty list the result is an empty File.
    juce::RecentlyOpenedFilesList recentFiles;
    if (auto* settings = getUserSettings())
        recentFiles.restoreFromString (settings->getValue (recentFilesKey));

    return recentFiles.getFile (0);
}

void FilterGraph::setLastDocumentOpened (const juce::File& file)
{
    auto* settings = getUserSettings();
    if (settings == nullptr)
        return;

    // Read again before adding, so that the other entries are kept. With A, B stored, opening B
    // writes B, A.
    juce::RecentlyOpenedFilesList recentFiles;
    recentFiles.restoreFromString (settings->getValue (recentFilesKey));
    recentFiles.addFile (file);
    settings->setValue (recentFilesKey, recentFiles.toString());
}

//==============================================================================
void FilterGraph::changeListenerCallback (juce::ChangeBroadcaster*)
{
    changed();

    // Closes windows whose node has left the graph. It counts down because removing shifts the
    // later entries: when window 1 of 0 to 2 goes, the old 2 moves to 1 and has been checked
    // already.
    for (int i = activePluginWindows.size(); --i >= 0;)
        if (! graph.getNodes().contains (activePluginWindows.getUnchecked (i)->node.get()))
            activePluginWindows.remove (i);
}

void FilterGraph::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&)
{
    // The constructor registers with the graph itself, so these are the graph's own notifications
    // as a processor.
    changed();
}
