/*
 * Scans plug-in folders into the known list, loading each file in a child process where possible.
 * PluginScan::run walks the folder sets with JUCE's directory scanner, which hands files to the
 * custom scanner the list holds; findPluginTypesFor is such a scanner. It starts the program with
 * a temporary output path, waits, and reads the descriptions back, while scanInThisProcess does
 * the loading on the child's side. After the last set, run removes stale entries, sorts and saves.
 * The program path and time limit are shared by all scanners in the process.
 */
#include "Rack/PluginScanner.h"
#include "Rack/PluginListFile.h"
#include "App/AtomicWrite.h"

namespace
{
    // Atomic because it may be set while another thread is scanning.
    std::atomic<int> timeLimitMs { 20000 };

    juce::File& scannerProgramSetting()
    {
        // An empty File means that no program was set, and getScannerProgram then falls back to
        // its default.
        static juce::File program;
        return program;
    }

    juce::CriticalSection& programLock()
    {
        // Guards the program path, since a juce::File cannot be assigned on one thread while
        // another copies it.
        static juce::CriticalSection lock;
        return lock;
    }

    bool abandoned()
    {
        // Gives false on a thread that JUCE did not start, so a scan run there is not abandoned
        // this way.
        return juce::Thread::currentThreadShouldExit();
    }

    /** Whether the entry lies in one of the scanned folders (directly in a
        folder that is scanned without subfolders). */
    bool isInScannedFolder (const juce::PluginDescription& d, const std::vector<PluginFolders::ScanFolder>& folders)
    {
        const juce::File file (d.fileOrIdentifier);
        for (auto& set : folders)
        {
            if (set.formatName != d.pluginFormatName)
                continue;
            // With "vst" scanned without subfolders, vst/Echo.so belongs to the set but
            // vst/old/Echo.so does not.
            for (int i = 0; i < set.path.getNumPaths(); ++i)
                if (set.recursive ? file.isAChildOf (set.path[i]) : file.getParentDirectory() == set.path[i])
                    return true;
        }
        return false;
    }

    bool formatScanned (const juce::String& formatName, const std::vector<PluginFolders::ScanFolder>& folders)
    {
        return std::any_of (folders.begin(), folders.end(), [&] (auto& f) { return f.formatName == formatName; });
    }

    /** Step 4 of a scan: entries whose plug-in is gone, or that no scanned folder holds any more, leave the list. */
    void removeVanished (juce::KnownPluginList& list, juce::AudioPluginFormatManager& formats,
                         const std::vector<PluginFolders::ScanFolder>& folders)
    {
        // getTypes returns a copy, so entries can be removed from the list inside the loop.
        for (const auto& d : list.getTypes())
        {
            // An entry whose format has no folder set goes at once. With the system folders
            // switched off, that removes the VST3 and LV2 entries.
            bool keep = formatScanned (d.pluginFormatName, folders);
            // These two must pass both tests: a file that still exists but lies outside the
            // scanned folders is dropped as well.
            if (keep && (d.pluginFormatName == "VST" || d.pluginFormatName == "VST3"))
                keep = PluginFolders::listedPluginExists (d) && isInScannedFolder (d, folders);
            else if (keep)
                for (auto* format : formats.getFormats())
                    if (format->getName() == d.pluginFormatName)
                        keep = format->doesPluginStillExist (d);

            if (! keep)
                list.removeType (d);
        }
    }
}

//==============================================================================
void OutOfProcessScanner::setScannerProgram (const juce::File& program)
{
    const juce::ScopedLock sl (programLock());
    scannerProgramSetting() = program;
}

juce::File OutOfProcessScanner::getScannerProgram()
{
    const juce::ScopedLock sl (programLock());
    // The path is returned by value, so the caller's copy stays valid after the lock is released.
    if (scannerProgramSetting() != juce::File())
        return scannerProgramSetting();

    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("zuvtool");
}

// Zero and negative limits become 1 ms.
void OutOfProcessScanner::setTimeLimitMs (int milliseconds)  { timeLimitMs = juce::jmax (1, milliseconds); }
int OutOfProcessScanner::getTimeLimitMs()                    { return timeLimitMs; }

