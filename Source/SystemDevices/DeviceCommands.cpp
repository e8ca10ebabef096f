/*
 * Adds three subcommands to the command-line tool: one lists the audio hardware, one puts the
 * system's default devices back, and one runs the effect engine without a window. The first two
 * are thin shells over DeviceSwitcher that turn its results into printed lines and exit codes. The
 * engine command parses its options, builds an EffectVoice, lets the switcher clean up after an
 * earlier run, then switches the system over and pumps messages until a signal, the time limit or
 * a device error. Switching off comes before the voice is detached, and the exit code is published
 * only after the devices are back.
 */
#include "Tool/ToolCommands.h"
#include "Rack/FilterGraph.h"
#include "Rack/FilterGraphPlayer.h"
#include "Rack/OutsideProcessors.h"
#include "Rack/RackFormats.h"
#include "SystemDevices/DeviceSwitcher.h"
#include "Engine/EngineAssembly.h"
#include "Engine/VocalFilter.h"
#include "App/AppSettings.h"
#include "App/ProgramFolder.h"
#include "Platform/QuitSignals.h"
#include <unistd.h>
#include "SystemDevices/EngineRescue.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <utility>

namespace
{
    //==============================================================================
    // zuvtool devices

    int devices (const juce::StringArray& args)
    {
        // Exit code 2 stands for wrong usage and 1 for a failed run, here and in the other two
        // commands.
        if (! args.isEmpty())
        {
            ToolCommands::err ("usage: zuvtool devices");
            return 2;
        }

        DeviceSwitcher switcher;
        // Despite its name, this call tests only that a connection to the sound server can be
        // made; it does not look for the card itself.
        if (! switcher.isVirtualCardPresent())
        {
            ToolCommands::err ("zuvtool: no Pulse server (PulseAudio or PipeWire) to ask");
            return 1;
        }

        juce::Array<HardwareDevice> playback, recording;
        switcher.listHardwareDevices (playback, recording);

        // The column order must match the order in which the lambda below joins the fields, since
        // the tab is the only separator.
        ToolCommands::out ("# direction\tdevice path\thardware ID\tfriendly name\trender pin\tcapture pin");
        auto print = [] (const char* direction, const HardwareDevice& d)
        {
            ToolCommands::out (juce::String (direction) + "\t" + d.devicePath + "\t" + d.hardwareId + "\t"
                               + d.friendlyName + "\t" + juce::String (d.renderPinId) + "\t" + juce::String (d.capturePinId));
        };
        // Both lists come back with the card's own endpoints already filtered out, so a machine
        // without hardware prints just the header line.
        for (const auto& d : playback)
            print ("render", d);
        for (const auto& d : recording)
            print ("capture", d);
        return 0;
    }

    //==============================================================================
    // zuvtool restore

    int restore (const juce::StringArray& args)
    {
        if (! args.isEmpty())
        {
            ToolCommands::err ("usage: zuvtool restore");
            return 2;
        }

        DeviceSwitcher switcher;
        // This switcher is new and has switched nothing on, so the early return for a switched
        // state inside restoreAfterCrash does not apply here.
        const auto report = switcher.restoreAfterCrash();
        // Printed before the result is looked at: when a card was left over, its removal is
        // attempted even if the restore file is missing or unreadable.
        if (report.cardRemoved)
            ToolCommands::out (juce::String::fromUTF8 ("已移除遗留的虚拟声卡"));

        if (report.result != 0)
        {
            ToolCommands::err (DeviceSwitcher::restoreResultText (report.result));
            return 1;
        }
        // Result 0 says only that the file was read. A saved default that is no longer among the
        // devices is skipped and named here, at most one per direction, and the command then
        // counts as failed.
        if (! report.missingDefaults.isEmpty())
        {
            ToolCommands::err (juce::String::fromUTF8 ("恢复失败:保存的默认设备已不存在: ") + report.missingDefaults.joinIntoString (", "));
            return 1;
        }
        ToolCommands::out (DeviceSwitcher::restoreResultText (report.result));
        return 0;
    }

    //==============================================================================
    // zuvtool engine

    /** The running effect for the headless engine: the rack's formats, the
        outside processors, the graph and its player, torn down in reverse. */
    class EffectVoice : public juce::AudioIODeviceCallback
    {
    public:
        // The order matters: the formats and outside processors are registered before the graph is
        // built on them, and the player takes a reference to the finished graph.
        EffectVoice()
        {
            addRackFormats (formats);
            loadOutsideProcessors (formats);
            graph = std::make_unique<FilterGraph> (formats);
            graph->setUserSettings (nullptr);
            player = std::make_unique<FilterGraphPlayer> (*graph, false);
        }

