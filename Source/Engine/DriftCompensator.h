#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** Keeps a playback stream at its cushion where the stream's reader runs at
    a slightly different rate from its writer, by resampling what is written
    a little.

    The blocks come at the rate of the microphone's clock; the card's null
    sinks read at the system clock, and PulseAudio's null sink at its lowest
    latency reads fast besides (it steps its clock by whole microseconds per
    22-frame block at 44100 Hz: 0.17% more than it should). A cushion written
    after a run dry then drains in seconds and the stream runs dry again, each
    time a gap on the stream; the other way round, a backlog builds up that
    only a cut (a click) takes away. As the server's own loopback does, the
    writer watches the level and plays the blocks a little faster or slower:
    a proportional-integral control of the level (averaged over about a
    second) against the target, at most maxCorrection either way.

    observe() before each block with the level the stream holds and the level
    it should hold, then process() the block: interleaved 32-bit samples in,
    a few frames more or fewer out (a 4-point cubic interpolation); 32-bit
    integers (the card link) or floats (SAODEV's output). Until the
    control first moves, blocks pass as they are. prepare() allocates; the
    rest is real-time safe (one thread, no allocation, no lock). */
class DriftCompensator
{
public:
    static constexpr double maxCorrection = 0.005;

    /** Room for blocks of up to maxFrames; a larger block passes as it is. */
    void prepare (int sampleRate, int numChannels, int maxFrames);

    /** Whether the control learns a standing difference of the clocks (its
        integral). Writer and reader on one clock (PipeWire's graph) have
        none: there a level that stood off its target for a while (a skipped
        cycle) would be learnt as one, and overshot for many seconds after. */
    void setLearnsDrift (bool shouldLearn) noexcept { learnsDrift = shouldLearn; }

    /** Forgets the level and the rate (a new start). */
    void reset() noexcept;

    /** Before a block: what the stream holds now and what it should hold, in frames. */
    void observe (double queuedFrames, double targetFrames, int blockFrames) noexcept;

    /** Frames out for frames in: above 1 while the stream is short. */
    double getRatio() const noexcept { return 1.0 + correction; }

    /** The most frames process() can write for a block of the given size. */
    int getMaxOutputFrames (int inputFrames) const noexcept;

    /** Resamples a block; returns the frames written to output (room for
        getMaxOutputFrames (frames)). */
    int process (const std::int32_t* input, int frames, std::int32_t* output) noexcept;
    int process (const float* input, int frames, float* output) noexcept;

private:
    template <typename Sample>
    int resample (const Sample* input, int frames, Sample* output) noexcept;

    static constexpr int history = 3;   // frames kept from the block before

    int rate = 0, channels = 0, capacity = 0;
    double average = 0, integral = 0, correction = 0;
    bool averaging = false;
    bool learnsDrift = true;
    bool resampling = false;
    double position = 0;                // in the work buffer, in frames
    std::vector<float> work;            // history frames, then the block
};
