#include "Rack/UI/DiyEffectPanel.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"
#include "App/ProgramFolder.h"
#include "Engine/MyASIOManager.h"
#include "Engine/MyAudioManager.h"
#include "Rack/OutsideProcessors.h"
#include "Rack/RackFormats.h"

DiyEffectPanel::DiyEffectPanel (MyAudioManager* audio, MyASIOManager* asio, juce::MessageListener* owner)
    : audioManager (audio), asioManager (asio), ownerListener (owner)
{
    addRackFormats (formatManager);
    loadOutsideProcessors (formatManager);

    graph = std::make_unique<FilterGraph> (formatManager);
    player = std::make_unique<FilterGraphPlayer> (*graph, false);

    // The graph's player is the managers' first callback: it turns the mic bus into the voice.
    if (audioManager != nullptr) audioManager->addAudioCallback (player.get());
    if (asioManager != nullptr)  asioManager->addAudioCallback (player.get());
}

DiyEffectPanel::~DiyEffectPanel()
{
    if (audioManager != nullptr) audioManager->removeAudioCallback (player.get());
    if (asioManager != nullptr)  asioManager->removeAudioCallback (player.get());
    player = nullptr;
    graph = nullptr;

    // The outside processors are process-wide; no graph holds them any more.
    OutsideProcessors::releaseOutsideProcessors();
}

void DiyEffectPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xfff7f8fa));
}

bool DiyEffectPanel::loadBuiltInEffect()
{
    return graph->loadBuiltInEffect();
}

bool DiyEffectPanel::loadLibraryEffect (const juce::String& libraryName)
{
    const auto file = getProgramFile ("effect/" + libraryName + ".efx");
    if (! file.existsAsFile())
        return false;

    const bool loaded = graph->loadFrom (file, false).wasOk();
    if (loaded)
        post (ownerListener, msgEffectLoaded, 0, libraryName.fromLastOccurrenceOf ("/", false, false));
    return loaded;
}

void DiyEffectPanel::handleMessage (const juce::Message& message)
{
    if (const auto* m = MyMessage::from (message))
        if (m->getType() == msgLoadEffect)
            loadLibraryEffect (m->getText());
}
