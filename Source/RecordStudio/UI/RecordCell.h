#pragma once

#include "RecordStudio/UI/AudioPlaybackDemo.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

/** One track of the studio: record, play and save buttons beside the track's
    waveform. Recording and playing exclude each other through the buttons'
    enabled states; play and save are enabled while a take is loaded.
    Message thread. */
class RecordCell : public juce::Component,
                   public juce::MessageListener,
                   private juce::Button::Listener
{
public:
    static const juce::Colour recordColour, idlePlayColour, readyPlayColour;

    explicit RecordCell (const juce::String& trackFileName);
    ~RecordCell() override;

    void resized() override;
    void handleMessage (const juce::Message&) override;

    /** Copies the take to the target and says whether that worked. */
    bool saveTo (const juce::File& target);

    /** Where the save dialog opens: the user's desktop folder when there is
        one, else the music folder, else the home folder. */
    static juce::File saveStartFolder();

    /** The file a name chosen in the save dialog stands for: a take is FLAC,
        so a name without ".flac" gets it. */
    static juce::File saveTarget (const juce::File& chosen);

    /** What the save dialog's answer does: the take is copied to its
        target, after asking when that is a file the dialog did not name. */
    void saveChosen (const juce::File& chosen);

    juce::ShapeButton& getRecordButton() noexcept  { return recordButton; }
    juce::ShapeButton& getPlayButton() noexcept    { return playButton; }
    juce::ImageButton& getSaveButton() noexcept    { return saveButton; }
    AudioPlaybackDemo& getPlaybackDemo() noexcept  { return demo; }

private:
    void buttonClicked (juce::Button*) override;
    void recordClicked();
    void playClicked();
    void saveClicked();

    const juce::String fileName;
    AudioPlaybackDemo demo { this, fileName };
    juce::Path recordShape, stopRecordShape, playShape, stopPlayShape;
    juce::ShapeButton recordButton { "recbtn", recordColour, recordColour, recordColour };
    juce::ShapeButton playButton { "playbtn", idlePlayColour, idlePlayColour, idlePlayColour };
    juce::ImageButton saveButton;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE (RecordCell)
};
