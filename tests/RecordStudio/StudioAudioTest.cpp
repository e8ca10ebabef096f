// The studio on the test environment's Pulse server: the fake microphone is a
// 1 kHz tone on the default source, the fake speakers the default sink. The
// cells are driven through their buttons, as a user would.

#include "RecordStudio/UI/RecordStudioPanel.h"
#include "StudioTestSupport.h"
#include "support/ProgramProcess.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>
#include <csignal>

using namespace StudioTest;

namespace
{
    juce::String env (const char* name, const char* fallback)
    {
        return juce::SystemStats::getEnvironmentVariable (name, fallback);
    }

    /** Sets the server's default source or sink for a test and puts the usual one back afterwards. */
    class ScopedDefault
    {
    public:
        // The name to put back is passed in, not asked from the server, so the destructor sets
        // that device even if another was the default before. The kind completes the pactl
        // command: "source" gives "set-default-source".
        ScopedDefault (const char* kind, const juce::String& name, const juce::String& usual)
            : command (juce::String ("set-default-") + kind), previous (usual)
        {
            set (name);
        }

        ~ScopedDefault() { set (previous); }

    private:
        void set (const juce::String& name)
        {
            runCommand ({ "pactl", command, name });
            // PipeWire applies a new default a little after acknowledging it.
            const auto getter = command.replace ("set-", "get-");
            // Asks with the matching command, "get-default-source" for "set-default-source", until
            // the answer is the new name. The result is dropped, so after three seconds the test
            // goes on either way. The destructor comes through here too and waits in the same way.
            runMessageLoopUntil ([&] { return runCommand ({ "pactl", getter }) == name; }, 3000);
        }

        juce::String command, previous;
    };

    /** Presses record, lets it record, presses it again; returns whether both took effect. */
    bool recordTake (RecordCell& cell, int milliseconds)
    {
        auto& demo = cell.getPlaybackDemo();
        cell.getRecordButton().triggerClick();
        // triggerClick only posts the click; the recording starts while the message loop runs, so
        // the state has to be waited for.
        if (! runMessageLoopUntil ([&] { return demo.isRecording(); }, 5000))
            return false;

        runFor (milliseconds);
        cell.getRecordButton().triggerClick();
        // Both conditions are needed: the end of the recording alone does not show that the take
        // can be used.
        return runMessageLoopUntil ([&] { return ! demo.isRecording() && demo.hasTake(); }, 5000);
    }

    /** A take of the fake microphone: FLAC, 44.1 kHz, two 16-bit channels, the 1 kHz tone in each. */
    void expectMicrophoneTone (const juce::File& file, double seconds)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        const auto take = readTake (file);
        EXPECT_EQ (take.formatName, "FLAC file");
        EXPECT_EQ (take.sampleRate, 44100.0);
        EXPECT_EQ (take.channels, 2);
        EXPECT_EQ (take.bitsPerSample, 16);
        // A take may be up to 0.7 s shorter or 0.4 s longer than asked, for starting and stopping
        // the device: 2 s accepts anything between 1.3 and 2.4 s.
        EXPECT_GT (take.seconds(), seconds - 0.7);
        EXPECT_LT (take.seconds(), seconds + 0.4);

        for (int channel = 0; channel < 2; ++channel)
        {
            // Half a second from 0.2 s: whole cycles of every frequency checked.
            const auto tone = take.amplitude (channel, 1000.0, 0.2, 0.5);
            // The tone has to be clearly there and the other frequencies below a twentieth of it:
            // a tone of 0.4 allows them less than 0.02. Noise or a distorted recording would fail
            // the second check.
            EXPECT_GT (tone, 0.1) << "channel " << channel;
            for (const auto other : { 500.0, 1500.0, 3000.0 })
                EXPECT_LT (take.amplitude (channel, other, 0.2, 0.5), tone / 20) << "channel " << channel << ", " << other << " Hz";
        }
    }

    // A file that cannot be read gives an empty block, which then differs from the bytes stored
    // for a real take.
    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data;
    }
}

