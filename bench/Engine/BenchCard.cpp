/*
 * Sets up and takes down the sound devices a benchmark runs on. The constructor makes a temporary
 * home and the virtual card, load() adds modules, and chooseHardware() saves the source and sink
 * to use. Callers check `ready` and the returned flags; `problem` holds the reason for a failure.
 */
#include "BenchCard.h"

#include "Platform/PulseNames.h"
#include "SystemDevices/DriverSettings.h"
#include "SystemDevices/VirtualCard.h"

namespace
{
    // Writes the buffer choice under the hardware's hash, and the chosen flag one level deeper,
    // under the device name's hash.
    void choose (DriverSettings& settings, const juce::String& app, const Pulse::DeviceInfo& device, int bufferChoice)
    {
        const auto hardware = app + "\\" + DriverSettings::nameHash (device.hardwareId);
        settings.writeDeviceSettings (hardware, bufferChoice, true);
        settings.setValue (hardware + "\\" + DriverSettings::nameHash (device.name), DriverSettings::flagsValue,
                           DriverSettings::chosenFlag);
    }
}

BenchCard::BenchCard (int sampleRate)
{
    home = juce::File::createTempFile ("bench-home");
    home.createDirectory();
    // Changes the environment of the whole process; the 1 replaces a value that is already set.
    setenv ("ZUV_HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile ("config").getFullPathName().toRawUTF8(), 1);

    if (! control.connect())
    {
        problem = "no Pulse server (run inside scripts/test-env.sh)";
        return;
    }

    // A card that is still loaded is removed before the new one is created.
    VirtualCard::remove (control);
    ready = VirtualCard::create (control, sampleRate, problem);
}

BenchCard::~BenchCard()
{
    if (control.isConnected())
    {
        // Unloads in reverse order, so a module goes before those loaded ahead of it.
        for (int i = modules.size(); --i >= 0;)
            control.unloadModule (modules[i]);
        VirtualCard::remove (control);
    }
    home.deleteRecursively();
}

bool BenchCard::load (const juce::String& module, const juce::String& argument)
{
    const auto index = control.loadModule (module, argument);
    if (index.has_value())
        modules.add (*index);
    else
        problem = module + " did not load";
    return index.has_value();
}

bool BenchCard::chooseHardware (const juce::String& sourceName, int bufferChoice, const juce::StringArray& excludedSinks)
{
    DriverSettings settings;
    const auto app = DriverSettings::appHash();
    bool haveSource = false, haveSink = false;

    // Twenty tries with 19 pauses of 100 ms between them, so about 1.9 seconds of waiting at most.
    for (int attempt = 0; attempt < 20 && ! haveSource; ++attempt)
    {
        if (attempt > 0)
            juce::Thread::sleep (100);
        for (const auto& source : control.listSources())
            if (source.name == sourceName)
            {
                choose (settings, app, source, bufferChoice);
                haveSource = true;
            }
    }

    // Sinks are listed once, after the source wait, and the first that fits is taken.
    for (const auto& sink : control.listSinks())
        if (! PulseNames::isCardDeviceName (sink.name) && ! excludedSinks.contains (sink.name))
        {
            choose (settings, app, sink, bufferChoice);
            haveSink = true;
            break;
        }

    // Returns before save() unless both ends were found; a missing source is reported ahead of a
    // missing sink.
    if (! haveSource || ! haveSink)
    {
        problem = ! haveSource ? sourceName + " is not listed" : "no speakers to play to";
        return false;
    }
    if (! settings.save())
    {
        problem = "the driver settings were not saved";
        return false;
    }
    return true;
}
