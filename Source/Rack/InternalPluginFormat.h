#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The description of a built-in processor. The name is the identifier up to
    its first ":"; the file-or-identifier is the name, ":" and the rest; the
    version is "1.0.0" and the uid the name's hash code, so every build agrees
    on them. A generator has no inputs; the category is "Synth", "Generator" or
    "Effect". */
juce::PluginDescription makeInternalDescription (const juce::String& identifier, bool registerAsGenerator,
                                                 bool acceptsMidi, const juce::AudioChannelSet& channelSet);

/** The plug-in format "Internal": the graph's input and output nodes and the
    program's built-in processors. Instances are made at once on the calling
    thread (no asynchronous work, no scanning). */
class InternalPluginFormat : public juce::AudioPluginFormat
{
public:
    InternalPluginFormat();

    juce::PluginDescription audioInDesc, audioOutDesc, midiInDesc;

    /** The built-in processor or graph node of this name (case matters), or none. */
    std::unique_ptr<juce::AudioPluginInstance> createInternalInstance (const juce::String& name);

    /** What the plug-in list offers for adding, in this order: audio input,
        audio output, "Zuvtone降噪A", "Zuvtone降噪B", "另类变声". "Reverb",
        "Sine Wave Synth" and the MIDI input still load from effect files. */
    void listOfferedTypes (juce::OwnedArray<juce::PluginDescription>& results);

    static juce::String getFormatName()                                               { return "Internal"; }

    juce::String getName() const override                                             { return getFormatName(); }
    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>&, const juce::String&) override {}
    bool fileMightContainThisPluginType (const juce::String&) override                 { return true; }
    juce::String getNameOfPluginFromIdentifier (const juce::String& id) override       { return id; }
    bool pluginNeedsRescanning (const juce::PluginDescription&) override               { return false; }
    bool doesPluginStillExist (const juce::PluginDescription&) override                { return true; }
    bool canScanForPlugins() const override                                            { return false; }
    bool isTrivialToScan() const override                                              { return true; }
    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool, bool) override { return {}; }
    juce::FileSearchPath getDefaultLocationsToSearch() override                        { return {}; }
    bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override { return false; }

private:
    void createPluginInstance (const juce::PluginDescription&, double initialSampleRate,
                               int initialBufferSize, PluginCreationCallback) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalPluginFormat)
};
