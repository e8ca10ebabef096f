/*
 * Builds the effect graph with its player, editor panel and plug-in list, hooks the player into
 * the engines, and takes these apart again in an order their references allow. The buttons blank,
 * reset or save the current effect, and the owner hears the new name through msgEffectLoaded. Load
 * requests go another way: they are forwarded to the graph panel. Changes of the graph come back
 * as change callbacks that repaint the plug-in list.
 */
#include "Rack/UI/GraphDocumentComponent.h"
#include "App/Translation.h"
#include "Rack/UI/save_to_directory_window.h"
#include "Rack/UI/EffectLibraryAlerts.h"
#include "Rack/RackTexts.h"
#include "Rack/EffectLibrary.h"
#include "Rack/PluginListFile.h"
#include "Rack/RackUserSettings.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"
#include "Engine/EngineAssembly.h"

namespace
{
    juce::String utf8 (const char* text) { return tr8 (text); }
}

GraphDocumentComponent::GraphDocumentComponent (juce::AudioPluginFormatManager& formatManager,
                                                const juce::Array<juce::PluginDescription>& internalTypes,
                                                EngineAssembly* engineAssembly,
                                                juce::MessageListener* ownerListener)
    : graph (std::make_unique<FilterGraph> (formatManager)),
      owner (ownerListener),
      engine (engineAssembly)
{
    // The scanned list as the last scan left it; a missing file makes the panel scan.
    PluginListFile::read (scannedList, PluginListFile::listFile());
    pluginList = std::make_unique<plugin_list> (scannedList, internalTypes);
    addAndMakeVisible (*pluginList);

    newButton = std::make_unique<juce::TextButton> (utf8 ("新建效果"));
    saveButton = std::make_unique<juce::TextButton> (utf8 ("保存"));
    saveForOthersButton = std::make_unique<juce::TextButton> (utf8 ("保存给他人使用"));
    defaultButton = std::make_unique<juce::TextButton> (RackTexts::defaultButton());
    defaultButton->setTooltip (RackTexts::defaultButtonTip());
    for (auto* b : { newButton.get(), saveButton.get(), saveForOthersButton.get(), defaultButton.get() })
    {
        b->addListener (this);
        addAndMakeVisible (b);
    }

    graphPlayer = std::make_unique<FilterGraphPlayer> (*graph, FilterGraphPlayer::readDoublePrecisionSetting (rackUserSettings()));
    graphPanel = std::make_unique<GraphEditorPanel> (*graph, scannedList, internalTypes);
    addAndMakeVisible (*graphPanel);
    // The list outlives the graph once releaseGraph has run, hence the null check. A built-in
    // counts as in use when a node of the same name exists.
    pluginList->getModel().setBuiltInsInUse ([this] (const juce::PluginDescription& d)
    {
        return graph != nullptr && graph->findFilterByName (d.name) != nullptr;
    });
    graph->addChangeListener (this);

    if (engine != nullptr)
    {
        // A device change thus ends in GraphEditorPanel::updateComponents, which picks up changed
        // channel counts.
        engine->forBoth ([this] (EngineDeviceManager& m) { m.addChangeListener (graphPanel.get()); });
        engine->attachVoice (*graphPlayer);
    }
}

GraphDocumentComponent::~GraphDocumentComponent()
{
    // May follow an earlier releaseGraph: the pointers are null by then, so the second call finds
    // nothing left to detach.
    releaseGraph();
}

void GraphDocumentComponent::releaseGraph()
{
    // Order matters: the engines stop calling the player before the graph goes.
    if (graphPlayer != nullptr && engine != nullptr)
    {
        engine->detachVoice (*graphPlayer);
        engine->forBoth ([this] (EngineDeviceManager& m) { m.removeChangeListener (graphPanel.get()); });
    }

    if (graph != nullptr)
        graph->removeChangeListener (this);
    // The panel goes before the graph because its destructor still unregisters from the graph it
    // refers to.
    graphPanel = nullptr;
    graphPlayer = nullptr;   // sets its processor to none
    graph = nullptr;
}

void GraphDocumentComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    pluginList->getListBox().repaint();
}

void GraphDocumentComponent::setDoublePrecision (bool on)
{
    if (graphPlayer != nullptr)
        graphPlayer->setDoublePrecisionProcessing (on);
}

void GraphDocumentComponent::resized()
{
    // The left column is 150 wide: two button rows of 20 pixels (75 + 75, then 100 + 50) with the
    // list from 40 down. The panel is checked because releaseGraph deletes it.
    if (graphPanel != nullptr)
        graphPanel->setBounds (150, 0, getWidth() - 150, getHeight());
    pluginList->setBounds (0, 40, 150, getHeight() - 40);
    newButton->setBounds (0, 0, 75, 20);
    saveButton->setBounds (75, 0, 75, 20);
    saveForOthersButton->setBounds (0, 20, 100, 20);
    defaultButton->setBounds (100, 20, 50, 20);
}

void GraphDocumentComponent::newEffect()
{
    // With no file set, the next "保存" asks for a library name instead of writing over the previous
    // effect's file.
    graph->setFile ({});
    graph->createBlankEffect();
    post (owner, msgEffectLoaded, 0, utf8 ("[新建效果]"));
}

void GraphDocumentComponent::loadDefaultEffect()
{
    graph->setFile ({});
    if (graph->loadBuiltInEffect())
        post (owner, msgEffectLoaded, 0, RackTexts::defaultEffectName());
}

bool GraphDocumentComponent::mayOverwrite (const juce::File& file)
{
    if (! file.existsAsFile())
        return true;

    const auto libraryFolder = EffectLibrary::folder();
    // Inside the library folder, "Voice/Hall.efx" is shown as "Voice/Hall"; a file elsewhere is
    // shown with its full path.
    const auto shownName = file.isAChildOf (libraryFolder)
                             ? file.getRelativePathFrom (libraryFolder).upToLastOccurrenceOf (".", false, false)
                             : file.getFullPathName();
    return EffectLibraryAlerts::confirm (RackTexts::overwriteEffect (shownName), juce::MessageBoxIconType::WarningIcon, this);
}

void GraphDocumentComponent::saveIntoLibrary()
{
    // Saving replaces what the file held: asked first.
    if (graph->getFile() != juce::File())
    {
        // The flags mean: do not ask for a path, but do report a failure. The name stays the same,
        // so the owner is not told.
        if (mayOverwrite (graph->getFile()))
            graph->save (false, true);
        return;
    }

    // The dialog opens 20 pixels below the button's top, which is its lower edge. An empty name
    // ends the save with nothing changed.
    const auto libraryName = save_to_directory_window::run (saveButton->getScreenPosition() + juce::Point<int> (0, 20));
    if (libraryName.isEmpty())
        return;

    const auto file = EffectLibrary::fileOfLibraryName (libraryName);
    if (! file.has_value() || ! mayOverwrite (*file))
        return;

    // The file has to be set first, since save is told not to ask for one. The owner gets the name
    // after a successful write.
    graph->setFile (*file);
    if (graph->save (false, true) == juce::FileBasedDocument::savedOk)
        post (owner, msgEffectLoaded, 0, libraryName);
}

void GraphDocumentComponent::saveForOthers()
{
    // The empty file together with the flags makes the document ask for a place, warn before
    // overwriting and report failures, so mayOverwrite is not needed here.
    graph->saveAsAsync ({}, true, true, true, nullptr);
}

void GraphDocumentComponent::buttonClicked (juce::Button* button)
{
    if (button == newButton.get())              newEffect();
    else if (button == saveButton.get())        saveIntoLibrary();
    else if (button == saveForOthersButton.get()) saveForOthers();
    else if (button == defaultButton.get())     loadDefaultEffect();
}

void GraphDocumentComponent::handleMessage (const juce::Message& message)
{
    if (const auto* m = MyMessage::from (message); m != nullptr && m->getType() == msgLoadEffect && graphPanel != nullptr)
        forward (graphPanel.get(), *m);
}