        // The player goes first because it refers to the graph, and the graph goes before the
        // outside processors are released. The formats member outlives this body, so the graph
        // never sees it destroyed.
        ~EffectVoice() override
        {
            player = nullptr;
            graph = nullptr;
            OutsideProcessors::releaseOutsideProcessors();
        }

        /** The built-in default effect (empty name) or "category/name" from the library. */
        bool load (const juce::String& libraryName, juce::String& error)
        {
            // Success is read from the error text in this branch, so the caller must pass in an
            // empty string; leftover text would turn a good load into a failure.
            if (libraryName.isEmpty())
            {
                if (! graph->loadBuiltInEffect())
                    error = "the built-in default effect could not be loaded";
                return error.isEmpty();
            }

            // The name goes into the path as it is: "Pop/Warm" becomes "effect/Pop/Warm.efx".
            // Names that would leave the library are turned away earlier, in parseEngineOptions.
            const auto file = getProgramFile ("effect/" + libraryName + ".efx");
            if (! file.existsAsFile())
            {
                error = "no such effect: " + file.getFullPathName();
                return false;
            }

            if (graph->loadFrom (file, false).failed())
            {
                error = "not a readable effect file: " + file.getFullPathName();
                return false;
            }
            return true;
        }

        void audioDeviceIOCallbackWithContext (const float* const* in, int numIn, float* const* out, int numOut,
                                               int numSamples, const juce::AudioIODeviceCallbackContext& context) override
        {
            player->audioDeviceIOCallbackWithContext (in, numIn, out, numOut, numSamples, context);
        }

        void audioDeviceAboutToStart (juce::AudioIODevice* device) override { player->audioDeviceAboutToStart (device); }
        void audioDeviceStopped() override                                  { player->audioDeviceStopped(); }

        /** The device thread reports a lost server or device here; the tool's loop takes it. */
        void audioDeviceError (const juce::String& message) override
        {
            // The message is written on the device's thread and read on the tool's loop, hence the
            // lock. If two errors arrive between two polls, the later one replaces the earlier.
            const juce::ScopedLock sl (errorLock);
            deviceError = message;
        }

        juce::String takeDeviceError()
        {
            const juce::ScopedLock sl (errorLock);
            // Taking the text also clears it, so one error is handed out once; an empty result
            // means nothing was reported since the last call.
            return std::exchange (deviceError, {});
        }

    private:
        // Declared first so that it is destroyed last, after the graph that was built with a
        // reference to it.
        juce::AudioPluginFormatManager formats;
        std::unique_ptr<FilterGraph> graph;
        std::unique_ptr<FilterGraphPlayer> player;
        juce::CriticalSection errorLock;
        juce::String deviceError;
    };

    // The voice callback the headless engine registers before it starts: the
    // effect graph's player with the built-in default effect or a library effect.
    std::unique_ptr<EffectVoice> createVoiceCallback (const juce::String& libraryName, juce::String& error)
    {
        // Returns null when the effect does not load, with the reason left in error; the
        // half-built voice is then torn down by its own destructor.
        auto voice = std::make_unique<EffectVoice>();
        if (! voice->load (libraryName, error))
            return nullptr;
        return voice;
    }

    struct EngineOptions
    {
        bool asio = false;
        juce::String effect, asioDevice;
        int seconds = 0;   // 0: until a signal
        bool earReturn = false, stereoMix = false, vocalRemoval = false, ducking = false;
    };

    // The same option list is repeated in the registration at the end of the file, so a new option
    // has to be added in both places and in the parser.
    constexpr const char* engineUsage =
        "usage: zuvtool engine [--asio [--asio-device <name>]] [--effect <category/name>] [--seconds N]\n"
        "                      [--ear-return] [--stereo-mix] [--vocal-removal] [--ducking]";

