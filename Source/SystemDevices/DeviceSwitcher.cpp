#include "SystemDevices/DeviceSwitcher.h"
#include "Platform/EngineLock.h"
#include "App/Translation.h"
#include "Routing/StreamRouter.h"
#include "SystemDevices/HardwareListing.h"
#include "SystemDevices/RestoreDevicesFile.h"
#include "SystemDevices/VirtualCard.h"
#include "SystemDevices/VirtualDriverConfig.h"
#include "Engine/MyAudioManager.h"
#include "Engine/MyASIOManager.h"
#include "App/AppSettings.h"
#include "Platform/PulseContext.h"
#include "Platform/PulseNames.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

namespace
{
    // The eight settings keys of the saved defaults.
    constexpr const char* playMultimediaKey = "DefaultPlayMultimedia";
    constexpr const char* playCommunicationsKey = "DefaultPlayCommunications";
    constexpr const char* recordMultimediaKey = "DefaultRecordMultimedia";
    constexpr const char* recordCommunicationsKey = "DefaultRecordCommunications";
    // Appended to a device key to form the key of its readable name, as in
    // "DefaultPlayMultimediaName".
    constexpr const char* nameSuffix = "Name";

    constexpr int engineSettleMs = 500;     // before each engine open, as the card's driver needed
    // The limit for one default to take effect; changing both directions can wait twice as long.
    constexpr int defaultChangeWaitMs = 2000;
    constexpr int connectTimeoutMs = 3000;
    // Used until showVirtualEndpoints is given a positive rate.
    constexpr int initialCardRate = 44100;

    juce::String utf8 (const char* text) { return tr8 (text); }

    /** An endpoint of the card as the Windows names recognised it: the card's
        mark in the friendly name, and not one of the excluded kinds. */
    bool isCardEndpoint (const Pulse::DeviceInfo& d)
    {
        return d.description.containsIgnoreCase (juce::String::fromUTF8 (PulseNames::cardMark));
    }

    bool isListenOnly (const Pulse::DeviceInfo& d)
    {
        return d.description.containsIgnoreCase (juce::String::fromUTF8 (PulseNames::listenOnlyMark));
    }

    // Rules out an endpoint with either word anywhere in its description, in upper or lower case.
    bool isExcluded (const Pulse::DeviceInfo& d)
    {
        return d.description.containsIgnoreCase ("midi") || d.description.containsIgnoreCase ("digital");
    }

    /** A stream of this program (the engine's device, the card link): their
        client names all start with the application name. */
    bool isOwnStream (const Pulse::StreamInfo& s)
    {
        const juce::String app (PulseNames::applicationName);
        // The added space keeps out programs whose name merely begins the same way: for an
        // application "Abc", "Abc tool" matches and "Abcd" does not.
        return s.applicationName == app || s.applicationName.startsWith (app + " ");
    }

    // The result points into the given vector, so it is valid only while that vector lives
    // unchanged. Null when no device has the name.
    const Pulse::DeviceInfo* findByName (const std::vector<Pulse::DeviceInfo>& devices, const juce::String& name)
    {
        for (const auto& d : devices)
            if (d.name == name)
                return &d;
        return nullptr;
    }

    // Stream records refer to their device by index, while defaults and settings use names, hence
    // the two lookups. The pointer follows the same rule as in findByName.
    const Pulse::DeviceInfo* findByIndex (const std::vector<Pulse::DeviceInfo>& devices, juce::uint32 index)
    {
        for (const auto& d : devices)
            if (d.index == index)
                return &d;
        return nullptr;
    }

    /** A device a default may be set to: present, not the card's. */
    bool isUsableDefault (const std::vector<Pulse::DeviceInfo>& devices, const juce::String& name)
    {
        // The card is ruled out twice: here by name alone, below by the record of the listed
        // device.
        if (name.isEmpty() || PulseNames::isCardDeviceName (name))
            return false;
        const auto* d = findByName (devices, name);
        return d != nullptr && ! HardwareListing::isCardDevice (*d);
    }

