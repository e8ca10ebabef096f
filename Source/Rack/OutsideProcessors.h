#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The outside VST 2 plug-ins in the program's "comps" folder that the
    built-in wrappers pass their work to: two de-noise instances (A for
    "Zuvtone降噪A", B for "Zuvtone降噪B") of the de-noise module and one
    voice-changer instance (for "另类变声").

    Where the modules are found: the build makes both (Plugins/) and puts them
    into "comps" next to the program; an installed program has them in its
    library folder. The file names are the build's (cmake/CompsModules.cmake).
    The data folder's own "comps" is looked in first, so a module a user puts
    there under the same name replaces ours.

    The instances are process-wide: loadOutsideProcessors() makes them once on
    the message thread, before any graph holds a wrapper node, and they live
    until releaseOutsideProcessors() (at shut-down). A missing or unloadable
    file leaves its instance absent; everything that uses it then does
    nothing and lets the audio pass unchanged.

    The engine keeps two de-noise instances of its own: it makes them from
    denoiserFile() with its own description and format manager. */
namespace OutsideProcessors
{
    /** The modules' file names ("zuvtone-denoise.so", "zuvtone-voicechanger.so"). */
    juce::String denoiserFileName();
    juce::String voiceChangerFileName();

    /** The module to load: the first that exists of the data folder's
        "comps/<name>", "comps/<name>" next to the executable and
        "../lib/zuvtone/<name>" from the executable; the data folder's when
        none exists. */
    juce::File denoiserFile();
    juce::File voiceChangerFile();

    /** The places findModule looks, in order. */
    juce::Array<juce::File> moduleLocations (const juce::String& fileName);

    /** The descriptions the wrappers' instances are made from ("SE-DN", uid
        0x78938712; "SE-MA", uid 0x78938713; format "VST", 2 in, 2 out). */
    juce::PluginDescription denoiserDescription();
    juce::PluginDescription voiceChangerDescription();

    /** The instances, or nullptr when absent. Audio and message thread; the
        pointers only change in load/release, which run while no graph holds a
        wrapper. */
    juce::AudioPluginInstance* denoiserA();
    juce::AudioPluginInstance* denoiserB();
    juce::AudioPluginInstance* voiceChanger();

    /** Gives a de-noise instance one mono input and output bus: each one
        cleans one channel, and a VST 2 module hosted with two would clean a
        silent second channel as well. Before it is prepared. */
    void useMonoBuses (juce::AudioProcessor& denoiser);

    /** Prepares an outside instance for the rate and block size. A VST 2
        plug-in that is switched on only takes note of a new rate and sets
        itself up for it when it is switched off and on again, so it is
        released first. */
    void prepareAgain (juce::AudioProcessor& instance, double sampleRate, int blockSize);

    /** Deletes the instances (shut-down, tests). Message thread. */
    void releaseOutsideProcessors();

    /** Sets parameter index (0..1) of a processor, ignoring indices it lacks. */
    void setParameter (juce::AudioProcessor& processor, int index, float value);

    /** The value (0..1) of parameter index, or fallback when the processor is
        missing or lacks the parameter. */
    float getParameter (const juce::AudioProcessor* processor, int index, float fallback);
}

/** Makes the three outside instances with the format manager (which must know
    the format "VST"): deletes old ones, creates A and B at 44100 Hz / 512
    samples with mono buses (each serves one mono node) and prepares them,
    sets their parameters 6 and 7 to 1.0, then creates and prepares the voice
    changer. Message thread. */
void loadOutsideProcessors (juce::AudioPluginFormatManager& formatManager);
