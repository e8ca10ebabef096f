/*
 * Draws a take at a fixed scale and runs the recorder that produces it. visibleRange, in seconds,
 * is the shared state: painting, the marker, seeking and the scroll bar all convert through it. A
 * 100 ms timer drives the view, following the growing take while recording and the transport's
 * position during playback, and stops itself when neither runs. The transport's change messages
 * start it again.
 */
#include "RecordStudio/UI/DemoThumbnailComp.h"
#include "App/Translation.h"
#include "RecordStudio/UI/StudioAlerts.h"

DemoThumbnailComp::DemoThumbnailComp (juce::AudioTransportSource& transport, const juce::File& file)
    : transportSource (transport), trackFile (file)
{
    scrollbar.setAutoHide (false);
    scrollbar.addListener (this);
    addAndMakeVisible (scrollbar);

    // The waveform is drawn in white: a white marker would vanish over it.
    currentPositionMarker.setFill (markerColour);
    // Clicks on the marker must reach this component, which turns them into seeks.
    currentPositionMarker.setInterceptsMouseClicks (false, false);
    addChildComponent (currentPositionMarker);

    transportSource.addChangeListener (this);
    recordManager.addAudioCallback (&recorder);
}

DemoThumbnailComp::~DemoThumbnailComp()
{
    // The device calls the recorder until it is gone: close it first.
    recordManager.removeAudioCallback (&recorder);
    recordManager.closeAudioDevice();
    recorder.stop();
    transportSource.removeChangeListener (this);
    scrollbar.removeListener (this);
}

bool DemoThumbnailComp::startRecording()
{
    juce::AudioDeviceManager::AudioDeviceSetup setup;   // the default input and output devices
    setup.sampleRate = 44100.0;
    setup.bufferSize = 2560;

    if (! recordManager.openDefault (2, 0, &setup))
    {
        StudioAlerts::warn (tr8 ("打开录音设备失败!"));
        return false;
    }

    if (recorder.isRecording())
        return true;

    if (! recorder.startRecording (trackFile))
    {
        // The device is already open at this point, so a recorder that cannot start must not leave
        // it running.
        recordManager.closeAudioDevice();
        StudioAlerts::warn (recorder.getLastError());
        return false;
    }

    setVisibleRange ({ 0.0, visibleSeconds() });
    startTimer (100);
    return true;
}

void DemoThumbnailComp::stopRecording()
{
    if (recorder.isRecording())
        recorder.stop();

    recordManager.closeAudioDevice();
    // The recorder has stopped by now, so with an idle transport this call hides the marker and
    // stops the timer.
    timerCallback();   // the view shows the whole take's end
    repaint();
}

juce::Rectangle<int> DemoThumbnailComp::getDrawingArea() const
{
    return getLocalBounds().withTrimmedBottom (14).reduced (2);
}

void DemoThumbnailComp::takeLoaded()
{
    updateScrollBar (takeLength());
}

double DemoThumbnailComp::takeLength() const
{
    // Either length may be zero, for instance the transport's while no take is loaded, so the
    // longer one counts.
    return juce::jmax (thumbnail.getTotalLength(), transportSource.getLengthInSeconds());
}

double DemoThumbnailComp::visibleSeconds() const
{
    // A width of 400 pixels shows 400 / 20 = 20 seconds. The minimum of one pixel keeps the range
    // from being empty before the component has a size.
    return juce::jmax (1, getDrawingArea().getWidth()) / pixelsPerSecond;
}

void DemoThumbnailComp::paint (juce::Graphics& g)
{
    const auto area = getDrawingArea();
    g.setColour (juce::Colours::white);
    g.fillRect (area.getX(), area.getCentreY(), area.getWidth(), 1);

    if (thumbnail.getTotalLength() > 0.0)
        thumbnail.drawChannels (g, area, visibleRange.getStart(), visibleRange.getEnd(), 1.0f);
}