    /** The first usable name among the candidates (multimedia role first). */
    juce::String firstUsable (const std::vector<Pulse::DeviceInfo>& devices, std::initializer_list<juce::String> candidates)
    {
        // Empty names, the card's own and those of devices that are gone are passed over. An empty
        // result tells the caller to leave the default alone.
        for (const auto& c : candidates)
            if (isUsableDefault (devices, c))
                return c;
        return {};
    }

    // The default for showMessage. The box is posted to the message thread, so this can be called
    // from another thread and does not hold up the switcher, which reports while holding its lock.
    void showAlert (DeviceSwitcher::Box box, const juce::String& text)
    {
        const auto icon = box == DeviceSwitcher::Box::noCard ? juce::MessageBoxIconType::InfoIcon
                                                             : juce::MessageBoxIconType::WarningIcon;
        juce::MessageManager::callAsync ([icon, text]
                                         { juce::AlertWindow::showMessageBoxAsync (icon, utf8 ("提示"), text); });
    }
}

//==============================================================================
struct DeviceSwitcher::Impl
{
    /** A playback stream moved onto the card, with the sink it came from. */
    struct MovedStream
    {
        juce::uint32 index = Pulse::invalidIndex;
        // Kept by name so that reenableHidden can check that the sink still exists before moving
        // the stream back.
        juce::String originalSink;
    };

    // A juce::CriticalSection may be entered again by the thread that holds it. switchOn depends
    // on this, as it calls other methods that lock.
    juce::CriticalSection lock;   // one operation at a time

    std::unique_ptr<PulseContext> pulse;
    juce::Array<HardwareDevice> render, capture;   // the last listing, the card's devices included
    bool listed = false;
    std::vector<MovedStream> hidden;
    juce::String chosenPlayPath, chosenRecordPath, asioDriverName;
    int cardRate = initialCardRate;
    std::atomic<bool> switched { false };
    EngineLock engineLock;   // held from a switch-on until its switch-off

    RouteMemory routeMemory;
    StreamRouter router { routeMemory };

    /** The connection to the server, made again when it was lost; null when there is no server. */
    PulseContext* connection()
    {
        if (pulse != nullptr && pulse->isConnected())
            return pulse.get();

        pulse = std::make_unique<PulseContext> (juce::String (PulseNames::applicationName) + " switcher");
        if (! pulse->connect (connectTimeoutMs))
        {
            // The failed context is dropped, so the next call starts with a new one.
            pulse.reset();
            return nullptr;
        }

        // Done anew for each connection, since waitForServer sleeps until the change count moves.
        pulse->subscribeToChanges();
        return pulse.get();
    }

    /** Waits until the server reports the condition (PipeWire applies a new
        default a little after acknowledging it). */
    bool waitForServer (PulseContext& p, const std::function<bool (const Pulse::ServerInfo&)>& condition)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) defaultChangeWaitMs;

        for (;;)
        {
            // The count is read before the server info. A change that arrives between the two then
            // ends the wait below at once; in the opposite order it would be missed and the wait
            // could run to its limit.
            const auto changes = p.getChangeCount();
            const auto info = p.getServerInfo();
            if (! info.has_value())
                return false;
            if (condition (*info))
                return true;

            // The limit covers the whole loop: after 1500 ms of unrelated changes the next wait
            // gets at most 500 ms.
            const auto now = juce::Time::getMillisecondCounter();
            if (now >= end)
                return false;

            p.waitUntil ([&p, changes] { return p.getChangeCount() != changes; }, (int) (end - now));
        }
    }

    // Returns when the server reports the new default or the wait runs out, so that the steps
    // after it normally see the change. A refusal or a timeout is not reported to the caller, and
    // the switch goes on.
    void setDefaultSink (PulseContext& p, const juce::String& name)
    {
        if (p.setDefaultSink (name))
            waitForServer (p, [&name] (const Pulse::ServerInfo& i) { return i.defaultSink == name; });
    }

    void setDefaultSource (PulseContext& p, const juce::String& name)
    {
        if (p.setDefaultSource (name))
            waitForServer (p, [&name] (const Pulse::ServerInfo& i) { return i.defaultSource == name; });
    }

    void refreshListing()
    {
        if (auto* p = connection())
            HardwareListing::enumerate (*p, render, capture);
        else
        {
            // Without a server the lists become empty instead of keeping devices that may be gone.
            render.clearQuick();
            capture.clearQuick();
        }
        listed = true;
    }

    /** Whether a card, or a default pointing at one, is left from an earlier run. */
    bool isCardLeftOver (PulseContext& p)
    {
        // A single module is enough, so a card that was only partly built counts as well.
        if (! VirtualCard::getStatus (p).modules.isEmpty())
            return true;

        // A default can still name the card when its modules are gone, and then the user's device
        // has to be restored too.
        const auto info = p.getServerInfo();
        return info.has_value() && (PulseNames::isCardDeviceName (info->defaultSink)
                                    || PulseNames::isCardDeviceName (info->defaultSource));
    }
};

