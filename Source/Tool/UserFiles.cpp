/*
 * Builds two distinguishable contents, 0 and 1, for several kinds of user file, saves either one
 * and later tells which of them a file holds. Saver and reader of a kind work from the same fixed
 * values, so the reader needs no record of what was saved and can run in another process. A read
 * that fails or matches neither content gives -1. One table joins the functions to the file names,
 * and callers reach them through it.
 */
#include "Tool/UserFiles.h"
#include "App/AtomicWrite.h"
#include "App/ProfileFile.h"
#include "App/ServiceConfig.h"
#include "App/SoundCache.h"
#include "CheerBoard/HotkeyTable.h"
#include "Downloads/DownRecordFile.h"
#include "Rack/PluginListFile.h"
#include "Rack/EffectFileFormat.h"
#include "SystemDevices/DriverSettings.h"
#include "SystemDevices/RestoreDevicesFile.h"

#include <cstdlib>

namespace
{
    // Contents big enough that a save takes a while (kills land inside writes),
    // with non-ASCII text where the format allows it.
    juce::String text (int content, int item)
    {
        // The content picks the word and the filler letter, the item the number and the filler's
        // length of 24 to 30. Content 1 with item 9 gives "beta·音量-9" followed by 26 times "b",
        // since 9 % 7 is 2.
        return juce::String (content == 0 ? "alpha" : "beta") + juce::String::fromUTF8 ("·音量-") + juce::String (item)
               + juce::String::repeatedString (content == 0 ? "a" : "b", 24 + item % 7);
    }

    //==============================================================================
    // set.ini: one key rewritten at a time, every other line kept as it was.
    constexpr int profileKeys = 40;

    // Only the key "Changing" depends on the content. The 40 numbered keys hold content 0's text
    // in both cases, so that readProfile() can tell whether rewriting one line left the others
    // whole.
    bool saveProfile (const juce::File& file, int content)
    {
        const auto path = file.getFullPathName();
        // The last key marks a finished filling: the keys are written in rising order, so Key39 is
        // there only after Key0 to Key38. If an earlier run ended halfway, it is still empty and
        // all 40 are written again.
        if (ProfileFile::readString ("Setting", "Key" + juce::String (profileKeys - 1), {}, 4096, path).isEmpty())
            for (int i = 0; i < profileKeys; ++i)
                if (! ProfileFile::writeString ("Setting", "Key" + juce::String (i), text (0, i), path))
                    return false;
        return ProfileFile::writeString ("Setting", "Changing", text (content, 99), path);
    }

    int readProfile (const juce::File& file)
    {
        const auto path = file.getFullPathName();
        // The fixed keys are checked before the changing one, so a lost or damaged neighbour line
        // gives -1 even when "Changing" itself reads well.
        for (int i = 0; i < profileKeys; ++i)
            if (ProfileFile::readString ("Setting", "Key" + juce::String (i), {}, 4096, path) != text (0, i))
                return -1;
        const auto value = ProfileFile::readString ("Setting", "Changing", {}, 4096, path);
        return value == text (0, 99) ? 0 : value == text (1, 99) ? 1 : -1;
    }

    //==============================================================================
    // sound_cache.data lives in the program folder: the file's folder becomes it.
    void useFolderAsProgramFolder (const juce::File& file)
    {
        ::setenv ("ZUV_HOME", file.getParentDirectory().getFullPathName().toRawUTF8(), 1);
    }

    bool saveSoundCache (const juce::File& file, int content)
    {
        useFolderAsProgramFolder (file);
        // The cache picks its own path from the program folder, so the folder is set first. The
        // comparison then makes sure that this path is the file asked for; under another file name
        // nothing is written and the save counts as failed.
        return SoundCache::getFile() == file && SoundCache::write (1, text (content, 1), {}, true);
    }

    int readSoundCache (const juce::File& file)
    {
        // readName() takes no file, so the program folder must point at this one beforehand. The
        // environment variable stays set for the whole process after the call.
        useFolderAsProgramFolder (file);
        const auto name = SoundCache::readName();
        return ! name ? -1 : *name == text (0, 1) ? 0 : *name == text (1, 1) ? 1 : -1;
    }

    //==============================================================================
    juce::String address (int content, const char* part)
    {
        // The part goes into the path, so the three addresses of one content differ from each
        // other and a value stored under the wrong entry does not match.
        return "http://127.0.0.1:" + juce::String (content == 0 ? 8000 : 9000) + "/" + part + "/";
    }

    // The service's Ed25519 key as the configuration holds it (64 hex digits).
    juce::String publicKey (int content)
    {
        return juce::String::repeatedString (content == 0 ? "0a" : "b1", 32);
    }

    bool saveServiceConfig (const juce::File& file, int content)
    {
        return ServiceConfig::write (file, address (content, "site"), address (content, "news"), address (content, "account"),
                                     publicKey (content));
    }

