/*
 * Shows a category column beside a sound grid and keeps the two in step: the category list posts
 * its requests to this panel, which turns show, delete and rename into direct calls on the grid.
 * An import runs in stages, from the button to the file chooser, then the category dialog, then
 * the copy through SoundLibrary. The panel may be destroyed while the chooser or the dialog is
 * open, so a SafePointer is checked before work resumes after either.
 */
#include "CheerBoard/UI/LocalSoundPanel.h"
#include "App/Translation.h"
#include "App/LibraryChanges.h"
#include "CheerBoard/UI/SaveToCategoryDialog.h"
#include "CheerBoard/SoundLibrary.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"

LocalSoundPanel::LocalSoundPanel()
{
    categoryLabel.setText (tr8 ("音效分类:"), juce::dontSendNotification);
    importButton.setButtonText (tr8 ("导入音效..."));
    importButton.addListener (this);

    addAndMakeVisible (categoryLabel);
    addAndMakeVisible (importButton);
    addAndMakeVisible (categoryList);
    addAndMakeVisible (soundList);

    // The callback holds a plain pointer to this panel, so the id returned here is kept for the
    // destructor to unregister. Changes to libraries other than the sounds are ignored.
    libraryListener = LibraryChanges::addListener ([this] (int library) {
        if (library != LibraryChanges::sounds)
            return;
        categoryList.reloadCategories();
        post (&soundList.getGrid(), msgRelistShownCategory);
    });
}

LocalSoundPanel::~LocalSoundPanel()
{
    // Without this, the next library change would call into a destroyed panel.
    LibraryChanges::removeListener (libraryListener);
}

void LocalSoundPanel::resized()
{
    categoryLabel.setBounds (0, 0, 100, 20);
    importButton.setBounds (0, 20, 100, 20);
    categoryList.setBounds (0, 40, 100, getHeight() - 40);
    soundList.setBounds (105, 0, getWidth() - 105, getHeight());
}

void LocalSoundPanel::handleMessage (const juce::Message& message)
{
    const auto* m = MyMessage::from (message);
    if (m == nullptr)
        return;

    switch (m->getType())
    {
        case msgShowCategorySounds:
            soundList.getGrid().showCategory (m->getText());
            break;

        case msgDeleteCategoryHotkeys:
            soundList.getGrid().deleteCategory (m->getText());
            break;

        case msgRenameCategoryHotkeys:
            soundList.getGrid().renameCategory (m->getText(), m->getText2());
            break;

        default: break;
    }
}

void LocalSoundPanel::buttonClicked (juce::Button* b)
{
    if (b == &importButton)
        importSounds();
}

juce::File LocalSoundPanel::chooserStartFolder()
{
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    return music.isDirectory() ? music : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void LocalSoundPanel::importSounds()
{
    // The desktop's own chooser (zenity or kdialog) where there is one, else JUCE's.
    chooser = std::make_unique<juce::FileChooser> (tr8 ("请选择音效MP3,如果有多个文件,请一并选择"),
                                                   chooserStartFolder(), "*.mp3", true);

    // launchAsync returns at once, and the user may answer after the panel is gone.
    juce::Component::SafePointer<LocalSoundPanel> self (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::canSelectMultipleItems,
                          [self] (const juce::FileChooser& fc) {
                              // The chooser goes away before the category dialog opens.
                              juce::MessageManager::callAsync ([self, files = fc.getResults()] {
                                  // This runs from the message queue, after the chooser's own
                                  // callback has returned, so the chooser can be destroyed here
                                  // without pulling it from under that callback. The results were
                                  // copied into the lambda because they must outlive it. A
                                  // cancelled chooser gives an empty list and the import ends
                                  // here.
                                  if (self == nullptr)
                                      return;
                                  self->chooser = nullptr;
                                  if (! files.isEmpty())
                                      self->importInto (files);
                              });
                          });
}

void LocalSoundPanel::importInto (const juce::Array<juce::File>& files)
{
    juce::String category;
    juce::Component::SafePointer<LocalSoundPanel> self (this);
    // The dialog runs a nested message loop in which the panel can be deleted, hence the second
    // check. 1234 is the code SaveToCategoryPanel::confirm() ends with once it has filled in the
    // category.
    if (SaveToCategoryDialog::run (category, this) == 1234 && self != nullptr)
        applyImport (files, category);
}

void LocalSoundPanel::applyImport (const juce::Array<juce::File>& files, const juce::String& category)
{
    SoundLibrary::importSounds (category, files);

    auto& grid = soundList.getGrid();
    // An import into a category that is not on display leaves the grid as it is.
    if (category == grid.getShownCategory())
        grid.showCategory (category);
}