//==============================================================================
DeviceSwitcher::DeviceSwitcher() : impl (std::make_unique<Impl>())
{
    // A caller may replace this, as the command line tool does; switchOn skips the message when it
    // is empty.
    showMessage = showAlert;
}

// Defined here because destroying the unique_ptr needs the complete Impl.
DeviceSwitcher::~DeviceSwitcher() = default;

juce::String DeviceSwitcher::messageText (Box box, const juce::String& engineError)
{
    switch (box)
    {
        case Box::noCard:
            return utf8 ("没有找到Zuvtone虚拟声卡,音效引擎无法启动。\n"
                         "虚拟声卡由系统的音频服务(PulseAudio或PipeWire)提供。请确认音频服务正在运行"
                         "(可以注销后重新登录,或重新启动电脑),然后再打开音效引擎开关。");
        case Box::noPlayback:
            return utf8 ("没有找到可用的播放设备(耳机或音箱),音效引擎无法启动。\n"
                         "请连接耳机或音箱,并在系统的声音设置中确认它没有被关闭,然后再打开音效引擎开关。");
        case Box::noCapture:
            return utf8 ("没有找到可用的录音设备(麦克风),音效引擎无法启动。\n"
                         "请连接麦克风,并在系统的声音设置中确认它没有被关闭,然后再打开音效引擎开关。");
        case Box::noHardware:
            return utf8 ("没有找到任何播放设备和录音设备,音效引擎无法启动。\n"
                         "请连接耳机(或音箱)和麦克风,并在系统的声音设置中确认它们没有被关闭,"
                         "然后再打开音效引擎开关。");
        case Box::engineOpenFailed:
            // A rate that differs is no matter of the buffer: the text says both rates.
            if (engineError.startsWith (utf8 (MyASIOManager::rateMismatchText)))
                return utf8 ("音效引擎启动失败,系统的默认音频设备已经恢复原样。\n错误信息:") + engineError
                     + utf8 ("\n请把JACK服务的采样率改为引擎的采样率(例如在qjackctl或qpwgraph的设置中),然后再打开音效引擎开关。");
            return utf8 ("音效引擎启动失败,系统的默认音频设备已经恢复原样。\n错误信息:") + engineError
                 + utf8 ("\n请关闭正在独占声卡的其他程序,或在设置页更换缓冲区大小,然后再打开音效引擎开关。");
        case Box::engineRunsElsewhere:
            return utf8 ("另一个音效引擎正在运行(另一个Zuvtone窗口,或命令 zuvtool engine),这里的音效引擎没有启动。\n"
                         "同一时间只能运行一个音效引擎:请先关闭正在运行的那个,然后再打开音效引擎开关。");
        case Box::settingsNotSaved:
            return utf8 ("无法保存设置文件(set.ini)和恢复文件(restore-devices.xml),磁盘可能已满。\n"
                         "为了能够恢复系统的默认音频设备,音效引擎没有启动,系统的默认设备没有改变。\n"
                         "请清理磁盘空间,然后再打开音效引擎开关。");
    }
    return {};
}