TEST (StudioAudio, ThreeTracksRecordTheMicrophoneOneAfterAnotherEachIntoItsOwnFile)
{
    ASSERT_TRUE (env ("PULSE_SERVER", "").isNotEmpty()) << "needs the test audio server";
    // The locals are destroyed in reverse order: the page goes first, then the folder it records
    // into, then the microphone helper, and the default source is put back last.
    const ScopedDefault source ("source", env ("ZUV_FAKE_MIC", "fake_mic"), env ("ZUV_FAKE_MIC", "fake_mic"));
    const AwakeMicrophone microphone;
    TempProgramFolder home;
    RecordStudioPanel page;
    page.setSize (760, 700);

    // The lengths differ, so the 2 s take cannot pass for the 1 s one, whose upper bound is 1.4 s.
    const int lengths[] = { 2000, 1000, 1500 };
    std::vector<juce::MemoryBlock> files;

    for (int track = 0; track < 3; ++track)
    {
        // Cells count from 0 but file names from 1: cell 0 records into wav/rec1.flac.
        ASSERT_TRUE (recordTake (page.getCell (track), lengths[track])) << "track " << track + 1;
        const auto file = home.file ("wav/rec" + juce::String (track + 1) + ".flac");
        expectMicrophoneTone (file, lengths[track] / 1000.0);

        // The tracks recorded before are untouched.
        for (int earlier = 0; earlier < track; ++earlier)
            EXPECT_EQ (bytesOf (home.file ("wav/rec" + juce::String (earlier + 1) + ".flac")), files[(size_t) earlier])
                << "track " << earlier + 1 << " changed while track " << track + 1 << " recorded";
        // Stored only after the comparison, so that entry n holds the bytes of track n when later
        // rounds check it.
        files.push_back (bytesOf (file));

        EXPECT_EQ (page.getCell (track).getPlaybackDemo().getThumbnailComp().getRecordManager().getCurrentAudioDevice(), nullptr)
            << "the capture device closes with the recording";
    }
}

TEST (StudioAudio, MonoMicrophoneRecordsIntoBothChannels)
{
    ASSERT_TRUE (env ("PULSE_SERVER", "").isNotEmpty()) << "needs the test audio server";

    // A one-channel source carrying the fake microphone's tone.
    const auto module = runCommand ({ "pactl", "load-module", "module-remap-source", "source_name=zuv_mono_mic",
                                      "master=" + env ("ZUV_FAKE_MIC", "fake_mic"), "channels=1", "channel_map=mono" });
    // Loading a module prints its index, which is what unload-module needs at the end. No output
    // means that it was not loaded.
    ASSERT_TRUE (module.isNotEmpty());
    EXPECT_TRUE (runCommand ({ "sh", "-c", "pactl list short sources | grep zuv_mono_mic" }).contains ("1ch"));

    {
        // The inner block puts the default source back and destroys the cell before the module
        // that provides the mono source is unloaded.
        const ScopedDefault source ("source", "zuv_mono_mic", env ("ZUV_FAKE_MIC", "fake_mic"));
        const AwakeMicrophone microphone;
        TempProgramFolder home;
        RecordCell cell ("rec2.flac");
        cell.setSize (700, 200);

        ASSERT_TRUE (recordTake (cell, 1500));
        expectMicrophoneTone (home.file ("wav/rec2.flac"), 1.5);

        const auto take = readTake (home.file ("wav/rec2.flac"));
        // Nearly equal amplitudes show that the single channel went into both at the same level,
        // not into one side or split unevenly.
        EXPECT_NEAR (take.amplitude (0, 1000.0, 0.2, 0.5), take.amplitude (1, 1000.0, 0.2, 0.5), 0.01);
    }

    runCommand ({ "pactl", "unload-module", module });
}

