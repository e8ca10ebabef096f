/*
 * Runs one plug-in in its own process, serving audio through a shared block and requests through
 * lines of text. run() opens the block, loads the plug-in, starts the audio thread and sends
 * "ready"; then RequestReader queues each line for the message thread, where Host::handle()
 * carries it out. AudioServer processes a block when the request counter changes and answers by
 * storing that number in done. The message thread holds processing off with the allowed and busy
 * flags while it prepares the plug-in. Once the channel closes, the process leaves through _exit.
 */
#include "Rack/Hosting/PluginHostServer.h"
#include "Rack/Hosting/HostSharedBlock.h"
#include "Engine/AudioThreads.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

juce::String PluginHostProtocol::encode (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    return juce::Base64::toBase64 (utf8.data(), utf8.size());
}

juce::String PluginHostProtocol::encode (const juce::MemoryBlock& data)
{
    return juce::Base64::toBase64 (data.getData(), data.getSize());
}

juce::MemoryBlock PluginHostProtocol::decodeData (const juce::String& base64)
{
    juce::MemoryOutputStream out;
    juce::Base64::convertFromBase64 (out, base64);
    return out.getMemoryBlock();
}

juce::String PluginHostProtocol::decodeText (const juce::String& base64)
{
    const auto data = decodeData (base64);
    return juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize());
}

namespace
{
    using namespace PluginHostProtocol;

    /** The channel to the engine: descriptors of its own, so what the plug-in
        writes to standard output or reads from standard input never mixes in. */
    class Channel
    {
    public:
        Channel()
        {
            // The copies take the lowest free numbers from 3 up and are closed in a program the
            // plug-in launches. They must be made before 0 and 1 are redirected, since afterwards
            // those no longer lead to the engine.
            inFd = ::fcntl (0, F_DUPFD_CLOEXEC, 3);
            outFd = ::fcntl (1, F_DUPFD_CLOEXEC, 3);
            const int null = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);
            if (null >= 0)
            {
                ::dup2 (null, 0);
                ::close (null);
            }
            ::dup2 (2, 1);
        }

        void send (const juce::String& line)
        {
            // One lock covers the whole line, since write() may take only part of it and another
            // sender's text must not land between the pieces.
            const std::lock_guard<std::mutex> guard (writeLock);
            const auto text = line.toStdString() + "\n";
            size_t written = 0;
            while (written < text.size())
            {
                const auto n = ::write (outFd, text.data() + written, text.size() - written);
                if (n <= 0 && errno != EINTR)
                    return;
                if (n > 0)
                    written += (size_t) n;
            }
        }

        // Returns one line without its newline and keeps the rest in pending for the next call. If
        // a read brings "getstate\nedi", the caller gets "getstate" and "edi" waits for more
        // bytes. A last piece with no newline is dropped when the input ends. pending has no lock,
        // so only one thread may call this.
        bool receive (juce::String& line)
        {
            for (;;)
            {
                const auto newline = pending.find ('\n');
                if (newline != std::string::npos)
                {
                    line = juce::String::fromUTF8 (pending.data(), (int) newline);
                    pending.erase (0, newline + 1);
                    return true;
                }
                char buffer[8192];
                const auto n = ::read (inFd, buffer, sizeof (buffer));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return false;
                pending.append (buffer, (size_t) n);
            }
        }

