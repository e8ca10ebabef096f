/*
 * Presents a plug-in that runs in another process as an ordinary instance, and keeps audio flowing
 * when that process fails. create() starts the connection, derives the buses from what the host
 * reports and prepares the instance. Audio travels through a shared block under a request number
 * that must come back in done; state, prepare and editor commands go as text over the connection.
 * The pointers live and liveConnection say whether a host may be used: goLive() publishes them
 * after resetting the counters, takeDown() withdraws them and waits for the audio thread.
 * processBlock() or the timer marks a failure, and the timer reports it.
 */
#include "Rack/Hosting/HostedPluginInstance.h"
#include "App/Translation.h"
#include "Rack/Hosting/PluginHostServer.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include "Rack/Hosting/PluginFaultLog.h"

#include <ctime>
#include <iostream>

namespace
{
    // Given to start() both in create() and in restart(), so bringing a host back has the same
    // limit as the first load.
    constexpr int loadTimeoutMs = 30000;
    constexpr int requestTimeoutMs = 5000;
    constexpr std::int64_t spinNs = 3000;    // an idle host answers within this; longer spinning costs the CPU the host needs

    // Reads the monotonic clock, which does not jump when the system time is set; a jump would cut
    // a deadline short or stretch it. The seconds are widened to 64 bits before the multiplication
    // so that it cannot overflow a 32-bit time_t.
    std::int64_t nowNs() noexcept
    {
        timespec t {};
        ::clock_gettime (CLOCK_MONOTONIC, &t);
        return (std::int64_t) t.tv_sec * 1000000000 + t.tv_nsec;
    }

    // One handler shared by all instances, built on first use; it is empty until setFaultHandler()
    // is called, and timerCallback() tests for that.
    HostedPluginInstance::FaultHandler& faultHandler()
    {
        static HostedPluginInstance::FaultHandler handler;
        return handler;
    }
}

//==============================================================================
/** One of the plug-in's parameters: set values go to the host before its next
    block; the value read is the one the host last reported, unless one set
    here has not reached it yet. */
class HostedPluginInstance::Parameter : public juce::HostedAudioProcessorParameter
{
public:
    Parameter (HostedPluginInstance& o, int i, const juce::var& info)
        : owner (o), index (i),
          name (info["name"].toString()), label (info["label"].toString()),
          defaultValue ((float) info["default"]), steps ((int) info["steps"]),
          value ((float) info["value"])
    {
    }

    // The ID is the position in the host's parameter list, the same number that indexes the shared
    // block.
    juce::String getParameterID() const override        { return juce::String (index); }
    // While engineDirty is set, the host's value is older than the one set here, so the local
    // value is returned; otherwise a control would jump back until the next block. With no live
    // host the result is the value last set here, or the one reported at load.
    float getValue() const override
    {
        if (auto* shared = owner.live.load())
            if (shared->parameters[index].engineDirty.load() == 0)
                return shared->parameters[index].hostValue.load();
        return value.load();
    }
    // The local copy is written first, so the value is kept even with no host. In the shared block
    // the value goes before its own flag and that flag before the overall one: whoever sees a flag
    // set finds the data behind it already written.
    void setValue (float newValue) override
    {
        value = newValue;
        if (auto* shared = owner.live.load())
        {
            shared->parameters[index].engineValue.store (newValue);
            shared->parameters[index].engineDirty.store (1);
            shared->parametersDirty.store (1);
        }
    }
    float getDefaultValue() const override              { return defaultValue; }
    juce::String getName (int maximumLength) const override { return name.substring (0, maximumLength); }
    juce::String getLabel() const override              { return label; }
    // Zero or a negative count from the host means it gave no step count, and JUCE's default is
    // used.
    int getNumSteps() const override                    { return steps > 0 ? steps : AudioProcessor::getDefaultNumParameterSteps(); }
    float getValueForText (const juce::String& text) const override { return text.getFloatValue(); }

private:
    HostedPluginInstance& owner;
    const int index;
    const juce::String name, label;
    const float defaultValue;
    const int steps;
    std::atomic<float> value;
};

//==============================================================================
/** What the program's plug-in window shows: the editor itself is a window of
    the host process, kept above this one's window while it is open. */
class HostedPluginInstance::Editor : public juce::AudioProcessorEditor
{
public:
    explicit Editor (HostedPluginInstance& o) : AudioProcessorEditor (o), owner (o)
    {
        note.setText (tr8 ("插件界面在单独的窗口中"), juce::dontSendNotification);
        note.setJustificationType (juce::Justification::centred);
        addAndMakeVisible (note);
        show.setButtonText (tr8 ("显示插件界面"));
        show.onClick = [this] { openAbove(); };
        addAndMakeVisible (show);
        setSize (260, 80);
    }

