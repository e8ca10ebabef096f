/*
 * Measures how loud a sound clip is, works out the gain that brings it towards a target, and keeps
 * both in an XML file. measureLater() queues clips for one background worker, which decodes and
 * meters each with measure() and hands the figures to store(). storedGainDb() gives the kept gain
 * back only while the clip still matches the stamp saved with it. The queue and the file have a
 * lock each, and neither is held while a clip is decoded, so queueing and lookups need not wait
 * for a measurement.
 */
#include "Loudness/ClipLoudness.h"
#include "Loudness/LoudnessMeter.h"
#include "App/AtomicWrite.h"
#include "App/ProgramFolder.h"
#include "App/SafeXml.h"
#include "CheerBoard/ClipPlayer.h"
#include "CheerBoard/SoundLibrary.h"

#include <cmath>
#include <condition_variable>
#include <mutex>

namespace
{
    constexpr double decodeRate = 48000.0;

    std::mutex storeLock;   // the figures file: one reader or writer at a time

    juce::File storeFile()
    {
        return getProgramFile (juce::String ("setting/") + ClipLoudness::fileName);
    }

    // A clip below the sound root is kept under its relative path with forward slashes, as in
    // "horns/a.mp3", so its entry still fits when the whole root moves. Any other clip goes by its
    // full path.
    juce::String keyOf (const juce::File& clip)
    {
        const auto root = SoundLibrary::getSoundRoot();
        return clip.isAChildOf (root) ? clip.getRelativePathFrom (root).replaceCharacter ('\\', '/') : clip.getFullPathName();
    }

    /** What tells a replaced file: its size, its time (whole seconds on many
        file systems) and a hash of its start. */
    juce::String stampOf (const juce::File& clip)
    {
        juce::MemoryBlock start;
        if (juce::FileInputStream in (clip); in.openedOk())
            in.readIntoMemoryBlock (start, 65536);
        // Compared as one text, so a change to the order or form of these parts makes the stored
        // stamps stop matching, and those clips have no gain until measured again.
        return juce::String (clip.getSize()) + ":" + juce::String (clip.getLastModificationTime().toMilliseconds()) + ":"
             + juce::String::toHexString ((juce::int64) juce::DefaultHashFunctions::generateHash (start.toBase64Encoding(), 0x7fffffff));
    }

    std::unique_ptr<juce::XmlElement> loadStore()
    {
        const auto file = storeFile();
        auto xml = file.existsAsFile() ? SafeXml::parse (file.loadFileAsString()) : nullptr;
        // An absent file, one that does not parse or one with another root tag gives an empty
        // store, so callers need no null check. They must hold storeLock.
        return xml != nullptr && xml->hasTagName ("clips") ? std::move (xml) : std::make_unique<juce::XmlElement> ("clips");
    }

    void store (const juce::File& clip, const ClipLoudness::Figures& f)
    {
        // Held from loading to writing: two writers working from the same old content would lose
        // one of the entries.
        const std::lock_guard<std::mutex> sl (storeLock);
        auto xml = loadStore();
        const auto key = keyOf (clip);
        auto* e = xml->getChildByAttribute ("path", key);
        if (e == nullptr)
            e = xml->createNewChildElement ("clip");
        e->setAttribute ("path", key);
        e->setAttribute ("stamp", stampOf (clip));
        e->setAttribute ("lufs", juce::String (f.integrated, 2));
        e->setAttribute ("peak", juce::String (f.truePeak, 2));
        // Saved ready for use: storedGainDb() returns this number and does not work it out again
        // from the two figures above.
        e->setAttribute ("gain", juce::String (ClipLoudness::gainDbFor (f), 2));
        storeFile().getParentDirectory().createDirectory();
        writeTextFileAtomically (storeFile(), xml->toString());
    }

    /** One worker for every measurement; it ends when there is nothing left. */
    class Measurer
    {
    public:
        void add (const juce::Array<juce::File>& clips)
        {
            const std::lock_guard<std::mutex> sl (lock);
            // Only waiting clips count as duplicates. The one being measured has left the queue
            // and can be queued again.
            for (const auto& c : clips)
                if (! queue.contains (c))
                    queue.add (c);
            if (! running)
            {
                // Set before the launch and under the lock, so a second add() cannot start another
                // worker.
                running = true;
                juce::Thread::launch ([this] { work(); });
            }
        }

        bool waitUntilDone (int timeoutMs)
        {
            std::unique_lock<std::mutex> sl (lock);
            // True at once when no worker runs, false when the time is up first.
            return done.wait_for (sl, std::chrono::milliseconds (timeoutMs), [this] { return ! running; });
        }

