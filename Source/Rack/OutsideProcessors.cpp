#include "Rack/OutsideProcessors.h"
#include "App/ProgramFolder.h"
#include "Rack/Hosting/IsolatingPluginFormat.h"

namespace
{
    constexpr double loadSampleRate = 44100.0;
    // Used both for creating and for first preparing the instances. A wrapper prepares its
    // instance again when the graph runs at another rate or block size.
    constexpr int loadBlockSize = 512;

    struct Instances
    {
        std::unique_ptr<juce::AudioPluginInstance> denoiserA, denoiserB, voiceChanger;

        // After releaseOutsideProcessors the pointers are already null and this does nothing.
        // Otherwise release() gives up ownership without running the plug-ins' destructors.
        ~Instances()
        {
            // Instances still here at exit belong to a process that is ending
            // after JUCE has shut down; deleting a plug-in then is not safe.
            denoiserA.release();
            denoiserB.release();
            voiceChanger.release();
        }
    };

    Instances& instances()
    {
        // Constructed on the first call, so even an accessor used before loading finds a valid
        // holder with three null pointers.
        static Instances all;
        return all;
    }

    juce::PluginDescription outsideDescription (const juce::String& name, const juce::File& file, int uid)
    {
        juce::PluginDescription d;
        d.name = name;
        d.pluginFormatName = "VST";
        d.category = "dn";
        d.manufacturerName = "SE";
        d.version = "1.0";
        d.fileOrIdentifier = file.getFullPathName();
        d.uniqueId = d.deprecatedUid = uid;
        d.isInstrument = false;
        d.numInputChannels = 2;
        d.numOutputChannels = 2;
        d.hasSharedContainer = false;
        return d;
    }

    std::unique_ptr<juce::AudioPluginInstance> create (juce::AudioPluginFormatManager& formatManager,
                                                       const juce::PluginDescription& description)
    {
        juce::String error;
        // The program's own modules are trusted and shared by every node: they stay in this process.
        return IsolatingPluginFormat::createInThisProcess (formatManager, description, loadSampleRate, loadBlockSize, error);
    }
}

namespace OutsideProcessors
{
    juce::String denoiserFileName()     { return ZUV_COMPS_DENOISER; }
    juce::String voiceChangerFileName() { return ZUV_COMPS_VOICE_CHANGER; }

    juce::Array<juce::File> moduleLocations (const juce::String& fileName)
    {
        const auto executableFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
        // The order is the priority, since findModule stops at the first existing file. For an
        // executable in /usr/bin the third place is /usr/lib/zuvtone.
        juce::Array<juce::File> places { getProgramFile ("comps/" + fileName),
                                         executableFolder.getChildFile ("comps").getChildFile (fileName),
                                         executableFolder.getChildFile ("../lib/zuvtone").getChildFile (fileName) };
        // The installed tree's own modules, found from the real executable.
        if (const auto installed = getInstalledModuleFolder(); installed != juce::File())
            places.add (installed.getChildFile (fileName));
        return places;
    }

    static juce::File findModule (const juce::String& fileName)
    {
        const auto places = moduleLocations (fileName);
        for (const auto& file : places)
            if (file.existsAsFile())
                return file;
        // The list always has at least three entries, so this is a real path even when no module
        // exists; the description is then still complete.
        return places.getFirst();
    }

    juce::File denoiserFile()       { return findModule (denoiserFileName()); }
    juce::File voiceChangerFile()   { return findModule (voiceChangerFileName()); }

    juce::PluginDescription denoiserDescription()
    {
        return outsideDescription ("SE-DN", denoiserFile(), 0x78938712);
    }

    juce::PluginDescription voiceChangerDescription()
    {
        return outsideDescription ("SE-MA", voiceChangerFile(), 0x78938713);
    }

    juce::AudioPluginInstance* denoiserA()      { return instances().denoiserA.get(); }
    juce::AudioPluginInstance* denoiserB()      { return instances().denoiserB.get(); }
    juce::AudioPluginInstance* voiceChanger()   { return instances().voiceChanger.get(); }

    void releaseOutsideProcessors()
    {
        // Pointers fetched earlier dangle after this, so nothing may still be processing or
        // showing an editor of these instances.
        auto& all = instances();
        all.denoiserA.reset();
        all.denoiserB.reset();
        all.voiceChanger.reset();
    }

    void useMonoBuses (juce::AudioProcessor& denoiser)
    {
        const auto mono = juce::AudioChannelSet::mono();
        denoiser.setChannelLayoutOfBus (true, 0, mono);
        denoiser.setChannelLayoutOfBus (false, 0, mono);
    }

    void prepareAgain (juce::AudioProcessor& instance, double sampleRate, int blockSize)
    {
        instance.releaseResources();
        instance.prepareToPlay (sampleRate, blockSize);
    }

    void setParameter (juce::AudioProcessor& processor, int index, float value)
    {
        const auto& parameters = processor.getParameters();
        // With 8 parameters, index 7 is accepted while 8 and -1 are ignored. setValue changes the
        // value without notifying listeners.
        if (juce::isPositiveAndBelow (index, parameters.size()))
            parameters[index]->setValue (value);
    }

    float getParameter (const juce::AudioProcessor* processor, int index, float fallback)
    {
        if (processor == nullptr)
            return fallback;

        const auto& parameters = processor->getParameters();
        return juce::isPositiveAndBelow (index, parameters.size()) ? parameters[index]->getValue() : fallback;
    }
}

void loadOutsideProcessors (juce::AudioPluginFormatManager& formatManager)
{
    auto& all = instances();

    const auto denoiser = OutsideProcessors::denoiserDescription();
    all.denoiserA.reset();
    all.denoiserB.reset();
    all.denoiserA = create (formatManager, denoiser);
    all.denoiserB = create (formatManager, denoiser);

    // Each serves a mono de-noise node.
    for (auto* instance : { all.denoiserA.get(), all.denoiserB.get() })
    {
        if (instance != nullptr)
        {
            OutsideProcessors::useMonoBuses (*instance);
            instance->prepareToPlay (loadSampleRate, loadBlockSize);
        }
    }

    for (auto* instance : { all.denoiserA.get(), all.denoiserB.get() })
    {
        if (instance != nullptr)
        {
            OutsideProcessors::setParameter (*instance, 6, 1.0f);
            OutsideProcessors::setParameter (*instance, 7, 1.0f);
        }
    }

    all.voiceChanger.reset();
    all.voiceChanger = create (formatManager, OutsideProcessors::voiceChangerDescription());
    if (all.voiceChanger != nullptr)
        all.voiceChanger->prepareToPlay (loadSampleRate, loadBlockSize);
}
