#pragma once

#include "CheerBoard/UI/CategoryList.h"
#include "CheerBoard/UI/LocalSoundList.h"

/** The local sounds tab ("本地音效"): the category column on the left, the
    sound grid on the right, and "导入音效...". Routes the category list's
    messages to the grid (10 show, 16 delete, 19 rename). Message thread. */
class LocalSoundPanel : public juce::Component,
                        public juce::MessageListener,
                        private juce::Button::Listener
{
public:
    LocalSoundPanel();
    ~LocalSoundPanel() override;

    void resized() override;
    void handleMessage (const juce::Message&) override;

    /** "导入音效...": the file chooser (starting in chooserStartFolder()),
        closed before importInto() runs. */
    void importSounds();

    /** Where the chooser starts: the user's music folder, else home. */
    static juce::File chooserStartFolder();

    /** The chooser while it is open (tests). */
    juce::FileChooser* getChooser() const noexcept { return chooser.get(); }

    /** Asks for the target category (SaveToCategoryDialog) and copies the
        files there; lists the category again when it is the one shown. */
    void importInto (const juce::Array<juce::File>& files);

    /** The copy after the category dialog (also for tests). */
    void applyImport (const juce::Array<juce::File>& files, const juce::String& category);

    CategoryList& getCategoryList() noexcept { return categoryList; }
    LocalSoundList& getSoundList() noexcept { return soundList; }
    juce::TextButton& getImportButton() noexcept { return importButton; }

private:
    void buttonClicked (juce::Button*) override;

    juce::Label categoryLabel;
    LocalSoundList soundList;   // before the category list: its first selection shows a category here
    CategoryList categoryList { this };
    juce::TextButton importButton;
    std::unique_ptr<juce::FileChooser> chooser;
    int libraryListener = 0;   // a download into the library lists it again

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LocalSoundPanel)
};
