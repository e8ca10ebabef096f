#pragma once

#include <juce_core/juce_core.h>
#include <functional>

/** The subcommands of zuvtool. Each subsystem registers its own in a file of
    its own; run() dispatches on the first argument. */
namespace ToolCommands
{
    struct Command
    {
        juce::String name;
        juce::String usage;     // arguments, e.g. "<site> <news> <account> [file]"
        juce::String summary;   // one line for the help text
        std::function<int (const juce::StringArray& args)> run;   // args without the command name
    };

    /** Adds a command; call from a static registrar. */
    bool add (Command);

    /** Runs the command named by args[0]; prints help for none or an unknown one. */
    int run (const juce::StringArray& args);

    /** Writes a line to standard output / standard error. */
    void out (const juce::String& line);
    void err (const juce::String& line);
}
