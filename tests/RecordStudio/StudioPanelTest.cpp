// The studio's page in a real window under Xvfb: the buttons' shapes, colours
// and enabled states through a take's life, seeking by clicking into the
// waveform, saving, the failure messages, and a screenshot with three takes.
// Recording and playing use the test environment's Pulse server.

#include "RecordStudio/UI/RecordStudioPanel.h"
#include "App/UI/MainWinLook.h"
#include "StudioTestSupport.h"
#include "support/PulseTestServer.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

using namespace StudioTest;

namespace
{
    enum class Shape { circle, square, triangle };

    /** Which of the cell's shapes a button shows: a square fills its corner,
        a circle leaves the corner empty, the triangle leaves its upper right empty. */
    Shape shapeOf (juce::ShapeButton& button)
    {
        // The corner is tested first; only a shape that fills it goes on to the second pixel,
        // which separates the triangle from the square. An alpha below 128 counts as empty, so
        // smoothed edges do not have to be fully clear.
        if (pixelOf (button, 2, 2).getAlpha() < 128)
            return Shape::circle;
        return pixelOf (button, 17, 3).getAlpha() < 128 ? Shape::triangle : Shape::square;
    }

    juce::Colour fillOf (juce::ShapeButton& button)
    {
        // A point near the left edge at mid-height, covered by all three shapes, so the colour can
        // be read whichever one is showing.
        return pixelOf (button, 4, 10);
    }

    // The click is only posted, so the condition is checked while the message loop runs, for up to
    // five seconds. A false result means that the button had no effect in that time.
    bool pressAndWait (juce::Button& button, std::function<bool()> done)
    {
        button.triggerClick();
        return runMessageLoopUntil (std::move (done), 5000);
    }
}

TEST (StudioPanel, ButtonsThroughRecordStopPlayStop)
{
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("PULSE_SERVER", {}).isNotEmpty()) << "needs the test audio server";
    const AwakeMicrophone microphone;
    TempProgramFolder home;
    RecordCell cell ("rec1.flac");
    // The window is given a pointer to the cell and is declared after it, so it is destroyed
    // first.
    TestWindow window (&cell, 720, 200);
    auto& demo = cell.getPlaybackDemo();
    auto& rec = cell.getRecordButton();
    auto& play = cell.getPlayButton();
    auto& save = cell.getSaveButton();

    // One row of what the user sees at a step. The record button's colour and cursor are missing
    // because they must be the same at every step.
    struct State
    {
        const char* step;
        Shape recordShape, playShape;
        bool recordEnabled, playEnabled, saveEnabled;
        juce::Colour playColour;
    };

    const auto expect = [&] (const State& s) {
        SCOPED_TRACE (s.step);
        EXPECT_EQ (shapeOf (rec), s.recordShape);
        EXPECT_EQ (fillOf (rec), RecordCell::recordColour);
        EXPECT_EQ (shapeOf (play), s.playShape);
        EXPECT_EQ (fillOf (play), s.playColour);
        EXPECT_EQ (rec.isEnabled(), s.recordEnabled);
        EXPECT_EQ (play.isEnabled(), s.playEnabled);
        EXPECT_EQ (save.isEnabled(), s.saveEnabled);
        EXPECT_EQ (rec.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    };

    const auto grey = RecordCell::idlePlayColour, green = RecordCell::readyPlayColour;
    // With no take there is nothing to play or save, so recording is the only thing a new cell
    // offers.
    expect ({ "new cell", Shape::circle, Shape::triangle, true, false, false, grey });
    EXPECT_EQ (rec.getTooltip(), utf8 ("录音开始/停止"));
    EXPECT_EQ (play.getTooltip(), utf8 ("播放/停止"));
    EXPECT_EQ (save.getTooltip(), utf8 ("保存"));

    ASSERT_TRUE (pressAndWait (rec, [&] { return demo.isRecording(); }));
    // The record button stays enabled because it is also the one that stops the recording.
    expect ({ "recording", Shape::square, Shape::triangle, true, false, false, grey });

    runFor (1000);
    ASSERT_TRUE (pressAndWait (rec, [&] { return ! demo.isRecording(); }));
    expect ({ "take recorded", Shape::circle, Shape::triangle, true, true, true, green });
    // A second was recorded; half of it is enough here, which leaves room for the time the device
    // takes to start.
    EXPECT_GT (demo.getThumbnailComp().getThumbnail().getTotalLength(), 0.5);

    ASSERT_TRUE (pressAndWait (play, [&] { return demo.isPlaybackDeviceOpen(); }));
    // Recording is blocked while the take plays, but saving stays possible. The play button turns
    // into the square that stops it.
    expect ({ "playing", Shape::circle, Shape::square, false, true, true, green });
    // The marker is waited for separately, as it may appear a little after the device has opened.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return demo.getThumbnailComp().isMarkerVisible(); }, 2000)) << "the marker follows playback";

    ASSERT_TRUE (pressAndWait (play, [&] { return ! demo.isPlaybackDeviceOpen(); }));
    expect ({ "stopped", Shape::circle, Shape::triangle, true, true, true, green });

    // Recording again greys play until the new take is there.
    ASSERT_TRUE (pressAndWait (rec, [&] { return demo.isRecording(); }));
    expect ({ "recording again", Shape::square, Shape::triangle, true, false, false, grey });
    ASSERT_TRUE (pressAndWait (rec, [&] { return ! demo.isRecording(); }));
}