std::unique_ptr<juce::XmlElement> OutOfProcessScanner::scanInThisProcess (const juce::String& formatName,
                                                                          const juce::String& fileOrIdentifier)
{
    // A manager of its own with JUCE's default formats only, so the name "Internal" is unknown
    // here and gives no document.
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    for (auto* format : formats.getFormats())
    {
        if (format->getName() != formatName)
            continue;

        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, fileOrIdentifier);

        // The root is made even when nothing was found. An empty "PLUGINS" therefore means the
        // file was loaded without result, while null means an unknown format.
        auto root = std::make_unique<juce::XmlElement> ("PLUGINS");
        for (auto* d : found)
            root->addChildElement (d->createXml().release());
        return root;
    }
    return {};
}

// The return value is a verdict on the file: false makes the list blacklist it, true does not,
// even when the result is empty.
bool OutOfProcessScanner::findPluginTypesFor (juce::AudioPluginFormat& format,
                                              juce::OwnedArray<juce::PluginDescription>& result,
                                              const juce::String& fileOrIdentifier)
{
    const auto program = getScannerProgram();
    if (format.isTrivialToScan() || ! program.existsAsFile())
    {
        format.findAllTypesForFile (result, fileOrIdentifier);
        return true;
    }

    // Only a name is reserved here; the file appears once the child has written its report.
    const auto output = juce::File::createTempFile (".zuv-scan.xml");
    juce::ChildProcess child;
    // The flags of 0 leave the child's output uncaptured, so it cannot stall on a full pipe that
    // nobody reads.
    if (! child.start (juce::StringArray { program.getFullPathName(), "plugin-scan", format.getName(),
                                           fileOrIdentifier, output.getFullPathName() }, 0))
    {
        format.findAllTypesForFile (result, fileOrIdentifier);
        return true;
    }

    // Wait in short steps so an abandoned scan does not wait for a slow plug-in.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) getTimeLimitMs();
    bool finished = false;
    while (! (finished = child.waitForProcessToFinish (50)))
        if (abandoned() || shouldExit() || juce::Time::getMillisecondCounter() > deadline)
            break;

    // The child gets up to a second to go after the kill, before its output file is deleted.
    if (! finished)
    {
        child.kill();
        child.waitForProcessToFinish (1000);
        output.deleteFile();
        // An abandoned scan is no verdict on the plug-in; a time-out is.
        return abandoned() || shouldExit();
    }

    const auto xml = juce::parseXML (output);
    output.deleteFile();
    // The child's exit code is not looked at; the document alone decides. One without entries
    // passes and gives an empty result.
    if (xml == nullptr || ! xml->hasTagName ("PLUGINS"))
        return false;   // the child crashed before it could report

    for (auto* e : xml->getChildWithTagNameIterator ("PLUGIN"))
    {
        auto d = std::make_unique<juce::PluginDescription>();
        // Entries that do not load, or that name another format, are dropped without failing the
        // file.
        if (d->loadFromXml (*e) && d->pluginFormatName == format.getName())
            result.add (std::move (d));
    }
    return true;
}

//==============================================================================
void PluginScan::run (juce::KnownPluginList& list, juce::AudioPluginFormatManager& formats,
                      const std::vector<PluginFolders::ScanFolder>& folders,
                      const juce::File& deadMansPedal, const juce::File& listFile,
                      std::atomic<float>* progress)
{
    const auto numSets = (float) juce::jmax<size_t> (1, folders.size());

    for (size_t i = 0; i < folders.size() && ! abandoned(); ++i)
    {
        juce::AudioPluginFormat* format = nullptr;
        for (auto* f : formats.getFormats())
            if (f->getName() == folders[i].formatName)
                format = f;
        if (format == nullptr)
            continue;

        // Making the scanner blacklists whatever the pedal file still names.
        juce::PluginDirectoryScanner scanner (list, *format, folders[i].path, folders[i].recursive, deadMansPedal, false);

        juce::String name;
        // True skips files whose listing is still up to date. With four sets, the second one half
        // done gives (1 + 0.5) / 4 = 0.375.
        while (! abandoned() && scanner.scanNextFile (true, name))
            if (progress != nullptr)
                *progress = ((float) i + scanner.getProgress()) / numSets;
    }

    // An abandoned scan has not seen all folders, so it neither prunes nor saves. Entries found so
    // far stay in the list in memory.
    if (abandoned())
        return;

    removeVanished (list, formats, folders);
    list.sort (juce::KnownPluginList::sortByInfoUpdateTime, true);
    PluginListFile::write (list, listFile);

    if (progress != nullptr)
        *progress = 1.0f;
}
