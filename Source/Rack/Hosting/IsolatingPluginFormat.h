#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The one place where the rack decides where a third-party plug-in runs.
    Wraps one of JUCE's formats (VST, VST3, LV2) under the same name, so
    descriptions, effect files and the plug-in list are unchanged; scanning
    and every question about files go to the wrapped format. Creating an
    instance starts a host process for it (HostedPluginInstance) unless the
    user chose to run plug-ins in process, the host program is missing, or
    the plug-in is one of the program's own modules. */
class IsolatingPluginFormat : public juce::AudioPluginFormat
{
public:
    explicit IsolatingPluginFormat (std::unique_ptr<juce::AudioPluginFormat> wrapped);

    juce::AudioPluginFormat& getWrappedFormat() noexcept { return *wrapped; }

    /** The program started as a host: by default "zuvtool" beside the running
        executable. Without it plug-ins load in this process. */
    static void setHostProgram (const juce::File& program);
    static juce::File getHostProgram();

    /** Whether plug-ins of this description would get a host process now. */
    static bool runsIsolated (const juce::PluginDescription&);

    /** Creates the plug-in in this process whatever the setting (the program's
        own modules, which are trusted and share instances). */
    static std::unique_ptr<juce::AudioPluginInstance> createInThisProcess (juce::AudioPluginFormatManager&,
                                                                          const juce::PluginDescription&,
                                                                          double sampleRate, int blockSize,
                                                                          juce::String& error);

    /** Starts the plug-in's host process from any thread (it waits for the
        plug-in to load there, not on the message thread); nullptr with no
        error when the plug-in would not get a host process now. */
    static std::unique_ptr<juce::AudioPluginInstance> createHosted (const juce::PluginDescription&,
                                                                    double sampleRate, int blockSize,
                                                                    juce::String& error);

    //==============================================================================
    juce::String getName() const override { return wrapped->getName(); }
    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results, const juce::String& file) override
    {
        wrapped->findAllTypesForFile (results, file);
    }
    bool fileMightContainThisPluginType (const juce::String& file) override { return wrapped->fileMightContainThisPluginType (file); }
    juce::String getNameOfPluginFromIdentifier (const juce::String& id) override { return wrapped->getNameOfPluginFromIdentifier (id); }
    bool pluginNeedsRescanning (const juce::PluginDescription& d) override { return wrapped->pluginNeedsRescanning (d); }
    bool doesPluginStillExist (const juce::PluginDescription& d) override { return wrapped->doesPluginStillExist (d); }
    bool canScanForPlugins() const override { return wrapped->canScanForPlugins(); }
    bool isTrivialToScan() const override { return wrapped->isTrivialToScan(); }
    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath& path, bool recursive, bool allowAsync) override
    {
        return wrapped->searchPathsForPlugins (path, recursive, allowAsync);
    }
    juce::FileSearchPath getDefaultLocationsToSearch() override { return wrapped->getDefaultLocationsToSearch(); }
    bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription& d) const override
    {
        return ! runsIsolated (d) && wrapped->requiresUnblockedMessageThreadDuringCreation (d);
    }

private:
    void createPluginInstance (const juce::PluginDescription&, double initialSampleRate, int initialBufferSize,
                               PluginCreationCallback) override;

    std::unique_ptr<juce::AudioPluginFormat> wrapped;
};
