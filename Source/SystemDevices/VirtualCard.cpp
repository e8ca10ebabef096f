/*
 * Builds and tears down a group of four Pulse devices by loading and unloading server modules.
 * Nothing about the card is kept in this process: each operation asks the server again through
 * getStatus() and decides from that answer. create() loads the modules in the order of
 * moduleArguments() and then polls until the devices are listed; its failure paths after loading
 * starts go through remove(). remove() recognises modules by their argument text, so it also finds
 * those loaded by an earlier run.
 */
#include "SystemDevices/VirtualCard.h"
#include "Platform/PulseNames.h"

#include <algorithm>
#include <functional>

namespace
{
    // Property lists are quoted with one kind of quote, values with the other;
    // the descriptions hold neither.
    juce::String properties (const char* key, const char* description)
    {
        // With the key sink_properties this gives sink_properties='device.description="..."'. The
        // description is decoded as UTF-8 because juce::String's plain char constructor expects
        // ASCII.
        return juce::String (key) + "='device.description=\"" + juce::String::fromUTF8 (description) + "\"'";
    }

    /** PipeWire answers a module load or unload before the devices appear or
        go (the remapped source takes longest): wait until the listing agrees. */
    bool waitForStatus (PulseContext& pulse, const std::function<bool (const VirtualCard::Status&)>& condition)
    {
        constexpr juce::uint32 waitMs = 5000;
        const auto end = juce::Time::getMillisecondCounter() + waitMs;
        for (;;)
        {
            // Tested before the clock, so the condition is checked at least once and once more
            // after the last sleep.
            if (condition (VirtualCard::getStatus (pulse)))
                return true;
            if (juce::Time::getMillisecondCounter() >= end || ! pulse.isConnected())
                return false;
            juce::Thread::sleep (10);
        }
    }

    juce::String nullSink (const char* name, const char* description, int sampleRate)
    {
        return "sink_name=" + juce::String (name) + " rate=" + juce::String (sampleRate)
             + " channels=2 format=s32le " + properties ("sink_properties", description);
    }
}

juce::StringArray VirtualCard::moduleArguments (int sampleRate)
{
    using namespace PulseNames;
    // Each entry belongs to the module name at the same index in create(). The source comes last
    // because its master is the mix sink's monitor, which exists only once that sink is loaded.
    return { nullSink (musicSink, musicDescription, sampleRate),
             nullSink (listenSink, listenDescription, sampleRate),
             nullSink (mixSink, mixDescription, sampleRate),
             "source_name=" + juce::String (micSource) + " master=" + monitorOf (mixSink) + " "
                 + properties ("source_properties", micDescription) };
}

VirtualCard::Status VirtualCard::getStatus (PulseContext& pulse)
{
    Status status;
    status.serverReachable = pulse.isConnected();
    // With no server every flag stays false, which counts as neither complete nor partial.
    if (! status.serverReachable)
        return status;

    for (const auto& sink : pulse.listSinks())
    {
        if (sink.name == PulseNames::musicSink)  status.musicSink = true;
        if (sink.name == PulseNames::listenSink) status.listenSink = true;
        if (sink.name == PulseNames::mixSink)
        {
            status.mixSink = true;
            status.sampleRate = sink.sampleRate;
        }
    }

    for (const auto& source : pulse.listSources())
        if (source.name == PulseNames::micSource)
            status.micSource = true;

    // Catches modules whose devices are not listed, which makes the card partial rather than
    // absent.
    for (const auto& module : pulse.listModules())
        if (module.argument.contains (PulseNames::cardPrefix))
            status.modules.add (module.index);

    return status;
}

bool VirtualCard::create (PulseContext& pulse, int sampleRate, juce::String& error)
{
    if (! pulse.isConnected())
    {
        error = "no Pulse server: " + pulse.getLastError();
        return false;
    }

    const auto status = getStatus (pulse);
    // A complete card at 48000 is kept for a request of 48000, but rebuilt for 44100.
    if (status.isComplete() && status.sampleRate == sampleRate)
        return true;

    if (status.isComplete() || status.isPartial())
        remove (pulse);

    const char* modules[] = { PulseNames::nullSinkModule, PulseNames::nullSinkModule,
                              PulseNames::nullSinkModule, PulseNames::remapSourceModule };
    const auto arguments = moduleArguments (sampleRate);

    for (int i = 0; i < arguments.size(); ++i)
    {
        if (! pulse.loadModule (modules[i], arguments[i]).has_value())
        {
            // The reason is copied before remove() makes further calls to the server.
            error = pulse.getLastError();
            remove (pulse);
            return false;
        }
    }

    if (! waitForStatus (pulse, [] (const Status& s) { return s.isComplete(); }))
    {
        error = "the virtual card's devices did not appear";
        remove (pulse);
        return false;
    }
    return true;
}

int VirtualCard::remove (PulseContext& pulse)
{
    auto modules = getStatus (pulse).modules;
    // Later modules normally have higher indices, so the remapped source goes before the sink it
    // depends on: 23, 22, 21, 20.
    std::sort (modules.begin(), modules.end(), [] (auto a, auto b) { return a > b; });

    int count = 0;
    // A module that fails to unload is not counted, and the rest are still tried.
    for (auto index : modules)
        if (pulse.unloadModule (index))
            ++count;

    // If nothing was unloaded there is no change to wait for.
    if (count > 0)
        waitForStatus (pulse, [] (const Status& s) { return ! s.isComplete() && ! s.isPartial(); });
    return count;
}
