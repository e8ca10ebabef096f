#pragma once

#include <juce_core/juce_core.h>
#include <map>
#include <optional>

/** The virtual card's per-program settings: a small registry of keys holding
    32-bit values, kept in the user's config folder
    ($XDG_CONFIG_HOME/zuvtone/driver-settings.ini, the analogue of
    "HKEY_CURRENT_USER\Software\Zuvtonic Storage Land").

    Keys are paths below that root, their parts joined with "\" and compared
    without regard to case, like registry keys: "<app hash>\<hardware hash>",
    "<app hash>\<hardware hash>\<path hash>\<pin key>", "Defaults\...". The
    switcher writes the blocks (writeDeviceSettings) before the engine starts;
    the SAODEV device reads which hardware carries the chosen flag for this
    program and the buffer length beside it.

    File format (one section per key, values as in a .reg export):
        [1A2B3C4D\00000618]
        BufferSize=dword:000001b9
    Changes stay in memory until save(), which replaces the file atomically.
    Not thread-safe: one object per thread. */
class DriverSettings
{
public:
    // Value names of a device settings block.
    static constexpr const char* bufferPositionValue = "BufferPosition";
    static constexpr const char* bufferSizeValue     = "BufferSize";
    static constexpr const char* flagsValue          = "Flags";
    static constexpr const char* kernelBuffersValue  = "KernelBuffers";
    static constexpr const char* latencyInValue      = "LtcyIn";
    static constexpr const char* latencyOutValue     = "LtcyOut";
    static constexpr const char* defaultsKey         = "Defaults";
    static constexpr const char* rootName            = "Software\\Zuvtonic Storage Land";

    static constexpr juce::uint32 chosenFlag = 0x80000000u;

    /** The file of the current user: $XDG_CONFIG_HOME (else ~/.config) + "/zuvtone/driver-settings.ini". */
    static juce::File getDefaultFile();

    /** Reads the file; a missing file is an empty registry. */
    explicit DriverSettings (const juce::File& file = getDefaultFile());

    /** Reads the file again, dropping unsaved changes. False when it exists but cannot be read. */
    bool reload();
    /** Writes every key atomically; the folder is created when needed. */
    bool save() const;
    const juce::File& getFile() const noexcept { return file; }

    bool keyExists (const juce::String& keyPath) const;
    bool valueExists (const juce::String& keyPath, const juce::String& valueName) const;
    std::optional<juce::uint32> getValue (const juce::String& keyPath, const juce::String& valueName) const;
    /** Sets a value, creating the key and its parents. */
    void setValue (const juce::String& keyPath, const juce::String& valueName, juce::uint32 value);
    /** Removes a key with all its subkeys; an empty path empties the root. */
    void deleteKey (const juce::String& keyPath);
    /** The names of the direct subkeys of a key, in sorted order. */
    juce::StringArray getSubKeys (const juce::String& keyPath) const;

    /** Writes a device settings block below the key: BufferPosition 12, the
        buffer length for the BufferSize choice (1..4 -> 220, 441, 882, 1764
        frames, anything else 441), Flags (chosenFlag or 0), KernelBuffers 2,
        LtcyIn 0, LtcyOut 0. */
    void writeDeviceSettings (const juce::String& keyPath, int bufferSizeChoice, bool chosen);

    /** Whether the device (hardware ID, device path) carries the chosen flag for the program. */
    bool isChosenDevice (const juce::String& appHash, const juce::String& hardwareId, const juce::String& devicePath) const;

    /** The buffer length in frames stored for the device's hardware, if any. */
    std::optional<int> getBufferFrames (const juce::String& appHash, const juce::String& hardwareId) const;

    //==============================================================================
    /** The card driver's name hash over the text's bytes (UTF-8 here, where the
        Windows driver used the ANSI code page): h = 0; per byte c:
        n = (low byte of h - c) mod 256; h ^= c; h = h rotated right by n mod 32. */
    static juce::uint32 nameHashValue (const juce::String& text);
    /** The hash as 8 upper-case hexadecimal digits ("%08X"). */
    static juce::String nameHash (const juce::String& text);
    /** The hash of this program's executable path. */
    static juce::String appHash();
    /** A pin id as a key name ("%08X"). */
    static juce::String pinKey (int pinId);
    /** The buffer length for a BufferSize choice: 1 -> 220, 2 -> 441, 3 -> 882, 4 -> 1764, else 441. */
    static int bufferChoiceToFrames (int choice);

private:
    static juce::String normalise (const juce::String& keyPath);

    juce::File file;
    // Keys by their upper-case path; each holds its values by name (case kept
    // as first written, compared without case through upper-case map keys).
    struct Value { juce::String name; juce::uint32 value = 0; };
    struct Key { juce::String path; std::map<juce::String, Value> values; };
    std::map<juce::String, Key> keys;
};