    bool parseEngineOptions (const juce::StringArray& args, EngineOptions& o)
    {
        for (int i = 0; i < args.size(); ++i)
        {
            const auto& a = args[i];
            // An option that needs a value but stands last matches no branch and falls through to
            // the final else, which rejects the whole line. With a value, ++i consumes it: for
            // "--seconds 30", i moves from 0 to 1 and the loop goes on at 2. A repeated option
            // keeps its last value.
            const auto hasValue = i + 1 < args.size();

            if (a == "--asio")                         o.asio = true;
            else if (a == "--ear-return")              o.earReturn = true;
            else if (a == "--stereo-mix")              o.stereoMix = true;
            else if (a == "--vocal-removal")           o.vocalRemoval = true;
            else if (a == "--ducking")                 o.ducking = true;
            else if (a == "--effect" && hasValue)      o.effect = args[++i];
            else if (a == "--asio-device" && hasValue) o.asioDevice = args[++i];
            else if (a == "--seconds" && hasValue)
            {
                const auto text = args[++i];
                // Seven digits at most keep the number well inside an int (9999999). Zero is
                // refused because it means "no limit" in EngineOptions, and a minus sign fails the
                // digit test.
                if (text.isEmpty() || ! text.containsOnly ("0123456789") || text.length() > 7 || text.getIntValue() <= 0)
                    return false;
                o.seconds = text.getIntValue();
            }
            else
                return false;
        }

        // A library name is a category and an effect name, nothing that walks folders.
        if (o.effect.isNotEmpty())
        {
            // For "Pop/Warm" the slash is at 3, giving "Pop" and "Warm". Without a slash the index
            // is -1, and with a leading one it is 0; both fail the slash <= 0 test. "Pop/a/b"
            // leaves "a/b" as the name, which fails for its second slash.
            const auto slash = o.effect.indexOfChar ('/');
            const auto category = o.effect.substring (0, slash), name = o.effect.substring (slash + 1);
            if (slash <= 0 || name.isEmpty() || name.containsChar ('/') || o.effect.containsChar ('\\')
                || category == ".." || name == ".." || category == "." || name == ".")
                return false;
        }

        return true;
    }

    /** The ASIO driver as the engine page picks it: the named one, else the stored one, else the first. */
    juce::String chooseAsioDriver (MyASIOManager& asio, const juce::String& requested)
    {
        juce::StringArray names;
        for (auto* type : asio.getAvailableDeviceTypes())
        {
            // JUCE requires a scan before a device type can be asked for its names.
            type->scanForDevices();
            names.addArray (type->getDeviceNames (false));
        }

        // A requested name is returned as given, without being looked up in the list, so a
        // misspelt driver only shows when the engine tries to open it.
        if (requested.isNotEmpty())
            return requested;

        const auto stored = AppSettings::getDefaultInternalASIODevice();
        if (names.contains (stored))
            return stored;
        // With no driver found, JUCE's StringArray yields an empty string for index 0 instead of
        // reading out of range.
        return names[0];
    }

