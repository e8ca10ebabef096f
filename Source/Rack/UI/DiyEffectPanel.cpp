#include "Rack/UI/DiyEffectPanel.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"
#include "Rack/OutsideProcessors.h"
#include "Rack/RackFormats.h"

DiyEffectPanel::DiyEffectPanel (EngineAssembly* engine, juce::MessageListener* ownerListener)
    : owner (ownerListener)
{
    // Before any effect can hold a wrapper node. The instances keep their
    // modules loaded; the format manager that made them is not needed later.
    {
        juce::AudioPluginFormatManager formats;
        addRackFormats (formats);
        loadOutsideProcessors (formats);
    }

    hostWindow = std::make_unique<MainHostWindow> (engine, this);
    addAndMakeVisible (*hostWindow);
}

DiyEffectPanel::~DiyEffectPanel()
{
    hostWindow = nullptr;

    // The outside processors are process-wide; no graph holds them any more.
    OutsideProcessors::releaseOutsideProcessors();
}

void DiyEffectPanel::resized()
{
    hostWindow->setBounds (getLocalBounds());
}

bool DiyEffectPanel::loadBuiltInEffect()
{
    return getGraph().loadBuiltInEffect();
}

bool DiyEffectPanel::loadLibraryEffect (const juce::String& libraryName)
{
    if (auto* panel = hostWindow->getGraphDocument().getGraphPanel())
        return panel->loadLibraryEffect (libraryName);
    return false;
}

void DiyEffectPanel::handleMessage (const juce::Message& message)
{
    const auto* m = MyMessage::from (message);
    if (m == nullptr)
        return;

    if (m->getType() == msgLoadEffect)
        forward (hostWindow.get(), *m);
    else if (m->getType() == msgEffectLoaded)
        forward (owner, *m);
}
