/*
 * Measures one sound file from the command line. The arguments are checked, the file is opened
 * through JUCE's basic formats, and its samples go one second at a time, interleaved, into a
 * LoudnessMeter whose figures are printed. The exit code is 2 for wrong arguments, 1 for a file
 * that cannot be read and 0 after a measurement.
 */
#include "Tool/ToolCommands.h"
#include "Loudness/LoudnessMeter.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
    constexpr const char* usage = "usage: zuvtool loudness <file.wav|.flac> [--every-second]";

    /** EBU R128 figures of a sound file: integrated loudness and true peak,
        and with --every-second the short-term loudness at every second. */
    int loudness (const juce::StringArray& args)
    {
        if (args.isEmpty() || args.size() > 2 || (args.size() == 2 && args[1] != "--every-second"))
        {
            ToolCommands::err (usage);
            return 2;
        }

        const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (args[0]));
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr || reader->numChannels < 1 || reader->numChannels > 8)
        {
            ToolCommands::err ("zuvtool: cannot read " + file.getFullPathName() + " as a sound file");
            return 1;
        }

        const auto channels = (int) reader->numChannels;
        const auto rate = reader->sampleRate;
        LoudnessMeter meter (rate, channels);
        // This is both the read step and the buffer size, so a full block ends on a whole second,
        // where the short-term value is read.
        const auto secondFrames = (int) std::lround (rate);
        juce::AudioBuffer<float> block (channels, secondFrames);
        std::vector<float> interleaved ((size_t) (secondFrames * channels));

        for (juce::int64 start = 0, second = 1; start < reader->lengthInSamples; start += secondFrames, ++second)
        {
            // The last block may be shorter: 2.5 s at 48 kHz gives 48000, 48000 and 24000 frames.
            // The short one is still measured but prints no line of its own.
            const auto n = (int) juce::jmin ((juce::int64) secondFrames, reader->lengthInSamples - start);
            reader->read (&block, 0, n, start, true, true);
            // JUCE keeps each channel apart, while the meter takes whole frames: in stereo,
            // channel 1 of frame 3 lands at index 7.
            for (int k = 0; k < n; ++k)
                for (int c = 0; c < channels; ++c)
                    interleaved[(size_t) (k * channels + c)] = block.getSample (c, k);
            meter.addFrames (interleaved.data(), (size_t) n);
            if (args.size() == 2 && n == secondFrames)
                ToolCommands::out ("second " + juce::String (second) + ": short-term " + juce::String (meter.getShortTerm(), 2)
                                   + " LUFS, true peak so far " + juce::String (meter.getTruePeak(), 2) + " dBTP");
        }

        ToolCommands::out ("integrated: " + juce::String (meter.getIntegrated(), 2) + " LUFS");
        ToolCommands::out ("true peak: " + juce::String (meter.getTruePeak(), 2) + " dBTP");
        return 0;
    }

    // Initialising this constant is what registers the command.
    const bool registered = ToolCommands::add ({ "loudness", "<file> [--every-second]",
                                                 "measures a sound file's EBU R128 loudness and true peak", loudness });
}