    int engine (const juce::StringArray& args)
    {
        EngineOptions options;
        if (! parseEngineOptions (args, options))
        {
            ToolCommands::err (engineUsage);
            return 2;
        }

        // The managers post change messages and the quit signals arrive as
        // messages: this thread is the message thread.
        juce::ScopedJuceInitialiser_GUI juceRuntime;
        // Declared before the signal handler that captures it by reference, so it is still alive
        // while the handler is being destroyed.
        std::atomic<bool> quit { false };
        QuitSignals signals ([&quit] { quit.store (true); });
        // A stop that waits on a stuck audio thread must not keep the system
        // switched; once switched off, only the teardown is left to cut short.
        std::atomic<int> exitCode { -1 };
        signals.setOverdue (2500, [&exitCode]
        {
            // A code of 0 or more is stored only after switchOff has returned, so the system is
            // already restored and the process can end at once, skipping destructors. At -1 the
            // devices may still be switched and must be restored first.
            if (const int code = exitCode.load(); code >= 0)
                ::_exit (code);
            EngineRescue::restoreSystemAndExit ("zuvtool: the engine did not stop in time; devices restored", 1);
        });

        createDataFolders();
        initVocalFilter (2);   // the streamer's vocal removal

        juce::String effectError;
        // Loading the effect comes before any work with the switcher, so a wrong effect name ends
        // the run with the system's devices untouched.
        auto voice = createVoiceCallback (options.effect, effectError);
        if (voice == nullptr)
        {
            ToolCommands::err ("zuvtool: " + effectError);
            return 1;
        }

        // The engine as the window assembles it, with the stored settings; the
        // switches the window keeps per run come from the command line.
        EngineAssembly engineAssembly;
        engineAssembly.forBoth ([&options] (EngineDeviceManager& m)
        {
            m.setEarReturn (options.earReturn);
            m.setStereoMix (options.stereoMix);
            m.setVocalRemoval (options.vocalRemoval);
            m.setDucking (options.ducking);
        });

        DeviceSwitcher switcher;
        // Replaces the switcher's default, which opens an alert window. It has to be set before
        // switching on, where a refusal is explained through this callback.
        switcher.showMessage = [] (DeviceSwitcher::Box, const juce::String& text) { ToolCommands::err (text); };

        // As at the program's start: a card left by a crash goes, the user's devices come back.
        switcher.runStartupSafetyNet();

        juce::Array<HardwareDevice> playback, recording;
        // The two arrays are not read afterwards; the call matters for the listing it stores in
        // the switcher. Switching on for ASIO reuses a stored listing for its hardware check
        // rather than making a new one.
        switcher.listHardwareDevices (playback, recording);

        const auto mode = options.asio ? EngineAssembly::Mode::asio : EngineAssembly::Mode::windows;
        EngineDeviceManager& manager = engineAssembly.getManager (mode);
        // The name has to be stored before switching on, because DeviceSwitcher::switchOnASIO
        // reads it from there when it opens the engine.
        if (options.asio)
            switcher.setAsioDriverName (chooseAsioDriver (engineAssembly.getASIOManager(), options.asioDevice));

        engineAssembly.attachVoice (*voice);
        engineAssembly.watchForStuckBlocks ({});

        // DeviceSwitcher's own codes are -1 for no card, -2 for missing playback or recording
        // hardware, -3 when the engine would not open, -4 when another engine holds the lock and
        // -5 when the defaults could not be saved. It undoes its own changes before returning
        // them, so only the voice is left to detach here.
        const auto result = engineAssembly.switchOn (switcher, mode);
        if (result != 0)
        {
            engineAssembly.detachVoice (*voice);
            ToolCommands::err ("zuvtool: the engine did not start (" + juce::String (result) + ")");
            return 1;
        }

        // The chosen playback and recording paths are filled in by configureVirtualDriver, which a
        // switch-on runs only for the Win interface; the ASIO branch therefore prints the driver
        // name.
        if (options.asio)
            ToolCommands::out ("engine running: ASIO interface, driver " + switcher.getAsioDriverName());
        else
            ToolCommands::out ("engine running: Win interface, playback " + switcher.getChosenPlayPath()
                               + ", recording " + switcher.getChosenRecordPath());
        if (auto* device = manager.getCurrentAudioDevice())
            ToolCommands::out ("device " + device->getName() + ", " + juce::String (device->getCurrentSampleRate()) + " Hz, "
                               + juce::String (device->getCurrentBufferSizeSamples()) + " frames");

        // A lost server or device ends the run: the engine would only go on in silence.
        juce::String deviceError;
        // The counter is in milliseconds, so 30 seconds puts the end 30000 ahead. With seconds at
        // 0 this value equals the start time, and the loop condition leaves it out.
        const auto end = juce::Time::getMillisecondCounterHiRes() + options.seconds * 1000.0;
        while (! quit.load() && deviceError.isEmpty() && (options.seconds == 0 || juce::Time::getMillisecondCounterHiRes() < end))
        {
            // Messages are dispatched in slices of about 100 ms, which is how the quit signal gets
            // through; it is also roughly how late an error or the time limit may be noticed.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
            deviceError = voice->takeDeviceError();
        }
        if (deviceError.isNotEmpty())
            ToolCommands::err ("zuvtool: " + deviceError);

        // The same mode as at switch-on must be passed. The voice stays attached until the engine
        // is closed, and being declared before engineAssembly it also outlives it.
        engineAssembly.switchOff (switcher, mode);
        engineAssembly.detachVoice (*voice);
        ToolCommands::out ("engine stopped");
        // Stored only now, since it tells the overdue handler above that nothing is left to
        // restore. A run ended by a device error gives 1; a signal or the time limit gives 0.
        exitCode = deviceError.isEmpty() ? 0 : 1;
        return exitCode;
    }

    // The variable exists for its initialiser, which registers the commands during static
    // initialisation. The && chain stops at the first add that returns false, so the commands
    // after it would not be registered.
    const bool registered = ToolCommands::add ({ "devices", "",
                                                 "list the audio hardware (Pulse sinks and sources, the card's left out)",
                                                 devices })
                         && ToolCommands::add ({ "restore", "",
                                                 "restore the system's audio devices from setting/restore-devices.xml",
                                                 restore })
                         && ToolCommands::add ({ "engine",
                                                 "[--asio [--asio-device <name>]] [--effect <category/name>] [--seconds N] "
                                                 "[--ear-return] [--stereo-mix] [--vocal-removal] [--ducking]",
                                                 "run the engine without a window until interrupted or N seconds",
                                                 engine });
}
