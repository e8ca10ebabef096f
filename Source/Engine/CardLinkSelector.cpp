/*
 * Chooses at each open which of two card links serves and keeps it in active, where the header's
 * forwarding methods find it. open closes both links, tries PipeWire only where the Pulse server
 * names itself so, and otherwise or on failure turns to Pulse.
 */
#include "Engine/CardLinkSelector.h"
#include "Platform/PulseContext.h"
#include "Platform/PulseNames.h"

bool CardLinkSelector::isPipeWireServer()
{
    PulseContext probe (juce::String (PulseNames::applicationName) + " card link");
    if (! probe.connect())
        return false;
    const auto server = probe.getServerInfo();
    return server.has_value() && server->serverName.containsIgnoreCase ("PipeWire");
}

void CardLinkSelector::setArrivalEvent (WakeSignal* event)
{
    // Both links get the event, since the one that will serve is only settled in open.
    pipeWire.setArrivalEvent (event);
    pulse.setArrivalEvent (event);
}

bool CardLinkSelector::open (int sampleRate)
{
    close();
    lastError.clear();

    if (isPipeWireServer())
    {
        if (pipeWire.open (sampleRate))
        {
            active = &pipeWire;
            return true;
        }
        // Another PipeWire than the Pulse server's, or one that does not
        // show the card: the Pulse link still reaches it.
        lastError = "PipeWire: " + pipeWire.getLastError() + "; ";
        juce::Logger::writeToLog ("Zuvtone: card link on " + lastError + "the Pulse link serves");
    }

    if (pulse.open (sampleRate))
    {
        active = &pulse;
        lastError.clear();
        return true;
    }
    // Appended, so a PipeWire failure noted above stays in front of the Pulse reason.
    lastError << pulse.getLastError();
    return false;
}

void CardLinkSelector::close()
{
    active = nullptr;
    pipeWire.close();
    pulse.close();
}
