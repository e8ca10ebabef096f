#include "Engine/VAD.h"
#include "Engine/AudioThreads.h"
#include "Engine/VocalFilter.h"

#include <algorithm>
#include <thread>

namespace
{
    // The thresholds as the 32-bit floats they were stored in.
    const double duckCap = (double) 0.9999f;         // 0.9998999834060669
    const double duckMuteLevel = (double) 0.9f;      // 0.8999999761581421
}

VAD::VAD (WakeSignal& event, std::unique_ptr<VirtualCardLink> cardLink)
    : juce::Thread (juce::String()),
      wakeEvent (event),
      link (std::move (cardLink)),
      reply ((size_t) bufferSize / 4),
      staging ((size_t) bufferSize / 4),
      resampled ((size_t) fetchCapacity / 4),
      work ((size_t) fetchCapacity / 4)
{
    static_assert (std::atomic<double>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
    jassert (link != nullptr);
    link->setArrivalEvent (&wakeEvent);
}

VAD::~VAD()
{
    stop();
}

bool VAD::openDevice()
{
    stopMixOnAudioThread();
    return link->open (configuredRate.load());
}

void VAD::closeDevice()
{
    stopMixOnAudioThread();
    link->close();
}

void VAD::stopMixOnAudioThread() noexcept
{
    // A send the audio thread began before it saw the switch ends within
    // microseconds; none begins after it.
    mixOnAudioThread.store (false);
    while (mixSending.load())
        std::this_thread::yield();
}

bool VAD::hasDevice() const
{
    return link->isOpen();
}

void VAD::setSampleRate (int rate)
{
    if (rate > 0)
        configuredRate.store (rate);
}

void VAD::stop()
{
    // The thread ends before the link closes: the link is not shared with a
    // running exchange step.
    signalThreadShouldExit();
    wake();
    waitForThreadToExit (-1);
    closeDevice();
}

void VAD::restart (int sampleRate)
{
    stop();
    setSampleRate (sampleRate);
    openDevice();
    AudioThreads::start (*this);
}

void VAD::run()
{
    // "Highest priority": real-time when the system grants it.
    scheduling.store (AudioThreads::raiseCurrentThread());
    beginRun();

    while (! threadShouldExit())
    {
        wakeEvent.wait();

        if (threadShouldExit())
            break;

        // A wake without a new block came from the link: music arrived.
        const auto done = blocksDone.load();
        exchangeStep (done != blocksSeen);
        blocksSeen = done;
    }
}

void VAD::beginRun()
{
    activeRate = configuredRate.load();
    warmUp = 0;
    historyDue = true;
    duckRamp.reset();
    blocksSeen = blocksDone.load();

    // Between blocks the music queue and the link together hold a cushion
    // beyond what the next block needs, sized from the link's lumps (5 ms
    // when the link cannot tell); what stands above it and a lump for a
    // second is a backlog. Lumps are never cut as they come: PipeWire's
    // Pulse server hands ~90 ms at once while its graph settles.
    const auto tenMsBytes = (size_t) (activeRate / 100) * 8;
    const auto lump = (size_t) juce::jmax (0, link->getMusicLump()) / 8 * 8;
    musicLump = lump > 0 ? lump : tenMsBytes / 2;
    // Blocks that find no music while the link and the sinks start say
    // nothing about this machine: forgotten after the first second. Each
    // miss is a gap in the music, so the cushion gives back a lump only
    // after a quiet minute. One lump is enough: the lump a block may find
    // still on its way (on PipeWire music and blocks come in the same graph
    // cycle, in no set order). Where music comes at a clock of its own the
    // level is held just above it (followCardClock); elsewhere it sits
    // where the start left it, at most a lump above. Held that low, a block
    // finds too little only where the server hands music on late now and
    // then (PulseAudio passes recorded audio to its clients from its main
    // thread, which is not real-time, and that stalls for several ms): there
    // the cushion grows 5 ms at a time and stays for ten quiet minutes, so
    // gaps stay rare where the machine needs more and the delay low where not.
    cardOwnClock = link->hasOwnCardClock();
    const auto quietSeconds = cardOwnClock ? 600 : 60;
    musicCushionLimits = { musicLump, juce::jmax (2 * tenMsBytes, 4 * musicLump),
                           musicCushionStep (musicLump), (size_t) activeRate * 8 * quietSeconds, (size_t) activeRate * 8 };
    musicCushion.setLimits (musicCushionLimits, musicMisses.load());
    musicSinceUpdate = 0;
    musicBacklog.setLimits ({ musicCushion.get(), musicSlack(), (size_t) queueCapacity, (size_t) activeRate * 8 });
    musicBacklog.reset();
    musicCut.store (0);

    const auto room = fetchCapacity / 8;
    const auto followedFrames = (int) ((room - 4) / (1.0 + DriftCompensator::maxCorrection));
    musicDrift.prepare (activeRate, 2, followedFrames);
    notMixDrift.prepare (activeRate, 2, followedFrames);
    fetchLimit = cardOwnClock ? followedFrames * 8 : fetchCapacity;
    notMixSinceBlock = 0;

    // This thread writes music and the not-mix stream and reads the record
    // queue: the audio thread, which may still run, lets the old bytes go.
    musicQueue.dropAll();
    notMixQueue.dropAll();
    recordQueue.clear();
    mixOnAudioThread.store (link->isOpen() && link->takesMixOnAudioThread());
}

double VAD::getHistoryGain() const
{
    double sum = 0;
    for (auto v : history)
        sum += v;
    return 1.0 - sum / historyLength;
}

void VAD::addHistoryValue()
{
    history[(size_t) historyIndex] = juce::jmin (40.0 * duckLevel.load(), duckCap);
    historyIndex = (historyIndex + 1) % historyLength;
}

void VAD::takeHistoryValue()
{
    if (historyDue)
        addHistoryValue();

    historyDue = false;
}

void VAD::processMusic (int numBytes)
{
    auto* samples = reply.data();
    const auto numSamples = numBytes / 4;

    if (warmUp < warmUpBlocks)
    {
        std::fill (samples, samples + numSamples, 0);
        ++warmUp;
    }

    auto filter = vocalRemoval.load() ? getVocalFilter() : nullptr;
    const auto withDucking = ducking.load();

    // The gain steps from one fetch to the next (and back to 1 when ducking
    // goes off): it glides there over the fetch's first 5 ms instead, then
    // holds the new value exactly.
    const auto frames = numSamples / 2;
    duckRamp.setLength (juce::jmin (frames, getDuckRampFrames()));
    const auto applyGain = [&] (auto&& value, GainRamp::Segment gain)
    {
        if (gain.isSteady())
        {
            for (int i = 0; i < numSamples; ++i)
                samples[i] = (juce::int32) (value (i) * gain.to);
            return;
        }
        for (int i = 0; i < numSamples; ++i)
            samples[i] = (juce::int32) (value (i) * gain.at (i / 2));
    };

    if (filter != nullptr)
    {
        for (int i = 0; i < numSamples; ++i)
            work[(size_t) i] = (double) samples[i];

        filter->process (work.data(), numSamples / 2);

        double gain = 1.0;
        if (withDucking)
        {
            takeHistoryValue();
            const auto level = duckLevel.load();
            gain = level > duckMuteLevel ? 0.0 : 1.0 - level;
        }

        applyGain ([this] (int i) { return work[(size_t) i]; }, duckRamp.next (gain, frames));
    }
    else
    {
        if (withDucking)
            takeHistoryValue();

        // Without ducking, and the gain back at 1, the music passes untouched.
        const auto gain = duckRamp.next (withDucking ? getHistoryGain() : 1.0, frames);
        if (withDucking || ! gain.isSteady())
            applyGain ([samples] (int i) { return (double) samples[i]; }, gain);
    }

    musicQueue.write (samples, (size_t) numBytes);
    musicBacklog.passed ((size_t) numBytes);
    musicSinceUpdate += (size_t) numBytes;
}

void VAD::adaptMusicCushion()
{
    // A lump bigger than the link showed at its start (the graph's quantum grew).
    if (const auto lump = (size_t) juce::jmax (0, link->getMusicLump()) / 8 * 8; lump > musicLump)
    {
        musicLump = lump;
        musicCushionLimits.smallest = std::max (musicCushionLimits.smallest, lump);
        musicCushionLimits.largest = std::max (musicCushionLimits.largest, 4 * lump);
        musicCushionLimits.step = musicCushionStep (lump);
        musicCushionLimits.start = 0;
        musicCushion.setLimits (musicCushionLimits, musicMisses.load());
        musicBacklog.setSlack (musicSlack());
    }

    musicCushion.update (musicMisses.load(), musicSinceUpdate);
    musicSinceUpdate = 0;
    musicBacklog.setCushion (musicCushion.get());
}

void VAD::cutMusicBacklog()
{
    // Music fetched only when the queue runs low moves between the queue and
    // the link: a backlog lives in their sum. One that stands (a burst after
    // the server stalled, lumps bigger than a block while its graph settled)
    // is delay that never goes by itself; the oldest of it goes, from the
    // queue first, and the fetch that follows takes the newest.
    const auto pending = (size_t) juce::jmax (0, link->getPendingMusic());
    const auto cut = musicBacklog.check (musicQueue.size() + pending) / 8 * 8;
    if (cut == 0)
        return;

    const auto fromQueue = musicQueue.dropOldest (cut);
    const auto fromLink = cut > fromQueue ? link->discardMusic ((int) (cut - fromQueue)) : 0;
    musicCut.fetch_add ((juce::int64) fromQueue + fromLink);
}

size_t VAD::musicCushionStep (size_t lump) const
{
    const auto fiveMs = (size_t) (activeRate / 200) * 8;
    return cardOwnClock ? std::max (lump, fiveMs) : lump;
}

size_t VAD::musicSlack() const
{
    // Followed, the level swings a lump above the cushion, and when the
    // cushion gives a lump back the resampling takes the excess away
    // without a click: only a backlog beyond that is cut.
    return (cardOwnClock ? 2 : 1) * musicLump;
}

void VAD::followCardClock (size_t musicBytes, size_t notMixBytes)
{
    // Music arrives at the card's clock, blocks take it at the microphone's:
    // without this the level between blocks would creep until a block finds
    // too little (a gap) or a backlog is cut (a click), every few seconds
    // where the clocks are far apart. What the music is played at is nudged
    // instead, to hold the level at the cushion; the not-mix stream, which
    // has no cushion of its own here, at the 10 ms it is fetched below.
    // Lumps and blocks do not line up (441 frames are five 88-frame lumps
    // and one frame), so the level after a block swings by a lump: its mean
    // is held half a lump above the cushion, its low end at the cushion.
    const auto musicLevel = musicQueue.size() + (size_t) juce::jmax (0, link->getPendingMusic());
    const auto musicTarget = musicCushion.get() + musicLump / 2;
    musicDrift.observe ((double) (musicLevel / 8), (double) (musicTarget / 8), (int) (musicBytes / 8));
    const auto notMixLevel = notMixQueue.size() + (size_t) juce::jmax (0, link->getPendingNotMix());
    notMixDrift.observe ((double) (notMixLevel / 8), (double) (activeRate / 100), (int) (notMixBytes / 8));
}

int VAD::resampleReply (DriftCompensator& drift, int numBytes)
{
    const auto written = drift.process (reply.data(), numBytes / 8, resampled.data());
    std::copy (resampled.begin(), resampled.begin() + written * 2, reply.begin());
    return written * 8;
}

void VAD::exchangeStep (bool afterBlock)
{
    if (afterBlock)
        historyDue = true;

    if (! link->isOpen())
        return;

    const auto tenMsBytes = (size_t) (activeRate / 100) * 8;

    // Up to 20 ms of the mix goes out; what is left is stale and discarded,
    // so the card's recording device never lags behind the engine. First:
    // the card plays it now, while the music fetched below is for the next block.
    // (Where the audio thread sends, the queue holds only blocks of the
    // moment before it began: they go, one thread sends.)
    if (mixOnAudioThread.load())
        recordQueue.clear();
    else if (const auto sent = recordQueue.takeAndClear (staging.data(), 2 * topUpLevel(), recordMinimum); sent > 0)
        link->sendMix (staging.data(), (int) sent);

    if (afterBlock)
    {
        const auto musicSinceBlock = musicSinceUpdate;
        adaptMusicCushion();
        cutMusicBacklog();
        // While the sinks start the level says nothing of the clocks.
        if (cardOwnClock && ! musicCushion.isStarting())
            followCardClock (musicSinceBlock, notMixSinceBlock);
        notMixSinceBlock = 0;
    }

    const auto topUp = topUpLevel();
    if (musicQueue.size() < topUp)
    {
        const auto n = link->fetchMusic (reply.data(), fetchLimit);
        if (n > 0)
            processMusic (cardOwnClock ? resampleReply (musicDrift, n) : n);
    }

    if (notMixQueue.size() < topUp)
    {
        const auto n = link->fetchNotMix (reply.data(), fetchLimit);
        if (n > 0)
        {
            const auto kept = cardOwnClock ? resampleReply (notMixDrift, n) : n;
            notMixQueue.write (reply.data(), (size_t) kept);
            notMixSinceBlock += (size_t) kept;
        }
    }
}

size_t VAD::topUpLevel() const noexcept
{
    const auto tenMsBytes = (size_t) (activeRate / 100) * 8;
    return std::max (tenMsBytes, (size_t) juce::jmax (0, blockBytes.load (std::memory_order_relaxed)));
}
