#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <memory>

/** The vocal-removal filter of the card link: out = high-pass(L - R) - low-pass(L),
    written to both channels. Each cascade is three second-order sections in
    direct form II with fixed elliptic coefficients (designed for 44100 Hz:
    the high-pass passes above 240 Hz, the low-pass below 150 Hz; at other
    rates the edges move with the rate). The section states persist across
    blocks, so a stream can be filtered in pieces of any length.

    One process-wide instance (initVocalFilter / releaseVocalFilter), used by
    the streamer thread only. */
class VocalFilter
{
public:
    VocalFilter();

    /** Clears the section states. */
    void reset();

    /** Filters one frame; returns the output before limiting. */
    double processFrame (double left, double right);

    /** Filters interleaved stereo frames in place: each frame's output is
        limited to +-2147483646, truncated towards zero and stored in both
        channels. The samples are 32-bit integer values held as doubles. */
    void process (double* interleaved, int numFrames);

private:
    struct Section
    {
        double b0, b1, b2, a1, a2;
        double w1 = 0, w2 = 0;
    };

    struct Cascade
    {
        std::array<Section, 3> sections;
        std::array<double, 4> gains;   // one per section, then the output scale
        double process (double x);
    };

    Cascade highPass, lowPass;
};

/** Creates (or re-creates, with cleared states) the process-wide filter.
    Type 2 is the filter above, the only one defined; returns false for others. */
bool initVocalFilter (int type);

/** Releases the process-wide filter. */
void releaseVocalFilter();

/** The process-wide filter, or null before initVocalFilter. The pointer keeps
    the filter alive while the caller holds it. */
std::shared_ptr<VocalFilter> getVocalFilter();
