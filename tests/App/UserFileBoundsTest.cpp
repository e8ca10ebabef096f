// Every reader of a user file against what a user file can turn into: a link
// to /dev/zero, a FIFO nobody writes to, a folder, a file far larger than its
// kind ever is (sparse, so nothing is written). "zuvtool save-loop --read"
// runs the program's own reader of each kind in a process of its own; each
// must come back at once having read nothing, neither crashing nor waiting
// for ever. Then the effect tools with documents too deep or too large.

#include "Rack/EffectFileFormat.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    struct ToolRun
    {
        // Stays false both when the tool cannot be started and when it runs past the time-out, so
        // a check of this flag catches either.
        bool finished = false;
        juce::uint32 exitCode = 0;
        juce::String output;
    };

    /** Runs zuvtool; a run that does not end within the time-out is killed and counts as not finished. */
    ToolRun runTool (const juce::StringArray& arguments, int timeoutMs = 30000)
    {
        juce::StringArray command { ZUV_TOOL };
        command.addArray (arguments);
        juce::ChildProcess tool;
        ToolRun run;
        if (! tool.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return run;
        run.finished = tool.waitForProcessToFinish (timeoutMs);
        // The kill has to come before the output is read: reading goes on until the tool closes
        // its end of the pipe, which a hanging tool would not do.
        if (! run.finished)
            tool.kill();
        run.output = tool.readAllProcessOutput();
        run.exitCode = tool.getExitCode();
        return run;
    }

    struct Folder
    {
        Folder()  { folder.createDirectory(); }
        ~Folder() { folder.deleteRecursively(); }
        // The name is chosen before the constructor body runs and is free at that moment, so each
        // instance starts with an empty folder of its own, removed with its contents when the
        // instance goes out of scope.
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zuv-bounds-", "");
    };

    using Damage = std::function<bool (const juce::File&)>;

    // Each entry pairs the words used in failure messages with a function that puts the damage at
    // the given path and returns whether that worked.
    const std::pair<const char*, Damage> damages[] = {
        { "a link to /dev/zero", [] (const juce::File& f) { return juce::File ("/dev/zero").createSymbolicLink (f, true); } },
        { "a FIFO",              [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0600) == 0; } },
        { "a folder",            [] (const juce::File& f) { return f.createDirectory().wasOk(); } },
        { "5 GB",                [] (const juce::File& f) {
              const int fd = ::open (f.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
              // The cast comes before the shift because 5 << 30 does not fit a 32-bit int; the
              // result is 5 * 1073741824 = 5368709120 bytes. ftruncate only sets the length, which
              // keeps the file sparse.
              const bool ok = fd >= 0 && ::ftruncate (fd, (off_t) 5 << 30) == 0;
              if (fd >= 0)
                  ::close (fd);
              return ok;
          } },
    };
}

TEST (UserFileBounds, EveryReaderRefusesWhatIsNoRegularFileOrFarTooLarge)
{
    // The trim drops the final newline, which would otherwise end the list with an empty kind.
    const auto kinds = juce::StringArray::fromLines (runTool ({ "save-loop", "--kinds" }).output.trim());
    // A tool that fails or lists too little stops the test here; with an empty list the loops
    // below would pass without having tried anything.
    ASSERT_GE (kinds.size(), 9) << kinds.joinIntoString (", ");

    for (const auto& kind : kinds)
    {
        for (const auto& [what, damage] : damages)
        {
            // A new folder for every pair keeps the path free: symbolic links and FIFOs cannot be
            // created over what the previous damage left there.
            const Folder folder;
            const auto file = folder.folder.getChildFile (kind);
            ASSERT_TRUE (damage (file)) << kind << " as " << what;

            const auto run = runTool ({ "save-loop", "--read", kind, file.getFullPathName() });
            // Opening a FIFO for reading blocks until a writer comes, and /dev/zero has no end, so
            // a reader that does not look at the file type first would be killed at the time-out
            // and fail here.
            EXPECT_TRUE (run.finished) << kind << " as " << what << ": the reader did not come back";
            // Compared with exactly 1, so that a reader which accepts the file and ends with 0
            // fails, as does one that ends with another code.
            EXPECT_EQ (run.exitCode, 1u) << kind << " as " << what << ": " << run.output;
        }
    }
}

namespace
{
    // Builds one chain of elements, each inside the one before: nested (2) gives
    // <FILTERGRAPH><a><a></a></a></FILTERGRAPH>.
    juce::String nested (int levels)
    {
        juce::String text;
        // A level takes 3 + 4 = 7 bytes and the root tags 27, so 8 per level plus 64 is enough:
        // 1600064 reserved for the 1400027 bytes of 200000 levels. The appends then need not grow
        // the string again and again.
        text.preallocateBytes ((size_t) levels * 8 + 64);
        text << "<FILTERGRAPH>";
        for (int i = 0; i < levels; ++i)
            text << "<a>";
        for (int i = 0; i < levels; ++i)
            text << "</a>";
        return text + "</FILTERGRAPH>";
    }

    // Builds a flat document, large in count but not in depth, with uids running from 1 to count.
    juce::String withFilters (int count)
    {
        juce::MemoryOutputStream text;
        text << "<FILTERGRAPH>";
        for (int i = 0; i < count; ++i)
            text << "<FILTER uid=\"" << i + 1 << "\"/>";
        text << "</FILTERGRAPH>";
        return text.toString();
    }
}

TEST (UserFileBounds, EffectToolsRefuseDocumentsTooDeepOrWithTooManyFilters)
{
    const Folder folder;
    auto write = [&] (const char* name, const juce::String& text) {
        const auto file = folder.folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithText (text));
        return file.getFullPathName();
    };
    // Encodes in this process with the program's own format, so that the number of filters is what
    // sets the file apart from an acceptable one.
    auto writeEffect = [&] (const char* name, const juce::String& text) {
        const auto file = folder.folder.getChildFile (name);
        const auto root = juce::parseXML (text);
        EXPECT_TRUE (file.replaceWithData (EffectFileFormat::encode (*root).getData(), EffectFileFormat::encode (*root).getSize()));
        return file.getFullPathName();
    };
    const auto target = folder.folder.getChildFile ("out.efx").getFullPathName();

    struct Case { const char* what; juce::StringArray arguments; bool accepted; };
    // The limit is tested from both sides: exactly maxFilters must be accepted by the encoder, and
    // maxFilters + 1 refused by the decoder. The files are written while this table is built,
    // before the first tool runs.
    const Case cases[] = {
        { "200k levels deep",                  { "efx-encode", write ("deep.xml", nested (200000)), target }, false },
        { "600k filters",                      { "efx-encode", write ("many.xml", withFilters (600000)), target }, false },
        { "as many filters as an effect may",  { "efx-encode", write ("most.xml", withFilters (EffectFileFormat::maxFilters)), target }, true },
        { "an effect of one filter too many",  { "efx-decode", writeEffect ("more.efx", withFilters (EffectFileFormat::maxFilters + 1)) }, false },
        { "an effect as a link to /dev/zero",  { "efx-decode", "/dev/zero" }, false },
    };

    for (const auto& c : cases)
    {
        const auto run = runTool (c.arguments);
        EXPECT_TRUE (run.finished) << c.what;
        // The output is cut to 300 characters so that a tool which prints much of a huge document
        // does not flood the report.
        EXPECT_EQ (run.exitCode, c.accepted ? 0u : 1u) << c.what << ": " << run.output.substring (0, 300);
    }
}
