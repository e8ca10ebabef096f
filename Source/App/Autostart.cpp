/*
 * Keeps the start-with-session setting as one desktop entry on disk, with no copy in memory.
 * Enabling builds the entry's text from the executable's path and the flags and hands it to the
 * atomic writer. The queries read the file again on each call and look for the same flag constants
 * in its Exec line, so writing and reading must go on sharing them.
 */
#include "App/Autostart.h"
#include "App/AtomicWrite.h"

namespace Autostart
{
    namespace
    {
        juce::File configHome()
        {
            const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
            // A relative value is ignored, as the XDG base directory specification asks, and
            // ~/.config is used instead.
            if (xdg.isNotEmpty() && juce::File::isAbsolutePath (xdg))
                return juce::File (xdg);
            return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
        }

        /** The Exec line of an entry, unescaped at the file's string level only. */
        juce::String execLine()
        {
            // A missing file loads as empty text, so the result is empty and both queries answer
            // false.
            for (const auto& line : juce::StringArray::fromLines (entryFile().loadFileAsString()))
                if (line.startsWith ("Exec="))
                    return line.fromFirstOccurrenceOf ("=", false, false);
            return {};
        }
    }

    juce::File entryFile()
    {
        return configHome().getChildFile ("autostart").getChildFile ("zuvtone.desktop");
    }

    juce::String quoteArgument (const juce::String& argument)
    {
        // Inside double quotes, ", `, $ and \ take a backslash; % is a field code
        // everywhere and is written %%.
        juce::String quoted ("\"");
        for (auto c : argument)
        {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                quoted << '\\';
            if (c == '%')
                quoted << '%';
            quoted << juce::String::charToString (c);
        }
        return quoted + "\"";
    }

    juce::String entryText (const juce::File& executable, bool engineOn)
    {
        // Quoting has to come before the file's escaping below: a $ in the path becomes \$ here
        // and \\$ in the file, and a single backslash ends up as four.
        auto exec = quoteArgument (executable.getFullPathName()) + " " + startHiddenFlag;
        if (engineOn)
            exec << " " << engineOnFlag;
        // The file's own string escaping comes on top: each backslash is written twice.
        exec = exec.replace ("\\", "\\\\");

        return juce::String ("[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Zuvtone\n"
                             "Comment=Starts Zuvtone in the tray when the session starts\n"
                             "Exec=") + exec + "\n"
               "Icon=org.zuvtone.Zuvtone\n"
               "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n";
    }

    bool enable (const juce::File& executable, bool engineOn)
    {
        const auto file = entryFile();
        // The folder comes first because the atomic writer refuses a target whose parent folder
        // does not exist.
        return file.getParentDirectory().createDirectory()
            && writeTextFileAtomically (file, entryText (executable, engineOn));
    }

    bool enable (bool engineOn)
    {
        return enable (juce::File::getSpecialLocation (juce::File::currentExecutableFile), engineOn);
    }

    bool disable()
    {
        const auto file = entryFile();
        return ! file.exists() || file.deleteFile();
    }

    bool isEnabled()
    {
        // A desktop's own switch for autostart entries writes Hidden=true.
        const auto lines = juce::StringArray::fromLines (entryFile().loadFileAsString());
        // An entry whose Exec line lacks the flag counts as not enabled, even though the file
        // exists.
        return execLine().contains (startHiddenFlag) && ! lines.contains ("Hidden=true");
    }

    bool startsEngine()
    {
        return isEnabled() && execLine().contains (engineOnFlag);
    }
}
