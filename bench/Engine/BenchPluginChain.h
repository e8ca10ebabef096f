/*
 * Builds a fixed chain of effects and runs audio blocks through it in series, as a device callback
 * or by direct calls. The place where plug-ins run is a process-wide setting, so a chain sets it
 * first and then creates its instances. Construction stops at the first plug-in that can't be
 * found, created or placed as asked. The caller therefore checks readiness before using the chain
 * and reads the reason from the error string.
 */
#pragma once

// Five of Debian's plug-ins in a chain, created through the rack's formats
// either in this process or each in a host process of its own, for the
// benchmarks that compare the two in one run.

#include "Rack/Hosting/HostedPluginInstance.h"
#include "Rack/Hosting/IsolatingPluginFormat.h"
#include "Rack/RackFormats.h"
#include "App/AppSettings.h"
#include "App/ProgramFolder.h"

#include <cstdlib>

#include <juce_audio_devices/juce_audio_devices.h>

namespace BenchPlugins
{
    /** Chooses where plug-ins created from now on run (the user setting, in a
        program folder of the benchmark's own when none is set). */
    inline void runIsolated (bool isolated)
    {
        // A ZUV_HOME that is already set is kept, so a second call reuses the folder the first one
        // made.
        if (juce::SystemStats::getEnvironmentVariable ("ZUV_HOME", {}).isEmpty())
        {
            const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zuv-bench-", "");
            folder.getChildFile ("setting").createDirectory();
            ::setenv ("ZUV_HOME", folder.getFullPathName().toRawUTF8(), 1);
        }
        // Needed when ZUV_HOME came from outside, since the branch above then created nothing.
        getProgramFile ("setting").createDirectory();
        IsolatingPluginFormat::setHostProgram (juce::File (ZUV_TOOL));
        AppSettings::setPluginsInProcess (! isolated);
        jassert (AppSettings::getPluginsInProcess() == ! isolated);
    }

    // The format must equal a registered format's getName() exactly; the id is a file path for VST
    // and VST3 and a URI for LV2.
    struct Plugin { const char* format; const char* id; };

    /** Plug-ins that leave a tone burst through (no gate, no delay). */
    inline const Plugin neutralChain[] = {
        { "VST", "/usr/lib/vst/ZamEQ2-vst.so" },
        { "VST3", "/usr/lib/vst3/ZamEQ2.vst3" },
        { "LV2", "urn:zamaudio:ZamEQ2" },
        { "VST", "/usr/lib/vst/ZamAutoSat-vst.so" },
        { "VST", "/usr/lib/vst/ZamHeadX2-vst.so" },
    };

    /** A chain a streamer might run: equaliser, compressors, saturation, tube. */
    inline const Plugin streamerChain[] = {
        { "VST", "/usr/lib/vst/ZamEQ2-vst.so" },
        { "VST", "/usr/lib/vst/ZamComp-vst.so" },
        { "VST3", "/usr/lib/vst3/ZamCompX2.vst3" },
        { "LV2", "urn:zamaudio:ZamTube" },
        { "VST", "/usr/lib/vst/ZamAutoSat-vst.so" },
    };

    class Chain : public juce::AudioIODeviceCallback
    {
    public:
        template <size_t N>
        Chain (const Plugin (&plugins)[N], bool isolated, double rate, int block, juce::String& error)
        {
            // Must come before any instance is created, because the setting applies only to
            // plug-ins created afterwards.
            runIsolated (isolated);
            addRackFormats (formats);
            for (auto& p : plugins)
            {
                juce::PluginDescription found;
                for (auto* f : formats.getFormats())
                    if (f->getName() == p.format)
                    {
                        juce::OwnedArray<juce::PluginDescription> list;
                        f->findAllTypesForFile (list, p.id);
                        if (! list.isEmpty())
                            found = *list[0];
                    }
                // The name stays empty when no format of that name is registered or when it finds
                // no type for the id.
                if (found.name.isEmpty())
                {
                    error = juce::String ("not installed: ") + p.id;
                    return;
                }
                auto instance = formats.createPluginInstance (found, rate, block, error);
                if (instance == nullptr)
                    return;
                // With isolated true, an instance that is not a HostedPluginInstance gives false
                // != true and is rejected; otherwise a comparison of the two modes could measure
                // the same one twice.
                if ((dynamic_cast<HostedPluginInstance*> (instance.get()) != nullptr) != isolated)
                {
                    error = "the plug-in did not run where it was asked to";
                    return;
                }
                // Bus layouts have to be settled before prepareToPlay, which sizes the processing
                // for them.
                instance->enableAllBuses();
                instance->prepareToPlay (rate, block);
                instances.push_back (std::move (instance));
            }
            buffer.setSize (2, 8192);
        }

        // Five is the length of both chains above; a chain of another length needs this number
        // changed too.
        bool isReady() const { return instances.size() == 5; }

        /** The host processes' ids (none in process). */
        std::vector<int> hostProcesses() const
        {
            std::vector<int> pids;
            for (auto& i : instances)
                if (auto* h = dynamic_cast<HostedPluginInstance*> (i.get()))
                    pids.push_back (h->getHostProcessId());
            return pids;
        }

        // Works in place: each plug-in's output is the next one's input, in array order.
        void process (juce::AudioBuffer<float>& block)
        {
            for (auto& i : instances)
                i->processBlock (block, midi);
        }

        void audioDeviceIOCallbackWithContext (const float* const* in, int, float* const* out, int numOut, int n,
                                               const juce::AudioIODeviceCallbackContext&) override
        {
            // The input count is ignored, so the device must supply at least as many inputs as are
            // copied here.
            for (int c = 0; c < juce::jmin (2, numOut); ++c)
                std::memcpy (out[c], in[c], sizeof (float) * (size_t) n);
            // Refers to the device's own output memory, so the chain's result needs no copy back.
            juce::AudioBuffer<float> block (out, juce::jmin (2, numOut), n);
            process (block);
        }
        void audioDeviceAboutToStart (juce::AudioIODevice* d) override
        {
            // Replaces the constructor's rate and block size with the device's real ones, such as
            // 220 frames where 441 were assumed.
            for (auto& i : instances)
                i->prepareToPlay (d->getCurrentSampleRate(), d->getCurrentBufferSizeSamples());
        }
        void audioDeviceStopped() override {}

    private:
        // Declared before the instances, so it is destroyed after them.
        juce::AudioPluginFormatManager formats;
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
    };
}