TEST (StudioPanel, ClickIntoTheWaveformSeeksToXOverTwentySecondsAfterTheVisibleStart)
{
    TempProgramFolder home;
    // Has to be longer than the view for scrolling to work: at 20 pixels a second a 720 pixel wide
    // window shows at most 36 s, so a 60 s take can start at 10 s.
    ASSERT_TRUE (writeToneTake (home.file ("wav/rec1.flac"), 60.0));
    RecordCell cell ("rec1.flac");
    TestWindow window (&cell, 720, 200);
    auto& demo = cell.getPlaybackDemo();
    auto& view = demo.getThumbnailComp();
    // Loads the take without opening a playback device, so the transport can be started but its
    // position does not move on by itself.
    ASSERT_TRUE (demo.loadIntoTransport (demo.getTrackFile()));
    pumpMessages (200);

    view.getScrollBar().setCurrentRangeStart (10.0);   // as if the user dragged the scroll bar
    pumpMessages (100);
    ASSERT_NEAR (view.getVisibleRange().getStart(), 10.0, 1e-9);
    ASSERT_NEAR (view.getVisibleRange().getLength(), view.getDrawingArea().getWidth() / 20.0, 1e-9);

    for (const int x : { 0, 100, 437 })
    {
        SCOPED_TRACE (x);
        // Adds up the view's place on the screen, the waveform's offset inside it and x, so that x
        // = 0 is the waveform's left edge and not the component's.
        const auto target = view.getScreenPosition() + view.getDrawingArea().getPosition() + juce::Point<int> (x, 40);
        // Moves the real pointer through the display and clicks, so the event takes the same way
        // as a user's. With --sync the click waits until the pointer has arrived.
        runCommand ({ "xdotool", "mousemove", "--sync", juce::String (target.x), juce::String (target.y), "click", "1" });
        ASSERT_TRUE (runMessageLoopUntil ([&] { return demo.getTransport().isPlaying(); }, 3000)) << "letting go starts the transport";
        // The view starts at 10 s, so x = 0 seeks to 10 s, 100 to 15 s and 437 to 31.85 s. With no
        // device open the position stays where the click put it, which allows the narrow
        // tolerance.
        EXPECT_NEAR (demo.getTransport().getCurrentPosition(), 10.0 + x / 20.0, 0.01);
        // Stopped again, so that the wait in the next round can only be satisfied by the next
        // click.
        demo.getTransport().stop();
        pumpMessages (50);
    }
}

