/*
 * Connects a track's three buttons to its recorder and player, and copies the take to a file the
 * user picks. Each click first acts on demo and then sets shapes, colours and enabled states from
 * what demo reports, so a device that failed to open leaves the buttons right. Saving runs
 * asynchronously through the file dialog, then saveChosen(), a possible question about replacing,
 * and saveTo(). The end of playback arrives as a message and takes the same path as a click on the
 * play button.
 */
#include "RecordStudio/UI/RecordCell.h"
#include "App/Translation.h"
#include "RecordStudio/UI/StudioAlerts.h"
#include "App/ArtWork.h"
#include "App/AtomicWrite.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"
#include "App/ProgramFolder.h"

const juce::Colour RecordCell::recordColour (0xffff0000);
const juce::Colour RecordCell::idlePlayColour (0xff808080);
const juce::Colour RecordCell::readyPlayColour (0xff90ee90);

namespace
{
    juce::String utf8 (const char* text) { return tr8 (text); }

    void setShape (juce::ShapeButton& button, const juce::Path& shape)
    {
        // The shape is scaled to the button with its proportions kept; the button does not resize
        // itself to the shape, so the bounds from resized() hold.
        button.setShape (shape, false, true, false);
        button.repaint();
    }

    void fillWith (juce::ShapeButton& button, juce::Colour colour)
    {
        button.setColours (colour, colour, colour);
        button.repaint();
    }
}

// demo is built from fileName in its member initialiser, so fileName must stay declared before it.
RecordCell::RecordCell (const juce::String& trackFileName) : fileName (trackFileName)
{
    addAndMakeVisible (demo);

    recordShape.addEllipse (0.0f, 0.0f, 20.0f, 20.0f);
    stopRecordShape.addRectangle (0.0f, 0.0f, 20.0f, 20.0f);
    playShape.addTriangle (0.0f, 0.0f, 20.0f, 10.0f, 0.0f, 20.0f);
    stopPlayShape.addRectangle (0.0f, 0.0f, 20.0f, 20.0f);

    setShape (recordButton, recordShape);
    setShape (playButton, playShape);

    auto image = juce::ImageFileFormat::loadFrom (getProgramFile ("images/save-record-icon.png"));
    // Without a readable icon file the button gets a drawn icon instead of staying blank.
    if (! image.isValid())
        image = ArtWork::drawSaveRecordIcon();
    saveButton.setImages (false, true, true, image, 1.0f, {}, image, 1.0f, {}, image, 0.8f, {});

    const std::pair<juce::Button*, const char*> buttons[] = {
        { &recordButton, "录音开始/停止" }, { &playButton, "播放/停止" }, { &saveButton, "保存" }
    };
    for (auto [button, tip] : buttons)
    {
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button->setTooltip (utf8 (tip));
        button->addListener (this);
        addAndMakeVisible (button);
    }

    playButton.setEnabled (false);
    saveButton.setEnabled (false);
}

RecordCell::~RecordCell()
{
    // Destroys the file dialog while the rest of the cell still exists.
    chooser.reset();
}

void RecordCell::resized()
{
    demo.setBounds (40, 0, getWidth() - 40, getHeight());
    recordButton.setBounds (10, 10, 20, 20);
    playButton.setBounds (10, 60, 20, 20);
    saveButton.setBounds (10, 110, 20, 20);
}

void RecordCell::buttonClicked (juce::Button* button)
{
    if (button == &recordButton)
        recordClicked();
    else if (button == &playButton)
        playClicked();
    else if (button == &saveButton)
        saveClicked();
}

void RecordCell::recordClicked()
{
    demo.toggleRecording();

    if (demo.isRecording())
    {
        setShape (recordButton, stopRecordShape);
        playButton.setEnabled (false);
        saveButton.setEnabled (false);
        fillWith (playButton, idlePlayColour);
        return;
    }

    // Play and save need a take: a recording that could not start leaves none.
    const auto take = demo.hasTake();
    // Also reached when a recording could not start. The old take was unloaded by then, so play
    // and save go off.
    setShape (recordButton, recordShape);
    playButton.setEnabled (take);
    saveButton.setEnabled (take);
    fillWith (playButton, take ? readyPlayColour : idlePlayColour);
}

void RecordCell::playClicked()
{
    demo.togglePlaybackDevice();

    if (demo.isPlaybackDeviceOpen())
    {
        setShape (playButton, stopPlayShape);
        // Recording stays blocked while the playback device is open, even after the take has
        // ended, until the device is closed.
        recordButton.setEnabled (false);
    }
    else
    {
        setShape (playButton, playShape);
        recordButton.setEnabled (true);
    }
}

void RecordCell::saveClicked()
{
    // Kept as a member because launchAsync() returns at once and the dialog needs its FileChooser
    // until it is answered.
    chooser = std::make_unique<juce::FileChooser> (utf8 ("选择保存到哪里"), saveStartFolder(), "*.flac");

    // The cell may be deleted while the dialog is open; the pointer then becomes null and the
    // answer is dropped.
    juce::Component::SafePointer<RecordCell> self (this);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [self] (const juce::FileChooser& fc) {
                              // A cancelled dialog returns an empty File.
                              if (self != nullptr && fc.getResult() != juce::File())
                                  self->saveChosen (fc.getResult());
                          });
}

juce::File RecordCell::saveStartFolder()
{
    // Not every desktop has a "Desktop" folder (XDG names it, and may name one that was never made).
    for (auto location : { juce::File::userDesktopDirectory, juce::File::userMusicDirectory, juce::File::userHomeDirectory })
        if (const auto folder = juce::File::getSpecialLocation (location); folder.isDirectory())
            return folder;
    return juce::File::getCurrentWorkingDirectory();
}

juce::File RecordCell::saveTarget (const juce::File& chosen)
{
    if (chosen == juce::File() || chosen.hasFileExtension ("flac"))
        return chosen;
    // The suffix is appended, not swapped: "song" becomes "song.flac" and "song.wav" becomes
    // "song.wav.flac". An empty File is returned unchanged above.
    return chosen.getSiblingFile (chosen.getFileName() + ".flac");
}

void RecordCell::saveChosen (const juce::File& chosen)
{
    const auto target = saveTarget (chosen);
    // If "song.flac" was chosen, the dialog has already warned about overwriting. If "song" was
    // typed and "song.flac" exists, the user has not been asked about that file, so the question
    // below follows.
    if (target == chosen || ! target.exists())
    {
        saveTo (target);
        return;
    }

    // The dialog asked about the name as typed, not about this file.
    juce::Component::SafePointer<RecordCell> self (this);
    StudioAlerts::confirm (StudioAlerts::replaceFileQuestion (target), [self, target] (bool replace) {
        if (self != nullptr && replace)
            self->saveTo (target);
    });
}

bool RecordCell::saveTo (const juce::File& target)
{
    if (copyFileAtomically (demo.getTrackFile(), target))
    {
        StudioAlerts::inform (utf8 ("保存成功!"));
        return true;
    }

    StudioAlerts::warn (utf8 ("保存失败,无法写入 ") + target.getFullPathName());
    return false;
}

void RecordCell::handleMessage (const juce::Message& message)
{
    const auto* m = MyMessage::from (message);
    // The message is posted, so the user may have closed the device before it arrives. Without the
    // last check, playClicked() would then open it again instead of closing it.
    if (m != nullptr && m->getType() == msgPlaybackEnded && demo.isPlaybackDeviceOpen())
        playClicked();
}