    int readServiceConfig (const juce::File& file)
    {
        // Loading has to come first: the four accessors below take no file and are asked for what
        // was loaded here.
        if (! ServiceConfig::loadFrom (file))
            return -1;
        // All four values must belong to the same content; a mixture of old and new ones matches
        // neither and ends in -1.
        for (int content : { 0, 1 })
            if (serviceAddress() == address (content, "site") && newsAddress() == address (content, "news")
                && accountAddress() == address (content, "account") && servicePublicKey() == publicKey (content))
                return content;
        return -1;
    }

    //==============================================================================
    // An effect as the rack saves one: the graph's XML, enciphered.
    std::unique_ptr<juce::XmlElement> effect (int content)
    {
        auto root = std::make_unique<juce::XmlElement> (EffectFileFormat::rootTag);
        for (int i = 0; i < 24; ++i)
        {
            auto* filter = root->createNewChildElement ("FILTER");
            filter->setAttribute ("uid", i + 1);
            filter->setAttribute ("name", text (content, i));
            // XmlElement keeps attributes as text, so the number is turned into a string here, and
            // readEffect() compares strings without any rounding tolerance.
            filter->setAttribute ("x", 0.1 * i);
        }
        return root;
    }

    bool saveEffect (const juce::File& file, int content)
    {
        return writeFileAtomically (file, EffectFileFormat::encode (*effect (content)));
    }

    int readEffect (const juce::File& file)
    {
        juce::MemoryBlock data;
        if (EffectFileFormat::readFile (file, data) != BoundedFile::Status::ok)
            return -1;
        const auto root = EffectFileFormat::decode (data);
        if (root == nullptr)
            return -1;
        for (int content : { 0, 1 })
            if (root->isEquivalentTo (effect (content).get(), false))
                return content;
        return -1;
    }

    //==============================================================================
    HotkeyTable& hotkeys (HotkeyTable& table, int content)
    {
        // The caller owns the table and gets it back by reference, so the call can stand inside an
        // expression. Clearing first makes the result independent of what the table held.
        table.clear();
        for (int i = 0; i < 60; ++i)
            table.set (0x70 + i + 200 * content, text (content, i) + "\\clip");
        return table;
    }

    bool saveHotkeys (const juce::File& file, int content)
    {
        HotkeyTable table;
        return hotkeys (table, content).save (file);
    }

    int readHotkeys (const juce::File& file)
    {
        HotkeyTable read;
        if (! read.load (file))
            return -1;
        // The whole set of entries is compared. The two contents use separate key codes, 112 to
        // 171 and 312 to 371, so a table holding entries of both equals neither.
        for (int content : { 0, 1 })
        {
            HotkeyTable expected;
            if (read.entries() == hotkeys (expected, content).entries())
                return content;
        }
        return -1;
    }

    //==============================================================================
    RestoreDevicesFile devices (int content)
    {
        RestoreDevicesFile snapshot;
        for (int i = 0; i < 30; ++i)
            snapshot.devices.add ("alsa_output.device_" + juce::String (i) + (content == 0 ? ".analog-stereo" : ".iec958-stereo"));
        // The defaults move with the content: content 0 plays through entry 0 and records through
        // entry 2, content 1 uses entries 1 and 3. The list must therefore be filled before this
        // line.
        snapshot.playMultimedia = snapshot.playCommunications = snapshot.devices[content];
        snapshot.recordMultimedia = snapshot.recordCommunications = snapshot.devices[2 + content];
        return snapshot;
    }

    bool saveRestoreDevices (const juce::File& file, int content)
    {
        return devices (content).write (file);
    }

    int readRestoreDevices (const juce::File& file)
    {
        RestoreDevicesFile read;
        if (RestoreDevicesFile::read (file, read) != RestoreDevicesFile::restored)
            return -1;
        // Comparing the texts covers the device list and the defaults in one step. A default
        // missing from the file becomes an empty element in toText(), which neither content has,
        // so it gives -1.
        for (int content : { 0, 1 })
            if (read.toText() == devices (content).toText())
                return content;
        return -1;
    }

    //==============================================================================
    juce::String hardwareKey (int i)
    {
        // The number is not padded, so 5 ends in "PID_005" and 12 in "PID_0012". That is enough
        // here, as saver and reader build their keys through this same function and the 16 results
        // differ before hashing.
        return DriverSettings::appHash() + "\\" + DriverSettings::nameHash ("usb\\VID_0D8C&PID_00" + juce::String (i));
    }

    bool saveDriverSettings (const juce::File& file, int content)
    {
        DriverSettings settings (file);
        settings.deleteKey ({});
        // Buffer choices 1 and 4 stand for 220 and 1764 frames, the two sizes readDriverSettings()
        // looks for. The last argument marks one entry as chosen: entry 0 for content 0, entry 1
        // for content 1.
        for (int i = 0; i < 16; ++i)
            settings.writeDeviceSettings (hardwareKey (i), content == 0 ? 1 : 4, i == content);
        return settings.save();
    }