    private:
        int inFd = -1, outFd = -1;
        std::mutex writeLock;
        std::string pending;
    };

    //==============================================================================
    /** Waits for the engine's requests and processes one block for each. */
    class AudioServer : public juce::Thread
    {
    public:
        AudioServer (HostSharedBlock& b, juce::AudioPluginInstance& p)
            : juce::Thread ("plug-in host audio"), shared (b), plugin (p)
        {
            parameters = plugin.getParameters();
        }

        ~AudioServer() override
        {
            shared.quit = 1;
            SharedFutex::wakeAll (shared.request);
            stopThread (2000);
        }

        /** Message thread: stops processing while the plug-in is prepared again. */
        void prepare (double rate, int blockSize)
        {
            // This clears allowed before testing busy, while run() sets busy before testing
            // allowed, so one side must see the other: either the block is skipped or this waits
            // for it to finish. With either order reversed, prepareToPlay() could overlap
            // processBlock().
            allowed = false;
            while (busy.load())
                juce::Thread::yield();

            plugin.prepareToPlay (rate, blockSize);
            allowed = true;
        }

        void run() override
        {
            AudioThreads::raiseCurrentThread();
            juce::MidiBuffer midi;
            // The plug-in works in place, so the buffer has room for the larger of its two sides:
            // 1 input and 2 outputs give 2 channels, within the limit of the shared block.
            const int channels = juce::jmin (HostSharedBlock::maxChannels,
                                             juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()));
            float* outputs[HostSharedBlock::maxChannels] {};
            for (int ch = 0; ch < channels; ++ch)
                outputs[ch] = shared.output[ch];

            auto last = shared.request.load();
            while (! threadShouldExit() && shared.quit.load() == 0)
            {
                // The wait can also end without a new request; the loop then just tests the exit
                // flags again.
                SharedFutex::wait (shared.request, last, 200000000);
                const auto current = shared.request.load (std::memory_order_acquire);
                if (current == last)
                    continue;
                // If the counter went from 7 to 9 since the last block, only 9 is answered, with
                // what the block holds now.
                last = current;

                // Both counts come from the other process and size the copy below, so they are
                // limited first: a negative count becomes 0, and one above maxBlock becomes
                // maxBlock.
                const int n = juce::jlimit (0, HostSharedBlock::maxBlock, shared.numSamples.load());
                const int sent = juce::jlimit (0, HostSharedBlock::maxChannels, shared.numChannels.load());
                // The input is copied before allowed is tested, so a block that is not processed,
                // such as one before the first prepare, gives back the channels sent unchanged.
                for (int ch = 0; ch < sent; ++ch)
                    std::memcpy (shared.output[ch], shared.input[ch], sizeof (float) * (size_t) n);

                busy = true;
                if (allowed.load() && n > 0)
                {
                    applyEngineParameters();
                    juce::AudioBuffer<float> buffer (outputs, channels, n);
                    midi.clear();
                    plugin.processBlock (buffer, midi);
                }
                busy = false;

                // The release order makes the output samples visible to an engine that reads this
                // number with acquire. It is stored for skipped blocks too, so the engine is not
                // left waiting.
                shared.done.store (current, std::memory_order_release);
                SharedFutex::wakeAll (shared.done);
            }
        }

    private:
        // Audio thread, before a block is processed. The shared flag spares a scan of the list
        // when nothing changed. It is cleared before the scan, and each parameter's flag before
        // its value is read, so a flag raised meanwhile is kept for a later block instead of being
        // wiped.
        void applyEngineParameters()
        {
            if (shared.parametersDirty.exchange (0) == 0)
                return;
            const int count = juce::jmin (parameters.size(), HostSharedBlock::maxParameters);
            for (int i = 0; i < count; ++i)
                if (shared.parameters[i].engineDirty.exchange (0) != 0)
                    parameters[i]->setValue (shared.parameters[i].engineValue.load());
        }

        HostSharedBlock& shared;
        juce::AudioPluginInstance& plugin;
        juce::Array<juce::AudioProcessorParameter*> parameters;
        std::atomic<bool> allowed { false }, busy { false };
    };

    //==============================================================================
    /** The plug-in's editor as a window of this process, kept above the
        program's window it is a transient of. */
    class EditorWindow : public juce::DocumentWindow
    {
    public:
        EditorWindow (juce::AudioProcessorEditor* editor, const juce::String& title, std::function<void()> onClose)
            : DocumentWindow (title, juce::Colours::darkgrey, DocumentWindow::closeButton),
              closed (std::move (onClose))
        {
            setUsingNativeTitleBar (true);
            // The window takes ownership of the editor and follows its size, so destroying the
            // window deletes the editor.
            setContentOwned (editor, true);
            setResizable (editor->isResizable(), false);
            centreWithSize (getWidth(), getHeight());
            addToDesktop();   // a window to give the hint to before it shows
        }

        void placeAbove (unsigned long parentWindow)
        {
            if (parentWindow == 0 || getPeer() == nullptr)
                return;
            // Window ids are the X server's, so a connection of our own can set the hint.
            if (auto* display = ::XOpenDisplay (nullptr))
            {
                const auto own = (::Window) (juce::pointer_sized_uint) getPeer()->getNativeHandle();
                ::XSetTransientForHint (display, own, (::Window) parentWindow);
                ::XFlush (display);
                ::XCloseDisplay (display);
            }
        }

        void closeButtonPressed() override
        {
            if (closed)
                closed();
        }

    private:
        std::function<void()> closed;
    };

    //==============================================================================
    class Host : private juce::Timer
    {
    public:
        Host (Channel& c, HostSharedBlock& b, std::unique_ptr<juce::AudioPluginInstance> p)
            : channel (c), shared (b), plugin (std::move (p))
        {
            // The buses are enabled before the audio thread starts because its run() takes the
            // channel count once, at the beginning.
            plugin->enableAllBuses();
            audio = std::make_unique<AudioServer> (shared, *plugin);
            publishParameters();
            // Ten times a second: a parameter moved inside the plug-in reaches the shared block
            // within about 100 ms while the message thread is free.
            startTimerHz (10);
        }

        ~Host() override
        {
            stopTimer();
            editorWindow.reset();
            audio.reset();
            plugin->releaseResources();
        }

        void start()
        {
            audio->startThread (juce::Thread::Priority::highest);
        }

        juce::String describe() const
        {
            auto* info = new juce::DynamicObject();
            info->setProperty ("name", plugin->getName());
            info->setProperty ("inputs", plugin->getTotalNumInputChannels());
            info->setProperty ("outputs", plugin->getTotalNumOutputChannels());
            info->setProperty ("latency", plugin->getLatencySamples());
            info->setProperty ("hasEditor", plugin->hasEditor());

            juce::Array<juce::var> list;
            for (auto* p : plugin->getParameters())
            {
                auto* entry = new juce::DynamicObject();
                entry->setProperty ("name", p->getName (64));
                entry->setProperty ("label", p->getLabel());
                entry->setProperty ("default", p->getDefaultValue());
                entry->setProperty ("value", p->getValue());
                entry->setProperty ("steps", p->getNumSteps());
                list.add (juce::var (entry));
                // Stops at the same limit as publishParameters(), so entry i here describes
                // shared.parameters[i].
                if (list.size() == HostSharedBlock::maxParameters)
                    break;
            }
            info->setProperty ("parameters", list);
            return juce::JSON::toString (juce::var (info), true);
        }

        /** Message thread: one request of the engine. */
        void handle (const juce::String& line)
        {
            // Payloads are base64, so splitting at spaces cannot cut one: "prepare 48000 512"
            // gives the rate 48000 and the block size 512.
            const auto words = juce::StringArray::fromTokens (line, " ", "");
            const auto& command = words[0];

            if (command == "prepare")
            {
                audio->prepare (words[1].getDoubleValue(), words[2].getIntValue());
                channel.send ("prepared");
            }
            else if (command == "getstate")
            {
                juce::MemoryBlock state;
                plugin->getStateInformation (state);
                channel.send ("state " + encode (state));
            }
            else if (command == "setstate")
            {
                const auto state = decodeData (words[1]);
                plugin->setStateInformation (state.getData(), (int) state.getSize());
                // Publishes the restored values before "ok", so the engine need not wait for the
                // next timer tick to see them.
                publishParameters();
                channel.send ("ok");
            }
            else if (command == "editor")
            {
                // The window id is hexadecimal: "editor 1f" means window 31. Its answers reach the
                // engine's onEditorShown callback, not request(), and "close-editor" has no
                // answer, so both lines belong in post().
                openEditor (words[1].getHexValue64());
            }
            else if (command == "close-editor")
            {
                editorWindow.reset();
            }
            else
            {
                channel.send ("unknown");
            }
        }

    private:
        void openEditor (juce::int64 parentWindow)
        {
            if (editorWindow == nullptr)
            {
                auto* editor = plugin->hasEditor() ? plugin->createEditorIfNeeded() : nullptr;
                if (editor == nullptr)
                {
                    channel.send ("editor-none");
                    return;
                }
                editorWindow = std::make_unique<EditorWindow> (editor, plugin->getName(), [this]
                {
                    // Put off to the message loop so that the window is destroyed after its close
                    // button handler has returned. The engine is told only once the window is
                    // gone.
                    juce::MessageManager::callAsync ([this] { editorWindow.reset(); channel.send ("editor-closed"); });
                });
            }
            editorWindow->placeAbove ((unsigned long) parentWindow);
            editorWindow->setVisible (true);
            editorWindow->toFront (true);
            channel.send ("editor-open");
        }

        void publishParameters()
        {
            const auto& list = plugin->getParameters();
            const int count = juce::jmin (list.size(), HostSharedBlock::maxParameters);
            for (int i = 0; i < count; ++i)
                shared.parameters[i].hostValue.store (list[i]->getValue());
            shared.numParameters = count;
        }

        void timerCallback() override
        {
            publishParameters();
            const int latency = plugin->getLatencySamples();
            // The shared value doubles as the last one reported, so a line goes out only on a
            // change: going from 0 to 256 sends "latency 256" once.
            if (latency != shared.latencySamples.load())
            {
                shared.latencySamples = latency;
                channel.send ("latency " + juce::String (latency));
            }
        }

        Channel& channel;
        HostSharedBlock& shared;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        std::unique_ptr<AudioServer> audio;
        std::unique_ptr<EditorWindow> editorWindow;
    };

    /** Reads the engine's requests and hands them to the message thread; when
        the engine goes, the process goes, even if the plug-in holds the
        message thread. */
    class RequestReader : public juce::Thread
    {
    public:
        RequestReader (Channel& c, std::function<void (const juce::String&)> h)
            : juce::Thread ("plug-in host requests"), channel (c), handler (std::move (h)) {}

        void run() override
        {
            juce::String line;
            // Requests are carried out on the message thread, in the order read. The lambda holds
            // copies of handler and line, because this loop may overwrite line before the lambda
            // runs.
            while (channel.receive (line))
                juce::MessageManager::callAsync ([h = handler, line] { h (line); });

            juce::MessageManager::getInstance()->stopDispatchLoop();
            // A plug-in stuck on the message thread must not keep the process alive.
            juce::Thread::sleep (3000);
            ::_exit (0);
        }

    private:
        Channel& channel;
        std::function<void (const juce::String&)> handler;
    };
}

