#pragma once

#include "RecordStudio/AudioRecorder2.h"
#include "RecordStudio/RecordDeviceManager.h"
#include "RecordStudio/TakeThumbnail.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** A track's waveform view, and its recorder: while recording it follows the
    growing take, during playback a marker follows the transport; a click or
    drag into the waveform moves the transport there, letting go starts it.
    The scale is fixed at 20 pixels per second; the scroll bar below pans.

    It owns the track's recording device manager, with the AudioRecorder2 as
    its audio callback. Message thread. */
class DemoThumbnailComp : public juce::Component,
                          public juce::ChangeListener,
                          public juce::ChangeBroadcaster,
                          private juce::ScrollBar::Listener,
                          private juce::Timer
{
public:
    static constexpr double pixelsPerSecond = 20.0;
    /** The play position's marker: dark over the white waveform and the grey ground. */
    static inline const juce::Colour markerColour { 0xff1f5fbf };

    DemoThumbnailComp (juce::AudioTransportSource&, const juce::File& trackFile);
    ~DemoThumbnailComp() override;

    /** Opens the default capture device and records into the track file;
        shows what went wrong and closes the device again when it cannot.
        Returns whether it records. */
    bool startRecording();
    void stopRecording();
    bool isRecording() const { return recorder.isRecording(); }

    /** A take was loaded into the transport: the scroll bar spans it. */
    void takeLoaded();

    const TakeThumbnail& getThumbnail() const noexcept { return thumbnail; }
    const AudioRecorder2& getRecorder() const noexcept { return recorder; }
    RecordDeviceManager& getRecordManager() noexcept { return recordManager; }
    juce::Range<double> getVisibleRange() const noexcept { return visibleRange; }
    juce::ScrollBar& getScrollBar() noexcept { return scrollbar; }
    bool isMarkerVisible() const { return currentPositionMarker.isVisible(); }
    /** Where the marker is drawn, in this component (its left edge). */
    float getMarkerX() const { return currentPositionMarker.getRectangle().topLeft.x; }

    /** Where the waveform is drawn: above the scroll bar, inset by 2 pixels. */
    juce::Rectangle<int> getDrawingArea() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;
    void timerCallback() override;

    double visibleSeconds() const;
    double takeLength() const;
    void setVisibleRange (juce::Range<double>);
    void updateScrollBar (double totalLength);
    void moveMarkerTo (double seconds);
    void seekTo (int x);

    juce::AudioTransportSource& transportSource;
    const juce::File trackFile;
    juce::ScrollBar scrollbar { false };
    TakeThumbnail thumbnail;
    juce::Range<double> visibleRange;
    juce::DrawableRectangle currentPositionMarker;
    RecordDeviceManager recordManager;
    AudioRecorder2 recorder { thumbnail };

    JUCE_DECLARE_NON_COPYABLE (DemoThumbnailComp)
};