//==============================================================================
bool DeviceSwitcher::isVirtualCardPresent()
{
    const juce::ScopedLock sl (impl->lock);
    // "Present" means that there is a server to create the card on; whether it is loaded at the
    // moment is not looked at.
    return impl->connection() != nullptr;
}

void DeviceSwitcher::hideVirtualEndpoints()
{
    const juce::ScopedLock sl (impl->lock);
    if (auto* p = impl->connection())
        VirtualCard::remove (*p);
}

bool DeviceSwitcher::showVirtualEndpoints (int sampleRate)
{
    const juce::ScopedLock sl (impl->lock);
    // Zero or a negative rate keeps the one used last, which is 44100 at first.
    if (sampleRate > 0)
        impl->cardRate = sampleRate;

    auto* p = impl->connection();
    // The text stays here; the caller learns only that the card could not be created.
    juce::String error;
    return p != nullptr && VirtualCard::create (*p, impl->cardRate, error);
}

bool DeviceSwitcher::saveDefaultDevices()
{
    const juce::ScopedLock sl (impl->lock);
    auto* p = impl->connection();
    if (p == nullptr)
        return true;   // nothing to save

    const auto info = p->getServerInfo();
    if (! info.has_value())
        return true;

    // A default that is the card's (a card left behind) is never saved: the
    // keys must keep naming the user's own devices.
    auto save = [] (const std::vector<Pulse::DeviceInfo>& devices, const juce::String& name,
                    const char* multimediaKey, const char* communicationsKey)
    {
        if (! isUsableDefault (devices, name))
            return true;

        const auto description = findByName (devices, name)->description;
        bool written = true;
        for (auto* key : { multimediaKey, communicationsKey })
        {
            written = AppSettings::setSavedDefault (key, name) && written;
            written = AppSettings::setSavedDefault (juce::String (key) + nameSuffix, description) && written;
        }
        return written;
    };

    const auto sinkSaved = save (p->listSinks(), info->defaultSink, playMultimediaKey, playCommunicationsKey);
    const auto sourceSaved = save (p->listSources(), info->defaultSource, recordMultimediaKey, recordCommunicationsKey);
    return sinkSaved && sourceSaved;
}

void DeviceSwitcher::restoreDefaultDevices()
{
    const juce::ScopedLock sl (impl->lock);
    auto* p = impl->connection();
    if (p == nullptr)
        return;

    // One Pulse default per direction: the multimedia role's device, else the
    // communications role's. A saved device that is gone is skipped.
    const auto sink = firstUsable (p->listSinks(), { AppSettings::getSavedDefault (playMultimediaKey),
                                                     AppSettings::getSavedDefault (playCommunicationsKey) });
    const auto source = firstUsable (p->listSources(), { AppSettings::getSavedDefault (recordMultimediaKey),
                                                         AppSettings::getSavedDefault (recordCommunicationsKey) });
    // Empty when neither saved device is usable; the current default then stays.
    if (sink.isNotEmpty())
        impl->setDefaultSink (*p, sink);
    if (source.isNotEmpty())
        impl->setDefaultSource (*p, source);
}