    int readDriverSettings (const juce::File& file)
    {
        if (! file.existsAsFile())
            return -1;
        DriverSettings settings (file);
        const auto frames = settings.getValue (hardwareKey (0), DriverSettings::bufferSizeValue);
        // The first entry proposes the content and the loop below has to confirm it. A missing
        // value is an empty optional, equal to neither size, and so gives -1.
        const int content = frames == std::optional<juce::uint32> (220u) ? 0 : frames == std::optional<juce::uint32> (1764u) ? 1 : -1;
        if (content < 0)
            return -1;
        for (int i = 0; i < 16; ++i)
        {
            const auto size = settings.getValue (hardwareKey (i), DriverSettings::bufferSizeValue);
            const auto flags = settings.getValue (hardwareKey (i), DriverSettings::flagsValue);
            // Each entry needs the same size as the first and a flags value, and the chosen flag
            // must sit on the entry numbered like the content and on no other. For content 1,
            // entry 0 with the flag or entry 1 without it gives -1.
            if (size != frames || ! flags || (*flags == DriverSettings::chosenFlag) != (i == content))
                return -1;
        }
        return content;
    }

    //==============================================================================
    juce::KnownPluginList& plugins (juce::KnownPluginList& list, int content)
    {
        list.clear();
        for (int i = 0; i < 40; ++i)
        {
            juce::PluginDescription description;
            description.name = text (content, i);
            description.pluginFormatName = "VST3";
            // KnownPluginList treats descriptions with the same file and unique ID as duplicates,
            // so both vary with i to keep 40 separate entries. They are equal in the two contents;
            // the name tells those apart.
            description.fileOrIdentifier = "/usr/lib/vst3/plugin-" + juce::String (i) + ".vst3";
            description.uniqueId = 1000 + i;
            description.numInputChannels = description.numOutputChannels = 2;
            list.addType (description);
        }
        return list;
    }

    bool savePluginList (const juce::File& file, int content)
    {
        juce::KnownPluginList list;
        return PluginListFile::write (plugins (list, content), file);
    }

    int readPluginList (const juce::File& file)
    {
        juce::KnownPluginList read;
        if (! PluginListFile::read (read, file))
            return -1;
        // Reading sorts the list, so the two are compared by their entries.
        const auto entries = [] (const juce::KnownPluginList& list)
        {
            juce::StringArray names;
            for (const auto& type : list.getTypes())
                names.add (type.name + "|" + type.fileOrIdentifier);
            // Case-sensitive sorting puts both lists in one order. Repeated entries are kept, so a
            // list with too many or too few plug-ins differs as well.
            names.sort (false);
            return names;
        };
        for (int content : { 0, 1 })
        {
            juce::KnownPluginList expected;
            if (entries (read) == entries (plugins (expected, content)))
                return content;
        }
        return -1;
    }

    //==============================================================================
    juce::Array<DownloadItem> downloads (int content)
    {
        juce::Array<DownloadItem> items;
        for (int i = 0; i < 40; ++i)
        {
            DownloadItem item;
            item.name = text (content, i) + ".mp3";
            // The last two digits are the index in hexadecimal, which keeps the ids distinct
            // within a list: index 39 ends in "27", with kind 2 and status 2. The ids are the same
            // in both contents, which differ in name and folder.
            item.id = "6f1c2d3e-4a5b-4c6d-8e7f-0123456789" + juce::String::toHexString (i).paddedLeft ('0', 2);
            item.kind = 1 + i % 2;
            item.dir = text (content, 100 + i);
            item.status = 2 + i % 3;
            items.add (item);
        }
        return items;
    }

    bool saveDownRecord (const juce::File& file, int content)
    {
        return DownRecordFile::save (downloads (content), file);
    }

    int readDownRecord (const juce::File& file)
    {
        // load() hands back a list without a separate sign of failure, so a missing file is
        // answered before it is called.
        if (! file.existsAsFile())
            return -1;
        // Both sides go through toText(), so the comparison covers what the record's text form
        // holds. The local name hides the text() function inside this function only.
        const auto text = DownRecordFile::toText (DownRecordFile::load (file));
        for (int content : { 0, 1 })
            if (text == DownRecordFile::toText (downloads (content)))
                return content;
        return -1;
    }
}

namespace UserFiles
{
    const std::vector<Kind>& all()
    {
        // Built once, on the first call, and not changed afterwards, so the pointers find()
        // returns into it stay valid until the program's static objects are destroyed.
        static const std::vector<Kind> kinds {
            { "set.ini",               saveProfile,        readProfile },
            { "sound_cache.data",      saveSoundCache,     readSoundCache },
            { ServiceConfig::getDefaultFile().getFileName(), saveServiceConfig, readServiceConfig },
            { "effect.efx",            saveEffect,         readEffect },
            { "hotkey.xml",            saveHotkeys,        readHotkeys },
            { "restore-devices.xml",   saveRestoreDevices, readRestoreDevices },
            { "driver-settings.ini",   saveDriverSettings, readDriverSettings },
            { "plugin-list.xml",       savePluginList,     readPluginList },
            { "down-record.xml",       saveDownRecord,     readDownRecord },
        };
        return kinds;
    }

    const Kind* find (const juce::String& name)
    {
        // The name must match exactly, including case; the caller has to check for nullptr before
        // using save or read.
        for (const auto& kind : all())
            if (kind.name == name)
                return &kind;
        return nullptr;
    }
}