TEST (StudioAudio, PlaybackReachesTheDefaultSinkAndPlayAfterTheEndStartsAgain)
{
    ASSERT_TRUE (env ("PULSE_SERVER", "").isNotEmpty()) << "needs the test audio server";
    const auto speakers = env ("ZUV_FAKE_SPEAKERS", "fake_speakers");
    const ScopedDefault sink ("sink", speakers, speakers);
    const ScopedDefault source ("source", env ("ZUV_FAKE_MIC", "fake_mic"), env ("ZUV_FAKE_MIC", "fake_mic"));
    const AwakeMicrophone microphone;
    TempProgramFolder home;
    RecordCell cell ("rec1.flac");
    cell.setSize (700, 200);
    auto& demo = cell.getPlaybackDemo();

    ASSERT_TRUE (recordTake (cell, 1500));
    // The measured length, not the 1500 ms asked for, is the basis of the time limit and the
    // expected tone below.
    const auto takeSeconds = readTake (home.file ("wav/rec1.flac")).seconds();

    // What a program recording the speakers hears, from before the first play.
    const auto heard = home.file ("heard.raw");
    // A sink's monitor source carries what is played to it. With exec, parec takes the place of
    // the shell, so the signal sent later reaches parec itself.
    ProgramProcess recorder ({ "/bin/sh", "-c", "exec parec --device=" + speakers + ".monitor --raw --format=float32le"
                                                " --rate=44100 --channels=2 --latency-msec=10 > '" + heard.getFullPathName() + "'" }, {});
    // Gives the recorder time to connect, so that the start of the first play is not missed.
    runFor (300);

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round == 0 ? "first play" : "play after the end");
        cell.getPlayButton().triggerClick();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return demo.isPlaybackDeviceOpen(); }, 5000));
        EXPECT_FALSE (cell.getRecordButton().isEnabled());

        // At the end of the take the cell closes the device by itself; until
        // then the marker shows where the take plays, moving with it.
        auto& view = demo.getThumbnailComp();
        float firstX = -1.0f, furthestX = -1.0f;
        // The wait also does the measuring: each time the condition is checked it notes the
        // marker's position, and it ends when the cell has closed the device. A 1.5 s take gets
        // 5.5 s for this.
        ASSERT_TRUE (runMessageLoopUntil ([&]
        {
            if (view.isMarkerVisible())
            {
                if (firstX < 0.0f)
                    firstX = view.getMarkerX();
                furthestX = juce::jmax (furthestX, view.getMarkerX());
            }
            return ! demo.isPlaybackDeviceOpen();
        }, (int) (takeSeconds * 1000) + 4000));
        EXPECT_GE (firstX, 0.0f) << "no marker while the take played";
        // The marker has to cover at least half the take's width; for 1.5 s that is 0.75 s worth
        // of pixels. A marker that appears but stands still fails.
        EXPECT_GT (furthestX, firstX + 0.5f * (float) (takeSeconds * DemoThumbnailComp::pixelsPerSecond))
            << "marker from " << firstX << " to " << furthestX;
        EXPECT_TRUE (cell.getRecordButton().isEnabled());
        runFor (300);
    }

    // The recorder is stopped and waited for before its file is read, so that everything it had
    // still to write is there.
    recorder.sendSignal (SIGINT);
    recorder.waitForExit (3000);

    // The tone, in both channels, for as long as the take twice over.
    std::vector<float> samples;
    {
        juce::MemoryBlock data;
        heard.loadFileAsData (data);
        // The file has no header, only interleaved floats. The integer division drops an
        // incomplete last sample, and the copy below uses the rounded size.
        samples.resize (data.getSize() / sizeof (float));
        std::memcpy (samples.data(), data.getData(), samples.size() * sizeof (float));
    }
    // Filled in by hand so that the helpers for takes can be used on it. Rate and channel count
    // must agree with the options given to parec above.
    Take monitor;
    monitor.sampleRate = 44100;
    monitor.channels = 2;
    monitor.samples = std::move (samples);

    double toneSeconds[2] {};
    // Walks through the recording in steps of 50 ms, each holding 50 whole cycles of the tone, and
    // adds up the steps in which it is heard. The condition keeps the last step inside the
    // recording.
    for (double t = 0; t + 0.05 <= monitor.seconds(); t += 0.05)
        for (int channel = 0; channel < 2; ++channel)
            if (monitor.amplitude (channel, 1000.0, t, 0.05) > 0.1)
                toneSeconds[channel] += 0.05;

    // Two plays of a 1.5 s take give about 3 s of tone. Had the second play begun at the end of
    // the take, only about 1.5 s would be heard.
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_NEAR (toneSeconds[channel], 2 * takeSeconds, 0.5) << "channel " << channel << " of " << monitor.seconds() << " s heard";
}

