#pragma once

/** A gain that follows its target in a short straight line instead of one
    step, so that moving a level or flipping a switch does not click.

    next() is asked once per block with the wanted value: while the value
    holds still it returns a steady segment (length 0, at == the target for
    every sample), so a steady level keeps the exact arithmetic of a fixed
    one. A new target starts a ramp from wherever the gain is now, spread over
    the ramp length and carried over as many blocks as it needs.

    One thread only (the one that renders the blocks); no allocation, no lock. */
class GainRamp
{
public:
    /** The gain over one block: sample k (from 0) gets at (k); the ramp's
        last sample is the target itself. */
    struct Segment
    {
        double from = 0.0, step = 0.0, to = 0.0;
        int length = 0;   // samples still on the ramp; 0: steady at `to`

        bool isSteady() const noexcept { return length <= 0; }
        double at (int k) const noexcept { return k + 1 < length ? from + step * (double) (k + 1) : to; }

        /** The same gain seen from sample `frames` on (a block handed over in parts). */
        Segment advancedBy (int frames) const noexcept
        {
            if (frames >= length)
                return { to, 0.0, to, 0 };
            return { from + step * (double) frames, step, to, length - frames };
        }
    };

    /** Samples a ramp takes; 0: none, a new value holds from the next block
        whole. Takes effect at the next change. */
    void setLength (int samples) noexcept { rampLength = samples < 0 ? 0 : samples; }
    int getLength() const noexcept        { return rampLength; }

    /** The next block of n samples, towards target. The first call after
        reset() starts at the target: a starting device has nothing to ramp from. */
    Segment next (double target, int n) noexcept
    {
        if (! started)
        {
            started = true;
            value = aim = target;
            remaining = 0;
        }
        else if (target != aim && rampLength == 0)
        {
            value = aim = target;
            remaining = 0;
        }
        else if (target != aim)
        {
            aim = target;
            remaining = rampLength;
            step = (target - value) / (double) rampLength;
        }

        if (remaining <= 0)
            return { aim, 0.0, aim, 0 };

        const Segment segment { value, step, aim, remaining };
        if (n >= remaining)
        {
            value = aim;
            remaining = 0;
        }
        else
        {
            value += step * (double) n;
            remaining -= n;
        }
        return segment;
    }

    /** Forget the current value: the next block starts at its target. */
    void reset() noexcept { started = false; remaining = 0; }

private:
    int rampLength = 240;   // 5 ms at 48 kHz
    bool started = false;
    double value = 0.0, aim = 0.0, step = 0.0;
    int remaining = 0;
};
