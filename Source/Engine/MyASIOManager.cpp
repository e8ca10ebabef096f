#include "Engine/MyASIOManager.h"
#include "App/Translation.h"
#include "Platform/JackProbe.h"

MyASIOManager::MyASIOManager (std::unique_ptr<VirtualCardLink> link, juce::AudioPluginFormatManager* formats)
    : EngineDeviceManager (std::move (link), formats)
{
}

MyASIOManager::~MyASIOManager()
{
    close();
}

juce::String MyASIOManager::openASIO (const juce::String& driverName, int numInputs, int numOutputs)
{
    if (! JackProbe::isServerRunning())
        return tr8 (noServerText);

    // A server started after the page listed its clients has clients that list missed.
    if (auto* type = getAvailableDeviceTypes().getFirst())
        type->scanForDevices();

    // JACK runs at its own rate: a mismatch says both, so that the user
    // knows which one to choose.
    const auto mismatch = tr8 (rateMismatchText);
    const auto error = openDevice (driverName, numInputs, numOutputs, mismatch);
    if (error != mismatch)
        return error;

    const auto jackRate = getCurrentAudioDevice() != nullptr ? juce::roundToInt (getCurrentAudioDevice()->getCurrentSampleRate()) : 0;
    return mismatch + " (JACK: " + juce::String (jackRate) + " Hz, " + tr8 ("引擎") + ": " + juce::String (getSampleRate()) + " Hz)";
}

void MyASIOManager::followServerRate()
{
    if (const auto rate = JackProbe::serverSampleRate(); rate > 0)
        setSampleRate (rate);
}

void MyASIOManager::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    JackProbe::silence();   // before JUCE's type asks libjack anything
    if (auto* jack = juce::AudioIODeviceType::createAudioIODeviceType_JACK())
        types.add (jack);
}