    ~Editor() override
    {
        // Takes the host's window away along with this one; closeHostEditor() does nothing when no
        // host is live.
        owner.closeHostEditor();
    }

    void resized() override
    {
        note.setBounds (10, 8, getWidth() - 20, 24);
        show.setBounds (getWidth() / 2 - 60, 40, 120, 28);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    }

    // The host needs a native window to stay above, and a peer exists only once this component is
    // on the desktop or inside a window. opened is set only if the command could be posted, so a
    // failed attempt is repeated at the next hierarchy change, while later changes do not open the
    // editor again.
    void parentHierarchyChanged() override
    {
        if (! opened && getPeer() != nullptr)
            opened = openAbove();
    }

private:
    bool openAbove()
    {
        auto* peer = getPeer();
        // Zero stands for no parent window.
        return owner.openHostEditor (peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0);
    }

    HostedPluginInstance& owner;
    juce::Label note;
    juce::TextButton show;
    bool opened = false;
};

//==============================================================================
void HostedPluginInstance::setFaultHandler (FaultHandler handler)
{
    faultHandler() = std::move (handler);
}

// Counts are clamped to what the shared block can carry, and a count of zero adds no bus. A
// plug-in reporting 0 inputs and 2 outputs gets a single stereo output bus.
HostedPluginInstance::BusesProperties HostedPluginInstance::busesFor (const juce::var& info)
{
    BusesProperties buses;
    const int inputs = juce::jlimit (0, HostSharedBlock::maxChannels, (int) info["inputs"]);
    const int outputs = juce::jlimit (0, HostSharedBlock::maxChannels, (int) info["outputs"]);
    if (inputs > 0)
        buses = buses.withInput ("Input", juce::AudioChannelSet::canonicalChannelSet (inputs), true);
    if (outputs > 0)
        buses = buses.withOutput ("Output", juce::AudioChannelSet::canonicalChannelSet (outputs), true);
    return buses;
}

