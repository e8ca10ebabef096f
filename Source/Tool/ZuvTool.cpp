// zuvtool: command-line access to Zuvtone's files for users and administrators.
// Copyright (C) 2026 the Zuvtone developers. GPL-3.0-or-later.

#include "Tool/ToolCommands.h"

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    return ToolCommands::run (args);
}
