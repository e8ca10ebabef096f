/*
 * Builds the host window around a graph document, wires it to the plug-in list, the user settings
 * and the command manager, and turns commands and messages into calls on the graph. The
 * constructor fills the formats and internal types first, since the graph document is built from
 * them, and the destructor undoes the wiring before that document goes. The plug-in list and the
 * double precision choice live in the user settings. Quitting may take several rounds, each
 * started through the application.
 */
#include "Rack/UI/MainHostWindow.h"
#include "App/Translation.h"
#include "Rack/InternalPluginFormat.h"
#include "Rack/PluginScanner.h"
#include "Rack/RackFormats.h"
#include "Rack/RackUserSettings.h"
#include "Rack/FilterGraphPlayer.h"
#include "App/AssistantApplication.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"

namespace
{
    bool hasApplication()
    {
        return dynamic_cast<AssistantApplication*> (juce::JUCEApplicationBase::getInstance()) != nullptr;
    }
}

MainHostWindow::MainHostWindow (EngineAssembly* engineAssembly, juce::MessageListener* ownerListener)
    : juce::DocumentWindow (juce::JUCEApplicationBase::getInstance() != nullptr
                                ? juce::JUCEApplicationBase::getInstance()->getApplicationName() : juce::String ("Zuvtone"),
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            0, false),
      engine (engineAssembly), owner (ownerListener)
{
    // Embedded in the DIY panel: no title bar, no frame, no menu bar.
    setUsingNativeTitleBar (false);
    setTitleBarHeight (0);
    setResizable (false, false);

    addRackFormats (formatManager);

    InternalPluginFormat internalFormat;
    juce::OwnedArray<juce::PluginDescription> offered;
    internalFormat.listOfferedTypes (offered);
    // Copied by value, because the owned array deletes its descriptions when the constructor ends.
    for (auto* d : offered)
        internalTypes.add (*d);

    graphHolder = std::make_unique<GraphDocumentComponent> (formatManager, internalTypes, engine, this);
    // The window neither deletes the content, which graphHolder owns, nor resizes itself to fit
    // it.
    setContentNonOwned (graphHolder.get(), false);
    setVisible (true);

    // The stored list comes first, as recreating from XML clears what the list held; the internal
    // types go in afterwards and so are present whatever was stored.
    if (auto* settings = rackUserSettings())
        if (auto xml = settings->getXmlValue ("pluginList"))
            knownPluginList.recreateFromXml (*xml);
    for (auto& d : internalTypes)
        knownPluginList.addType (d);
    knownPluginList.setCustomScanner (std::make_unique<OutOfProcessScanner>());

    // Registered only now, so that filling the list above does not write the settings back.
    knownPluginList.addChangeListener (this);
    if (auto* g = graphHolder->getGraph())
        g->addChangeListener (this);

    auto& commands = getCommandManager();
    commands.registerAllCommandsForTarget (this);
    addKeyListener (commands.getKeyMappings());
    commands.setFirstCommandTarget (this);
}

MainHostWindow::~MainHostWindow()
{
    // The application's command manager can outlive this window, so its pointer to this target is
    // cleared and its key mappings are detached here.
    auto& commands = getCommandManager();
    commands.setFirstCommandTarget (nullptr);
    removeKeyListener (commands.getKeyMappings());

    pluginListWindow = nullptr;
    knownPluginList.removeChangeListener (this);
    if (auto* g = graphHolder->getGraph())
        g->removeChangeListener (this);

    // The window must drop its plain pointer to the content before the content is deleted.
    clearContentComponent();
    graphHolder = nullptr;
}

juce::ApplicationCommandManager& MainHostWindow::getCommandManager() noexcept
{
    if (hasApplication())
        return AssistantApplication::getCommandManager();

    if (ownCommandManager == nullptr)
        ownCommandManager = std::make_unique<juce::ApplicationCommandManager>();
    return *ownCommandManager;
}

void MainHostWindow::handleMessage (const juce::Message& message)
{
    // A message that yields no MyMessage is dropped. Of a message relayed to the owner only the
    // text survives; its own type is replaced.
    const auto* m = MyMessage::from (message);
    if (m == nullptr)
        return;

    if (m->getType() == msgLoadEffect)
        forward (graphHolder.get(), *m);
    else
        post (owner, msgEffectLoaded, 0, m->getText());
}

void MainHostWindow::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The graph reports here too, but its changes do not touch the stored list.
    if (source != &knownPluginList)
        return;

    // The host list is kept in the user settings whenever it changes.
    if (auto* settings = rackUserSettings())
    {
        if (auto xml = knownPluginList.createXml())
            settings->setValue ("pluginList", xml.get());
        settings->saveIfNeeded();
    }
}

void MainHostWindow::showPluginListWindow()
{
    // An open list window is reused. Its close callback only posts a message, because deleting the
    // window there would destroy the object whose code is still running. The safe pointer covers
    // this host window going before the message arrives.
    if (pluginListWindow == nullptr)
        pluginListWindow = std::make_unique<PluginListWindow> (formatManager, knownPluginList, rackUserSettings(),
                                                               [this] { juce::MessageManager::callAsync (
                                                                   [safe = juce::Component::SafePointer<MainHostWindow> (this)]
                                                                   { if (safe != nullptr) safe->pluginListWindow = nullptr; }); });
    pluginListWindow->toFront (true);
}

