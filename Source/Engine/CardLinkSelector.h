#pragma once

#include "Engine/PipeWireCardLink.h"
#include "Engine/PulseCardLink.h"

/** The engine's card link: on PipeWire the native link (PipeWireCardLink,
    as fast as PipeWire's own loopback), on PulseAudio, or when PipeWire does
    not show the card, the Pulse link. The choice is made at each open, since
    the server and the card are only known then; everything else goes to the
    link chosen. Threads as VirtualCardLink. */
class CardLinkSelector : public VirtualCardLink
{
public:
    bool open (int sampleRate) override;
    void close() override;
    bool isOpen() const override { return active != nullptr && active->isOpen(); }

    int fetchMusic (void* destination, int capacity) override { return active != nullptr ? active->fetchMusic (destination, capacity) : -1; }
    int fetchNotMix (void* destination, int capacity) override { return active != nullptr ? active->fetchNotMix (destination, capacity) : -1; }
    bool sendMix (const void* data, int numBytes) override { return active != nullptr && active->sendMix (data, numBytes); }
    int getPendingMusic() override { return active != nullptr ? active->getPendingMusic() : 0; }
    int getPendingNotMix() override { return active != nullptr ? active->getPendingNotMix() : 0; }
    int discardMusic (int numBytes) override { return active != nullptr ? active->discardMusic (numBytes) : 0; }
    int getMusicLump() const override { return active != nullptr ? active->getMusicLump() : 0; }
    bool hasOwnCardClock() const override { return active != nullptr && active->hasOwnCardClock(); }
    bool takesMixOnAudioThread() const override { return active != nullptr && active->takesMixOnAudioThread(); }
    void setArrivalEvent (WakeSignal*) override;
    Stats getStats() const override { return active != nullptr ? active->getStats() : Stats(); }

    /** The link of the last open that succeeded (nullptr before, or after a failed one). */
    VirtualCardLink* getActive() const noexcept { return active; }

    /** Why the last open failed (both links' reasons when both were tried). */
    juce::String getLastError() const { return lastError; }

    /** Whether the Pulse server is PipeWire's (a short connection of its own). */
    static bool isPipeWireServer();

private:
    PipeWireCardLink pipeWire;
    PulseCardLink pulse;
    VirtualCardLink* active = nullptr;
    juce::String lastError;
};
