#include "Tool/ToolCommands.h"
#include "Rack/PluginScanner.h"
#include "App/AtomicWrite.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    /** The child side of the out-of-process plug-in scan: loads one file and
        writes what it found. When the plug-in crashes or hangs, the file is
        never written, which is how the program learns of it. */
    int pluginScan (const juce::StringArray& args)
    {
        if (args.size() != 3)
        {
            ToolCommands::err ("usage: zuvtool plugin-scan <format> <file-or-identifier> <out.xml>");
            return 2;
        }

        juce::ScopedJuceInitialiser_GUI juce;   // plug-ins need a message thread
        const auto xml = OutOfProcessScanner::scanInThisProcess (args[0], args[1]);
        if (xml == nullptr)
        {
            ToolCommands::err ("zuvtool: unknown plug-in format " + args[0]);
            return 1;
        }

        const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (args[2]);
        if (! writeTextFileAtomically (target, xml->toString()))
        {
            ToolCommands::err ("zuvtool: cannot write " + target.getFullPathName());
            return 1;
        }
        return 0;
    }

    const bool registered = ToolCommands::add ({ "plugin-scan", "<format> <file-or-identifier> <out.xml>",
                                                 "load one plug-in file and write the plug-ins it holds (used by the program's plug-in scan)",
                                                 pluginScan });
}
