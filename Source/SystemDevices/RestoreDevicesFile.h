#pragma once

#include <juce_core/juce_core.h>
#include <optional>

/** The snapshot of the system's audio devices, "setting/restore-devices.xml":
    the devices that were there and the four defaults (playback and
    recording, multimedia and communications role), taken once on the first
    run and applied at every start and by the emergency restore.

    The text is fixed to the byte: UTF-8 without a byte-order mark, lines
    separated by LF, no line end after the last line, two-blank indentation,
    ids written as they are (Pulse device names, no escaping):
        <?xml version="1.0" encoding="UTF-8" ?>
        <Devices>
          <EnableDevices>
            <Device>fake_speakers</Device>
          </EnableDevices>
          <DefaultDevices>
            <DefaultPlayMultimedia>fake_speakers</DefaultPlayMultimedia>
            ...
          </DefaultDevices>
        </Devices>
    Plain data; any thread. */
struct RestoreDevicesFile
{
    juce::StringArray devices;   // playback devices, then recording devices
    // A default that is absent from a read file stays empty (std::nullopt);
    // one written for a device that could not be found is an empty element.
    std::optional<juce::String> playMultimedia, playCommunications, recordMultimedia, recordCommunications;

    /** program folder + "/setting/restore-devices.xml" */
    static juce::File getDefaultFile();

    juce::String toText() const;

    /** Writes the text atomically (the folder is created when needed). */
    bool write (const juce::File&) const;

    enum ReadResult { restored = 0, noFile = 1, notParsed = 2, noEnableDevices = 3, noDefaultDevices = 4 };

    /** Reads a file the way the restore applies it: the devices are filled
        for restored and noDefaultDevices, the defaults (those present) for
        restored only. Elements are found by name; others are ignored. */
    static ReadResult read (const juce::File&, RestoreDevicesFile& result);
};
