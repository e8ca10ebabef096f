/*
 * Picks a sink and a source independently from the server's lists, then settles one buffer length
 * for both. The choice depends only on the arguments, and either device stays empty when its list
 * holds no hardware.
 */
#include "Engine/SaodevHardware.h"
#include "Platform/PulseNames.h"

namespace
{
    bool isHardware (const Pulse::DeviceInfo& d)
    {
        return ! d.isMonitor && ! PulseNames::isCardDeviceName (d.name);
    }

    std::optional<Pulse::DeviceInfo> pick (const std::vector<Pulse::DeviceInfo>& devices,
                                           const DriverSettings& settings, const juce::String& appHash)
    {
        // A full pass for the chosen flag comes first, so a flagged device wins even when
        // unflagged hardware stands before it in the list.
        for (const auto& d : devices)
            if (isHardware (d) && settings.isChosenDevice (appHash, d.hardwareId, d.name))
                return d;

        for (const auto& d : devices)
            if (isHardware (d))
                return d;

        return std::nullopt;
    }
}

int SaodevHardware::validFrames (int frames)
{
    return (frames == 220 || frames == 441 || frames == 882 || frames == 1764) ? frames : 441;
}

SaodevHardware SaodevHardware::choose (const std::vector<Pulse::DeviceInfo>& sinks,
                                       const std::vector<Pulse::DeviceInfo>& sources,
                                       const DriverSettings& settings,
                                       const juce::String& appHash,
                                       int fallbackFrames)
{
    SaodevHardware result;
    result.sink = pick (sinks, settings, appHash);
    result.source = pick (sources, settings, appHash);

    // The sink's stored length takes precedence; the source's is looked up only when the sink is
    // absent or has none.
    std::optional<int> frames;
    if (result.sink.has_value())
        frames = settings.getBufferFrames (appHash, result.sink->hardwareId);
    if (! frames.has_value() && result.source.has_value())
        frames = settings.getBufferFrames (appHash, result.source->hardwareId);

    // The fallback is checked too: 512 from either origin becomes 441.
    result.bufferFrames = validFrames (frames.value_or (fallbackFrames));
    return result;
}
