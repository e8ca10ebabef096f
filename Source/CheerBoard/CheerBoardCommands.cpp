/*
 * Adds three inspection commands to the command-line tool: one lists the sounds, one lists the
 * hotkeys and one prints a player command. Each handler checks its argument count first, writes
 * its result through ToolCommands and returns an exit code: 0 for success, 2 for wrong usage, and
 * 1 when the hotkey file cannot be read or the clip path is refused.
 */
#include "Tool/ToolCommands.h"
#include "CheerBoard/ClipPlayer.h"
#include "CheerBoard/HotkeyTable.h"
#include "CheerBoard/KeyCode.h"
#include "CheerBoard/SoundLibrary.h"
#include "App/ProgramFolder.h"

namespace
{
    int listSounds (const juce::StringArray& args)
    {
        if (! args.isEmpty())
        {
            ToolCommands::err ("usage: zuvtool sounds");
            return 2;
        }

        for (auto& category : SoundLibrary::listCategories())
        {
            ToolCommands::out (category);
            for (auto& name : SoundLibrary::listSounds (category))
                ToolCommands::out ("  " + name);
        }
        return 0;
    }

    int listHotkeys (const juce::StringArray& args)
    {
        if (args.size() > 1)
        {
            ToolCommands::err ("usage: zuvtool hotkeys [file]");
            return 2;
        }

        // A relative path counts from the folder the tool was started in; an absolute path is
        // taken as it is.
        const auto file = args.isEmpty() ? HotkeyTable::getDefaultFile()
                                         : juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
        HotkeyTable table;
        if (! table.load (file))
        {
            ToolCommands::err ("zuvtool: cannot read " + file.getFullPathName());
            return 1;
        }

        // In the file's order: key code, its label, the sound key, and whether the clip is there.
        for (auto& [code, soundKey] : table.entries())
        {
            // The table stores sound keys without the extension. A key whose path clipFile refuses
            // gives an empty File, so it is also listed as missing.
            const auto clip = SoundLibrary::clipFile (soundKey + ".mp3");
            ToolCommands::out (juce::String (code) + "\t" + KeyCode::tileLabel (code) + "\t" + soundKey
                               + (clip.existsAsFile() ? "" : "\t(missing)"));
        }
        return 0;
    }

    int showPlayCommand (const juce::StringArray& args)
    {
        if (args.isEmpty() || args.size() > 2)
        {
            ToolCommands::err ("usage: zuvtool play-command <clip path> [volume 0-1000]");
            return 2;
        }

        const auto clip = SoundLibrary::clipFile (args[0]);
        // An empty File means the path was refused. Whether the clip exists is not checked here,
        // so a command is printed for an absent clip as well.
        if (clip == juce::File())
        {
            ToolCommands::err ("zuvtool: the clip path leads outside the sound folder");
            return 1;
        }

        // Without a volume the full 1000 is used. Given values are clamped, so 1500 becomes 1000
        // and -5 becomes 0; text that is not a number reads as 0.
        const auto volume = args.size() > 1 ? juce::jlimit (0, 1000, args[1].getIntValue()) : 1000;
        const auto program = ClipPlayer::findPlayerProgram();
        ToolCommands::out (ClipPlayer::commandLineFor (clip, volume));
        // Having no player is reported but is not an error, so the exit code stays 0.
        ToolCommands::out ("player: " + (program == juce::File() ? juce::String ("(none found)") : program.getFullPathName()));
        return 0;
    }

    // Initialising this constant registers the commands as the program starts, and it is the only
    // route to the handlers, which are private to this namespace. The && chain stops at the first
    // add that returns false, leaving the later commands unregistered.
    const bool registered = ToolCommands::add ({ "sounds", "",
                                                 "list the cheer-sound categories and their sounds, oldest first",
                                                 listSounds })
                         && ToolCommands::add ({ "hotkeys", "[file]",
                                                 "list the cheer-sound hotkeys (default: setting/hotkey.xml)",
                                                 listHotkeys })
                         && ToolCommands::add ({ "play-command", "<clip path> [volume]",
                                                 "print the player command a clip path would start",
                                                 showPlayCommand });
}
