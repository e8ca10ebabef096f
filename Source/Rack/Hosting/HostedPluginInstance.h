#pragma once

#include "Rack/Hosting/FaultCrossfade.h"
#include "Rack/Hosting/PluginHostConnection.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

/** A third-party plug-in that runs in a host process of its own, as the
    effect graph sees it: an ordinary plug-in instance with the plug-in's
    name, description, buses, parameters, state and latency.

    processBlock() hands each block to the host through the shared block and
    waits for it within half the block's duration (same block, no added
    latency; the other half is the rest of the callback's).
    A host that crashes, or misses its deadline missesAllowed times in a row
    (the next block is not sent while one is late), is given up: the node
    passes its input through (FaultCrossfade), the host is ended, and the
    message thread reports the fault once through the fault handler, which
    may restart() the node with its last known state or leave it out.

    The audio thread takes no lock and allocates nothing; everything else runs
    on the message thread. */
class HostedPluginInstance : public juce::AudioPluginInstance,
                             private juce::Timer
{
public:
    static constexpr int missesAllowed = 3;

    /** Starts a host and loads the plug-in in it; nullptr with `error` when
        that fails (including a crash or hang of the plug-in while loading). */
    static std::unique_ptr<HostedPluginInstance> create (const juce::File& hostProgram,
                                                         const juce::PluginDescription& description,
                                                         double sampleRate, int blockSize, juce::String& error);

    ~HostedPluginInstance() override;

    /** What happened to the node's host. */
    enum class Health { running, failed, leftOut };
    Health getHealth() const noexcept { return health.load(); }

    /** Starts a new host with the node's last known state; false when the plug-in did not come back. */
    bool restart();

    /** Keeps passing the input through and stops offering a restart. */
    void leaveOut();

    /** Called on the message thread once per failure, after the fault was
        recorded (PluginFaultLog): the node, whether it crashed rather than
        hung, and how many faults the plug-in has had. Without a handler the
        node is left out and the fault is said on standard error. */
    using FaultHandler = std::function<void (HostedPluginInstance&, bool crashed, int faultCount)>;
    static void setFaultHandler (FaultHandler handler);

    const juce::PluginDescription& getDescription() const noexcept { return description; }

    /** For tests and benchmarks: the host's process id (-1 when none). */
    int getHostProcessId() const;

    //==============================================================================
    const juce::String getName() const override { return name; }
    void fillInPluginDescription (juce::PluginDescription& d) const override { d = description; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    bool hasEditor() const override { return editorAvailable; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioPluginInstance::processBlock;

    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    /** Message thread: asks the host to show the plug-in's editor above the given X window. */
    bool openHostEditor (unsigned long parentWindow);
    void closeHostEditor();

private:
    class Parameter;
    class Editor;

    HostedPluginInstance (const juce::PluginDescription&, const juce::File& hostProgram,
                          std::unique_ptr<PluginHostConnection>, const BusesProperties&);

    static BusesProperties busesFor (const juce::var& info);
    void connect (PluginHostConnection&);
    void goLive();
    void takeDown();
    void timerCallback() override;
    bool dryWhileDown (juce::AudioBuffer<float>&);

    const juce::PluginDescription description;
    const juce::File hostProgram;
    std::unique_ptr<PluginHostConnection> connection;
    juce::MemoryBlock lastState;
    juce::String name;
    bool editorAvailable = false;
    double preparedRate = 0.0;
    int preparedBlock = 0;

    // Between the audio thread and the rest.
    std::atomic<HostSharedBlock*> live { nullptr };
    std::atomic<PluginHostConnection*> liveConnection { nullptr };
    std::atomic<bool> inProcess { false };
    std::atomic<double> nanosecondsPerSample { 1.0e9 / 48000.0 };
    std::atomic<Health> health { Health::running };
    std::atomic<bool> failureSeen { false };
    std::atomic<bool> crashed { false };

    // Audio thread only.
    FaultCrossfade crossfade;
    juce::AudioBuffer<float> dryCopy;
    std::uint32_t lastRequest = 0;
    bool outstanding = false;
    int missesInRow = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (HostedPluginInstance)
    JUCE_DECLARE_NON_COPYABLE (HostedPluginInstance)
};
