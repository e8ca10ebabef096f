#pragma once

#include "SystemDevices/DriverSettings.h"
#include "SystemDevices/HardwareDevice.h"

/** What the switcher writes into the card's driver settings before the
    engine starts: which hardware the card plays and records through (the
    "chosen" device) and the buffer length, for this program and as the
    defaults for every program. Plain logic over device lists, so it can be
    fed any listing.

    The layout below the root, per device list (render, then capture):
        <app hash>\<hardware hash>                   device settings block
        Defaults\<hardware hash>                     device settings block
        <app hash>\<hardware hash>\<path hash>       Flags
        <app hash>\<hardware hash>\<path hash>\<pin> Flags
    and the same below Defaults. Flags is 0x80000000 on the chosen device,
    else 0. A block is written once per hardware ID (the first device with
    that ID in list order), and again when its device is the chosen one. */
struct VirtualDriverConfig
{
    struct Choice
    {
        juce::String playPath, recordPath;   // empty when a list has no candidate
    };

    /** The device the card uses from one list, by the first rule that finds
        one among the devices that are not the card's: the device path equals
        the preferred path (ignoring case); the first hardware ID holding
        "usb\"; the first friendly name holding none of "line", "spdif",
        "midi", "mixer"; the first device. Returns its index in the list, or -1. */
    static int chooseDevice (const juce::Array<HardwareDevice>& devices, const juce::String& preferredPath);

    /** Empties the settings and writes both lists with the buffer-length
        choice (1..4 -> 220, 441, 882, 1764 frames, else 441). Does not save. */
    static Choice write (DriverSettings&, const juce::String& appHash,
                         const juce::Array<HardwareDevice>& render, const juce::Array<HardwareDevice>& capture,
                         const juce::String& preferredPlayPath, const juce::String& preferredRecordPath,
                         int bufferChoice);

    /** One list's part of write(); capture picks each device's capture pin. Returns the chosen path. */
    static juce::String writeList (DriverSettings&, const juce::String& appHash,
                                   const juce::Array<HardwareDevice>& devices, const juce::String& preferredPath,
                                   int bufferChoice, bool capture);
};
