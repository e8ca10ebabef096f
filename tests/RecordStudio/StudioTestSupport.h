#pragma once

// Helpers the studio's tests share: reading a take back, a window for a page,
// screenshots, the colour a button shows, the alert on screen.

#include "support/MessageLoop.h"
#include "support/ProgramProcess.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <cmath>
#include <vector>

namespace StudioTest
{
    inline juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    /** A take read back through JUCE's readers: format and interleaved samples. */
    struct Take
    {
        double sampleRate = 0;
        int channels = 0;
        int bitsPerSample = 0;
        juce::String formatName;
        std::vector<float> samples;   // interleaved

        int frames() const { return channels > 0 ? (int) samples.size() / channels : 0; }
        double seconds() const { return sampleRate > 0 ? frames() / sampleRate : 0.0; }

        /** Amplitude of one frequency in a channel over a window (single-bin DFT). */
        double amplitude (int channel, double frequency, double startSeconds, double lengthSeconds) const
        {
            const auto start = (int) (startSeconds * sampleRate);
            const auto count = (int) (lengthSeconds * sampleRate);
            double re = 0, im = 0;
            for (int k = 0; k < count && start + k < frames(); ++k)
            {
                const auto x = samples[(size_t) ((start + k) * channels + channel)];
                const auto phase = 2.0 * juce::MathConstants<double>::pi * frequency * k / sampleRate;
                re += x * std::cos (phase);
                im += x * std::sin (phase);
            }
            return count > 0 ? 2.0 * std::sqrt (re * re + im * im) / count : 0.0;
        }
    };

    inline Take readTake (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        Take take;
        if (reader == nullptr)
            return take;

        take.sampleRate = reader->sampleRate;
        take.channels = (int) reader->numChannels;
        take.bitsPerSample = (int) reader->bitsPerSample;
        take.formatName = reader->getFormatName();

        juce::AudioBuffer<float> buffer (take.channels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        take.samples.resize ((size_t) (buffer.getNumSamples() * take.channels));
        for (int c = 0; c < take.channels; ++c)
            for (int k = 0; k < buffer.getNumSamples(); ++k)
                take.samples[(size_t) (k * take.channels + c)] = buffer.getSample (c, k);
        return take;
    }

    /** Writes a stereo FLAC take of a tone, as the recorder would. */
    inline bool writeToneTake (const juce::File& file, double seconds, double frequency = 1000.0)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), 44100.0, 2, 16, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release();

        juce::AudioBuffer<float> buffer (2, (int) (seconds * 44100));
        for (int k = 0; k < buffer.getNumSamples(); ++k)
        {
            const auto s = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * k / 44100.0));
            buffer.setSample (0, k, s);
            buffer.setSample (1, k, s);
        }
        return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    /** A plain undecorated window holding a component at a given size. */
    class TestWindow : public juce::DocumentWindow
    {
    public:
        TestWindow (juce::Component* content, int width, int height)
            : juce::DocumentWindow ("studio", juce::Colours::white, 0)
        {
            setUsingNativeTitleBar (false);
            setContentNonOwned (content, false);
            content->setSize (width, height);
            setContentComponentSize (width, height);
            setTopLeftPosition (20, 20);
            setVisible (true);
            toFront (true);
        }
    };

    /** Saves a screenshot of a screen area to build/screenshots/<name>.png. */
    inline juce::File screenshot (const juce::String& name, juce::Rectangle<int> area)
    {
        pumpMessages (300);
        const auto folder = juce::File (ZUV_BINARY_DIR).getChildFile ("screenshots");
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        const auto crop = juce::String (area.getWidth()) + "x" + juce::String (area.getHeight())
                        + "+" + juce::String (area.getX()) + "+" + juce::String (area.getY());
        runCommand ({ "import", "-window", "root", "-crop", crop, file.getFullPathName() });
        return file;
    }

    /** The colour a component paints at a point of its own. */
    inline juce::Colour pixelOf (juce::Component& c, int x, int y)
    {
        const auto image = c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
        return image.getPixelAt (x, y);
    }

    /** The alert box on screen, if any. */
    inline juce::AlertWindow* currentAlert()
    {
        for (int i = juce::ModalComponentManager::getInstance()->getNumModalComponents(); --i >= 0;)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (i)))
                return alert;
        return nullptr;
    }

    /** Waits for an alert box, returns "title. message" and closes it (empty when none came). */
    inline juce::String takeAlert (int timeoutMs = 3000)
    {
        if (! runMessageLoopUntil ([] { return currentAlert() != nullptr; }, timeoutMs))
            return {};
        auto* alert = currentAlert();
        const auto text = alert->getDescription();
        alert->exitModalState (0);
        pumpMessages (50);
        return text;
    }

    /** Keeps the test server's microphone streaming while it lives. The fake
        microphone (a null sink's monitor) starts a new stream only after a
        stall of a second or two and delivers in lumps until a low-latency
        reader keeps it going; a real microphone starts at once. Waits until
        the audio flows. */
    class AwakeMicrophone
    {
    public:
        AwakeMicrophone()
            : sink (juce::File::createTempFile (".raw")),
              reader ({ "/bin/sh", "-c", "exec parec --raw --format=float32le --rate=44100 --channels=2 --latency-msec=10 > '"
                                             + sink.getFullPathName() + "'" }, {})
        {
            // Half a second of audio has arrived: the stall is over.
            const auto end = juce::Time::getMillisecondCounter() + 8000;
            while (sink.getSize() < 44100 * 8 / 2 && juce::Time::getMillisecondCounter() < end)
                juce::Thread::sleep (20);
        }

        ~AwakeMicrophone() { sink.deleteFile(); }

    private:
        juce::File sink;
        ProgramProcess reader;
    };

    /** Runs the message loop for the given time (recording, playing). */
    inline void runFor (int milliseconds)
    {
        pumpMessages (milliseconds);
    }
}
