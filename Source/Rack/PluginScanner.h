#pragma once

#include "Rack/PluginFolders.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>

/** Scans plug-in files out of process. Loading a plug-in runs its code, and a
    plug-in that crashes or hangs while it is loaded must cost only that
    plug-in: each file is loaded by a child process ("zuvtool plugin-scan"),
    which writes the descriptions it found to a file. A child that crashes,
    or runs longer than the time limit and is killed, leaves no such file:
    the scan reports the file as failed and the known-plug-in list blacklists
    it, as it would after the dead-man's pedal named it. Formats that read
    descriptions without loading code (LV2) are scanned in this process.

    Runs on whichever thread scans (the list's scan thread, or the scanning
    thread of JUCE's plug-in list window); it can be abandoned between files
    and while it waits for a child. */
class OutOfProcessScanner : public juce::KnownPluginList::CustomScanner
{
public:
    bool findPluginTypesFor (juce::AudioPluginFormat& format, juce::OwnedArray<juce::PluginDescription>& result,
                             const juce::String& fileOrIdentifier) override;

    /** The program run as the child: by default "zuvtool" beside the running
        executable. Without it files are loaded in this process. */
    static void setScannerProgram (const juce::File& program);
    static juce::File getScannerProgram();

    /** How long one file may take (default 20 s). */
    static void setTimeLimitMs (int milliseconds);
    static int getTimeLimitMs();

    /** What the child does: loads one file with the format named and returns
        the descriptions' document ("PLUGINS" with one "PLUGIN" each), or none
        when the format is unknown. */
    static std::unique_ptr<juce::XmlElement> scanInThisProcess (const juce::String& formatName,
                                                                const juce::String& fileOrIdentifier);
};

/** One scan of the plug-in folders into the scanned list, as the plug-in list
    panel runs it on its "scan plin thread": for each folder set, a JUCE
    PluginDirectoryScanner with the dead-man's-pedal file (files it still
    names are blacklisted first) scans every file that is new or changed
    (modification time); entries whose files are gone are removed; the list
    is sorted by information-update time, oldest first, and written to the
    list file. Scan thread; it stops early when the thread is asked to exit
    (the list file is then not written). */
namespace PluginScan
{
    void run (juce::KnownPluginList& list, juce::AudioPluginFormatManager& formats,
              const std::vector<PluginFolders::ScanFolder>& folders,
              const juce::File& deadMansPedal, const juce::File& listFile,
              std::atomic<float>* progress = nullptr);
}
