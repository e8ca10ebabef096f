/*
 * Adds the save-loop command, which drives the savers and readers of UserFiles from outside the
 * process. One call saves a file endlessly with alternating contents until it is killed, and a
 * later call with --read tells which content survived.
 */
#include "Tool/ToolCommands.h"
#include "Tool/UserFiles.h"

namespace
{
    constexpr const char* usage = "usage: zuvtool save-loop <kind> <file> | --read <kind> <file> | --kinds";

    /** Saves the file with content 0, 1, 0, ... until killed; "saving" is
        printed once the first save is complete. --read prints which content
        the file holds (exit 1 when it cannot be read or holds neither). */
    int saveLoop (const juce::StringArray& args)
    {
        if (args.size() == 1 && args[0] == "--kinds")
        {
            for (const auto& kind : UserFiles::all())
                ToolCommands::out (kind.name);
            return 0;
        }

        const bool read = args.size() == 3 && args[0] == "--read";
        // The form decides both the argument count and the positions: "--read hotkey.xml f" has
        // the kind at 1 and the file at 2, "hotkey.xml f" has them at 0 and 1. A wrong count or an
        // unknown kind gives nullptr and ends in the usage text.
        const auto* kind = args.size() == (read ? 3 : 2) ? UserFiles::find (args[read ? 1 : 0]) : nullptr;
        if (kind == nullptr)
        {
            ToolCommands::err (usage);
            return 2;
        }

        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args[read ? 2 : 1]);
        if (read)
        {
            const auto content = kind->read (file);
            if (content < 0)
            {
                ToolCommands::err ("zuvtool: " + file.getFullPathName() + " does not read as either content");
                return 1;
            }
            ToolCommands::out (juce::String (content));
            return 0;
        }

        // There is no normal end: only a failed save or a kill leaves this loop.
        for (int content = 0;; content = 1 - content)
        {
            if (! kind->save (file, content))
            {
                ToolCommands::err ("zuvtool: cannot save " + file.getFullPathName());
                return 1;
            }
            static bool announced = false;
            // exchange returns the old value, so the line is printed once, after the first save
            // has returned. From then on the file must hold one of the two contents.
            if (! std::exchange (announced, true))
                ToolCommands::out ("saving");
        }
    }

    const bool registered = ToolCommands::add ({ "save-loop", "<kind> <file> | --read <kind> <file> | --kinds",
                                                 "save a user file over and over with two contents (crash tests)",
                                                 saveLoop });
}
