/*
 * Plays MIDI notes as plain sine tones through a JUCE Synthesiser. The constructor gives it eight
 * voices and one sound that accepts every note, and prepareToPlay passes on the sample rate.
 * processBlock then lets the synthesiser start, stop and mix the voices. In a voice, an angleDelta
 * of zero means silent, and a tailOff above zero means the note is fading out.
 */
#include "Rack/SineWaveSynth.h"
#include "Rack/InternalPluginFormat.h"

namespace
{
    // A ninth note held at the same time takes over a sounding voice, as JUCE's synthesiser does
    // by default.
    constexpr int numVoices = 8;

    /** The one sound: every note on every channel. */
    struct SineWaveSound final : public juce::SynthesiserSound
    {
        bool appliesToNote (int) override       { return true; }
        bool appliesToChannel (int) override    { return true; }
    };

    struct SineWaveVoice final : public juce::SynthesiserVoice
    {
        bool canPlaySound (juce::SynthesiserSound* sound) override
        {
            return dynamic_cast<SineWaveSound*> (sound) != nullptr;
        }

        void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int) override
        {
            currentAngle = 0.0;
            level = velocity * 0.15;
            tailOff = 0.0;

            const auto cyclesPerSecond = juce::MidiMessage::getMidiNoteInHertz (midiNoteNumber);
            // The phase step per sample: note 69 is 440 Hz, which at 44100 Hz gives about 0.0627
            // radians.
            angleDelta = cyclesPerSecond / getSampleRate() * juce::MathConstants<double>::twoPi;
        }

        void stopNote (float, bool allowTailOff) override
        {
            if (allowTailOff)
            {
                // A fade already under way is not restarted by a second stop.
                if (tailOff == 0.0)
                    tailOff = 1.0;
            }
            else
            {
                // Frees the voice for another note; without this call the synthesiser would go on
                // treating it as busy.
                clearCurrentNote();
                angleDelta = 0.0;
            }
        }

        void pitchWheelMoved (int) override {}
        void controllerMoved (int, int) override {}

        void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override
        {
            if (angleDelta == 0.0)
                return;

            while (--numSamples >= 0)
            {
                const auto gain = tailOff > 0.0 ? level * tailOff : level;
                const auto sample = (float) (std::sin (currentAngle) * gain);

                // Samples are added, not set, so that voices sounding together mix.
                for (int ch = output.getNumChannels(); --ch >= 0;)
                    output.addSample (ch, startSample, sample);

                currentAngle += angleDelta;
                ++startSample;

                if (tailOff > 0.0)
                {
                    // The fade shrinks by 1% per sample and reaches 0.005 after 528 samples, about
                    // 12 ms at 44100 Hz.
                    tailOff *= 0.99;
                    if (tailOff <= 0.005)
                    {
                        clearCurrentNote();
                        angleDelta = 0.0;
                        break;
                    }
                }
            }
        }

        using juce::SynthesiserVoice::renderNextBlock;

        double currentAngle = 0.0, angleDelta = 0.0, level = 0.0, tailOff = 0.0;
    };
}

SineWaveSynth::SineWaveSynth (const juce::PluginDescription& description)
    : InternalPlugin (description, juce::AudioChannelSet::stereo())
{
    // The synthesiser takes ownership of the voices and the sound.
    for (int i = 0; i < numVoices; ++i)
        synth.addVoice (new SineWaveVoice());

    synth.addSound (new SineWaveSound());
}

juce::PluginDescription SineWaveSynth::getPluginDescription()
{
    return makeInternalDescription ("Sine Wave Synth", true, true, juce::AudioChannelSet::stereo());
}

void SineWaveSynth::prepareToPlay (double sampleRate, int)
{
    synth.setCurrentPlaybackSampleRate (sampleRate);
}

void SineWaveSynth::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Voices add to what is in the buffer, so any incoming audio has to go first.
    buffer.clear();
    synth.renderNextBlock (buffer, midi, 0, buffer.getNumSamples());
    // Eight voices at full velocity peak at 8 * 0.15 = 1.2 at most, which this brings down to
    // 0.96.
    buffer.applyGain (0.8f);
}
