#pragma once

#include "Engine/BacklogControl.h"
#include "Engine/ByteQueue.h"
#include "Engine/DriftCompensator.h"
#include "Engine/GainRamp.h"
#include "Engine/PlaybackCushion.h"
#include "Engine/VirtualCardLink.h"
#include "Platform/RealtimeScheduling.h"
#include "Platform/WakeSignal.h"

#include <juce_core/juce_core.h>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** The streamer: a thread that moves audio between the engine's real-time mix
    and the virtual card.

    The audio callback reads music and the not-mix stream from two queues
    (readMusicInPlace, readNotMixInPlace: converted where they lie), mixes the
    broadcast straight into a third (writeRecordInPlace),
    reports the microphone peak (feedLevel) and wakes this thread once per
    block. Each wake runs one exchange step: fetch music when its queue holds
    less than 10 ms (silencing the first ten fetches after a start, removing
    the centre voice and ducking under the microphone when switched on), fetch
    the not-mix stream likewise (to at least a block where blocks are
    longer), and send up to 20 ms (two blocks) of the broadcast mix,
    discarding the rest so the card never falls behind (where the link takes
    the mix on the audio thread, PipeWire's lock-free ring, the callback hands
    each block over itself and the broadcast waits for no wake of this
    thread). The card link wakes
    the thread too when music arrives, so music waits in its queue only for
    the block that takes it. Between blocks the queue and the link together
    keep a cushion of the link's lumps (musicCushion: it grows a step each
    time a block found too little music, and shrinks after a quiet while);
    music that stands above it for a second is cut. Where the link's music
    runs at a clock of its own (PulseAudio's null sinks), it is resampled a
    little to hold that level just above the cushion; the not-mix stream
    likewise at 10 ms. One lump is cushion enough everywhere.

    Samples are stereo, interleaved, signed 32-bit integers (8 bytes a frame)
    at the engine's rate. The queues and the wake are wait-free (ByteQueue,
    WakeSignal): the audio thread never waits for this thread, nor this
    thread for the audio thread. Threads: the audio thread calls the real-time
    functions, the engine's worker or message thread calls restart/stop and
    the switches, this thread runs the exchange. */
class VAD : public juce::Thread
{
public:
    static constexpr int queueCapacity = 90112;     // bytes, per queue
    static constexpr int bufferSize = 90112;        // request, reply and staging buffers
    static constexpr int fetchCapacity = (bufferSize - 4) / 8 * 8;  // a reply's samples, whole frames
    static constexpr int warmUpBlocks = 10;
    static constexpr int historyLength = 50;
    static constexpr int recordMinimum = 1760;      // bytes the record queue must hold before a send

    /** The wake event belongs to the engine manager; the link is the card's backend. */
    VAD (WakeSignal& wakeEvent, std::unique_ptr<VirtualCardLink> link);
    ~VAD() override;

    //==============================================================================
    // Control (engine worker or message thread)

    bool openDevice();
    void closeDevice();
    bool hasDevice() const;

    /** Used from the next thread start. */
    void setSampleRate (int rate);
    int getSampleRate() const noexcept { return configuredRate.load(); }

    void setDucking (bool on)        { ducking.store (on); }
    void setVocalRemoval (bool on)   { vocalRemoval.store (on); }
    bool getDucking() const noexcept { return ducking.load(); }
    bool getVocalRemoval() const noexcept { return vocalRemoval.load(); }

    /** Stops the thread, gives it the rate, reopens the card link and starts
        the thread again (with a new warm-up and empty queues). */
    void restart (int sampleRate);

    /** Stops the thread and closes the card link. Harmless when stopped. */
    void stop();

    //==============================================================================
    // Real-time side (audio thread)

    /** The newest microphone peak (full scale 1.0), for ducking. */
    void feedLevel (double peak) noexcept                 { duckLevel.store (peak); }
    /** Hands a block of the broadcast mix to the link at once where it takes
        it on this thread, else appends it to the record queue (or drops it
        whole when it does not fit). */
    void writeRecord (const void* data, int numBytes) noexcept
    {
        mixSending.store (true);
        if (mixOnAudioThread.load())
            link->sendMix (data, numBytes);
        else
            recordQueue.write (data, (size_t) numBytes);
        mixSending.store (false);
    }
    /** The same for a block that produce (ByteQueue::writeInPlace) mixes
        straight into the record queue. Where the link takes the mix on this
        thread, or the queue is full, produce writes into spare (numBytes)
        instead, which is then sent or dropped: the block is mixed either way. */
    template <typename Produce>
    void writeRecordInPlace (int numBytes, juce::uint8* spare, Produce&& produce) noexcept
    {
        const auto intoSpare = [&] { produce (spare, (size_t) numBytes, spare + numBytes, size_t { 0 }); };

        mixSending.store (true);
        if (mixOnAudioThread.load())
        {
            intoSpare();
            link->sendMix (spare, numBytes);
        }
        else if (! recordQueue.writeInPlace ((size_t) numBytes, produce))
        {
            intoSpare();
        }
        mixSending.store (false);
    }
    /** Copies exactly numBytes of music and removes them, or copies nothing and sets numBytes to 0. */
    void readMusic (void* destination, int& numBytes)
    {
        noteBlock (numBytes);
        if (! musicQueue.read (destination, (size_t) numBytes))
        {
            numBytes = 0;
            musicMisses.fetch_add (1, std::memory_order_relaxed);
        }
    }
    /** The same for the not-mix stream. */
    void readNotMix (void* destination, int& numBytes)    { noteBlock (numBytes); if (! notMixQueue.read (destination, (size_t) numBytes)) numBytes = 0; }
    /** Hands exactly numBytes of music to consume in place (ByteQueue::readInPlace)
        and removes them; false, and counted as a miss, where fewer are queued. */
    template <typename Consume>
    bool readMusicInPlace (int numBytes, Consume&& consume)
    {
        noteBlock (numBytes);
        if (musicQueue.readInPlace ((size_t) numBytes, consume))
            return true;
        musicMisses.fetch_add (1, std::memory_order_relaxed);
        return false;
    }
    /** The same for the not-mix stream. */
    template <typename Consume>
    bool readNotMixInPlace (int numBytes, Consume&& consume)  { noteBlock (numBytes); return notMixQueue.readInPlace ((size_t) numBytes, consume); }
    /** A block is done: wakes the streamer thread for one exchange step. */
    void wake() noexcept                                  { blocksDone.fetch_add (1); wakeEvent.signal(); }