std::unique_ptr<HostedPluginInstance> HostedPluginInstance::create (const juce::File& hostProgram,
                                                                    const juce::PluginDescription& description,
                                                                    double sampleRate, int blockSize, juce::String& error)
{
    auto connection = std::make_unique<PluginHostConnection>();
    if (! connection->start (hostProgram, description, loadTimeoutMs, error))
        return {};

    // Worked out before the call below, because the connection is moved away there and the order
    // in which arguments are evaluated is not fixed.
    const auto buses = busesFor (connection->getInfo());
    std::unique_ptr<HostedPluginInstance> instance (new HostedPluginInstance (description, hostProgram,
                                                                              std::move (connection), buses));
    // The constructor has already gone live, so this also sends the prepare command to the host.
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

HostedPluginInstance::HostedPluginInstance (const juce::PluginDescription& d, const juce::File& program,
                                            std::unique_ptr<PluginHostConnection> c, const BusesProperties& buses)
    : AudioPluginInstance (buses), description (d), hostProgram (program), connection (std::move (c))
{
    const auto& info = connection->getInfo();
    editorAvailable = (bool) info["hasEditor"];
    name = info["name"].toString();
    setLatencySamples ((int) info["latency"]);

    // Entries past maxParameters are dropped, which keeps each Parameter's index inside the shared
    // arrays.
    if (auto* list = info["parameters"].getArray())
        for (int i = 0; i < juce::jmin (list->size(), HostSharedBlock::maxParameters); ++i)
            addHostedParameter (std::make_unique<Parameter> (*this, i, list->getReference (i)));

    connect (*connection);
    goLive();
    startTimerHz (20);
}

HostedPluginInstance::~HostedPluginInstance()
{
    // The timer stops first so that no callback can work on a connection being taken apart.
    // takeDown() must come before the reset, since the audio thread may still be using the
    // connection until it returns.
    stopTimer();
    takeDown();
    connection.reset();
    masterReference.clear();
}

int HostedPluginInstance::getHostProcessId() const
{
    return connection != nullptr ? connection->getProcessId() : -1;
}

// Needed for each new connection, after a restart too. The latency change is passed on to the
// message thread, and the weak reference turns it into nothing if the instance was deleted in the
// meantime.
void HostedPluginInstance::connect (PluginHostConnection& c)
{
    juce::WeakReference<HostedPluginInstance> self (this);
    c.onLatencyChanged = [self] (int samples)
    {
        juce::MessageManager::callAsync ([self, samples]
        {
            if (self != nullptr)
                self->setLatencySamples (samples);
        });
    };
}

// Starts the audio exchange on the current connection. The counters belong to the audio thread, so
// they may be reset only while live is null and processBlock() keeps away from them; the pointers
// and the running state are therefore stored last.
void HostedPluginInstance::goLive()
{
    auto& shared = connection->getShared();
    lastRequest = shared.request.load();
    // Makes done and request agree, so nothing counts as pending. If request stands at 7, the
    // first block sends 8 and waits for done to become 8.
    shared.done.store (lastRequest);
    outstanding = false;
    missesInRow = 0;
    crashed = false;
    failureSeen = false;
    liveConnection.store (connection.get());
    live.store (&shared);
    health.store (Health::running);
}

// Can be called repeatedly. The pointers are cleared before inProcess is read, while
// processBlock() sets inProcess before it reads the pointers: either this loop sees the block in
// progress, or that block sees null. Reversing either order would let the host be killed under a
// running block.
void HostedPluginInstance::takeDown()
{
    live.store (nullptr);
    liveConnection.store (nullptr);
    // The audio thread is out of the shared block once it has left this block.
    while (inProcess.load())
        juce::Thread::yield();
    if (connection != nullptr)
        connection->kill();
}

//==============================================================================
bool HostedPluginInstance::dryWhileDown (juce::AudioBuffer<float>& buffer)
{
    crossfade.dryBlock (buffer);
    return false;
}

void HostedPluginInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Must precede the loads of the two pointers, and each way out of this method must clear it,
    // or takeDown() would wait forever.
    inProcess.store (true);
    auto* shared = live.load();
    auto* host = liveConnection.load();
    const int n = buffer.getNumSamples();

    // Health is checked besides the pointers because after a failure they stay set until the timer
    // takes the host down. A block longer than maxBlock would not fit the shared arrays, so it
    // stays dry without counting as a miss.
    if (shared == nullptr || host == nullptr || health.load (std::memory_order_acquire) != Health::running
        || n > HostSharedBlock::maxBlock)
    {
        dryWhileDown (buffer);
        inProcess.store (false);
        return;
    }

    // Counts a miss and lets the input through; buffer is overwritten only after an answer, so it
    // still holds the input here. With three misses allowed, a host that hangs in block 1 is
    // counted there, again in blocks 2 and 3 while its answer is outstanding, and fails in block
    // 3. A dead host fails at once.
    auto miss = [&]
    {
        if (++missesInRow >= missesAllowed || host->hasDied())
        {
            // Stored before health, so that the timer finds the right cause once it sees the
            // failure.
            crashed = host->hasDied();
            health.store (Health::failed, std::memory_order_release);
        }
        dryWhileDown (buffer);
        inProcess.store (false);
    };

    // A late block is not followed by another: the host is left to catch up.
    if (outstanding)
    {
        if (shared->done.load (std::memory_order_acquire) != lastRequest || host->hasDied())
            return miss();
        // The late answer has arrived, but its output belongs to an earlier block and is dropped.
        // The miss count stays: only a block answered in time resets it.
        outstanding = false;
    }

    const int channels = juce::jmin (buffer.getNumChannels(), HostSharedBlock::maxChannels);
    for (int ch = 0; ch < channels; ++ch)
        std::memcpy (shared->input[ch], buffer.getReadPointer (ch), sizeof (float) * (size_t) n);
    shared->numSamples.store (n, std::memory_order_relaxed);
    shared->numChannels.store (channels, std::memory_order_relaxed);

    // Numbers are compared only for equality, so the unsigned counter may wrap around.
    const auto request = ++lastRequest;
    // The release store publishes the samples and the two relaxed counts above it: a reader that
    // acquires this number sees them all.
    shared->request.store (request, std::memory_order_release);
    SharedFutex::wakeAll (shared->request);

    const auto start = nowNs();
    // Half the block's duration: the rest of the chain and the mix need the
    // other half, or a late host makes the whole callback late.
    const auto deadline = start + (std::int64_t) (0.5 * nanosecondsPerSample.load (std::memory_order_relaxed) * n);
    for (;;)
    {
        const auto done = shared->done.load (std::memory_order_acquire);
        if (done == request || host->hasDied())
            break;
        const auto now = nowNs();
        if (now >= deadline)
            break;
        if (now - start < spinNs)
            continue;
        // The value just read goes along, so an answer arriving between that load and the wait
        // does not leave the thread asleep. A wake-up proves nothing by itself; the loop checks
        // again.
        SharedFutex::wait (shared->done, done, deadline - now);
    }

    // Read once more, so an answer that came in just as the deadline passed still counts.
    if (shared->done.load (std::memory_order_acquire) != request)
    {
        outstanding = true;
        return miss();
    }

    missesInRow = 0;
    for (int ch = 0; ch < channels; ++ch)
        std::memcpy (buffer.getWritePointer (ch), shared->output[ch], sizeof (float) * (size_t) n);

    // buffer now holds the host's output, so the dry signal for the crossfade comes from the input
    // copied into the shared block.
    const float* dry[HostSharedBlock::maxChannels] {};
    for (int ch = 0; ch < channels; ++ch)
        dry[ch] = shared->input[ch];
    crossfade.wetBlock (buffer, dry, channels);
    inProcess.store (false);
}

