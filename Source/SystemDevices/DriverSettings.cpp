/*
 * Keeps a small registry of 32-bit values in memory, loaded from and written back to an ini-style
 * text file. The map is keyed by upper-case path, with the spelling to write out kept beside the
 * values. The constructor loads through reload; setValue, writeDeviceSettings and deleteKey change
 * only the map, so save must follow for a change to reach the disk. Device keys are built from
 * nameHash, so writer and reader have to hash the same strings, byte for byte.
 */
#include "SystemDevices/DriverSettings.h"
#include "App/AtomicWrite.h"
#include "App/Utf8Text.h"

namespace
{
    const juce::String dwordPrefix ("dword:");
}

juce::File DriverSettings::getDefaultFile()
{
    auto config = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    if (config.isEmpty() || ! juce::File::isAbsolutePath (config))
        config = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config").getFullPathName();

    return juce::File (config).getChildFile ("zuvtone").getChildFile ("driver-settings.ini");
}

DriverSettings::DriverSettings (const juce::File& f) : file (f)
{
    reload();
}

// Drops empty parts but keeps the case: "\A\\b\" becomes "A\b". Callers upper-case the result when
// they need a map key.
juce::String DriverSettings::normalise (const juce::String& keyPath)
{
    juce::StringArray parts;
    parts.addTokens (keyPath, "\\", {});
    parts.removeEmptyStrings();
    return parts.joinIntoString ("\\");
}

bool DriverSettings::reload()
{
    keys.clear();

    if (! file.existsAsFile())
        return true;

    juce::StringArray lines;
    lines.addLines (Utf8Text::loadFile (file, BoundedFile::Limit::settings));

    // Points into the map and stays valid as more sections are read, because std::map does not
    // move its elements on insertion. Null until the first section, so values ahead of it are
    // skipped.
    Key* current = nullptr;
    for (auto line : lines)
    {
        line = line.trim();
        if (line.isEmpty() || line.startsWithChar (';'))
            continue;

        if (line.startsWithChar ('[') && line.endsWithChar (']'))
        {
            const auto path = normalise (line.substring (1, line.length() - 1));
            // A section that occurs twice is merged into one entry, and the later spelling of its
            // path wins.
            auto& key = keys[path.toUpperCase()];
            key.path = path;
            current = &key;
            continue;
        }

        const auto equals = line.indexOfChar ('=');
        if (current == nullptr || equals <= 0)
            continue;

        const auto name = line.substring (0, equals).trim();
        const auto text = line.substring (equals + 1).trim();
        if (! text.startsWithIgnoreCase (dwordPrefix))
            continue;

        const auto digits = text.substring (dwordPrefix.length());
        // Eight hex digits are the most that fit in 32 bits, so the cast below loses nothing.
        // Fewer are accepted: "dword:1b9" reads as 441, like "dword:000001b9".
        if (digits.isEmpty() || digits.length() > 8 || ! digits.containsOnly ("0123456789abcdefABCDEF"))
            continue;

        current->values[name.toUpperCase()] = { name, (juce::uint32) digits.getHexValue64() };
    }

    return true;
}

bool DriverSettings::save() const
{
    juce::String text;
    text << "; Zuvtone virtual card settings (HKEY_CURRENT_USER\\" << rootName << ")\n";

    for (const auto& [upper, key] : keys)
    {
        text << "\n[" << key.path << "]\n";
        for (const auto& [valueUpper, value] : key.values)
            text << value.name << "=" << dwordPrefix << juce::String::toHexString ((juce::int64) value.value).paddedLeft ('0', 8) << "\n";
    }

    return file.getParentDirectory().createDirectory() && writeTextFileAtomically (file, text);
}

bool DriverSettings::keyExists (const juce::String& keyPath) const
{
    return keys.count (normalise (keyPath).toUpperCase()) > 0;
}

bool DriverSettings::valueExists (const juce::String& keyPath, const juce::String& valueName) const
{
    return getValue (keyPath, valueName).has_value();
}

std::optional<juce::uint32> DriverSettings::getValue (const juce::String& keyPath, const juce::String& valueName) const
{
    const auto key = keys.find (normalise (keyPath).toUpperCase());
    if (key == keys.end())
        return std::nullopt;

    const auto value = key->second.values.find (valueName.toUpperCase());
    if (value == key->second.values.end())
        return std::nullopt;

    return value->second.value;
}