// Works in three steps whose order matters: note where other programs play, change the defaults,
// then move the streams that did not follow. Noted any later, a stream that follows the default
// would already be on the card and its original sink would be lost.
void DeviceSwitcher::takeOverDefaults()
{
    const juce::ScopedLock sl (impl->lock);
    auto* p = impl->connection();
    if (p == nullptr)
        return;

    const auto sinks = p->listSinks();
    const auto sources = p->listSources();

    // The playback streams of other programs, with where they play now.
    std::vector<Impl::MovedStream> candidates;
    for (const auto& stream : p->listSinkInputs())
    {
        // Left out are this program's own streams, those that belong to a server module such as a
        // loopback, those whose sink is not in the list and those already on the card.
        const auto* sink = findByIndex (sinks, stream.device);
        if (isOwnStream (stream) || stream.ownerModule != Pulse::invalidIndex || sink == nullptr
            || HardwareListing::isCardDevice (*sink))
            continue;
        candidates.push_back ({ stream.index, sink->name });
    }

    // When several sinks qualify, the last one listed is taken; when none does, the default output
    // is left as it is.
    juce::String musicSink;
    for (const auto& sink : sinks)
        if (isCardEndpoint (sink) && ! isListenOnly (sink) && ! isExcluded (sink))
            musicSink = sink.name;

    // Pulse offers a monitor source for each sink, so the card's sinks show up here too; without
    // the isMonitor test one of them could be taken for the microphone.
    juce::String micSource;
    for (const auto& source : sources)
        if (isCardEndpoint (source) && ! source.isMonitor && ! isExcluded (source))
            micSource = source.name;

    if (musicSink.isNotEmpty())
        impl->setDefaultSink (*p, musicSink);
    if (micSource.isNotEmpty())
        impl->setDefaultSource (*p, micSource);

    // Without a music sink there is nowhere to move the streams.
    if (musicSink.isEmpty())
        return;

    // Streams that follow the default have moved with it; the others are
    // moved here and remembered, to go back at switch-off.
    const auto sinksNow = p->listSinks();
    const auto* music = findByName (sinksNow, musicSink);
    // The streams are listed again because their devices may have changed along with the default.
    // One that has ended since is not found, and one the server refuses to move is not remembered.
    for (const auto& stream : p->listSinkInputs())
        for (const auto& candidate : candidates)
            if (candidate.index == stream.index && (music == nullptr || stream.device != music->index)
                && p->moveSinkInput (stream.index, musicSink))
                impl->hidden.push_back (candidate);
}

void DeviceSwitcher::reenableHidden()
{
    const juce::ScopedLock sl (impl->lock);
    auto* p = impl->connection();
    // The list is taken before the connection is tested, so it is forgotten even when the server
    // is gone; stream numbers from one server mean nothing to the next.
    const auto moved = std::move (impl->hidden);
    // A moved-from vector has no guaranteed content, hence the clear.
    impl->hidden.clear();
    if (p == nullptr || moved.empty())
        return;

    const auto sinks = p->listSinks();
    for (const auto& stream : p->listSinkInputs())
    {
        // Only streams still on the card are brought back; one the user has meanwhile sent to
        // another device stays there.
        const auto* sink = findByIndex (sinks, stream.device);
        if (sink == nullptr || ! HardwareListing::isCardDevice (*sink))
            continue;

        // The original sink may have been unplugged in the meantime, in which case the stream is
        // not moved here.
        for (const auto& m : moved)
            if (m.index == stream.index && findByName (sinks, m.originalSink) != nullptr)
                p->moveSinkInput (stream.index, m.originalSink);
    }
}

bool DeviceSwitcher::writeRestoreFile()
{
    const juce::ScopedLock sl (impl->lock);
    auto* p = impl->connection();
    if (p == nullptr)
        return false;   // a snapshot without the devices would be applied at every start

    const auto info = p->getServerInfo();
    if (! info.has_value())
        return false;

    const auto sinks = p->listSinks();
    const auto sources = p->listSources();

    RestoreDevicesFile snapshot;
    for (const auto& sink : sinks)
        if (sink.description.isNotEmpty() && ! HardwareListing::isCardDevice (sink))
            snapshot.devices.add (sink.name);
    // Monitors are skipped because they belong to sinks and are not recording hardware of their
    // own.
    for (const auto& source : sources)
        if (source.description.isNotEmpty() && ! source.isMonitor && ! HardwareListing::isCardDevice (source))
            snapshot.devices.add (source.name);

    // A default that is the card's or not in the list is written as empty, and firstUsable passes
    // over it when the file is read.
    const auto sink = isUsableDefault (sinks, info->defaultSink) ? info->defaultSink : juce::String();
    const auto source = isUsableDefault (sources, info->defaultSource) ? info->defaultSource : juce::String();
    // One Pulse default serves both roles, so the file gets the same name twice.
    snapshot.playMultimedia = snapshot.playCommunications = sink;
    snapshot.recordMultimedia = snapshot.recordCommunications = source;

    return snapshot.write (RestoreDevicesFile::getDefaultFile());
}

