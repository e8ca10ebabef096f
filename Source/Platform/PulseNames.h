#pragma once

#include <juce_core/juce_core.h>

/** Every name and property this program uses on the PulseAudio protocol, in
    one place: the virtual card's devices and modules, the property keys the
    hardware listing reads, the client names of our connections. PipeWire's
    Pulse server understands the same names. */
namespace PulseNames
{
    // The virtual card. Programs play music into zuvvad_music, listen-only
    // sound into zuvvad_listen; the engine plays the broadcast mix into
    // zuvvad_mix, whose monitor is offered as the recording device zuvvad_mic.
    inline constexpr const char* cardPrefix    = "zuvvad_";
    inline constexpr const char* musicSink     = "zuvvad_music";
    inline constexpr const char* listenSink    = "zuvvad_listen";
    inline constexpr const char* mixSink       = "zuvvad_mix";
    inline constexpr const char* micSource     = "zuvvad_mic";
    inline constexpr const char* monitorSuffix = ".monitor";

    // Descriptions are what other programs and the switcher see. The card's
    // endpoints are recognised by "Zuvtone设备"; the listen-only one also by
    // "只听不混音设备". The mix sink is internal: its description deliberately
    // lacks the card's mark, so it is never taken for a playback endpoint.
    // Keep quotes and backslashes out of them (module arguments quote them).
    inline constexpr const char* musicDescription  = "Zuvtone设备 音乐";
    inline constexpr const char* listenDescription = "Zuvtone设备 只听不混音设备";
    inline constexpr const char* micDescription    = "Zuvtone设备 麦克风";
    inline constexpr const char* mixDescription    = "Zuvtone internal mix";
    inline constexpr const char* cardMark          = "Zuvtone设备";
    inline constexpr const char* listenOnlyMark    = "只听不混音设备";

    // Modules the card is built from.
    inline constexpr const char* nullSinkModule    = "module-null-sink";
    inline constexpr const char* remapSourceModule = "module-remap-source";
    inline constexpr const char* loopbackModule    = "module-loopback";

    // Property keys (libpulse's PA_PROP_* values).
    inline constexpr const char* propDescription = "device.description";
    inline constexpr const char* propBus         = "device.bus";
    inline constexpr const char* propBusPath     = "device.bus_path";
    inline constexpr const char* propVendorId    = "device.vendor.id";
    inline constexpr const char* propProductId   = "device.product.id";
    inline constexpr const char* propAppName     = "application.name";
    inline constexpr const char* propAppId       = "application.id";
    inline constexpr const char* busUsb          = "usb";

    // Client names of our connections.
    inline constexpr const char* applicationName = "Zuvtone";
    inline constexpr const char* applicationId   = "org.zuvtone.Zuvtone";

    /** A device of the virtual card (sink, source or monitor). */
    inline bool isCardDeviceName (const juce::String& name)
    {
        return name.startsWith (cardPrefix);
    }

    /** The monitor source of a sink. */
    inline juce::String monitorOf (const juce::String& sinkName)
    {
        return sinkName + monitorSuffix;
    }
}
