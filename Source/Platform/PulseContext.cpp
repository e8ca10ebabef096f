#include "Platform/PulseContext.h"
#include "Platform/PulseNames.h"

#include <pulse/pulseaudio.h>

namespace
{
    juce::String fromUtf8 (const char* text)
    {
        return text != nullptr ? juce::String::fromUTF8 (text) : juce::String();
    }

    juce::String property (const pa_proplist* list, const char* key)
    {
        return list != nullptr ? fromUtf8 (pa_proplist_gets (list, key)) : juce::String();
    }

    /** The hardware ID of a device as the hardware lists show it: the USB
        vendor and product like Windows writes them, else the bus path, else the
        Pulse name (virtual devices have nothing better). */
    juce::String hardwareIdOf (const pa_proplist* list, const juce::String& name)
    {
        const auto vendor = property (list, PulseNames::propVendorId);
        const auto product = property (list, PulseNames::propProductId);

        if (property (list, PulseNames::propBus) == PulseNames::busUsb && vendor.isNotEmpty() && product.isNotEmpty())
            return "usb\\VID_" + vendor.toUpperCase().paddedLeft ('0', 4)
                 + "&PID_" + product.toUpperCase().paddedLeft ('0', 4);

        const auto busPath = property (list, PulseNames::propBusPath);
        return busPath.isNotEmpty() ? busPath : name;
    }

    struct ListResult
    {
        explicit ListResult (PulseContext* o) : owner (o) {}
        PulseContext* owner;
        std::vector<Pulse::DeviceInfo> devices;
        std::vector<Pulse::ModuleInfo> modules;
        std::vector<Pulse::StreamInfo> streams;
        std::optional<Pulse::ServerInfo> server;
    };

    struct SuccessResult
    {
        explicit SuccessResult (PulseContext* o) : owner (o) {}
        PulseContext* owner;
        bool success = false;
        juce::uint32 index = Pulse::invalidIndex;
    };

    struct TimerFlag
    {
        explicit TimerFlag (PulseContext* o) : owner (o) {}
        PulseContext* owner;
        bool expired = false;
    };

    void signalOwner (PulseContext* owner) { owner->signal(); }

    void onContextState (pa_context*, void* userData)
    {
        signalOwner (static_cast<PulseContext*> (userData));
    }

    void onSubscription (pa_context*, pa_subscription_event_type_t, juce::uint32, void* userData);

    void onSink (pa_context*, const pa_sink_info* info, int eol, void* userData)
    {
        auto* result = static_cast<ListResult*> (userData);
        if (eol == 0 && info != nullptr)
        {
            Pulse::DeviceInfo d;
            d.index = info->index;
            d.name = fromUtf8 (info->name);
            d.description = fromUtf8 (info->description);
            d.hardwareId = hardwareIdOf (info->proplist, d.name);
            d.ownerModule = info->owner_module;
            d.sampleRate = (int) info->sample_spec.rate;
            d.channels = info->sample_spec.channels;
            d.monitorSource = fromUtf8 (info->monitor_source_name);
            result->devices.push_back (std::move (d));
        }
        signalOwner (result->owner);
    }

    void onSource (pa_context*, const pa_source_info* info, int eol, void* userData)
    {
        auto* result = static_cast<ListResult*> (userData);
        if (eol == 0 && info != nullptr)
        {
            Pulse::DeviceInfo d;
            d.index = info->index;
            d.name = fromUtf8 (info->name);
            d.description = fromUtf8 (info->description);
            d.hardwareId = hardwareIdOf (info->proplist, d.name);
            d.ownerModule = info->owner_module;
            d.sampleRate = (int) info->sample_spec.rate;
            d.channels = info->sample_spec.channels;
            d.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
            result->devices.push_back (std::move (d));
        }
        signalOwner (result->owner);
    }

    void onModule (pa_context*, const pa_module_info* info, int eol, void* userData)
    {
        auto* result = static_cast<ListResult*> (userData);
        if (eol == 0 && info != nullptr)
            result->modules.push_back ({ info->index, fromUtf8 (info->name), fromUtf8 (info->argument) });
        signalOwner (result->owner);
    }