void DriverSettings::setValue (const juce::String& keyPath, const juce::String& valueName, juce::uint32 value)
{
    const auto path = normalise (keyPath);

    // Parents exist as keys of their own, as in the registry.
    juce::StringArray parts;
    parts.addTokens (path, "\\", {});
    juce::String prefix;
    // "A\B\C" makes entries for A, A\B and A\B\C. getSubKeys finds only keys with an entry of
    // their own, so without this A would be missing from the root's list.
    for (const auto& part : parts)
    {
        prefix = prefix.isEmpty() ? part : prefix + "\\" + part;
        auto& key = keys[prefix.toUpperCase()];
        if (key.path.isEmpty())
            key.path = prefix;
    }

    // The loop has already made this entry unless the path is empty; then the root's own key is
    // created here, under the empty string.
    auto& key = keys[path.toUpperCase()];
    if (key.path.isEmpty())
        key.path = path;

    auto& entry = key.values[valueName.toUpperCase()];
    if (entry.name.isEmpty())
        entry.name = valueName;
    entry.value = value;
}

void DriverSettings::deleteKey (const juce::String& keyPath)
{
    const auto path = normalise (keyPath).toUpperCase();

    if (path.isEmpty())
    {
        keys.clear();
        return;
    }

    for (auto it = keys.begin(); it != keys.end();)
    {
        // The appended separator spares siblings: deleting "A1" removes "A1\B" but not "A12".
        if (it->first == path || it->first.startsWith (path + "\\"))
            it = keys.erase (it);
        else
            ++it;
    }
}

juce::StringArray DriverSettings::getSubKeys (const juce::String& keyPath) const
{
    const auto path = normalise (keyPath).toUpperCase();
    const auto prefix = path.isEmpty() ? juce::String() : path + "\\";

    juce::StringArray names;
    for (const auto& [upper, key] : keys)
    {
        if (! upper.startsWith (prefix) || upper == path)
            continue;

        // The upper-case prefix is as long as the stored spelling, so the cut leaves the name as
        // written: below "A", "A\b" gives "b", and "A\b\c" is passed over.
        const auto rest = key.path.substring (prefix.length());
        if (! rest.containsChar ('\\'))
            names.add (rest);
    }
    return names;
}

void DriverSettings::writeDeviceSettings (const juce::String& keyPath, int bufferSizeChoice, bool chosen)
{
    setValue (keyPath, bufferPositionValue, 12);
    setValue (keyPath, bufferSizeValue, (juce::uint32) bufferChoiceToFrames (bufferSizeChoice));
    setValue (keyPath, flagsValue, chosen ? chosenFlag : 0u);
    setValue (keyPath, kernelBuffersValue, 2);
    setValue (keyPath, latencyInValue, 0);
    setValue (keyPath, latencyOutValue, 0);
}

// app must already be a hash such as appHash returns, while the other two are hashed here. A
// missing key or value counts as not chosen.
bool DriverSettings::isChosenDevice (const juce::String& app, const juce::String& hardwareId, const juce::String& devicePath) const
{
    const auto flags = getValue (app + "\\" + nameHash (hardwareId) + "\\" + nameHash (devicePath), flagsValue);
    return flags.has_value() && (*flags & chosenFlag) != 0;
}

// Reads the hardware key, one level above the one isChosenDevice checks, so a block written only
// under the path hash gives no length.
std::optional<int> DriverSettings::getBufferFrames (const juce::String& app, const juce::String& hardwareId) const
{
    if (const auto frames = getValue (app + "\\" + nameHash (hardwareId), bufferSizeValue))
        return (int) *frames;
    return std::nullopt;
}

//==============================================================================
juce::uint32 DriverSettings::nameHashValue (const juce::String& text)
{
    juce::uint32 h = 0;

    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        // Goes through uint8 because char may be signed: the byte 0xC3 would otherwise widen to
        // 0xFFFFFFC3.
        const auto c = (juce::uint32) (juce::uint8) *p;
        const auto n = ((h & 0xffu) - c) & 0xffu;
        h ^= c;
        const auto shift = n % 32;
        // Zero is handled apart because shifting a 32-bit value by 32 is undefined. For "A"
        // (0x41), n is 191 and the shift 31, so h goes from 0x41 to 0x82 and nameHash gives
        // "00000082".
        h = shift == 0 ? h : (h >> shift) | (h << (32 - shift));
    }

    return h;
}

juce::String DriverSettings::nameHash (const juce::String& text)
{
    return juce::String::toHexString ((juce::int64) nameHashValue (text)).toUpperCase().paddedLeft ('0', 8);
}

juce::String DriverSettings::appHash()
{
    return nameHash (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName());
}

juce::String DriverSettings::pinKey (int pinId)
{
    // The uint32 step keeps negative ids at eight digits: -1 becomes "FFFFFFFF", not sixteen
    // digits.
    return juce::String::toHexString ((juce::int64) (juce::uint32) pinId).toUpperCase().paddedLeft ('0', 8);
}

int DriverSettings::bufferChoiceToFrames (int choice)
{
    switch (choice)
    {
        case 1:  return 220;
        case 2:  return 441;
        case 3:  return 882;
        case 4:  return 1764;
        default: return 441;
    }
}
