// zuvtool's effect commands, run as a user would: encode, decode, render.

#include "RackTestHelpers.h"
#include "Rack/EffectFileFormat.h"
#include "Rack/InternalPluginFormat.h"
#include "Rack/ReverbFilter.h"
#include "support/ProgramProcess.h"
#include "support/SpeechSignals.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
    // Output holds stdout and stderr together. An exit code of -1 means that the tool did not
    // start or did not end in time.
    struct ToolResult { int exitCode; juce::String output; };

    // Runs the tool to its end and blocks meanwhile. The arguments go over as separate strings, so
    // paths need no quoting.
    ToolResult runTool (const juce::StringArray& args)
    {
        juce::StringArray command { ZUV_TOOL };
        command.addArray (args);
        juce::ChildProcess child;
        if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return { -1, {} };
        // Read before waiting: a child that fills the pipe would block on writing and never exit.
        // This call returns once the output ends, so the 60 seconds below count only from then.
        const auto output = child.readAllProcessOutput();
        if (! child.waitForProcessToFinish (60000))
            return { -1, output };
        return { (int) child.getExitCode(), output };
    }

    // Returns void because ASSERT_NE needs that. A failure leaves only this helper, and the
    // calling test goes on.
    void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
    {
        // FileOutputStream appends to an existing file, so an old one has to go first.
        file.deleteFile();
        juce::WavAudioFormat wav;
        // 32 bits means float samples in JUCE's WAV writer, so storing adds no rounding to the
        // comparisons. The writer owns the stream, and its destructor completes the file before
        // the tool is run on it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate,
                                                                              (unsigned) buffer.getNumChannels(), 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    juce::AudioBuffer<float> readWav (const juce::File& file, double& rate)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        // An unreadable file gives an empty buffer and leaves the rate as it was, so the callers'
        // checks on size and rate fail.
        if (reader == nullptr)
            return {};
        rate = reader->sampleRate;
        juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        return buffer;
    }

    /** An effect: input -> one plug-in -> output on both channels. */
    juce::XmlElement chainOf (const juce::PluginDescription& plugin)
    {
        InternalPluginFormat internal;
        juce::XmlElement root ("FILTERGRAPH");
        root.addChildElement (filterXml (internal.audioInDesc, 1));
        // The plug-in has to stay the second child: the render test reaches it with
        // getChildElement (1) to add its state.
        root.addChildElement (filterXml (plugin, 2));
        root.addChildElement (filterXml (internal.audioOutDesc, 3));
        for (int ch = 0; ch < 2; ++ch)
        {
            root.addChildElement (connectionXml (1, ch, 2, ch));
            root.addChildElement (connectionXml (2, ch, 3, ch));
        }
        return root;
    }
}

