#pragma once

#include "Rack/UI/SourceItemListboxContents_plugin_list.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>

/** The narrow list of plug-ins beside the graph editor: the plug-ins of the
    program's "vst" folder and of the system's plug-in folders, found by a
    scan on the thread "scan plin thread" (out of process, PluginScanner.h)
    and remembered in "plugin-list.xml". Rows are dragged onto the graph
    editor. Message thread, apart from run(). */
class plugin_list : public juce::Component,
                    public juce::Button::Listener,
                    public juce::DragAndDropContainer,
                    public juce::Thread,
                    public juce::MessageListener,
                    private juce::Timer
{
public:
    /** Builds the panel on the scanned list and the built-in processors it
        offers first; without "plugin-list.xml" a scan starts at once. */
    explicit plugin_list (juce::KnownPluginList& knownList, const juce::Array<juce::PluginDescription>& builtIns = {});
    ~plugin_list() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void handleMessage (const juce::Message&) override;

    /** What "重新扫描" does: shows the scan and starts the thread. */
    void startScan();

    /** Copies the files into "vst" (overwriting) and rescans when there were any. */
    void importFiles (const juce::Array<juce::File>& files);

    bool isScanning() const noexcept { return scanning; }

    juce::ListBox& getListBox() noexcept              { return listBox; }
    juce::TextButton& getRescanButton() noexcept      { return *rescanButton; }
    juce::TextButton& getImportButton() noexcept      { return *importButton; }
    juce::Label& getCaption() noexcept                { return *caption; }
    juce::TextEditor& getSearchField() noexcept       { return searchField; }
    juce::ToggleButton& getInstrumentsToggle() noexcept { return instrumentsToggle; }
    SourceItemListboxContents_plugin_list& getModel() noexcept { return model; }

    /** Rows and row height of the list. */
    static constexpr int rowHeight = 32;

    /** The caption's text. */
    static juce::String captionText();

private:
    void run() override;
    void timerCallback() override;
    void applyFilter();

    juce::ListBox listBox;
    SourceItemListboxContents_plugin_list model;
    std::unique_ptr<juce::TextButton> rescanButton;
    std::unique_ptr<juce::TextButton> importButton;
    std::unique_ptr<juce::Label> caption;
    juce::TextEditor searchField;
    juce::ToggleButton instrumentsToggle;
    juce::KnownPluginList& knownList;
    juce::AudioPluginFormatManager formatManager;
    std::atomic<bool> scanning { false };
    std::atomic<float> progress { 0.0f };
    std::unique_ptr<juce::FileChooser> chooser;
    int libraryListener = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (plugin_list)
};
