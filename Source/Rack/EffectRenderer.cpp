/*
 * Renders an audio file through an effect in one pass on the calling thread. The input is opened
 * first, then the plug-in formats are set up, the effect is loaded into a graph of its own and the
 * audio is pushed through it block by block. The WAV data gathers in memory and reaches the output
 * file only after every step has succeeded. A failure after the plug-ins are loaded is carried in
 * the result, so that the clean-up still runs before returning.
 */
#include "Rack/EffectRenderer.h"
#include "Rack/FilterGraph.h"
#include "Rack/OutsideProcessors.h"
#include "Rack/RackFormats.h"
#include "App/AtomicWrite.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace EffectRenderer
{
    juce::Result renderFile (const juce::File& effectFile, const juce::File& input, const juce::File& output,
                             int blockSize)
    {
        juce::AudioFormatManager audioFormats;
        audioFormats.registerBasicFormats();

        std::unique_ptr<juce::AudioFormatReader> reader (audioFormats.createReaderFor (input));
        if (reader == nullptr)
            return juce::Result::fail ("cannot read audio from " + input.getFullPathName());

        const auto sampleRate = reader->sampleRate;
        // A depth outside 1 to 32 falls back to 16; a 24-bit input stays at 24.
        const auto bitDepth = reader->bitsPerSample > 0 && reader->bitsPerSample <= 32 ? (int) reader->bitsPerSample : 16;

        juce::AudioPluginFormatManager formatManager;
        addRackFormats (formatManager);
        loadOutsideProcessors (formatManager);

        juce::Result result = juce::Result::ok();
        juce::MemoryBlock wav;
        {
            // This scope destroys the graph with its plug-in instances before
            // releaseOutsideProcessors runs, and while the format manager it refers to still
            // exists.
            FilterGraph filterGraph (formatManager);
            filterGraph.setUserSettings (nullptr);
            auto& graph = filterGraph.getGraph();
            // Set before loading, because the loader creates and prepares each plug-in with the
            // graph's current rate and block size.
            graph.setPlayConfigDetails (2, 2, sampleRate, blockSize);

            result = filterGraph.loadDocument (effectFile);
            if (result.failed())
                result = juce::Result::fail (effectFile.getFullPathName() + " is not an effect file (or was made with another key)");

            if (result.wasOk())
            {
                // The graph hands the offline flag to the nodes it holds, so this follows the
                // loading.
                graph.setNonRealtime (true);
                graph.prepareToPlay (sampleRate, blockSize);

                // The writer owns the stream once it is created; when creation fails, the stream
                // stays ours to delete.
                auto* stream = new juce::MemoryOutputStream (wav, false);
                juce::WavAudioFormat wavFormat;
                std::unique_ptr<juce::AudioFormatWriter> writer (wavFormat.createWriterFor (stream, sampleRate, 2,
                                                                                            bitDepth, {}, 0));
                if (writer == nullptr)
                {
                    delete stream;
                    result = juce::Result::fail ("cannot make a WAV file at " + juce::String (sampleRate) + " Hz");
                }
                else
                {
                    juce::AudioBuffer<float> buffer (2, blockSize);
                    juce::MidiBuffer midi;
                    const auto inputChannels = (int) reader->numChannels;

                    for (juce::int64 position = 0; position < reader->lengthInSamples; position += blockSize)
                    {
                        const auto count = (int) juce::jmin ((juce::int64) blockSize, reader->lengthInSamples - position);
                        // The last block may be shorter: 1300 samples in blocks of 512 give 512,
                        // 512 and 276. Shrinking keeps the allocated memory.
                        buffer.setSize (2, count, false, false, true);
                        buffer.clear();
                        reader->read (&buffer, 0, count, position, true, inputChannels > 1);
                        if (inputChannels == 1)
                            buffer.copyFrom (1, 0, buffer, 0, 0, count);

                        graph.processBlock (buffer, midi);
                        // Events a plug-in put out must not enter the graph again with the next
                        // block.
                        midi.clear();
                        writer->writeFromAudioSampleBuffer (buffer, 0, count);
                    }
                }
                // Must come before wav is used: the stream goes with the writer and trims the
                // block to the bytes written.
                writer.reset();   // completes the WAV header
                graph.releaseResources();
            }
        }
        OutsideProcessors::releaseOutsideProcessors();

        if (result.failed())
            return result;

        if (! writeFileAtomically (output, wav))
            return juce::Result::fail ("cannot write " + output.getFullPathName());

        return juce::Result::ok();
    }
}