juce::ApplicationCommandTarget* MainHostWindow::getNextCommandTarget()
{
    return findFirstTargetParentComponent();
}

void MainHostWindow::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    // Registering asks getCommandInfo about each ID listed here, so a new command needs an entry
    // here, a case there and one in perform.
    commands.addArray ({ newFile, open, save, saveAs, showPluginListEditor, showAudioSettings,
                         toggleDoublePrecision, aboutBox, allWindowsForward });
}

void MainHostWindow::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result)
{
    const juce::String category ("General");
    const auto command = juce::ModifierKeys::commandModifier;

    switch (id)
    {
        case newFile:
            result.setInfo ("New", "Creates a new filter graph file", category, 0);
            result.defaultKeypresses.add ({ 'n', command, 0 });
            break;
        case open:
            result.setInfo ("Open...", "Opens a filter graph file", category, 0);
            result.defaultKeypresses.add ({ 'o', command, 0 });
            break;
        case save:
            result.setInfo ("Save", "Saves the current graph to a file", category, 0);
            result.defaultKeypresses.add ({ 's', command, 0 });
            break;
        case saveAs:
            result.setInfo ("Save As...", "Saves a copy of the current graph to a file", category, 0);
            result.defaultKeypresses.add ({ 's', juce::ModifierKeys::shiftModifier | command, 0 });
            break;
        case showPluginListEditor:
            result.setInfo ("Edit the list of available plug-Ins...", {}, category, 0);
            result.addDefaultKeypress ('p', command);
            break;
        case showAudioSettings:
            result.setInfo (tr8 ("音频设备设置"), {}, category, 0);
            result.addDefaultKeypress ('a', command);
            break;
        case toggleDoublePrecision:
        {
            result.setInfo ("Double floating point precision rendering", {}, category, 0);
            auto* settings = rackUserSettings();
            // Read afresh at every query, so the tick follows the setting once perform reports a
            // status change.
            result.setTicked (FilterGraphPlayer::readDoublePrecisionSetting (settings));
            break;
        }
        case aboutBox:
            result.setInfo ("About...", {}, category, 0);
            break;
        case allWindowsForward:
            result.setInfo ("All Windows Forward", "Bring all plug-in windows forward", category, 0);
            result.addDefaultKeypress ('w', command);
            break;
        default:
            break;
    }
}

bool MainHostWindow::perform (const InvocationInfo& info)
{
    auto* graph = graphHolder->getGraph();
    // Without a graph every command is refused, even those that would not use it.
    if (graph == nullptr)
        return false;

    switch (info.commandID)
    {
        case newFile:
            // Anything but savedOk, such as a cancelled question or a failed save, leaves the
            // current graph in place. A graph without unsaved changes gives savedOk without
            // asking.
            if (graph->saveIfNeededAndUserAgrees() == juce::FileBasedDocument::savedOk)
                graph->resetDocument();
            break;
        case open:
            if (graph->saveIfNeededAndUserAgrees() == juce::FileBasedDocument::savedOk)
                graph->loadFromUserSpecifiedFile (true);
            break;
        case save:
            graph->save (true, true);
            break;
        case saveAs:
            graph->saveAs ({}, true, true, true);
            break;
        case showPluginListEditor:
            showPluginListWindow();
            break;
        case toggleDoublePrecision:
            if (auto* settings = rackUserSettings())
            {
                // With false stored, on becomes true: that is saved first, then a refresh of the
                // menu tick is requested, then the graph is switched. Without settings nothing
                // changes.
                const bool on = ! FilterGraphPlayer::readDoublePrecisionSetting (settings);
                settings->setValue ("doublePrecisionProcessing", on);
                getCommandManager().commandStatusChanged();
                graphHolder->setDoublePrecision (on);
            }
            break;
        case allWindowsForward:
            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                juce::Desktop::getInstance().getComponent (i)->toFront (false);
            break;
        case showAudioSettings:
        case aboutBox:
        default:
            break;
    }
    return true;
}

void MainHostWindow::tryToQuitApplication()
{
    auto* graph = graphHolder->getGraph();
    // A true result from closePluginWindows counts as not done yet, so this round ends in a retry
    // and the save question waits for a later one.
    const bool windowsClosed = graph == nullptr || ! graph->closePluginWindows();

    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0 && windowsClosed)
    {
        // A cancelled question or failed save abandons the quit without a retry, and the graph
        // stays loaded.
        if (graph != nullptr && graph->saveIfNeededAndUserAgrees() != juce::FileBasedDocument::savedOk)
            return;

        // The engines stop calling the player before the graph goes.
        graphHolder->releaseGraph();
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    }
    else
    {
        // No pointer is kept, as the timer object deletes itself when it fires.
        new AsyncQuitRetrier();
    }
}

void MainHostWindow::AsyncQuitRetrier::timerCallback()
{
    stopTimer();
    // No member may be touched after this, so the application is fetched through a static call.
    delete this;
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