TEST (StudioAudio, TrackFileThatCannotBeCreatedLeavesTheCellIdleAndSaysSo)
{
    ASSERT_TRUE (env ("PULSE_SERVER", "").isNotEmpty()) << "needs the test audio server";
    TempProgramFolder home;
    const auto blocked = home.file ("wav/rec3.flac");
    // Creates a folder with the track file's name and a file inside it, so no file can be created
    // at that path.
    ASSERT_TRUE (blocked.getChildFile ("keep").create());

    RecordCell cell ("rec3.flac");
    cell.setSize (700, 200);
    cell.getRecordButton().triggerClick();

    const auto alert = takeAlert();
    EXPECT_TRUE (alert.startsWith (utf8 ("提示. "))) << alert;
    EXPECT_TRUE (alert.contains (blocked.getFullPathName())) << alert;
    // The cell has to be back in the state of a new one: no device open, nothing to play or save,
    // and ready to record again.
    EXPECT_FALSE (cell.getPlaybackDemo().isRecording());
    EXPECT_EQ (cell.getPlaybackDemo().getThumbnailComp().getRecordManager().getCurrentAudioDevice(), nullptr);
    EXPECT_FALSE (cell.getPlayButton().isEnabled());
    EXPECT_FALSE (cell.getSaveButton().isEnabled());
    EXPECT_TRUE (cell.getRecordButton().isEnabled());
}

TEST (StudioAudio, RecordingFollowsTheDefaultSourceWhenTheUserPicksAnother)
{
    ASSERT_TRUE (env ("PULSE_SERVER", "").isNotEmpty()) << "needs the test audio server";

    // A second, silent microphone, as when the engine makes its card's microphone the default.
    const auto sinkModule = runCommand ({ "pactl", "load-module", "module-null-sink", "sink_name=zuv_quiet" });
    // Listens to the monitor of the null sink above, to which the test plays nothing. It depends
    // on that sink, so it is unloaded first at the end.
    const auto sourceModule = runCommand ({ "pactl", "load-module", "module-remap-source", "source_name=zuv_quiet_mic",
                                            "master=zuv_quiet.monitor" });
    ASSERT_TRUE (sinkModule.isNotEmpty() && sourceModule.isNotEmpty());

    {
        const auto mic = env ("ZUV_FAKE_MIC", "fake_mic");
        const ScopedDefault source ("source", mic, mic);
        const AwakeMicrophone microphone;
        TempProgramFolder home;
        RecordCell cell ("rec1.flac");
        cell.setSize (700, 200);
        auto& demo = cell.getPlaybackDemo();

        // Pressed by hand and not through recordTake, because the default source has to change in
        // the middle of the take.
        cell.getRecordButton().triggerClick();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return demo.isRecording(); }, 5000));
        runFor (1500);
        {
            // Lasts only for this inner block. At its end the first microphone becomes the default
            // again while the recording still runs, so the tone may return before the take ends.
            const ScopedDefault quiet ("source", "zuv_quiet_mic", mic);
            runFor (3000);
        }
        cell.getRecordButton().triggerClick();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! demo.isRecording(); }, 5000));

        // The tone first, then half a second or more of silence: the stream moved.
        const auto take = readTake (home.file ("wav/rec1.flac"));
        // toneUntil stays at -1 until the tone is first heard, so silence at the very start is not
        // counted. The longest silent stretch is kept, not the last one, as the tone can come
        // back; ten silent steps of 0.05 s in a row make the 0.5 s needed.
        double toneUntil = -1, longestSilence = 0, silence = 0;
        for (double t = 0; t + 0.05 <= take.seconds(); t += 0.05)
        {
            if (take.amplitude (0, 1000.0, t, 0.05) > 0.1)
            {
                toneUntil = t;
                silence = 0;
            }
            else if (toneUntil >= 0)
            {
                silence += 0.05;
                longestSilence = juce::jmax (longestSilence, silence);
            }
        }
        EXPECT_GE (toneUntil, 0.5) << "the first microphone was recorded";
        EXPECT_GE (longestSilence, 0.5) << "the recording moved to the new default (take of " << take.seconds() << " s)";
    }

    runCommand ({ "pactl", "unload-module", sourceModule });
    runCommand ({ "pactl", "unload-module", sinkModule });
}
