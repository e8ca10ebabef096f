// The driver settings reader: any file, and what it read saved and read again.
#include "FuzzSupport.h"
#include "SystemDevices/DriverSettings.h"

namespace
{
    const char* const valueNames[] = { DriverSettings::bufferPositionValue, DriverSettings::bufferSizeValue,
                                       DriverSettings::flagsValue, DriverSettings::kernelBuffersValue,
                                       DriverSettings::latencyInValue, DriverSettings::latencyOutValue };

    // Walks both trees in step, comparing sub-keys and then the named values. The root is depth 0
    // and recursion stops at 6, so keys of up to six parts are compared and the walk is bounded.
    void compare (const DriverSettings& a, const DriverSettings& b, const juce::String& key, int depth)
    {
        const auto subKeys = a.getSubKeys (key);
        FUZZ_CHECK (subKeys == b.getSubKeys (key));
        for (const auto* name : valueNames)
            FUZZ_CHECK (a.getValue (key, name) == b.getValue (key, name));
        if (depth < 6)
            for (const auto& sub : subKeys)
                compare (a, b, key.isEmpty() ? sub : key + "\\" + sub, depth + 1);
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = FuzzSupport::writeScratch ("driver-settings.ini", data, size);
    DriverSettings settings (file);
    // The result is not checked: the lookup only has to survive whatever the file holds.
    settings.getBufferFrames (DriverSettings::appHash(), "usb\\VID_0D8C&PID_0014");

    // Saving what was read loses nothing.
    FUZZ_CHECK (settings.save());
    // A fresh object reads the same path again, so the comparison is with the file and not with
    // memory.
    const DriverSettings again (file);
    compare (settings, again, {}, 0);
    return 0;
}