int DeviceSwitcher::restoreFromFile (juce::StringArray* missingDefaults)
{
    const juce::ScopedLock sl (impl->lock);

    RestoreDevicesFile snapshot;
    const auto result = RestoreDevicesFile::read (RestoreDevicesFile::getDefaultFile(), snapshot);

    // The listed devices need no showing: on Pulse nothing but the card is
    // ever removed. The defaults are made again, each direction from its
    // multimedia entry, else its communications entry.
    if (result == RestoreDevicesFile::restored)
    {
        if (auto* p = impl->connection())
        {
            const auto sink = firstUsable (p->listSinks(), { snapshot.playMultimedia.value_or (juce::String()),
                                                             snapshot.playCommunications.value_or (juce::String()) });
            const auto source = firstUsable (p->listSources(), { snapshot.recordMultimedia.value_or (juce::String()),
                                                                 snapshot.recordCommunications.value_or (juce::String()) });
            if (sink.isNotEmpty())
                impl->setDefaultSink (*p, sink);
            if (source.isNotEmpty())
                impl->setDefaultSource (*p, source);

            if (missingDefaults != nullptr)
            {
                const auto wanted = [] (const std::optional<juce::String>& a, const std::optional<juce::String>& b)
                {
                    return a.value_or (juce::String()).isNotEmpty() ? a.value_or (juce::String()) : b.value_or (juce::String());
                };
                const auto wantedSink = wanted (snapshot.playMultimedia, snapshot.playCommunications);
                const auto wantedSource = wanted (snapshot.recordMultimedia, snapshot.recordCommunications);
                if (sink.isEmpty() && wantedSink.isNotEmpty())
                    missingDefaults->add (wantedSink);
                if (source.isEmpty() && wantedSource.isNotEmpty())
                    missingDefaults->add (wantedSource);
            }
        }
    }

    return (int) result;
}

// Counts the last listing without asking the server, so refreshListing has to come first. Two
// outputs and no microphone give -2, a microphone alone gives -1 and nothing at all gives -3.
// switchOn turns all three into its own -2.
int DeviceSwitcher::checkHardware()
{
    const juce::ScopedLock sl (impl->lock);
    const auto r = HardwareListing::withoutCard (impl->render).size();
    const auto c = HardwareListing::withoutCard (impl->capture).size();

    if (r > 0 && c > 0) return 0;
    if (r > 0) return -2;
    if (c > 0) return -1;
    return -3;
}

void DeviceSwitcher::configureVirtualDriver()
{
    const juce::ScopedLock sl (impl->lock);

    DriverSettings settings;
    // Works from the cached listing, card devices included, together with the devices and buffer
    // size stored in the settings.
    const auto choice = VirtualDriverConfig::write (settings, DriverSettings::appHash(), impl->render, impl->capture,
                                                    AppSettings::getDefaultInternalPlayDevice (512),
                                                    AppSettings::getDefaultInternalRecordDevice (512),
                                                    AppSettings::getBufferSize());
    // Saved before the callers open the engine.
    settings.save();

    // Kept for the getters, which report the devices that were picked.
    impl->chosenPlayPath = choice.playPath;
    impl->chosenRecordPath = choice.recordPath;
}

//==============================================================================
int DeviceSwitcher::switchOnWindows (MyAudioManager& engine)
{
    // The open is passed as a function because it may run only after the card exists and the
    // defaults point at it.
    return switchOn (engine, true, [&engine] { return engine.open (2, 2); });
}

int DeviceSwitcher::switchOnASIO (MyASIOManager& engine)
{
    const auto driver = getAsioDriverName();
    engine.followServerRate();
    return switchOn (engine, false, [&engine, driver] { return engine.openASIO (driver, 2, 2); });
}

