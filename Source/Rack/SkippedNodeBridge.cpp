#include "Rack/SkippedNodeBridge.h"
#include <algorithm>

namespace
{
    using SkippedNodeBridge::Wire;

    // A stored graph is acyclic, but a file may say anything: paths through
    // skipped nodes are followed only this far.
    constexpr int maxSkippedInARow = 32;

    /** The existing outputs that reach a skipped node's input channel, through
        any skipped nodes before it. */
    void collectSources (const std::vector<Wire>& stored, const std::set<juce::uint32>& skipped,
                         juce::uint32 node, int channel, int depth, std::vector<std::pair<juce::uint32, int>>& result)
    {
        if (depth > maxSkippedInARow)
            return;

        const auto feeds = [&] (int ch)
        {
            bool any = false;
            for (auto& w : stored)
            {
                if (w.dstNode != node || w.dstChannel != ch)
                    continue;
                any = true;
                if (skipped.count (w.srcNode) != 0)
                    collectSources (stored, skipped, w.srcNode, w.srcChannel, depth + 1, result);
                else if (std::find (result.begin(), result.end(), std::make_pair (w.srcNode, w.srcChannel)) == result.end())
                    result.emplace_back (w.srcNode, w.srcChannel);
            }
            return any;
        };

        if (! feeds (channel) && channel > 0)
            feeds (0);
    }
}

namespace SkippedNodeBridge
{
    std::vector<Wire> bridge (const std::vector<Wire>& stored, const std::set<juce::uint32>& skipped)
    {
        std::vector<Wire> result;
        const auto add = [&result] (const Wire& w)
        {
            if (std::find (result.begin(), result.end(), w) == result.end())
                result.push_back (w);
        };

        for (auto& w : stored)
        {
            if (skipped.count (w.dstNode) != 0)
                continue;   // followed from the far end

            if (skipped.count (w.srcNode) == 0)
            {
                add (w);
                continue;
            }

            std::vector<std::pair<juce::uint32, int>> sources;
            collectSources (stored, skipped, w.srcNode, w.srcChannel, 0, sources);
            for (auto& [node, channel] : sources)
                add ({ node, channel, w.dstNode, w.dstChannel });
        }
        return result;
    }
}
