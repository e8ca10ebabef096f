/*
 * Chooses, for each plug-in created, between a host process and the wrapped JUCE format.
 * createPluginInstance() is the route taken through JUCE, createHosted() asks only for a host, and
 * createInThisProcess() gets round the choice by unwrapping the format. All of them work from the
 * current setting and host program path, the latter kept in one static guarded by a lock.
 */
#include "Rack/Hosting/IsolatingPluginFormat.h"
#include "Rack/Hosting/HostedPluginInstance.h"
#include "App/AppSettings.h"

namespace
{
    // Guards the host program path, which createHosted() may read from another thread while it is
    // being set.
    juce::CriticalSection& programLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }

    juce::File& hostProgramSetting()
    {
        static juce::File program;
        return program;
    }

    /** Where the in-process creation of one plug-in goes: the wrapped format. */
    juce::AudioPluginFormat* wrappedFormatFor (juce::AudioPluginFormatManager& formats, const juce::String& name)
    {
        for (auto* format : formats.getFormats())
            if (format->getName() == name)
            {
                // Asking the isolating format itself could start a host process, so the format
                // inside it is returned. A format that was never wrapped is returned as it is.
                if (auto* isolating = dynamic_cast<IsolatingPluginFormat*> (format))
                    return &isolating->getWrappedFormat();
                return format;
            }
        return nullptr;
    }
}

IsolatingPluginFormat::IsolatingPluginFormat (std::unique_ptr<juce::AudioPluginFormat> w) : wrapped (std::move (w)) {}

void IsolatingPluginFormat::setHostProgram (const juce::File& program)
{
    const juce::ScopedLock sl (programLock());
    hostProgramSetting() = program;
}

// Returns a copy made under the lock. An empty path means none was set, and the program beside the
// running executable is used.
juce::File IsolatingPluginFormat::getHostProgram()
{
    const juce::ScopedLock sl (programLock());
    if (hostProgramSetting() != juce::File())
        return hostProgramSetting();
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("zuvtool");
}

// Evaluated at each call, so a changed setting or a removed host program affects the next plug-in
// created, not those already running. The description plays no part in the answer.
bool IsolatingPluginFormat::runsIsolated (const juce::PluginDescription&)
{
    return ! AppSettings::getPluginsInProcess() && getHostProgram().existsAsFile();
}

std::unique_ptr<juce::AudioPluginInstance> IsolatingPluginFormat::createInThisProcess (juce::AudioPluginFormatManager& formats,
                                                                                      const juce::PluginDescription& description,
                                                                                      double sampleRate, int blockSize,
                                                                                      juce::String& error)
{
    if (auto* format = wrappedFormatFor (formats, description.pluginFormatName))
        return format->createInstanceFromDescription (description, sampleRate, blockSize, error);

    error = "no format " + description.pluginFormatName;
    return {};
}

std::unique_ptr<juce::AudioPluginInstance> IsolatingPluginFormat::createHosted (const juce::PluginDescription& description,
                                                                               double sampleRate, int blockSize,
                                                                               juce::String& error)
{
    // Internal modules are ruled out here because runsIsolated() does not look at the description.
    // The error is left untouched, which lets the caller tell "no host wanted" from a failed
    // start.
    if (description.pluginFormatName == "Internal" || ! runsIsolated (description))
        return {};
    return HostedPluginInstance::create (getHostProgram(), description, sampleRate, blockSize, error);
}

// Both ways finish loading before the callback runs, and the callback runs before this method
// returns. A failed host start gives the callback a null instance and the error; it does not fall
// back to loading in this process.
void IsolatingPluginFormat::createPluginInstance (const juce::PluginDescription& description, double sampleRate,
                                                  int blockSize, PluginCreationCallback callback)
{
    juce::String error;
    if (runsIsolated (description))
    {
        auto instance = HostedPluginInstance::create (getHostProgram(), description, sampleRate, blockSize, error);
        callback (std::move (instance), error);
        return;
    }

    auto instance = wrapped->createInstanceFromDescription (description, sampleRate, blockSize, error);
    callback (std::move (instance), error);
}
