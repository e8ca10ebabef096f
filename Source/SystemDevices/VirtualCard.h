#pragma once

#include "Platform/PulseContext.h"

/** The virtual sound card as Pulse devices that this program creates and
    removes: the null sinks zuvvad_music (music other programs play),
    zuvvad_listen (listen-only sound) and zuvvad_mix (the broadcast mix the
    engine plays), and zuvvad_mic, zuvvad_mix's monitor remapped as an
    ordinary source, which streaming and chat programs record.

    The card exists only while the engine runs; remove() also clears a card
    left behind by a crash. Works on PulseAudio and on PipeWire's Pulse
    server. Synchronous; any thread but the context's own loop. */
class VirtualCard
{
public:
    struct Status
    {
        bool serverReachable = false;
        bool musicSink = false, listenSink = false, mixSink = false, micSource = false;
        int sampleRate = 0;                    // the mix sink's rate, 0 without a card
        juce::Array<juce::uint32> modules;     // modules whose argument names a card device

        bool isComplete() const noexcept { return musicSink && listenSink && mixSink && micSource; }
        bool isPartial() const noexcept { return ! isComplete() && (musicSink || listenSink || mixSink || micSource || ! modules.isEmpty()); }
    };

    static Status getStatus (PulseContext&);

    /** Creates the card at the sample rate (S32LE stereo sinks) unless it is
        complete at that rate already; a partial card, or one at another
        rate, is removed first. On failure whatever
        was loaded is removed again and the reason is in error. */
    static bool create (PulseContext&, int sampleRate, juce::String& error);

    /** Unloads every module whose argument holds "zuvvad_", highest index
        first; returns how many were unloaded. */
    static int remove (PulseContext&);

    /** The module arguments the card is built from, in loading order. */
    static juce::StringArray moduleArguments (int sampleRate);
};