int DeviceSwitcher::switchOn (EngineDeviceManager& engine, bool windowsInterface, const std::function<juce::String()>& open)
{
    const juce::ScopedLock sl (impl->lock);

    auto show = [this] (Box box, const juce::String& error = {})
    {
        if (showMessage)
            showMessage (box, messageText (box, error));
    };

    if (impl->switched.load())
        return 0;

    // The card and the defaults are the other engine's while it runs.
    if (! impl->engineLock.acquire())
    {
        show (Box::engineRunsElsewhere);
        return -4;
    }
    // Every way out below but the running engine's gives the lock back.
    auto failed = [this] (int result) { impl->engineLock.release(); return result; };

    if (windowsInterface || ! impl->listed)
        impl->refreshListing();

    if (! isVirtualCardPresent())
    {
        show (Box::noCard);
        return failed (-1);
    }

    switch (checkHardware())
    {
        case -1: show (Box::noPlayback); return failed (-2);
        case -2: show (Box::noCapture);  return failed (-2);
        case -3: show (Box::noHardware); return failed (-2);
        default: break;
    }

    // A card still here is left from a run that ended without switching off:
    // its defaults are the card's, so the user's come back before they are saved.
    auto* pulse = impl->connection();
    const auto leftOver = pulse != nullptr && impl->isCardLeftOver (*pulse);
    hideVirtualEndpoints();
    if (leftOver)
        restoreDefaultDevices();

    // Without the user's defaults on disk a crash would leave them switched
    // with nothing to restore from: nothing is switched unless both are there.
    // The snapshot keeps the first run's defaults; it is taken when missing.
    const auto defaultsSaved = saveDefaultDevices();
    const auto snapshotSaved = RestoreDevicesFile::getDefaultFile().existsAsFile() || writeRestoreFile();
    if (! defaultsSaved || ! snapshotSaved)
    {
        show (Box::settingsNotSaved);
        return failed (-5);
    }

    if (! showVirtualEndpoints (engine.getSampleRate()))
    {
        // The server would not host the card: there is nothing to switch to.
        hideVirtualEndpoints();
        show (Box::noCard);
        return failed (-1);
    }
    impl->hidden.clear();

    // Where "bypass" programs play: the user's default before the card takes over.
    juce::String userSink;
    if (auto* p = impl->connection())
        if (const auto server = p->getServerInfo())
            userSink = server->defaultSink;

    takeOverDefaults();
    impl->router.start (userSink);

    if (windowsInterface)
        configureVirtualDriver();

    juce::Thread::sleep (engineSettleMs);

    const auto error = open();
    if (error.isNotEmpty())
    {
        show (Box::engineOpenFailed, error);
        engine.close();
        impl->router.stop();
        reenableHidden();
        restoreDefaultDevices();
        hideVirtualEndpoints();
        return failed (-3);
    }

    engine.sendChangeMessage();
    impl->switched.store (true);
    return 0;
}

int DeviceSwitcher::switchOff (EngineDeviceManager& engine)
{
    const juce::ScopedLock sl (impl->lock);
    if (impl->switched.load())
    {
        // The router goes first: the moves back are not the user's.
        engine.close();
        impl->router.stop();
        reenableHidden();
        restoreDefaultDevices();
        hideVirtualEndpoints();
        impl->switched.store (false);
        impl->engineLock.release();
    }
    return 0;
}

// Restarts only the engine; the card, the defaults and the moved streams stay as they are.
void DeviceSwitcher::reopenWindows (MyAudioManager& engine)
{
    const juce::ScopedLock sl (impl->lock);
    if (! impl->switched.load())
        return;

    engine.close();
    // Written again between close and open so that a changed device or buffer size applies to the
    // new run.
    configureVirtualDriver();
    juce::Thread::sleep (engineSettleMs);
    engine.open (2, 2);   // its error is not shown: the page reports the restart as done
    engine.sendChangeMessage();
}

void DeviceSwitcher::reopenASIO (MyASIOManager& engine)
{
    const juce::ScopedLock sl (impl->lock);
    if (! impl->switched.load())
        return;

    engine.close();
    // The card stays as it was made: the engine reopens at its rate, not at a
    // rate the settings chose meanwhile (a JACK server keeps its rate while it runs).
    engine.setSampleRate (impl->cardRate);
    juce::Thread::sleep (engineSettleMs);
    engine.openASIO (impl->asioDriverName, 2, 2);
}

