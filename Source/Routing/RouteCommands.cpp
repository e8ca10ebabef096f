/*
 * Serves the zuvtool command "routes", which prints where programs' sound goes or stores a new
 * choice. Listing starts with the remembered routes, which need no sound server; what plays now is
 * added when a connection succeeds. Setting only writes the routes file through RouteMemory, whose
 * reload check lets a running program pick the change up. The exit code is 0 when done, 1 for a
 * failed write and 2 for wrong usage.
 */
#include "Tool/ToolCommands.h"
#include "Routing/RouteMemory.h"
#include "Routing/StreamRouter.h"
#include "Platform/PulseContext.h"
#include "Platform/PulseNames.h"

namespace
{
    constexpr const char* usage = "usage: zuvtool routes list | set <program> <live|listen|bypass|直播|仅监听|不经过>";

    int list()
    {
        RouteMemory memory;
        ToolCommands::out ("remembered:");
        bool clipPlayerChosen = false;
        for (const auto& e : memory.entries())
        {
            ToolCommands::out ("  " + e.key + "\t" + ProgramRoutes::keyOf (e.route) + "\t" + ProgramRoutes::textOf (e.route)
                               + (e.name != e.key ? "\t" + e.name : juce::String()));
            clipPlayerChosen = clipPlayerChosen || e.key == RouteMemory::clipPlayerKey || e.key == RouteMemory::clipPlayerName;
        }
        // entries() holds stored choices only, so the clip player's built-in live route is printed
        // here unless one of its two names was stored.
        if (! clipPlayerChosen)
            ToolCommands::out (juce::String ("  ") + RouteMemory::clipPlayerKey + "\tlive\t" + ProgramRoutes::textOf (ProgramRoute::live) + "\t(default)");

        // What plays now, where a server is there to ask.
        PulseContext pulse (juce::String (PulseNames::applicationName) + " tool");
        if (! pulse.connect (2000))
            return 0;

        const auto sinks = pulse.listSinks();
        ToolCommands::out ("playing:");
        for (const auto& stream : pulse.listSinkInputs())
        {
            if (stream.client == Pulse::invalidIndex)
                continue;
            // The stream gives its sink as an index. Without a match the name stays empty,
            // routeOfSink() returns nothing and the line shows "-".
            juce::String sinkName;
            for (const auto& sink : sinks)
                if (sink.index == stream.device)
                    sinkName = sink.name;
            const auto key = stream.binary.isNotEmpty() ? stream.binary : stream.applicationName;
            const auto route = StreamRouter::routeOfSink (sinkName);
            ToolCommands::out ("  " + key + "\t" + (route.has_value() ? ProgramRoutes::keyOf (*route) : juce::String ("-"))
                               + "\t" + sinkName);
        }
        return 0;
    }

    int set (const juce::String& program, const juce::String& routeText)
    {
        const auto route = ProgramRoutes::parse (routeText);
        // Tabs and line breaks are refused because list() prints one tab-separated line per
        // program.
        if (program.trim().isEmpty() || program.length() > 256 || program.containsAnyOf ("\r\n\t") || ! route.has_value())
        {
            ToolCommands::err (usage);
            return 2;
        }

        RouteMemory memory;
        // The program text serves as both key and display name. Streams a running router has
        // already seen stay where they are, since it asks the memory only at a stream's first
        // sight.
        if (! memory.remember (program, program, *route))
        {
            ToolCommands::err ("zuvtool: cannot write " + memory.getFile().getFullPathName());
            return 1;
        }
        ToolCommands::out (program + "\t" + ProgramRoutes::keyOf (*route) + "\t" + ProgramRoutes::textOf (*route));
        return 0;
    }

    int routes (const juce::StringArray& args)
    {
        if (args.size() == 1 && args[0] == "list")
            return list();
        if (args.size() == 3 && args[0] == "set")
            return set (args[1], args[2]);
        ToolCommands::err (usage);
        return 2;
    }

    const bool registered = ToolCommands::add ({ "routes", "list | set <program> <route>",
                                                 "shows or sets where each program's sound goes while the engine runs",
                                                 routes });
}
