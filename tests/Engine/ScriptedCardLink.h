#pragma once

#include "Engine/VirtualCardLink.h"

#include <deque>
#include <vector>

/** A card link for unit tests: fetches hand out scripted blocks in order
    (or a failure), sends are recorded. The test keeps a pointer to it after
    handing ownership to the streamer. */
class ScriptedCardLink : public VirtualCardLink
{
public:
    bool open (int rate) override       { ++opens; openedRate = rate; opened = openResult; return opened; }
    void close() override               { opened = false; }
    bool isOpen() const override        { return opened; }

    int fetchMusic (void* destination, int capacity) override   { return take (music, destination, capacity); }
    int fetchNotMix (void* destination, int capacity) override  { return take (notMix, destination, capacity); }

    bool sendMix (const void* data, int numBytes) override
    {
        const auto* bytes = static_cast<const juce::uint8*> (data);
        sent.emplace_back (bytes, bytes + numBytes);
        return true;
    }

    int getPendingMusic() override              { return pendingMusic + (pendingIncludesScripted ? scriptedBytes (music) : 0); }
    int getPendingNotMix() override             { return pendingIncludesScripted ? scriptedBytes (notMix) : 0; }
    int discardMusic (int numBytes) override    { const auto n = juce::jmin (numBytes, pendingMusic); discardedMusic += n; return n; }
    int getMusicLump() const override           { return musicLump; }
    bool hasOwnCardClock() const override      { return ownCardClock; }
    bool takesMixOnAudioThread() const override { return takesMix; }

    /** Queues a block of frames (left, right pairs) for the next music fetch. */
    void addMusic (std::vector<juce::int32> samples)  { music.push_back (std::move (samples)); }
    void addNotMix (std::vector<juce::int32> samples) { notMix.push_back (std::move (samples)); }
    /** A fetch that fails (-1). */
    void addMusicFailure()                            { music.push_back ({ failMarker }); }

    bool openResult = true;
    bool opened = false;
    int opens = 0;
    int openedRate = 0;
    int musicFetches = 0;
    int pendingMusic = 0;       // what the link says it holds beyond the scripted blocks
    int discardedMusic = 0;
    int musicLump = 0;          // 0: the link cannot tell
    bool ownCardClock = false;
    bool takesMix = false;      // sends may come from the audio thread
    bool pendingIncludesScripted = false;   // the blocks not yet fetched count as pending
    std::vector<std::vector<juce::uint8>> sent;

private:
    static int scriptedBytes (const std::deque<std::vector<juce::int32>>& blocks)
    {
        size_t samples = 0;
        for (const auto& block : blocks)
            samples += block.size();
        return (int) samples * 4;
    }

    static constexpr juce::int32 failMarker = 0x7abcdef0;

    int take (std::deque<std::vector<juce::int32>>& blocks, void* destination, int capacity)
    {
        if (&blocks == &music)
            ++musicFetches;

        if (blocks.empty())
            return 0;

        auto block = std::move (blocks.front());
        blocks.pop_front();

        if (block.size() == 1 && block[0] == failMarker)
            return -1;

        const auto bytes = juce::jmin ((int) (block.size() * 4), capacity);
        std::memcpy (destination, block.data(), (size_t) bytes);
        return bytes;
    }

    std::deque<std::vector<juce::int32>> music, notMix;
};