//==============================================================================
void DeviceSwitcher::runStartupSafetyNet()
{
    const juce::ScopedLock sl (impl->lock);
    if (impl->switched.load() || impl->engineLock.isHeldByAnother())
        return;   // never while an engine runs, this switcher's own or another

    auto* pulse = impl->connection();
    const auto leftOver = pulse != nullptr && impl->isCardLeftOver (*pulse);

    hideVirtualEndpoints();
    if (! RestoreDevicesFile::getDefaultFile().existsAsFile())
        writeRestoreFile();
    restoreFromFile();

    // The snapshot holds the defaults of the first run; after a crash while
    // switched the defaults saved by that switch-on are the user's latest.
    if (leftOver)
        restoreDefaultDevices();
}

bool DeviceSwitcher::restoreAfterLostServer()
{
    const juce::ScopedLock sl (impl->lock);
    if (impl->switched.load() || impl->engineLock.isHeldByAnother())
        return true;   // the defaults are a running engine's
    if (impl->connection() == nullptr)
        return false;

    // A server that came back without the card (a restart) has nothing left
    // over; one that kept its modules still has the card and its defaults.
    hideVirtualEndpoints();
    restoreFromFile();
    restoreDefaultDevices();
    return true;
}

DeviceSwitcher::CrashRestore DeviceSwitcher::restoreAfterCrash (bool onlyWithACardLeft)
{
    const juce::ScopedLock sl (impl->lock);
    CrashRestore report;
    if (impl->switched.load())
        return report;

    auto* pulse = impl->connection();
    report.cardRemoved = pulse != nullptr && impl->isCardLeftOver (*pulse);
    if (onlyWithACardLeft && ! report.cardRemoved)
        return report;

    // The defaults first, so the streams on the card fall back to them when it goes.
    report.result = restoreFromFile (&report.missingDefaults);
    if (report.cardRemoved)
    {
        restoreDefaultDevices();
        hideVirtualEndpoints();
    }
    return report;
}

juce::String DeviceSwitcher::restoreResultText (int result)
{
    switch (result)
    {
        case 0:  return utf8 ("恢复完成");
        case 1:  return utf8 ("恢复失败:没有找到恢复文件");
        default: return utf8 ("恢复失败:解析恢复文件失败");
    }
}

// Replaces the contents of both arrays, and also renews the cached listing that checkHardware and
// configureVirtualDriver work from.
void DeviceSwitcher::listHardwareDevices (juce::Array<HardwareDevice>& playback, juce::Array<HardwareDevice>& recording)
{
    const juce::ScopedLock sl (impl->lock);
    impl->refreshListing();
    playback = HardwareListing::withoutCard (impl->render);
    recording = HardwareListing::withoutCard (impl->capture);
}

// Empty until configureVirtualDriver has run; an ASIO switch-on does not set it, and a switch-off
// does not clear it.
juce::String DeviceSwitcher::getChosenPlayPath() const
{
    const juce::ScopedLock sl (impl->lock);
    return impl->chosenPlayPath;
}

juce::String DeviceSwitcher::getChosenRecordPath() const
{
    const juce::ScopedLock sl (impl->lock);
    return impl->chosenRecordPath;
}

// Only stores the name; an engine already running keeps its driver until the next switch-on or
// reopenASIO.
void DeviceSwitcher::setAsioDriverName (const juce::String& name)
{
    const juce::ScopedLock sl (impl->lock);
    impl->asioDriverName = name;
}

juce::String DeviceSwitcher::getAsioDriverName() const
{
    const juce::ScopedLock sl (impl->lock);
    return impl->asioDriverName;
}

// Takes no lock, so it does not wait for a switch in progress. It turns true only when a switch-on
// has succeeded, and false again at the end of a switch-off.
bool DeviceSwitcher::isSwitched() const noexcept
{
    return impl->switched.load();
}

StreamRouter& DeviceSwitcher::getRouter() noexcept
{
    return impl->router;
}