//==============================================================================
void HostedPluginInstance::timerCallback()
{
    // A host that dies while no audio runs (its editor crashed) fails the node too.
    if (health.load() == Health::running && connection != nullptr && connection->hasDied())
    {
        crashed = true;
        health.store (Health::failed);
    }

    // The exchange lets one report through per failure; goLive() clears the flag for the next. If
    // a restart from the handler fails, health is failed again but the flag is still set, so no
    // second report follows.
    if (health.load() != Health::failed || failureSeen.exchange (true))
        return;

    takeDown();
    const bool crash = crashed.load();
    const int faults = PluginFaultLog::record (description, crash);
    if (auto& handler = faultHandler())
    {
        handler (*this, crash, faults);
        return;
    }

    std::cerr << "提示: " << getName() << (crash ? " crashed" : " stopped answering")
              << "; its input passes through unchanged" << std::endl;
    leaveOut();
}

// The audio thread passes its input through during the whole reload, because live stays null until
// goLive(). State and preparation are sent directly on the new connection for the same reason: the
// public methods send nothing while live is null. The state is the one last set or fetched, so
// changes made since then are not in it.
bool HostedPluginInstance::restart()
{
    takeDown();
    connection.reset();

    auto fresh = std::make_unique<PluginHostConnection>();
    juce::String error;
    if (! fresh->start (hostProgram, description, loadTimeoutMs, error))
    {
        health = Health::failed;
        return false;
    }

    connection = std::move (fresh);
    connect (*connection);
    juce::String reply;
    if (! lastState.isEmpty())
        connection->request ("setstate " + PluginHostProtocol::encode (lastState), reply, requestTimeoutMs);
    if (preparedRate > 0.0)
        connection->request ("prepare " + juce::String (preparedRate) + " " + juce::String (preparedBlock), reply, requestTimeoutMs);

    goLive();
    return true;
}

// Neither running nor failed, this state makes the timer ignore the node; a later restart() can
// still bring it back.
void HostedPluginInstance::leaveOut()
{
    takeDown();
    health = Health::leftOut;
}

//==============================================================================
void HostedPluginInstance::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // Kept even with no host, so that restart() can prepare the new one the same way.
    preparedRate = sampleRate;
    preparedBlock = samplesPerBlock;
    // The floor of 1000 Hz avoids a division by zero and limits a sample to 1 ms in the deadline.
    nanosecondsPerSample = 1.0e9 / juce::jmax (1000.0, sampleRate);
    crossfade.prepare (sampleRate);

    juce::String reply;
    if (connection != nullptr && live.load() != nullptr)
        connection->request ("prepare " + juce::String (sampleRate) + " " + juce::String (samplesPerBlock), reply, requestTimeoutMs);
}

void HostedPluginInstance::getStateInformation (juce::MemoryBlock& block)
{
    juce::String reply;
    // After takeDown() the connection object still exists, so live is what tells whether a host is
    // there. Only a reply starting with "state " replaces the saved state; the data is what
    // follows the first space.
    if (connection != nullptr && live.load() != nullptr
        && connection->request ("getstate", reply, requestTimeoutMs) && reply.startsWith ("state "))
        lastState = PluginHostProtocol::decodeData (reply.fromFirstOccurrenceOf (" ", false, false));

    // A host that is gone keeps the state it last had: saving never loses it.
    block = lastState;
}

void HostedPluginInstance::setStateInformation (const void* data, int sizeInBytes)
{
    // Saved before anything is sent, so a state set while the host is down reaches the next one
    // through restart(). A negative size becomes an empty state.
    lastState = juce::MemoryBlock (data, (size_t) juce::jmax (0, sizeInBytes));
    juce::String reply;
    if (connection != nullptr && live.load() != nullptr)
        connection->request ("setstate " + PluginHostProtocol::encode (lastState), reply, requestTimeoutMs);
}

// The layout is fixed by what the host reported at load; no other is negotiated.
bool HostedPluginInstance::isBusesLayoutSupported (const BusesLayout& layout) const
{
    return layout == getBusesLayout();
}

juce::AudioProcessorEditor* HostedPluginInstance::createEditor()
{
    return editorAvailable ? new Editor (*this) : nullptr;
}

bool HostedPluginInstance::openHostEditor (unsigned long parentWindow)
{
    // The handle travels as hexadecimal text: window 42 is sent as "editor 2a".
    return connection != nullptr && live.load() != nullptr
        && connection->post ("editor " + juce::String::toHexString ((juce::int64) parentWindow));
}

void HostedPluginInstance::closeHostEditor()
{
    if (connection != nullptr && live.load() != nullptr)
        connection->post ("close-editor");
}
