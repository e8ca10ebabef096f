/*
 * Adds the "plugin-host" command to the tool's commands during static initialisation and hands its
 * two arguments to PluginHostServer::run, whose result it returns; a wrong argument count prints
 * the usage and gives 2.
 */
#include "Tool/ToolCommands.h"
#include "Rack/Hosting/PluginHostServer.h"

namespace
{
    int pluginHost (const juce::StringArray& args)
    {
        if (args.size() != 2)
        {
            ToolCommands::err ("usage: zuvtool plugin-host <shared-block> <description>");
            return 2;
        }
        return PluginHostServer::run (args[0], args[1]);
    }

    const bool registered = ToolCommands::add ({ "plugin-host", "<shared-block> <description>",
                                                 "host one plug-in for the engine (started by the program)",
                                                 pluginHost });
}