    void onSinkInput (pa_context*, const pa_sink_input_info* info, int eol, void* userData)
    {
        auto* result = static_cast<ListResult*> (userData);
        if (eol == 0 && info != nullptr)
            result->streams.push_back ({ info->index, info->sink, info->owner_module, info->client,
                                         fromUtf8 (info->name), property (info->proplist, PulseNames::propAppName),
                                         property (info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY) });
        signalOwner (result->owner);
    }

    void onSourceOutput (pa_context*, const pa_source_output_info* info, int eol, void* userData)
    {
        auto* result = static_cast<ListResult*> (userData);
        if (eol == 0 && info != nullptr)
            result->streams.push_back ({ info->index, info->source, info->owner_module, info->client,
                                         fromUtf8 (info->name), property (info->proplist, PulseNames::propAppName) });
        signalOwner (result->owner);
    }

    void onServer (pa_context*, const pa_server_info* info, void* userData)
    {
        auto* result = static_cast<ListResult*> (userData);
        if (info != nullptr)
            result->server = Pulse::ServerInfo { fromUtf8 (info->server_name), fromUtf8 (info->server_version),
                                                 fromUtf8 (info->default_sink_name), fromUtf8 (info->default_source_name),
                                                 (int) info->sample_spec.rate };
        signalOwner (result->owner);
    }

    void onSuccess (pa_context*, int success, void* userData)
    {
        auto* result = static_cast<SuccessResult*> (userData);
        result->success = success != 0;
        signalOwner (result->owner);
    }

    void onIndex (pa_context*, juce::uint32 index, void* userData)
    {
        auto* result = static_cast<SuccessResult*> (userData);
        result->index = index;
        result->success = index != PA_INVALID_INDEX;
        signalOwner (result->owner);
    }

    void onTimer (pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userData)
    {
        auto* flag = static_cast<TimerFlag*> (userData);
        flag->expired = true;
        signalOwner (flag->owner);
    }
}

namespace
{
    void onSubscription (pa_context*, pa_subscription_event_type_t, juce::uint32, void* userData)
    {
        static_cast<PulseContext*> (userData)->noteChange();
    }
}

void PulseContext::noteChange()
{
    changeCount.fetch_add (1);
    signal();
}

//==============================================================================
PulseContext::PulseContext (const juce::String& name) : clientName (name)
{
    static_assert (std::atomic<juce::uint32>::is_always_lock_free);
}

PulseContext::~PulseContext()
{
    disconnect();
}

PulseContext::Lock::Lock (PulseContext& c) : owner (c)
{
    pa_threaded_mainloop_lock (owner.mainloop);
}

PulseContext::Lock::~Lock()
{
    pa_threaded_mainloop_unlock (owner.mainloop);
}