// Returns 1 when the block, the description or the plug-in cannot be used, after sending "failed"
// with the reason. Once it serves, it does not return: the process ends through _exit(0), so the
// destructors of Host and the shared memory do not run.
int PluginHostServer::run (const juce::String& sharedBlockName, const juce::String& descriptionText)
{
    Channel channel;

    HostSharedMemory memory;
    if (! memory.open (sharedBlockName.toStdString()))
    {
        channel.send ("failed " + encode (juce::String ("no shared block ") + sharedBlockName));
        return 1;
    }

    juce::PluginDescription description;
    const auto xml = juce::parseXML (decodeText (descriptionText));
    if (xml == nullptr || ! description.loadFromXml (*xml))
    {
        channel.send ("failed " + encode (juce::String ("bad plug-in description")));
        return 1;
    }

    // Loading plug-ins, timers and windows need JUCE's message manager, so it is set up first, on
    // the thread that later runs the dispatch loop.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    juce::String error;
    // The rate and block size are only starting values; AudioServer processes nothing until a
    // "prepare" line brings the engine's own.
    auto instance = formats.createPluginInstance (description, 48000.0, 512, error);
    if (instance == nullptr)
    {
        channel.send ("failed " + encode (error.isNotEmpty() ? error : juce::String ("cannot load")));
        return 1;
    }

    {
        Host host (channel, *memory.get(), std::move (instance));
        // The audio thread is started before "ready" goes out, because the engine may send blocks
        // once it has read that line.
        host.start();
        channel.send ("ready " + encode (host.describe()));

        // Requests that arrive before this thread starts stay unread in the channel. The lambda
        // may hold host by reference because this scope is left only through _exit.
        RequestReader reader (channel, [&host] (const juce::String& line) { host.handle (line); });
        reader.startThread();
        juce::MessageManager::getInstance()->runDispatchLoop();
        ::_exit (0);   // the plug-in's own teardown is not worth waiting for
    }
}
