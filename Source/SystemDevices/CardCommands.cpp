/*
 * Runs the tool's card command: it checks the action, connects to the Pulse server, creates or
 * removes the virtual card and prints its state. The status is queried after the action, so the
 * output shows what came of it. Registration happens during static initialisation. Exit codes are
 * 2 for bad arguments, 1 for a server or card failure and 0 otherwise.
 */
#include "Tool/ToolCommands.h"
#include "SystemDevices/VirtualCard.h"
#include "Platform/PulseNames.h"

namespace
{
    void printStatus (const VirtualCard::Status& s)
    {
        auto yesNo = [] (bool b) { return juce::String (b ? "yes" : "no"); };

        ToolCommands::out (juce::String ("card: ") + (s.isComplete() ? "up" : s.isPartial() ? "partial" : "down"));
        ToolCommands::out (juce::String (PulseNames::musicSink) + ": " + yesNo (s.musicSink));
        ToolCommands::out (juce::String (PulseNames::listenSink) + ": " + yesNo (s.listenSink));
        ToolCommands::out (juce::String (PulseNames::mixSink) + ": " + yesNo (s.mixSink));
        ToolCommands::out (juce::String (PulseNames::micSource) + ": " + yesNo (s.micSource));
        if (s.sampleRate > 0)
            ToolCommands::out ("rate: " + juce::String (s.sampleRate));
    }

    int card (const juce::StringArray& args)
    {
        // A StringArray gives an empty string for an index past its end, so a call without
        // arguments ends in the usage text.
        const auto action = args[0];
        // Only "up" takes a second argument; "down 48000" is refused.
        if (! (action == "up" || action == "down" || action == "status") || args.size() > 2
            || (args.size() == 2 && action != "up"))
        {
            ToolCommands::err ("usage: zuvtool card up [rate] | down | status");
            return 2;
        }

        PulseContext pulse (juce::String (PulseNames::applicationName) + " tool");
        if (! pulse.connect())
        {
            ToolCommands::err ("zuvtool: no Pulse server: " + pulse.getLastError());
            return 1;
        }

        if (action == "up")
        {
            const auto rateText = args.size() == 2 ? args[1] : juce::String ("44100");
            const auto rate = rateText.getIntValue();
            // getIntValue stops at the first character that is no digit and would read "48000x" as
            // 48000, so the text is checked as well. Both bounds are allowed.
            if (rateText.isEmpty() || ! rateText.containsOnly ("0123456789") || rate < 8000 || rate > 192000)
            {
                ToolCommands::err ("zuvtool: the rate must be a number of Hz between 8000 and 192000");
                return 2;
            }

            juce::String error;
            if (! VirtualCard::create (pulse, rate, error))
            {
                ToolCommands::err ("zuvtool: cannot create the card: " + error);
                return 1;
            }
        }
        else if (action == "down")
        {
            ToolCommands::out ("unloaded " + juce::String (VirtualCard::remove (pulse)) + " modules");
        }

        printStatus (VirtualCard::getStatus (pulse));
        return 0;
    }

    const bool registered = ToolCommands::add ({ "card", "up [rate] | down | status",
                                                 "create, remove or show the virtual card (Pulse devices zuvvad_*)",
                                                 card });
}