    private:
        void work()
        {
            for (;;)
            {
                juce::File clip;
                {
                    const std::lock_guard<std::mutex> sl (lock);
                    if (queue.isEmpty())
                    {
                        // Cleared under the same lock as the check for an empty queue: add()
                        // either finds the worker still running, which then takes the new clip, or
                        // starts a new one. No clip is left behind.
                        running = false;
                        done.notify_all();
                        return;
                    }
                    clip = queue.removeAndReturn (0);
                }
                if (const auto figures = ClipLoudness::measure (clip))
                    store (clip, *figures);
            }
        }

        std::mutex lock;
        std::condition_variable done;
        juce::Array<juce::File> queue;
        bool running = false;
    };

    /** Never destroyed: a measurement still running when the process ends
        must not find its queue gone. */
    Measurer& measurer()
    {
        static auto* m = new Measurer();
        return *m;
    }
}

std::optional<ClipLoudness::Figures> ClipLoudness::measure (const juce::File& clip)
{
    const auto program = ClipPlayer::findPlayerProgram();
    if (program == juce::File() || ! clip.existsAsFile())
        return std::nullopt;

    // mpg123 decodes to raw 32-bit float stereo at one rate on its standard output.
    juce::ChildProcess decoder;
    // The rate given here must be the one the meter is made with. Only standard output is asked
    // for, as messages mixed into it would be read as samples.
    if (! decoder.start (juce::StringArray { program.getFullPathName(), "-q", "-s", "-e", "f32", "-r",
                                             juce::String ((int) decodeRate), "--stereo", clip.getFullPathName() },
                         juce::ChildProcess::wantStdOut))
        return std::nullopt;

    LoudnessMeter meter (decodeRate);
    std::vector<char> bytes (1 << 16);
    size_t carried = 0;   // bytes of a partial frame kept for the next read
    juce::int64 frames = 0;
    for (;;)
    {
        const auto got = decoder.readProcessOutput (bytes.data() + carried, (int) (bytes.size() - carried));
        if (got <= 0)
            break;
        const auto total = carried + (size_t) got;
        // A frame is 8 bytes and a read may end inside one: 5 bytes carried and 1000 read make 125
        // whole frames, with 5 bytes moved to the front for the next read. Less than a frame is
        // carried each time, so there is always room to read.
        const auto whole = total / (2 * sizeof (float));
        std::vector<float> samples (whole * 2);
        std::memcpy (samples.data(), bytes.data(), whole * 2 * sizeof (float));
        meter.addFrames (samples.data(), whole);
        frames += (juce::int64) whole;
        carried = total - whole * 2 * sizeof (float);
        std::memmove (bytes.data(), bytes.data() + whole * 2 * sizeof (float), carried);
    }
    decoder.waitForProcessToFinish (5000);

    // A decoder that fails partway has already fed the meter, so its exit code decides whether the
    // figures count.
    if (frames == 0 || decoder.getExitCode() != 0)
        return std::nullopt;

    // A clip too short or too quiet for an integrated value is left as it is.
    const auto integrated = meter.getIntegrated();
    if (integrated <= LoudnessMeter::minusInfinity)
        return std::nullopt;
    return Figures { integrated, meter.getTruePeak() };
}

// The smaller of the wanted gain and the room below the peak limit wins, within maxGainDb either
// way. Wanting +6 dB with 2 dB of room gives 2 dB, if maxGainDb allows it. A peak already over the
// limit makes the room negative and turns the clip down.
float ClipLoudness::gainDbFor (const Figures& f)
{
    const auto wanted = targetLufs - f.integrated;
    const auto room = maxPeakDb - f.truePeak;   // never pushed over the peak limit
    return juce::jlimit (-maxGainDb, maxGainDb, juce::jmin (wanted, juce::jmax (room, -maxGainDb)));
}

// Each call parses the store and, for a known path, reads the start of the clip for its stamp, so
// this is disk work that does not belong on the audio thread.
std::optional<float> ClipLoudness::storedGainDb (const juce::File& clip)
{
    const std::lock_guard<std::mutex> sl (storeLock);
    const auto xml = loadStore();
    if (const auto* e = xml->getChildByAttribute ("path", keyOf (clip)))
        if (e->getStringAttribute ("stamp") == stampOf (clip) && e->hasAttribute ("gain"))
            return (float) e->getDoubleAttribute ("gain");
    return std::nullopt;
}

void ClipLoudness::measureLater (const juce::Array<juce::File>& clips)
{
    if (! clips.isEmpty())
        measurer().add (clips);
}

// Waits for the whole queue, including clips that other callers added.
bool ClipLoudness::waitUntilMeasured (int timeoutMs)
{
    return measurer().waitUntilDone (timeoutMs);
}
