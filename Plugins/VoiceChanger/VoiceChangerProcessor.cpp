// ZuvVoiceChanger: Zuvtone's voice-changer plug-in (VST 2).
// Copyright (C) 2026 the Zuvtone developers. GPL-3.0-or-later.
#include "VoiceChangerProcessor.h"
#include "VoiceChangerEditor.h"
#include "../Common/PluginParameters.h"

namespace
{
    constexpr juce::int32 stateTag = 0x5a564331;   // "ZVC1"
    // Carrier of the ring modulator; at 48000 Hz one cycle takes about 873 samples.
    constexpr double robotHz = 55.0;
    constexpr int maxBlock = 8192;   // blocks beyond this (no device has them) are cut into pieces
}

// pitch, formant (semitones), mix, robot (%), gain (dB)
const std::array<VoiceChangerProcessor::Program, 5> VoiceChangerProcessor::programs { {
    { "默认",   0.0f,  0.0f, 100.0f,  0.0f, 0.0f },
    { "男变女", 5.0f,  3.0f, 100.0f,  0.0f, 0.0f },
    { "女变男", -5.0f, -3.0f, 100.0f, 0.0f, 0.0f },
    { "童声",   8.0f,  5.0f, 100.0f,  0.0f, 0.0f },
    { "机器人", -2.0f, 0.0f, 100.0f, 80.0f, 0.0f },
} };

VoiceChangerProcessor::VoiceChangerProcessor()
    : AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // The index only forms the ID ("p0" to "p4"); the place in the vector comes from the order of
    // the calls, so they must follow the Parameter enum.
    const auto add = [this] (int index, const char* name, float min, float max, float def, const char* unit)
    {
        auto p = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "p" + juce::String (index), 1 },
                                                              juce::String::fromUTF8 (name),
                                                              juce::NormalisableRange<float> (min, max, 0.01f), def,
                                                              juce::AudioParameterFloatAttributes().withLabel (juce::String::fromUTF8 (unit)));
        // The base class owns the parameter after addParameter; the vector keeps a plain pointer
        // for typed access by index.
        parameters.push_back (p.get());
        addParameter (p.release());
    };

    add (pitchIndex,   "音调",   -12.0f, 12.0f, 0.0f, "半音");
    add (formantIndex, "共振峰", -12.0f, 12.0f, 0.0f, "半音");
    add (mixIndex,     "干湿",   0.0f, 100.0f, 100.0f, "%");
    add (robotIndex,   "机器人", 0.0f, 100.0f, 0.0f, "%");
    add (gainIndex,    "音量",   -12.0f, 12.0f, 0.0f, "dB");
}

VoiceChangerProcessor::~VoiceChangerProcessor() = default;

// Input and output must match, because processBlock works in place on the same channels.
bool VoiceChangerProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return in == out && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}

// Allocates what processBlock uses, so that one need not. The host's block size is ignored:
// buffers are sized for maxBlock instead.
void VoiceChangerProcessor::prepareToPlay (double sampleRate, int)
{
    rate = sampleRate;
    shifter = std::make_unique<PitchShifter> (sampleRate, 2);

    const auto latency = shifter->getLatencySamples();
    // At least one sample, since processBlock takes positions modulo this length and zero would
    // divide by zero.
    for (auto& line : dryDelay)
        line.assign ((size_t) juce::jmax (1, latency), 0.0f);
    dryPosition = 0;
    dryBlock.setSize (3, maxBlock);   // dry left, dry right, and the right side of a mono input

    // Levels glide over 30 ms, 1440 samples at 48000 Hz. Setting current and target together makes
    // playback start at the parameter values without a ramp.
    mix.reset (sampleRate, 0.03);
    robot.reset (sampleRate, 0.03);
    gain.reset (sampleRate, 0.03);
    mix.setCurrentAndTargetValue (parameters[mixIndex]->get() / 100.0f);
    robot.setCurrentAndTargetValue (parameters[robotIndex]->get() / 100.0f);
    gain.setCurrentAndTargetValue (juce::Decibels::decibelsToGain (parameters[gainIndex]->get()));
    robotPhase = 0.0;
    setLatencySamples (latency);
}

// May come before prepareToPlay, hence the null check. dryPosition can stay where it is: in a ring
// full of zeros every starting point gives the same silence.
void VoiceChangerProcessor::reset()
{
    if (shifter != nullptr)
        shifter->reset();
    for (auto& line : dryDelay)
        std::fill (line.begin(), line.end(), 0.0f);
}

void VoiceChangerProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto total = buffer.getNumSamples();
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    // Until prepareToPlay has made the shifter, the buffer passes through unchanged.
    if (shifter == nullptr || numChannels == 0)
        return;

    shifter->setShift (parameters[pitchIndex]->get(), parameters[formantIndex]->get());
    mix.setTargetValue (parameters[mixIndex]->get() / 100.0f);
    robot.setTargetValue (parameters[robotIndex]->get() / 100.0f);
    gain.setTargetValue (juce::Decibels::decibelsToGain (parameters[gainIndex]->get()));

    // Taken from the line itself, so the wrap below always fits the allocated size.
    const auto latency = (int) dryDelay[0].size();
    const auto robotStep = juce::MathConstants<double>::twoPi * robotHz / rate;

    // Cuts the block to what dryBlock can hold: 20000 samples run as 8192, 8192 and 3616. Delay
    // position, phase and ramps carry over between pieces.
    for (int start = 0; start < total; start += maxBlock)
    {
        const auto n = juce::jmin (maxBlock, total - start);

        // A mono buffer feeds both sides of the shifter (it runs two channels).
        float* channels[2] = { buffer.getWritePointer (0, start),
                               numChannels > 1 ? buffer.getWritePointer (1, start) : dryBlock.getWritePointer (2) };
        if (numChannels == 1)
            juce::FloatVectorOperations::copy (channels[1], channels[0], n);

        // Must run before the shifter, which overwrites channels in place. Reading each slot
        // before writing it delays the dry signal by exactly the line's length.
        for (int c = 0; c < 2; ++c)
        {
            auto& line = dryDelay[(size_t) c];
            auto* dry = dryBlock.getWritePointer (c);
            for (int i = 0, p = dryPosition; i < n; ++i)
            {
                const auto in = channels[c][i];
                dry[i] = line[(size_t) p];
                line[(size_t) p] = in;
                if (++p == latency) p = 0;
            }
        }
        // Moved once, after both channels have started from the same position. With a length of
        // 2600, position 2500 and n = 512 it becomes 3012 % 2600 = 412.
        dryPosition = (dryPosition + n) % latency;

        shifter->process (channels, n);

        const auto* dryLeft = dryBlock.getReadPointer (0);
        const auto* dryRight = dryBlock.getReadPointer (1);
        for (int i = 0; i < n; ++i)
        {
            // The ramps advance once per sample, not per channel, so both sides get equal values
            // and the glide keeps its 30 ms.
            const auto wet = mix.getNextValue();
            const auto ring = robot.getNextValue();
            const auto g = gain.getNextValue();
            // Blends from no modulation (ring = 0 gives 1) to a pure sine (ring = 1). At ring =
            // 0.8 the factor swings between -0.6 and 1.
            const auto modulation = 1.0f - ring + ring * (float) std::sin (robotPhase);
            robotPhase += robotStep;
            // Keeps the phase small so the sine stays precise over long runs; one subtraction is
            // enough as a step is far below a full turn.
            if (robotPhase > juce::MathConstants<double>::twoPi)
                robotPhase -= juce::MathConstants<double>::twoPi;

            // wet = 0 leaves the delayed dry signal, wet = 1 the changed voice. Gain comes after
            // the mix and so acts on both.
            channels[0][i] = (dryLeft[i] + wet * (channels[0][i] * modulation - dryLeft[i])) * g;
            if (numChannels > 1)
                channels[1][i] = (dryRight[i] + wet * (channels[1][i] * modulation - dryRight[i])) * g;
        }
    }

    // Channels past the second are not processed and are silenced.
    for (int c = numChannels; c < buffer.getNumChannels(); ++c)
        buffer.clear (c, 0, total);
}

juce::AudioProcessorEditor* VoiceChangerProcessor::createEditor()
{
    return new VoiceChangerEditor (*this);
}

void VoiceChangerProcessor::setCurrentProgram (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) programs.size()))
        return;

    // Stored before the values, so an editor update they trigger already reads the new number.
    currentProgram = index;
    const auto& program = programs[(size_t) index];
    // Same order as the Parameter enum, which indexes both arrays below.
    const float values[] = { program.pitch, program.formant, program.mix, program.robot, program.gain };
    for (int i = 0; i < numParameters; ++i)
        parameters[(size_t) i]->setValueNotifyingHost (parameters[(size_t) i]->convertTo0to1 (values[i]));
}

const juce::String VoiceChangerProcessor::getProgramName (int index)
{
    return juce::isPositiveAndBelow (index, (int) programs.size()) ? juce::String::fromUTF8 (programs[(size_t) index].name)
                                                                   : juce::String();
}

void VoiceChangerProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    ZuvPlugin::writeState (destination, stateTag, parameters);
    // The true argument appends, so the number lands after the values instead of replacing them.
    juce::MemoryOutputStream (destination, true).writeInt (currentProgram);
}

// Restores the values as saved and sets only the program number, without loading that program, so
// changes made by hand after choosing it survive.
void VoiceChangerProcessor::setStateInformation (const void* data, int size)
{
    // The program number follows the values; the values alone restore too.
    const auto valuesSize = 8 + 4 * (int) parameters.size();
    // Five parameters make valuesSize 28, and 32 with the number. The size test comes first, so
    // the four extra bytes are there to read. A stored number past the list is clamped, for
    // example 9 to 4.
    if (size == valuesSize + 4 && ZuvPlugin::readState (data, valuesSize, stateTag, parameters))
        currentProgram = juce::jlimit (0, (int) programs.size() - 1,
                                       (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + valuesSize));
    else
        ZuvPlugin::readState (data, size, stateTag, parameters);
}

// JUCE's plug-in wrapper calls this to make each instance and takes ownership of it.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VoiceChangerProcessor();
}
