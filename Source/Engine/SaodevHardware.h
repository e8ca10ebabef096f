#pragma once

#include "Platform/PulseContext.h"
#include "SystemDevices/DriverSettings.h"

/** Which hardware the SAODEV device plays and records through: the sink and
    the source that carry the chosen flag for this program in the card's
    driver settings, else the first sink and the first source that are not
    the card's own (monitors never count as recording hardware); and the
    buffer length written beside the chosen device. Plain logic over the
    server's device lists. */
struct SaodevHardware
{
    std::optional<Pulse::DeviceInfo> sink, source;
    int bufferFrames = 441;

    /** fallbackFrames is used when the settings hold no buffer length. */
    static SaodevHardware choose (const std::vector<Pulse::DeviceInfo>& sinks,
                                  const std::vector<Pulse::DeviceInfo>& sources,
                                  const DriverSettings& settings,
                                  const juce::String& appHash,
                                  int fallbackFrames);

    /** One of 220, 441, 882, 1764; anything else counts as 441. */
    static int validFrames (int frames);
};