TEST (RackTool, EncodeThenDecodeGivesTheDocumentBack)
{
    TempProgramFolder folder;
    const auto xmlFile = folder.file ("reverb.xml");
    // The non-ASCII name also checks that such a path survives the command line.
    const auto efx = folder.file (juce::String::fromUTF8 ("effect/混响.efx"));
    xmlFile.replaceWithText (EffectFileFormat::toDocumentText (chainOf (ReverbFilter::getPluginDescription())));

    auto result = runTool ({ "efx-encode", xmlFile.getFullPathName(), efx.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    juce::MemoryBlock bytes;
    efx.loadFileAsData (bytes);
    // Decoding here, apart from the tool's own decode command, shows which of the two directions
    // broke.
    const auto decoded = EffectFileFormat::decode (bytes);
    ASSERT_NE (decoded, nullptr);
    // With false, the order of attributes counts too, not just their values.
    EXPECT_TRUE (decoded->isEquivalentTo (juce::XmlDocument::parse (xmlFile).get(), false));

    result = runTool ({ "efx-decode", efx.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // As stderr is part of the output, this also shows that no message came before the document.
    EXPECT_TRUE (result.output.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE (juce::XmlDocument::parse (result.output)->isEquivalentTo (decoded.get(), false));

    // Bad input: a clear message and nothing written.
    const auto notEffect = folder.file ("other.xml");
    // Well-formed XML with the wrong root, so the refusal has to come from the check of the root
    // tag and not from the parser.
    notEffect.replaceWithText ("<SOMETHING/>");
    result = runTool ({ "efx-encode", notEffect.getFullPathName(), folder.file ("x.efx").getFullPathName() });
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_TRUE (result.output.contains ("FILTERGRAPH")) << result.output;
    EXPECT_FALSE (folder.file ("x.efx").exists());

    // The readable XML is not accepted in place of the encoded form.
    result = runTool ({ "efx-decode", xmlFile.getFullPathName() });
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_TRUE (result.output.contains ("not an effect file")) << result.output;
}

TEST (RackTool, RenderAppliesTheEffectToAWavFile)
{
    TempProgramFolder folder;
    testPluginFile().copyFileTo (folder.file ("vst/Gain.so"));

    // The plug-in's state: the eight parameters, Amount (7) at 0.5.
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::String error;
    auto gain = formats.createPluginInstance (vstDescription (folder.file ("vst/Gain.so").getFullPathName()), 44100.0, 512, error);
    ASSERT_NE (gain, nullptr) << error;
    gain->getParameters()[7]->setValue (0.5f);
    juce::PluginDescription description;
    // Taken from the live instance, so the document carries the details that the plug-in itself
    // reports.
    gain->fillInPluginDescription (description);
    juce::MemoryBlock state;
    gain->getStateInformation (state);
    gain.reset();

    auto effect = chainOf (description);
    // Child 1 is the plug-in's FILTER. The text is MemoryBlock's own base64 form, which its
    // fromBase64Encoding reads, not the standard one.
    effect.getChildElement (1)->createNewChildElement ("STATE")->addTextElement (state.toBase64Encoding());
    const auto efx = folder.file ("effect/half.efx");
    efx.replaceWithData (EffectFileFormat::encode (effect).getData(), EffectFileFormat::encode (effect).getSize());

    // 44223 samples is an odd number, so any even block size leaves a short last block. The length
    // check below fails if that block is dropped or padded.
    auto input = testSignal (44100 + 123, 0.5f, 44100.0);
    const auto inFile = folder.file ("in.wav");
    const auto outFile = folder.file ("out.wav");
    writeWav (inFile, input, 44100.0);

    const auto result = runTool ({ "efx-render", efx.getFullPathName(), inFile.getFullPathName(), outFile.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    double rate = 0.0;
    const auto output = readWav (outFile, rate);
    EXPECT_EQ (rate, 44100.0);
    ASSERT_EQ (output.getNumChannels(), 2);
    ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
    // The input at half gain is the expected output: a peak of 0.5 becomes 0.25. Comparing sample
    // by sample also catches a shift in time.
    input.applyGain (0.5f);
    EXPECT_LT (maxDifference (output, input), 1.0e-5f);

    // A file that is not an effect: a clear error and no output.
    outFile.deleteFile();
    const auto bad = runTool ({ "efx-render", inFile.getFullPathName(), inFile.getFullPathName(), outFile.getFullPathName() });
    EXPECT_EQ (bad.exitCode, 1);
    EXPECT_TRUE (bad.output.contains ("not an effect file")) << bad.output;
    EXPECT_FALSE (outFile.exists());
}

TEST (RackTool, RenderWithADebianReverb)
{
    const juce::File reverb ("/usr/lib/lxvst/DragonflyRoomReverb-vst.so");
    if (! reverb.existsAsFile())
        GTEST_SKIP() << "dragonfly-reverb-vst is not installed (scripts/deps.sh)";

    TempProgramFolder folder;
    reverb.copyFileTo (folder.file ("vst/DragonflyRoomReverb-vst.so"));
    const auto efx = folder.file ("effect/room.efx");
    // The description names a Windows path and a .dll, while the folder holds a .so. The render
    // can work only if the tool gets from one to the other.
    const auto effect = chainOf (vstDescription ("D:\\VST\\DragonflyRoomReverb-vst.dll", "Dragonfly Room Reverb"));
    const auto bytes = EffectFileFormat::encode (effect);
    efx.replaceWithData (bytes.getData(), bytes.getSize());

    // A short burst, then silence: the reverb leaves a tail.
    auto input = testSignal (48000, 0.5f);
    // Keeps the first 4800 samples, 0.1 s at 48 kHz, and silences the rest.
    input.clear (4800, 48000 - 4800);
    writeWav (folder.file ("in.wav"), input, 48000.0);

    const auto result = runTool ({ "efx-render", efx.getFullPathName(), folder.file ("in.wav").getFullPathName(),
                                   folder.file ("out.wav").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    double rate = 0.0;
    const auto output = readWav (folder.file ("out.wav"), rate);
    ASSERT_EQ (output.getNumSamples(), 48000);
    // Looks at 0.2 s to 0.6 s, where the input has long been silent. A plain pass-through would
    // give 0 here, so the level must come from the reverb.
    EXPECT_GT (output.getMagnitude (9600, 19200), 0.001f);
}

namespace
{
    /** The input rendered by zuvtool efx-render through the built-in default
        effect, with nothing in the data folder's "comps": the tool finds the
        de-noise module the build put next to it. Empty on failure. */
    juce::AudioBuffer<float> renderDefaultEffect (const juce::AudioBuffer<float>& input, double rate)
    {
        TempProgramFolder folder;
        writeWav (folder.file ("in.wav"), input, rate);

        const auto document = juce::parseXML (juce::File (ZUV_DEFAULT_EFFECT_XML));
        EXPECT_NE (document, nullptr);
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
        // above and the return is written out.
        if (document == nullptr)
            return {};
        const auto bytes = EffectFileFormat::encode (*document);
        const auto efx = folder.file ("effect/default.efx");
        efx.replaceWithData (bytes.getData(), bytes.getSize());

        const auto result = runTool ({ "efx-render", efx.getFullPathName(), folder.file ("in.wav").getFullPathName(),
                                       folder.file ("out.wav").getFullPathName() });
        EXPECT_EQ (result.exitCode, 0) << result.output;

        double outRate = 0.0;
        auto output = readWav (folder.file ("out.wav"), outRate);
        // outRate stays 0 if the file could not be read, so that case is reported here as well.
        EXPECT_EQ (outRate, rate);
        return output;
    }

    /** The de-noise module hosted directly at the rate: the latency it reports. */
    int directlyHostedLatency (double rate)
    {
        juce::AudioPluginFormatManager formats;
        formats.addDefaultFormats();
        juce::String error;
        auto plugin = formats.createPluginInstance (vstDescription (ZUV_DENOISE_PLUGIN), rate, 512, error);
        if (plugin == nullptr)
            return -1;
        // The latency is asked for only after preparing, since it depends on the rate.
        plugin->prepareToPlay (rate, 512);
        return plugin->getLatencySamples();
    }
}

TEST (RackTool, TheDefaultEffectCleansAVoiceOverAFanOutOfTheBoxAtEachRate)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE ("rate " + std::to_string ((int) rate));
        const auto clean = SpeechSignals::speech (rate);
        ASSERT_GT (clean.getNumSamples(), 0) << "espeak-ng is needed (scripts/deps.sh)";
        const auto noisy = SpeechSignals::mix (clean, SpeechSignals::noise (SpeechSignals::Noise::fan, clean.getNumSamples(), rate));

        const auto output = renderDefaultEffect (noisy, rate);
        ASSERT_EQ (output.getNumSamples(), noisy.getNumSamples());
        ASSERT_EQ (output.getNumChannels(), 2);

        // Every node was set up at the render's rate: the voice is as late as
        // behind the de-noise module hosted directly at that rate (its voice
        // high-pass moves the best match by a sample or two; a node left at
        // 44.1 kHz is 38 samples short at 48 kHz).
        const auto delay = SpeechSignals::findDelay (noisy, output, 2000);
        EXPECT_NEAR (delay, directlyHostedLatency (rate), 2);

        // The mono voice went through "Zuvtone降噪A" on the left and "Zuvtone降噪B"
        // on the right: both cleaned, alike.
        const auto figures = SpeechSignals::measure (clean, noisy, output, delay, rate);
        // 12 dB less in the pauses is about a quarter of the amplitude. The speech itself may
        // change by 2 dB, a factor of about 1.26, so turning everything down does not pass.
        EXPECT_GE (figures.pauseReductionDb, 12.0);
        EXPECT_LE (std::abs (figures.speechChangeDb), 2.0);
        // Compares bytes, so the channels must be identical to the last bit and not merely close.
        EXPECT_EQ (0, std::memcmp (output.getReadPointer (0), output.getReadPointer (1),
                                   sizeof (float) * (size_t) output.getNumSamples()));
    }
}

TEST (RackTool, TheDefaultEffectKeepsAHeldSungNoteAtItsLevel)
{
    // C4 with its harmonics and a 5.5 Hz vibrato, 6 s at -20 dBFS, from the
    // first sample of the file on.
    constexpr double rate = 48000.0;
    const auto note = SpeechSignals::sungNote (rate, 261.63, 6.0, -20.0, 0.0, 0.5);
    const auto output = renderDefaultEffect (note, rate);
    ASSERT_EQ (output.getNumSamples(), note.getNumSamples());

    // Taken from the plug-in and not searched for in the signal: a held tone repeats itself and
    // would match at many shifts.
    const auto delay = directlyHostedLatency (rate);
    const auto step = (int) (rate / 10);
    // Windows of 4800 samples run from 2400 to 285600, 59 in all, so a note that fades part of the
    // way is caught where an average could hide it. The 2400 samples left at the end make room for
    // the delay.
    for (int start = (int) (0.05 * rate); start + step <= (int) (5.95 * rate); start += step)
    {
        SCOPED_TRACE ("at " + std::to_string (start / rate) + " s");
        // The output is read later by the delay, so both levels belong to the same stretch of the
        // note.
        EXPECT_NEAR (SpeechSignals::levelDb (output, start + delay, step), SpeechSignals::levelDb (note, start, step), 3.0);
    }
}
