// A downloaded ZIP archive unpacked into a scratch folder: whatever the bytes,
// nothing may land outside the folder, no link may be made, and nothing may
// exceed the size limit.
#include "FuzzSupport.h"
#include "Downloads/ArchiveExtractor.h"

#include <sys/stat.h>

namespace
{
    constexpr juce::int64 sizeLimit = 1 << 20;

    // Adds up the sizes below the folder and checks each entry on the way. lstat() looks at the
    // entry itself, not at what it points to, so even a link to nothing is caught.
    juce::int64 totalSize (const juce::File& folder)
    {
        juce::int64 total = 0;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        {
            struct stat info {};
            FUZZ_CHECK (::lstat (entry.getFile().getFullPathName().toRawUTF8(), &info) == 0);
            FUZZ_CHECK (! S_ISLNK (info.st_mode));
            total += entry.getFileSize();
        }
        return total;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto scratch = FuzzSupport::scratchFolder();
    const auto target = scratch.getChildFile ("category");
    const auto outside = scratch.getChildFile ("outside");
    // The process and its scratch folder outlive one input, so leftovers of the last archive would
    // count against this one.
    target.deleteRecursively();
    outside.deleteRecursively();
    target.createDirectory();
    outside.createDirectory();

    const auto outcome = ArchiveExtractor::extract (juce::MemoryBlock (data, size), target, sizeLimit);

    // The reported paths are resolved against the target: "../x" would give a file beside it and
    // fail.
    for (const auto& path : outcome.written)
        FUZZ_CHECK (target.getChildFile (path).isAChildOf (target));
    FUZZ_CHECK (totalSize (target) <= sizeLimit);
    FUZZ_CHECK (outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0);
    // Catches what landed beside the target. "setting" is allowed because scratchFolder() makes
    // it.
    const auto others = scratch.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    for (const auto& file : others)
        FUZZ_CHECK (file == target || file == outside || file.getFileName() == "setting");
    return 0;
}
