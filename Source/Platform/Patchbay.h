#pragma once

#include <juce_core/juce_core.h>

/** A JACK patchbay the user may have installed (qpwgraph, qjackctl): the
    low-latency mode's control panel, where JACK's ports are connected and
    its rate and period are set. */
namespace Patchbay
{
    /** The first of the known patchbays found on PATH, or File() when none is. */
    juce::File find();

    /** Starts the program on its own (its own session; it outlives us and
        leaves no zombie). No shell is involved. Returns whether it started. */
    bool open (const juce::File& program);
}
