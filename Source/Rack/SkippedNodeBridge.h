#pragma once

#include <juce_core/juce_core.h>
#include <set>
#include <vector>

/** Keeps the voice flowing past the nodes an effect names but this machine
    cannot create: a skipped node is treated as a wire from each of its input
    channels to the output channel of the same number (a node with fewer
    inputs than outputs feeds its higher outputs from its first input), so
    what fed it reaches what it fed. Without this, one missing plug-in in the
    middle of a chain silences the whole effect. Any thread; plain data. */
namespace SkippedNodeBridge
{
    struct Wire
    {
        juce::uint32 srcNode = 0;
        int srcChannel = 0;
        juce::uint32 dstNode = 0;
        int dstChannel = 0;

        bool operator== (const Wire& o) const noexcept
        {
            return srcNode == o.srcNode && srcChannel == o.srcChannel && dstNode == o.dstNode && dstChannel == o.dstChannel;
        }
    };

    /** The wires to add between the nodes that exist: the stored ones between
        existing nodes, plus one for each path through skipped nodes (in the
        stored order, without repeats). */
    std::vector<Wire> bridge (const std::vector<Wire>& stored, const std::set<juce::uint32>& skipped);
}