TEST (StudioPanel, SaveCopiesTheTakeOrNamesTheTargetItCouldNotWrite)
{
    TempProgramFolder home;
    ASSERT_TRUE (writeToneTake (home.file ("wav/rec2.flac"), 1.0));
    RecordCell cell ("rec2.flac");
    TestWindow window (&cell, 720, 200);

    juce::MemoryBlock take;
    ASSERT_TRUE (home.file ("wav/rec2.flac").loadFileAsData (take));

    const auto existing = home.file ("out/old take.flac");
    // Creates the "out" folder for the first two cases. The third target's folder is deliberately
    // never created.
    ASSERT_TRUE (existing.getParentDirectory().createDirectory());
    ASSERT_TRUE (existing.replaceWithText ("an older file"));

    struct Case { const char* name; juce::File target; bool saved; };
    const Case cases[] = {
        { "new file",              home.file ("out/我的录音.flac"), true },
        { "over an existing file", existing, true },
        { "missing folder",        home.file ("no such folder/take.flac"), false },
        { "read-only file system", juce::File ("/sys/zuv-take.flac"), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (cell.saveTo (c.target), c.saved);
        // Taken in every round, for success and failure alike, so that no message is left over for
        // the next case.
        const auto alert = takeAlert();

        if (c.saved)
        {
            EXPECT_EQ (alert, utf8 ("提示. 保存成功!"));
            juce::MemoryBlock copy;
            ASSERT_TRUE (c.target.loadFileAsData (copy));
            EXPECT_TRUE (copy == take) << "the copy is byte for byte the take";
        }
        else
        {
            // A failure has to give the full path that could not be written, must not contain the
            // word for success, and must leave nothing behind at the target.
            EXPECT_TRUE (alert.startsWith (utf8 ("提示. "))) << alert;
            EXPECT_TRUE (alert.contains (c.target.getFullPathName())) << alert;
            EXPECT_FALSE (alert.contains (utf8 ("成功"))) << alert;
            EXPECT_FALSE (c.target.exists());
        }
    }
}

TEST (StudioPanel, TheSaveDialogStartsInAFolderThatExistsAndTheTakeIsSavedAsFlac)
{
    TempProgramFolder home;
    const auto homeBefore = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    const auto user = home.file ("user");
    ::setenv ("HOME", user.getFullPathName().toRawUTF8(), 1);

    // A desktop without its "Desktop" folder, then one with a music folder, then one with both.
    struct Start { const char* make; const char* expected; };
    // The rounds build on each other, because folders made earlier stay: with neither the home
    // folder itself is chosen, with only "Music" that one, and with both "Desktop" wins. Another
    // order would not test that preference.
    const Start starts[] = { { "", "" }, { "Music", "Music" }, { "Desktop", "Desktop" } };
    ASSERT_TRUE (user.createDirectory());
    for (auto& c : starts)
    {
        if (*c.make != 0)
            ASSERT_TRUE (user.getChildFile (c.make).createDirectory());
        const auto folder = RecordCell::saveStartFolder();
        EXPECT_TRUE (folder.isDirectory()) << folder.getFullPathName();
        EXPECT_EQ (folder, *c.expected != 0 ? user.getChildFile (c.expected) : user) << c.make;
    }
    ::setenv ("HOME", homeBefore.toRawUTF8(), 1);

    struct Name { const char* chosen; const char* saved; };
    const Name names[] = {
        { "take", "take.flac" }, { "take.flac", "take.flac" }, { "take.FLAC", "take.FLAC" },
        { "我的录音", "我的录音.flac" }, { "take.wav", "take.wav.flac" }, { "v1.2", "v1.2.flac" },
    };
    // Only ".flac", in upper or lower case, counts as an extension already given. Anything else is
    // kept and ".flac" added, so "v1.2" becomes "v1.2.flac" and does not lose its ".2".
    for (auto& n : names)
        EXPECT_EQ (RecordCell::saveTarget (user.getChildFile (utf8 (n.chosen))), user.getChildFile (utf8 (n.saved))) << n.chosen;

    // A name typed without ".flac" is saved with it; a file of that name is replaced only when the user agrees.
    ASSERT_TRUE (writeToneTake (home.file ("wav/rec1.flac"), 1.0));
    RecordCell cell ("rec1.flac");
    TestWindow window (&cell, 720, 200);
    // No "first.flac" exists yet, so this saves at once without a question.
    cell.saveChosen (user.getChildFile ("first"));
    EXPECT_EQ (takeAlert(), utf8 ("提示. 保存成功!"));
    EXPECT_TRUE (user.getChildFile ("first.flac").existsAsFile());
    EXPECT_FALSE (user.getChildFile ("first").exists());

    const auto existing = user.getChildFile ("second.flac");
    ASSERT_TRUE (existing.replaceWithText ("an older file"));
    // Refusing comes first: the old text must survive it, and the same file is then there to be
    // replaced in the second round.
    for (const bool replace : { false, true })
    {
        cell.saveChosen (user.getChildFile ("second"));
        ASSERT_TRUE (runMessageLoopUntil ([] { return currentAlert() != nullptr; }, 3000));
        // The question has to name the file that would really be replaced, with the ending added,
        // not the name as it was typed.
        EXPECT_TRUE (currentAlert()->getDescription().contains ("second.flac")) << currentAlert()->getDescription();
        currentAlert()->exitModalState (replace ? 1 : 0);   // what "确定" and "取消" return
        if (! replace)
        {
            ASSERT_TRUE (runMessageLoopUntil ([] { return currentAlert() == nullptr; }, 3000));
            EXPECT_EQ (existing.loadFileAsString(), "an older file");
        }
        else
        {
            // The copy is made only after the answer has been handled, so it is waited for. A size
            // equal to the take's shows that the old text is gone.
            EXPECT_TRUE (runMessageLoopUntil ([&] { return existing.getSize() == home.file ("wav/rec1.flac").getSize(); }));
        }
    }
    // Closes what is still open, such as the message about the successful save, before the window
    // and the cell are destroyed. Pumping after each one lets it really close; otherwise the loop
    // could find the same alert again.
    while (auto* alert = currentAlert())
    {
        alert->exitModalState (0);
        pumpMessages (50);
    }
}

TEST (StudioPanel, ThePlayMarkerStandsOutOverTheWaveform)
{
    TempProgramFolder home;
    ASSERT_TRUE (writeToneTake (home.file ("wav/rec1.flac"), 10.0));
    RecordCell cell ("rec1.flac");
    TestWindow window (&cell, 720, 200);
    auto& demo = cell.getPlaybackDemo();
    auto& view = demo.getThumbnailComp();
    ASSERT_TRUE (demo.loadIntoTransport (demo.getTrackFile()));
    // The position is set before starting, so the marker has one known place: three seconds' worth
    // of pixels from the waveform's left edge.
    demo.getTransport().setPosition (3.0);
    demo.getTransport().start();   // no device: it stays at 3 s
    ASSERT_TRUE (runMessageLoopUntil ([&] { return view.isMarkerVisible(); }, 3000));
    pumpMessages (200);

    // The loud tone fills the waveform; the marker is a column of its own colour across it.
    const auto image = view.createComponentSnapshot (view.getLocalBounds());
    const auto x = juce::roundToInt (view.getMarkerX());
    EXPECT_NEAR (x, view.getDrawingArea().getX() + 3.0 * DemoThumbnailComp::pixelsPerSecond, 1.0);
    // A quarter of the way down is away from the centre line but still inside the loud waveform,
    // so both pixels compared below would have the same colour without the marker.
    const auto y = view.getDrawingArea().getY() + view.getDrawingArea().getHeight() / 4;
    const auto marker = image.getPixelAt (x, y), beside = image.getPixelAt (x + 10, y);
    // Brightness runs from 0 to 1. Comparing it, and not just the colours, makes sure that the
    // marker can be told from the waveform by more than its hue.
    EXPECT_GT (std::abs (marker.getPerceivedBrightness() - beside.getPerceivedBrightness()), 0.3f)
        << marker.toDisplayString (true) << " over " << beside.toDisplayString (true);
    demo.getTransport().stop();
}

TEST (StudioPanel, WithoutASoundServerRecordAndPlaySayTheyCannotOpenTheDevice)
{
    TempProgramFolder home;
    // Points at a socket inside the test's own empty folder, which nothing listens on. It is set
    // before the cell exists, so no device can have been opened earlier.
    const ScopedPulseServer nowhere ("unix:" + home.file ("no-such-socket").getFullPathName());
    RecordCell cell ("rec1.flac");
    TestWindow window (&cell, 720, 200);
    auto& demo = cell.getPlaybackDemo();

    cell.getRecordButton().triggerClick();
    EXPECT_EQ (takeAlert(), utf8 ("提示. 打开录音设备失败!"));
    EXPECT_FALSE (demo.isRecording());
    EXPECT_EQ (shapeOf (cell.getRecordButton()), Shape::circle);
    EXPECT_FALSE (cell.getPlayButton().isEnabled());

    // Writes a take first, so that the failure that follows comes from the device and not from a
    // missing file.
    ASSERT_TRUE (writeToneTake (demo.getTrackFile(), 1.0));
    ASSERT_TRUE (demo.loadIntoTransport (demo.getTrackFile()));
    // Called directly, because the play button was just found disabled and the recording that
    // would enable it has failed.
    demo.togglePlaybackDevice();
    EXPECT_EQ (takeAlert(), utf8 ("提示. 打开播放设备失败!"));
    EXPECT_FALSE (demo.isPlaybackDeviceOpen());
}

TEST (StudioPanel, ScreenshotWithThreeTakes)
{
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("PULSE_SERVER", {}).isNotEmpty()) << "needs the test audio server";
    const AwakeMicrophone microphone;
    TempProgramFolder home;
    // Lives outside the inner block, so the page and its window are gone before the default is
    // reset and this object is destroyed.
    MainWinLook look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    juce::Typeface::clearTypefaceCache();   // earlier tests in this process may have cached JUCE's own face
    {
        RecordStudioPanel page;
        TestWindow window (&page, 760, 700);

        for (int track = 0; track < 3; ++track)
        {
            auto& cell = page.getCell (track);
            ASSERT_TRUE (pressAndWait (cell.getRecordButton(), [&] { return cell.getPlaybackDemo().isRecording(); }));
            // Takes of 1.5, 2.5 and 3.5 s, so the three waveforms in the picture have visibly
            // different lengths.
            runFor (1500 + 1000 * track);
            ASSERT_TRUE (pressAndWait (cell.getRecordButton(), [&] { return ! cell.getPlaybackDemo().isRecording(); }));
            EXPECT_TRUE (cell.getPlayButton().isEnabled());
        }

        EXPECT_TRUE (screenshot ("record-studio", page.getScreenBounds()).existsAsFile());
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
