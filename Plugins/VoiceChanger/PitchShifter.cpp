// Zuvtone's voice-changer plug-in: real-time pitch and formant shifting.
// Copyright (C) 2026 the Zuvtone developers. GPL-3.0-or-later.
#include "PitchShifter.h"

#include <rubberband/RubberBandStretcher.h>
#include <algorithm>
#include <cmath>

using RubberBand::RubberBandStretcher;

namespace
{
    constexpr int retrieveSize = 4096;

    int options()
    {
        return RubberBandStretcher::OptionProcessRealTime
             | RubberBandStretcher::OptionEngineFiner
             | RubberBandStretcher::OptionWindowShort
             | RubberBandStretcher::OptionFormantPreserved
             | RubberBandStretcher::OptionPitchHighConsistency
             | RubberBandStretcher::OptionChannelsTogether;
    }
}

PitchShifter::PitchShifter (double rate, int channels)
    : stretcher (std::make_unique<RubberBandStretcher> ((size_t) rate, (size_t) channels, options())),
      sampleRate (rate),
      numChannels (channels),
      inChunk ((size_t) channels, std::vector<float> ((size_t) chunkSize)),
      outFifo ((size_t) channels, std::vector<float> ((size_t) fifoSize)),
      retrieveBuffer ((size_t) channels, std::vector<float> ((size_t) retrieveSize)),
      pointers ((size_t) channels)
{
    stretcher->setMaxProcessSize ((size_t) chunkSize);
    reset();
    latency = measureLatency();
    reset();
}

PitchShifter::~PitchShifter() = default;

void PitchShifter::reset()
{
    stretcher->reset();
    stretcher->setPitchScale (std::pow (2.0, currentSemitones / 12.0));
    stretcher->setFormantScale (std::pow (2.0, currentFormant / 12.0));

    for (auto& channel : outFifo)
        std::fill (channel.begin(), channel.end(), 0.0f);

    // The stretcher wants some silence first and then holds its output back
    // by its start delay; dropping that much lines its output up with what
    // was fed. The host reads one chunk behind our feeding.
    const auto pad = (int) stretcher->getPreferredStartPad();
    toDiscard = (int) stretcher->getStartDelay();

    for (auto& channel : inChunk)
        std::fill (channel.begin(), channel.end(), 0.0f);
    for (int left = pad; left > 0;)
    {
        const auto n = std::min (left, chunkSize);
        for (int c = 0; c < numChannels; ++c)
            pointers[(size_t) c] = inChunk[(size_t) c].data();
        stretcher->process (pointers.data(), (size_t) n, false);
        left -= n;
    }

    readPos = 0;
    writePos = chunkSize;
    inFill = 0;
    collect();
}

int PitchShifter::measureLatency()
{
    // Until the stretcher has enough input it returns nothing, and process()
    // holds the output back by as much, so the delay settles at what this
    // stretcher needs; it is the same for every block size. Measured once
    // with a click at the unshifted pitch, well after the start.
    const auto clickAt = (int) (sampleRate * 0.2);
    const auto length = (int) (sampleRate * 0.6);
    std::vector<float> click ((size_t) length, 0.0f);
    click[(size_t) clickAt] = 1.0f;
    std::vector<std::vector<float>> signal ((size_t) numChannels, click);
    std::vector<float*> channels;
    for (auto& channel : signal)
        channels.push_back (channel.data());

    process (channels.data(), length);
    const auto& left = signal[0];
    const auto peak = std::max_element (left.begin(), left.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
    return (int) std::distance (left.begin(), peak) - clickAt;
}

void PitchShifter::setShift (float semitones, float formantSemitones)
{
    if (semitones != currentSemitones)
    {
        currentSemitones = semitones;
        stretcher->setPitchScale (std::pow (2.0, semitones / 12.0));
    }

    if (formantSemitones != currentFormant)
    {
        currentFormant = formantSemitones;
        stretcher->setFormantScale (std::pow (2.0, formantSemitones / 12.0));
    }
}

void PitchShifter::feedChunk()
{
    for (int c = 0; c < numChannels; ++c)
        pointers[(size_t) c] = inChunk[(size_t) c].data();
    stretcher->process (pointers.data(), (size_t) chunkSize, false);
    inFill = 0;
    collect();
}

void PitchShifter::collect()
{
    for (;;)
    {
        const auto available = stretcher->available();
        if (available <= 0)
            return;

        const auto n = std::min (available, retrieveSize);
        for (int c = 0; c < numChannels; ++c)
            pointers[(size_t) c] = retrieveBuffer[(size_t) c].data();
        const auto got = (int) stretcher->retrieve (pointers.data(), (size_t) n);

        auto start = 0;
        if (toDiscard > 0)
        {
            start = std::min (toDiscard, got);
            toDiscard -= start;
        }

        for (int i = start; i < got; ++i)
        {
            for (int c = 0; c < numChannels; ++c)
                outFifo[(size_t) c][(size_t) writePos] = retrieveBuffer[(size_t) c][(size_t) i];
            writePos = (writePos + 1) & (fifoSize - 1);
        }
    }
}

void PitchShifter::process (float* const* channels, int n)
{
    for (int i = 0; i < n; ++i)
    {
        for (int c = 0; c < numChannels; ++c)
            inChunk[(size_t) c][(size_t) inFill] = channels[c][i];

        if (++inFill == chunkSize)
            feedChunk();

        // Never read past what was written: a stretcher that fell behind
        // gives silence rather than old samples.
        if (readPos == writePos)
        {
            for (int c = 0; c < numChannels; ++c)
                channels[c][i] = 0.0f;
            continue;
        }

        for (int c = 0; c < numChannels; ++c)
        {
            channels[c][i] = outFifo[(size_t) c][(size_t) readPos];
            outFifo[(size_t) c][(size_t) readPos] = 0.0f;
        }
        readPos = (readPos + 1) & (fifoSize - 1);
    }
}