    //==============================================================================
    // The streamer thread's work, public so that tests can drive it step by step.

    /** What the thread does when it starts: the active rate from the
        configured one, a new warm-up, empty queues. */
    void beginRun();

    /** One exchange with the card. Nothing is fetched or sent without a link.
        The thread also steps when the link says music arrived (afterBlock
        false): such a step hands the music on at once but adds no ducking
        value unless a block ended since the last one, so ducking builds up
        and releases over the same number of blocks however the link's
        arrivals fall. */
    void exchangeStep (bool afterBlock = true);

    /** The ducking gain of the normal path: 1 - the mean of the level history. */
    double getHistoryGain() const;

    /** Frames over which the ducking gain glides from one fetch's value to
        the next one's (5 ms; a shorter fetch glides over all of it). */
    int getDuckRampFrames() const noexcept { return activeRate / 200; }

    int getActiveRate() const noexcept { return activeRate; }
    /** What the queue and the link may keep between blocks now, in bytes (the streamer thread's figure). */
    size_t getMusicCushion() const noexcept { return musicCushion.get(); }
    /** Blocks that found less than a block of music, since the engine was made. */
    juce::uint32 getMusicMisses() const noexcept { return musicMisses.load(); }
    /** Bytes of music dropped as a standing backlog since the thread started. */
    juce::int64 getMusicCut() const noexcept { return musicCut.load(); }
    int getWarmUpCount() const noexcept { return warmUp; }
    ByteQueue& getMusicQueue() noexcept   { return musicQueue; }
    ByteQueue& getNotMixQueue() noexcept  { return notMixQueue; }
    ByteQueue& getRecordQueue() noexcept  { return recordQueue; }
    VirtualCardLink& getLink() noexcept   { return *link; }

    /** How the running thread got its priority (real-time or not). */
    RealtimeScheduling::Method getScheduling() const noexcept { return scheduling.load(); }

private:
    void run() override;
    void addHistoryValue();
    void takeHistoryValue();
    void adaptMusicCushion();
    void cutMusicBacklog();
    void processMusic (int numBytes);
    size_t musicCushionStep (size_t lump) const;
    size_t musicSlack() const;
    void followCardClock (size_t musicBytes, size_t notMixBytes);
    int resampleReply (DriftCompensator&, int numBytes);

    WakeSignal& wakeEvent;
    std::unique_ptr<VirtualCardLink> link;

    std::atomic<int> configuredRate { 44100 };
    int activeRate = 44100;
    std::atomic<bool> vocalRemoval { false }, ducking { false };
    std::atomic<double> duckLevel { 0.0 };
    std::atomic<RealtimeScheduling::Method> scheduling { RealtimeScheduling::Method::none };
    // The audio thread sends the mix itself (set by the streamer thread when
    // it starts on a link that takes it; cleared, and any send in progress
    // waited for, before the link closes or opens).
    std::atomic<bool> mixOnAudioThread { false }, mixSending { false };
    void stopMixOnAudioThread() noexcept;
    // The audio thread's block, in bytes: the queues are topped up to at
    // least a block (JACK's period and the larger buffer sizes are longer
    // than the 10 ms that is enough elsewhere).
    std::atomic<int> blockBytes { 0 };
    void noteBlock (int numBytes) noexcept { blockBytes.store (numBytes, std::memory_order_relaxed); }
    size_t topUpLevel() const noexcept;

    std::array<double, historyLength> history {};
    int historyIndex = 0;
    bool historyDue = true;                     // a block ended since the last history value
    GainRamp duckRamp;                          // where the music's ducking gain is now
    std::atomic<juce::uint32> blocksDone { 0 };  // wakes by the audio callback
    juce::uint32 blocksSeen = 0;
    int warmUp = 0;

    ByteQueue musicQueue { queueCapacity }, notMixQueue { queueCapacity }, recordQueue { queueCapacity };
    BacklogControl musicBacklog;
    PlaybackCushion musicCushion;                // grows on misses, like a playback stream's on underruns
    PlaybackCushion::Limits musicCushionLimits;
    size_t musicLump = 0;
    size_t musicSinceUpdate = 0;
    std::atomic<juce::uint32> musicMisses { 0 };
    std::atomic<juce::int64> musicCut { 0 };
    bool cardOwnClock = false;                  // the card's streams run at a clock of their own
    DriftCompensator musicDrift, notMixDrift;
    int fetchLimit = fetchCapacity;             // room for what resampling adds
    size_t notMixSinceBlock = 0;

    std::vector<juce::int32> reply, staging, resampled;
    std::vector<double> work;    // holds a whole reply, so vocal removal runs over all of it

    JUCE_DECLARE_NON_COPYABLE (VAD)
};