bool PulseContext::connect (int timeoutMs)
{
    if (isConnected())
        return true;

    disconnect();

    mainloop = pa_threaded_mainloop_new();
    if (mainloop == nullptr)
    {
        setLastError ("pa_threaded_mainloop_new failed");
        return false;
    }

    auto* props = pa_proplist_new();
    pa_proplist_sets (props, PulseNames::propAppName, clientName.toRawUTF8());
    pa_proplist_sets (props, PulseNames::propAppId, PulseNames::applicationId);
    context = pa_context_new_with_proplist (pa_threaded_mainloop_get_api (mainloop), clientName.toRawUTF8(), props);
    pa_proplist_free (props);

    if (context == nullptr)
    {
        setLastError ("pa_context_new failed");
        disconnect();
        return false;
    }

    pa_context_set_state_callback (context, onContextState, this);

    if (pa_threaded_mainloop_start (mainloop) < 0)
    {
        setLastError ("cannot start the Pulse main loop");
        disconnect();
        return false;
    }

    bool ready = false;
    {
        Lock lock (*this);

        if (pa_context_connect (context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        {
            setLastError (pa_strerror (pa_context_errno (context)));
        }
        else
        {
            waitUntilLocked ([this]
                       {
                           const auto state = pa_context_get_state (context);
                           return state == PA_CONTEXT_READY || ! PA_CONTEXT_IS_GOOD (state);
                       },
                       timeoutMs);

            ready = pa_context_get_state (context) == PA_CONTEXT_READY;
            if (! ready)
                setLastError (pa_context_errno (context) != 0 ? juce::String (pa_strerror (pa_context_errno (context)))
                                                              : juce::String ("timed out"));
        }
    }

    if (! ready)
        disconnect();

    return ready;
}

void PulseContext::disconnect()
{
    if (mainloop != nullptr)
        pa_threaded_mainloop_stop (mainloop);

    if (context != nullptr)
    {
        pa_context_set_state_callback (context, nullptr, nullptr);
        pa_context_set_subscribe_callback (context, nullptr, nullptr);
        pa_context_disconnect (context);
        pa_context_unref (context);
        context = nullptr;
    }

    if (mainloop != nullptr)
    {
        pa_threaded_mainloop_free (mainloop);
        mainloop = nullptr;
    }
}

RealtimeScheduling::Method PulseContext::raiseEventThread (int priority)
{
    struct Call
    {
        PulseContext* owner;
        int priority;
        RealtimeScheduling::Method method = RealtimeScheduling::Method::none;
        bool done = false;
    } call { this, priority };

    if (mainloop == nullptr || pa_threaded_mainloop_in_thread (mainloop))
        return call.method;

    // Run once in the loop's thread (with its lock held there), and wait for
    // it to have run: other events wake this wait too.
    Lock lock (*this);
    pa_mainloop_api_once (pa_threaded_mainloop_get_api (mainloop),
                          [] (pa_mainloop_api*, void* userData)
                          {
                              auto* c = static_cast<Call*> (userData);
                              c->method = RealtimeScheduling::makeCurrentThreadRealtime (c->priority);
                              c->done = true;
                              c->owner->signal();
                          },
                          &call);
    while (! call.done)
        waitForEvent();

    return call.method;
}

bool PulseContext::isConnected() const
{
    if (mainloop == nullptr || context == nullptr)
        return false;

    pa_threaded_mainloop_lock (mainloop);
    const auto ready = isReadyLocked();
    pa_threaded_mainloop_unlock (mainloop);
    return ready;
}

bool PulseContext::isReadyLocked() const
{
    return context != nullptr && pa_context_get_state (context) == PA_CONTEXT_READY;
}

juce::String PulseContext::getLastError() const
{
    const juce::ScopedLock sl (errorLock);
    return lastError;
}

void PulseContext::setLastError (const juce::String& text)
{
    const juce::ScopedLock sl (errorLock);
    lastError = text;
}

void PulseContext::signal()
{
    pa_threaded_mainloop_signal (mainloop, 0);
}

void PulseContext::waitForEvent()
{
    pa_threaded_mainloop_wait (mainloop);
}

bool PulseContext::waitForOperation (pa_operation* op)
{
    if (op == nullptr)
    {
        if (context != nullptr)
            setLastError (pa_strerror (pa_context_errno (context)));
        return false;
    }

    while (pa_operation_get_state (op) == PA_OPERATION_RUNNING)
    {
        if (! isReadyLocked())
        {
            pa_operation_cancel (op);
            break;
        }
        waitForEvent();
    }

    const auto done = pa_operation_get_state (op) == PA_OPERATION_DONE;
    pa_operation_unref (op);
    return done;
}

bool PulseContext::waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    if (context == nullptr)
        return false;

    Lock lock (*this);
    return waitUntilLocked (condition, timeoutMs);
}

bool PulseContext::waitUntilLocked (const std::function<bool()>& condition, int timeoutMs)
{
    if (condition())
        return true;

    TimerFlag flag (this);
    auto* timer = pa_context_rttime_new (context, pa_rtclock_now() + (pa_usec_t) juce::jmax (0, timeoutMs) * 1000,
                                         onTimer, &flag);

    bool met = false;
    while (! (met = condition()) && ! flag.expired)
        waitForEvent();

    if (timer != nullptr)
        pa_threaded_mainloop_get_api (mainloop)->time_free (timer);

    return met;
}

//==============================================================================
void PulseContext::runQuery (const std::function<pa_operation* (pa_context*)>& start)
{
    if (context == nullptr)
        return;

    Lock lock (*this);
    if (isReadyLocked())
        waitForOperation (start (context));
}

std::vector<Pulse::DeviceInfo> PulseContext::listSinks()
{
    ListResult result (this);
    runQuery ([&] (pa_context* c) { return pa_context_get_sink_info_list (c, onSink, &result); });
    return result.devices;
}

std::vector<Pulse::DeviceInfo> PulseContext::listSources()
{
    ListResult result (this);
    runQuery ([&] (pa_context* c) { return pa_context_get_source_info_list (c, onSource, &result); });
    return result.devices;
}

std::optional<Pulse::DeviceInfo> PulseContext::findSink (const juce::String& name)
{
    for (auto& d : listSinks())
        if (d.name == name)
            return d;
    return std::nullopt;
}

std::optional<Pulse::DeviceInfo> PulseContext::findSource (const juce::String& name)
{
    for (auto& d : listSources())
        if (d.name == name)
            return d;
    return std::nullopt;
}

std::vector<Pulse::ModuleInfo> PulseContext::listModules()
{
    ListResult result (this);
    runQuery ([&] (pa_context* c) { return pa_context_get_module_info_list (c, onModule, &result); });
    return result.modules;
}

std::optional<Pulse::ServerInfo> PulseContext::getServerInfo()
{
    ListResult result (this);
    runQuery ([&] (pa_context* c) { return pa_context_get_server_info (c, onServer, &result); });
    return result.server;
}

std::vector<Pulse::StreamInfo> PulseContext::listSinkInputs()
{
    ListResult result (this);
    runQuery ([&] (pa_context* c) { return pa_context_get_sink_input_info_list (c, onSinkInput, &result); });
    return result.streams;
}

std::vector<Pulse::StreamInfo> PulseContext::listSourceOutputs()
{
    ListResult result (this);
    runQuery ([&] (pa_context* c) { return pa_context_get_source_output_info_list (c, onSourceOutput, &result); });
    return result.streams;
}

bool PulseContext::runWithSuccess (const std::function<pa_operation* (void*)>& start)
{
    if (context == nullptr)
        return false;

    Lock lock (*this);
    SuccessResult result (this);
    if (! isReadyLocked())
        return false;

    if (! waitForOperation (start (&result)))
        return false;

    if (! result.success)
        setLastError (pa_strerror (pa_context_errno (context)));
    return result.success;
}

std::optional<juce::uint32> PulseContext::loadModule (const juce::String& name, const juce::String& argument)
{
    if (context == nullptr)
        return std::nullopt;

    Lock lock (*this);
    SuccessResult result (this);
    if (! isReadyLocked()
        || ! waitForOperation (pa_context_load_module (context, name.toRawUTF8(), argument.toRawUTF8(), onIndex, &result))
        || ! result.success)
    {
        setLastError ("cannot load " + name + ": " + pa_strerror (pa_context_errno (context)));
        return std::nullopt;
    }
    return result.index;
}

bool PulseContext::unloadModule (juce::uint32 index)
{
    return runWithSuccess ([&] (void* r) { return pa_context_unload_module (context, index, onSuccess, r); });
}

bool PulseContext::setDefaultSink (const juce::String& name)
{
    return runWithSuccess ([&] (void* r) { return pa_context_set_default_sink (context, name.toRawUTF8(), onSuccess, r); });
}

bool PulseContext::setDefaultSource (const juce::String& name)
{
    return runWithSuccess ([&] (void* r) { return pa_context_set_default_source (context, name.toRawUTF8(), onSuccess, r); });
}

bool PulseContext::moveSinkInput (juce::uint32 index, const juce::String& sinkName)
{
    return runWithSuccess ([&] (void* r)
                           { return pa_context_move_sink_input_by_name (context, index, sinkName.toRawUTF8(), onSuccess, r); });
}

bool PulseContext::moveSourceOutput (juce::uint32 index, const juce::String& sourceName)
{
    return runWithSuccess ([&] (void* r)
                           { return pa_context_move_source_output_by_name (context, index, sourceName.toRawUTF8(), onSuccess, r); });
}

bool PulseContext::subscribeToChanges()
{
    if (context == nullptr)
        return false;

    {
        Lock lock (*this);
        pa_context_set_subscribe_callback (context, onSubscription, this);
    }

    const auto mask = (pa_subscription_mask_t) (PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK
                                                | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_MODULE);
    return runWithSuccess ([&] (void* r) { return pa_context_subscribe (context, mask, onSuccess, r); });
}

juce::uint32 PulseContext::getChangeCount() const noexcept
{
    return changeCount.load();
}
