/*
 * Turns each settings key into a typed getter and setter over one section of the settings file.
 * Getters go through readText or readInt, and setters through write; these three name the section
 * and ask for the settings path on every call, so no state is kept between calls. Range rules are
 * applied when a value is read, not when it is written, so a number edited by hand in the file is
 * caught as well.
 */
#include "App/AppSettings.h"
#include "App/ProfileFile.h"
#include "App/ProgramFolder.h"

namespace AppSettings
{
    namespace
    {
        // An out-of-range value is replaced by the fallback, not moved to the nearest limit: a
        // stored MusicVol of 150 reads as 70, not 100. Both limits are themselves valid.
        int readInRange (const char* key, int defaultValue, int lowest, int highest, int fallback)
        {
            const auto value = readInt (key, defaultValue);
            return (value < lowest || value > highest) ? fallback : value;
        }

        // Purification values above 25 read as 25, compared as unsigned numbers, so negative ones too.
        int readCappedAt25 (const char* key)
        {
            const auto value = readInt (key, 25);
            // The cast turns -1 into 4294967295, which is above 25, so one comparison covers both
            // ends; 0 to 25 pass unchanged.
            return (unsigned int) value > 25u ? 25 : value;
        }

        // The result of the write is dropped, so callers of the integer setters do not learn of a
        // failed write.
        void writeInt (const char* key, int value) { write (key, juce::String (value)); }
    }

    // The default handed on is an empty text, so callers treat empty as "nothing chosen".
    juce::String readText (const juce::String& key, int bufferSize)
    {
        return ProfileFile::readString (section, key, {}, bufferSize, getSettingsPath());
    }

    int readInt (const juce::String& key, int defaultValue)
    {
        return ProfileFile::readInt (section, key, defaultValue, getSettingsPath());
    }

    bool write (const juce::String& key, const juce::String& value)
    {
        return ProfileFile::writeString (section, key, value, getSettingsPath());
    }

    juce::String getAssistSoundDevice()                   { return readText ("AssistSoundDevice", 512); }
    void setAssistSoundDevice (const juce::String& v)     { write ("AssistSoundDevice", v); }
    int  getAssistSoundKeySwitch()                        { return readInt ("AssistSoundKeySwitch", 1); }
    void setAssistSoundKeySwitch (bool on)                { write ("AssistSoundKeySwitch", on ? "1" : "0"); }
    int  getAssistSoundVolume()                           { return readInt ("AssistSoundVolume", 1000); }
    void setAssistSoundVolume (int v)                     { writeInt ("AssistSoundVolume", v); }

    juce::String getDefaultInternalDeviceType()           { return readText ("DefaultInternalDeviceType", 500); }
    void setDefaultInternalDeviceType (const juce::String& v) { write ("DefaultInternalDeviceType", v); }
    juce::String getDefaultInternalPlayDevice (int size)  { return readText ("DefaultInternalPlayDevice", size); }
    void setDefaultInternalPlayDevice (const juce::String& v) { write ("DefaultInternalPlayDevice", v); }
    juce::String getDefaultInternalRecordDevice (int size) { return readText ("DefaultInternalRecordDevice", size); }
    void setDefaultInternalRecordDevice (const juce::String& v) { write ("DefaultInternalRecordDevice", v); }
    juce::String getDefaultInternalASIODevice()           { return readText ("DefaultInternalASIODevice", 500); }
    void setDefaultInternalASIODevice (const juce::String& v) { write ("DefaultInternalASIODevice", v); }

    int  getMusicVol()          { return readInRange ("MusicVol", 70, 0, 100, 70); }
    void setMusicVol (int v)    { writeInt ("MusicVol", v); }
    int  getMicVol()            { return readInRange ("MicVol", 100, 0, 100, 100); }
    void setMicVol (int v)      { writeInt ("MicVol", v); }
    int  getMonitorVol()        { return readInRange ("MonitorVol", 80, 0, 100, 80); }
    void setMonitorVol (int v)  { writeInt ("MonitorVol", v); }
    int  getNotMixVol()         { return readInRange ("NotMixVol", 70, 0, 100, 70); }
    void setNotMixVol (int v)   { writeInt ("NotMixVol", v); }
    int  getRecVol()            { return readInRange ("RecVol", 90, 0, 100, 90); }
    void setRecVol (int v)      { writeInt ("RecVol", v); }

    int  getBufferSize()        { return readInRange ("BufferSize", 2, 1, 4, 2); }
    void setBufferSize (int v)  { writeInt ("BufferSize", v); }

    // The frame counts are fixed and do not follow the sample rate: 441 frames last 10 ms at 44100
    // Hz but about 9.2 ms at 48000 Hz. Choice 2 has no case of its own; it shares the default with
    // every value outside 1 to 4.
    int bufferChoiceToFrames (int choice)
    {
        switch (choice)
        {
            case 1:  return 220;
            case 3:  return 882;
            case 4:  return 1764;
            default: return 441;
        }
    }

    void setSampleRate (const juce::String& v)   { write ("SampleRate", v); }

    int getSampleRate()
    {
        // Trimmed because the comparison below is on the exact text: " 48000" still matches, while
        // "48000.0" gives 44100.
        const auto stored = readText ("SampleRate", 16).trim();
        return stored == "48000" ? 48000 : stored == "96000" ? 96000 : 44100;
    }

    int  getMicChannelCopy()         { return readInt ("MicChannelCopy", 0); }
    void setMicChannelCopy (int v)   { writeInt ("MicChannelCopy", v); }
    // Any non-zero number counts as on, and a missing key does too.
    bool getMicClear()               { return readInt ("MicClear", 1) != 0; }
    void setMicClear (bool on)       { write ("MicClear", on ? "1" : "0"); }
    int  getMicClearValue()          { return readCappedAt25 ("MicClearValue"); }
    void setMicClearValue (int v)    { writeInt ("MicClearValue", v); }
    int  getMicClearThreshold()      { return readCappedAt25 ("MicClearThreshold"); }
    void setMicClearThreshold (int v){ writeInt ("MicClearThreshold", v); }
    // Only exactly 1 turns this on, so a stray value such as 2 keeps plug-ins out of the program's
    // process.
    bool getPluginsInProcess()       { return readInt ("PluginsInProcess", 0) == 1; }
    void setPluginsInProcess (bool on) { writeInt ("PluginsInProcess", on ? 1 : 0); }

    juce::String getSavedDefault (const juce::String& key)                 { return readText (key, 512); }
    // Passes the write's result on, unlike the typed setters above.
    bool setSavedDefault (const juce::String& key, const juce::String& v)  { return write (key, v); }
}
