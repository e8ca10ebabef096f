/*
 * Keeps the list of subcommands and dispatches the command line to one of them. Static registrars
 * fill the list through add before main calls run, which matches the first argument and returns
 * the handler's exit code.
 */
#include "Tool/ToolCommands.h"

#include <iostream>

namespace
{
    // A function-local static is built on first use, so registrars in other source files can add
    // commands whatever order static objects are initialised in.
    std::vector<ToolCommands::Command>& commands()
    {
        static std::vector<ToolCommands::Command> list;
        return list;
    }

    void printHelp (std::ostream& stream)
    {
        stream << "usage: zuvtool <command> [arguments]\n\ncommands:\n";
        for (auto& c : commands())
            stream << "  " << c.name << " " << c.usage << "\n      " << c.summary << "\n";
        stream << "\nThe program folder is $ZUV_HOME when set, else the folder of the program.\n";
    }
}

namespace ToolCommands
{
    bool add (Command command)
    {
        commands().push_back (std::move (command));
        return true;
    }

    // endl flushes each line, so a reader on a pipe sees it at once, even if the process is killed
    // next.
    void out (const juce::String& line) { std::cout << line.toStdString() << std::endl; }
    void err (const juce::String& line) { std::cerr << line.toStdString() << std::endl; }

    int run (const juce::StringArray& args)
    {
        // Help that was asked for exits with 0; a call without arguments prints the same text but
        // exits with 2.
        if (args.isEmpty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h")
        {
            printHelp (std::cout);
            return args.isEmpty() ? 2 : 0;
        }

        // The match is exact and case-sensitive, and the first registered command of a name wins.
        for (auto& c : commands())
            if (c.name == args[0])
            {
                juce::StringArray rest (args);
                rest.remove (0);
                return c.run (rest);
            }

        std::cerr << "zuvtool: unknown command '" << args[0] << "'\n\n";
        printHelp (std::cerr);
        return 2;
    }
}
