#pragma once

#include <juce_core/juce_core.h>

/** Typed access to the keys of section "set" in the settings file.

    Every getter reads the file (nothing is cached) and applies the key's
    default and range rule; every setter writes at once. Text values come back
    cut to the buffer size the key is read with. Any thread may call these. */
namespace AppSettings
{
    inline constexpr const char* section = "set";

    // Cheer-sound board
    juce::String getAssistSoundDevice();
    void setAssistSoundDevice (const juce::String&);
    int  getAssistSoundKeySwitch();                 // 1 on, 0 off (default 1)
    void setAssistSoundKeySwitch (bool on);
    int  getAssistSoundVolume();                    // 0..1000 (default 1000)
    void setAssistSoundVolume (int);

    // Engine page
    juce::String getDefaultInternalDeviceType();    // "1" Win interface, "2" ASIO
    void setDefaultInternalDeviceType (const juce::String&);
    juce::String getDefaultInternalPlayDevice (int bufferSize = 500);
    void setDefaultInternalPlayDevice (const juce::String&);
    juce::String getDefaultInternalRecordDevice (int bufferSize = 500);
    void setDefaultInternalRecordDevice (const juce::String&);
    juce::String getDefaultInternalASIODevice();
    void setDefaultInternalASIODevice (const juce::String&);

    int  getMusicVol();     void setMusicVol (int);     // 0..100, else 70
    int  getMicVol();       void setMicVol (int);       // 0..100, else 100
    int  getMonitorVol();   void setMonitorVol (int);   // 0..100, else 80
    int  getNotMixVol();    void setNotMixVol (int);    // 0..100, else 70
    int  getRecVol();       void setRecVol (int);       // 0..100, else 90

    // Engine settings
    int  getBufferSize();   void setBufferSize (int);   // 1..4, else 2
    /** The buffer-length choice 1..4 as sample frames: 220, 441, 882, 1764. */
    int  bufferChoiceToFrames (int choice);
    /** The engine's sample rate as last chosen: 48000 or 96000 when stored, else 44100. */
    int  getSampleRate();
    void setSampleRate (const juce::String&);
    int  getMicChannelCopy();   void setMicChannelCopy (int);   // 0, 1, 2
    bool getMicClear();         void setMicClear (bool);
    int  getMicClearValue();    void setMicClearValue (int);      // 0..25; larger reads 25
    int  getMicClearThreshold(); void setMicClearThreshold (int); // 0..25; larger reads 25
    /** Third-party plug-ins in the program's own process instead of host processes (default off). */
    bool getPluginsInProcess();  void setPluginsInProcess (bool);

    // Saved system default devices (one pair of keys per direction and role)
    juce::String getSavedDefault (const juce::String& key);   // e.g. "DefaultPlayMultimedia", up to 511
    bool setSavedDefault (const juce::String& key, const juce::String& value);   // false: not written

    /** Raw access for keys that have no typed accessor. */
    juce::String readText (const juce::String& key, int bufferSize = 512);
    int readInt (const juce::String& key, int defaultValue);
    bool write (const juce::String& key, const juce::String& value);
}
