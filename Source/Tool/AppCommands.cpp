/*
 * Registers four zuvtool subcommands that write and read a service configuration, draw the
 * built-in pictures and print the program's folders. Registration happens while the program's
 * static objects are initialised, so the dispatcher already knows the commands when main hands it
 * the arguments. Each handler gets its arguments without the command name, does its work through
 * the App functions and returns the exit code: 0 for success, 1 for work that failed, 2 for wrong
 * usage.
 */
#include "Tool/ToolCommands.h"
#include "App/ArtWork.h"
#include "App/ProgramFolder.h"
#include "App/ServiceConfig.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    // Picks the file for an optional positional argument. A relative name is resolved against the
    // working directory, an absolute path is taken as it is, and an absent argument gives the
    // default configuration file.
    juce::File fileArgument (const juce::StringArray& args, int index)
    {
        return index < args.size() ? juce::File::getCurrentWorkingDirectory().getChildFile (args[index])
                                   : ServiceConfig::getDefaultFile();
    }

    // The option and its value are cut out first, so the positions of the rest do not depend on
    // where it stood: site, --public-key, hex, news, account becomes site, news, account. Without
    // the option the key passed to the writer is empty.
    int configWrite (const juce::StringArray& arguments)
    {
        // "--public-key <hex>" may stand anywhere; the rest are positional.
        auto args = arguments;
        juce::String publicKey;
        const auto keyOption = args.indexOf ("--public-key");
        if (keyOption >= 0)
        {
            publicKey = args[keyOption + 1].trim();
            if (! ServiceConfig::isPublicKeyText (publicKey))
            {
                ToolCommands::err ("zuvtool: the public key must be 64 hex digits");
                return 2;
            }
            args.removeRange (keyOption, 2);
        }

        if (args.size() < 3 || args.size() > 4)
        {
            ToolCommands::err ("usage: zuvtool config-write <site> <news> <account> [file] [--public-key <hex>]");
            return 2;
        }

        // With three arguments index 3 is absent, so the default file is written. The parent
        // folder is created before the write is tried.
        const auto file = fileArgument (args, 3);
        if (! file.getParentDirectory().createDirectory() || ! ServiceConfig::write (file, args[0], args[1], args[2], publicKey))
        {
            ToolCommands::err ("zuvtool: cannot write " + file.getFullPathName());
            return 1;
        }

        ToolCommands::out ("wrote " + file.getFullPathName());
        return 0;
    }

    // The load must come first, as the lines printed below come from the global accessors that it
    // fills.
    int configRead (const juce::StringArray& args)
    {
        const auto file = fileArgument (args, 0);
        if (! ServiceConfig::loadFrom (file))
        {
            ToolCommands::err ("zuvtool: cannot read the service configuration " + file.getFullPathName());
            return 1;
        }

        ToolCommands::out ("site: " + serviceAddress());
        ToolCommands::out ("news: " + newsAddress());
        ToolCommands::out ("account: " + accountAddress());
        ToolCommands::out ("public key: " + (servicePublicKey().isEmpty() ? juce::String ("(none)") : servicePublicKey()));
        return 0;
    }

    int drawImages (const juce::StringArray& args)
    {
        if (args.size() != 1)
        {
            ToolCommands::err ("usage: zuvtool draw-images <folder>");
            return 2;
        }

        // Must stay alive until installAll returns.
        juce::ScopedJuceInitialiser_GUI gui;   // fonts and image codecs
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
        const auto count = ArtWork::installAll (folder);
        ToolCommands::out ("wrote " + juce::String (count) + " pictures to " + folder.getFullPathName());
        // Writing no picture at all counts as failure.
        return count > 0 ? 0 : 1;
    }

    int paths (const juce::StringArray&)
    {
        // An empty File prints as "-", so that every line keeps a value.
        const auto show = [] (const juce::File& f) { return f == juce::File() ? juce::String ("-") : f.getFullPathName(); };
        ToolCommands::out ("data: " + getProgramFolder());
        ToolCommands::out (juce::String ("layout: ") + (isInstalledLayout() ? "installed" : "portable"));
        ToolCommands::out ("shared: " + show (getInstalledDataFolder()));
        ToolCommands::out ("modules: " + show (getInstalledModuleFolder()));
        ToolCommands::out ("helpers: " + show (getInstalledHelperFolder()));
        return 0;
    }

    // Initialising this constant is what registers the commands. add returns true, so the && chain
    // runs through all four, and the help lists them in this order.
    const bool registered = ToolCommands::add ({ "paths", "",
                                                 "print the data folder and the installed tree's folders",
                                                 paths })
                         && ToolCommands::add ({ "config-write", "<site> <news> <account> [file] [--public-key <hex>]",
                                                 "write a service configuration (default: the one the program reads)",
                                                 configWrite })
                         && ToolCommands::add ({ "config-read", "[file]",
                                                 "print the addresses of a service configuration",
                                                 configRead })
                         && ToolCommands::add ({ "draw-images", "<folder>",
                                                 "write the program's built-in pictures into a folder",
                                                 drawImages });
}