void DemoThumbnailComp::resized()
{
    scrollbar.setBounds (getLocalBounds().removeFromBottom (14).reduced (2));

    // Keep the end in view; the range spans the new width at the fixed scale.
    const auto length = visibleSeconds();
    auto start = juce::jmax (0.0, visibleRange.getEnd() - length);
    // Avoids empty space after the take. If 10 to 30 s was visible and the new width holds 10 s,
    // start is first 20; a take of 25 s pulls it back to 15, showing 15 to 25 s. A take shorter
    // than the view starts at 0.
    start = juce::jmin (start, juce::jmax (0.0, takeLength() - length));
    setVisibleRange ({ start, start + length });
}

void DemoThumbnailComp::setVisibleRange (juce::Range<double> range)
{
    visibleRange = range;
    // No notification, or the scroll bar would call scrollBarMoved(), which leads back here.
    scrollbar.setCurrentRange (range, juce::dontSendNotification);
    repaint();
}

void DemoThumbnailComp::updateScrollBar (double totalLength)
{
    // The limits reach at least to the view's end: a 3 s take in a 20 s view gets 0 to 20.
    scrollbar.setRangeLimits ({ 0.0, juce::jmax (totalLength, visibleRange.getEnd()) }, juce::dontSendNotification);
    // Set again after the limits, because a ScrollBar clips its range to the limits it has at that
    // moment.
    scrollbar.setCurrentRange (visibleRange, juce::dontSendNotification);
}

void DemoThumbnailComp::moveMarkerTo (double seconds)
{
    const auto area = getDrawingArea();
    const auto x = (float) area.getX() + (float) ((seconds - visibleRange.getStart()) * pixelsPerSecond);
    currentPositionMarker.setRectangle (juce::Rectangle<float> (x, (float) area.getY(), 2.0f, (float) area.getHeight()));
    currentPositionMarker.setVisible (true);
}

void DemoThumbnailComp::timerCallback()
{
    if (recorder.isRecording())
    {
        // The take grows from the left at the fixed scale, then scrolls.
        const auto total = thumbnail.getTotalLength();
        // In a 20 s view, a 12 s take shows 0 to 20 s, and a 25 s take shows 5 to 25 s.
        const auto end = juce::jmax (total, visibleSeconds());
        setVisibleRange ({ end - visibleSeconds(), end });
        updateScrollBar (total);
        moveMarkerTo (total);
        return;
    }

    if (! transportSource.isPlaying())
    {
        currentPositionMarker.setVisible (false);
        stopTimer();
        return;
    }

    const auto position = transportSource.getCurrentPosition();
    if (position > visibleRange.getEnd())
    {
        // Once playback passes the right edge, the view shifts so that the position lies at its
        // end: at 20.1 s a 20 s view shows 0.1 to 20.1 s.
        setVisibleRange ({ position - visibleSeconds(), position });
        updateScrollBar (takeLength());
    }
    moveMarkerTo (position);
}

void DemoThumbnailComp::seekTo (int x)
{
    // The inverse of moveMarkerTo(): with the area starting at x = 2 and the view at 5 s, x = 62
    // gives 5 + 60 / 20 = 8 s. A drag beyond the left edge can give a negative time, which becomes
    // 0.
    const auto seconds = visibleRange.getStart() + (x - getDrawingArea().getX()) / pixelsPerSecond;
    transportSource.setPosition (juce::jmax (0.0, seconds));
}

void DemoThumbnailComp::mouseDown (const juce::MouseEvent& e)
{
    seekTo (e.x);
}

void DemoThumbnailComp::mouseDrag (const juce::MouseEvent& e)
{
    seekTo (e.x);
}

void DemoThumbnailComp::mouseUp (const juce::MouseEvent&)
{
    // JUCE's transport ignores start() when it has no source, so a click without a take starts
    // nothing.
    transportSource.start();
}

void DemoThumbnailComp::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The transport started or stopped: the marker follows it while it plays.
    if (transportSource.isPlaying())
        startTimer (100);
    repaint();
}

void DemoThumbnailComp::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
    // While recording, the timer keeps the view on the take's end, so scrolling by hand is
    // ignored.
    if (! recorder.isRecording())
        setVisibleRange (visibleRange.movedToStartAt (newRangeStart));
}
