/*
 * Shows the plug-in rows with search, rescan and import controls, and fills the known list on a
 * background thread. startScan() locks the rescan button and the rows and starts the timer and the
 * thread; run() scans and posts msgPluginScanDone; handleMessage() unlocks the controls and
 * refreshes the model. Both threads use scanning and progress, from which the timer writes the
 * caption. A rescan click, an import, an effect download and an absent list file all lead to
 * startScan().
 */
#include "Rack/UI/plugin_list.h"
#include "App/Translation.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"
#include "Rack/PluginFolders.h"
#include "Rack/PluginListFile.h"
#include "Rack/PluginScanner.h"
#include "App/LibraryChanges.h"
#include "Rack/RackFormats.h"
#include "Rack/RackTexts.h"

namespace
{
    juce::String utf8 (const char* text) { return tr8 (text); }
    juce::String rescanText()            { return utf8 ("重新扫描"); }
    juce::String scanningText()          { return utf8 ("正在扫描..."); }
}

juce::String plugin_list::captionText()
{
    return utf8 ("VST插件列表:");
}

plugin_list::plugin_list (juce::KnownPluginList& list, const juce::Array<juce::PluginDescription>& builtIns)
    : juce::Thread ("scan plin thread"),
      model (&list, builtIns),
      rescanButton (std::make_unique<juce::TextButton> (rescanText())),
      importButton (std::make_unique<juce::TextButton> (utf8 ("导入VST插件..."))),
      caption (std::make_unique<juce::Label> (juce::String(), captionText())),
      knownList (list)
{
    // The formats must be registered before the constructor's last step, which may already start a
    // scan with this manager.
    addRackFormats (formatManager);
    // The list belongs to the caller and takes ownership of the scanner, so the scanner stays in
    // place after this component is gone.
    knownList.setCustomScanner (std::make_unique<OutOfProcessScanner>());

    listBox.setModel (&model);
    listBox.setRowHeight (rowHeight);
    listBox.setMultipleSelectionEnabled (true);

    searchField.setTextToShowWhenEmpty (RackTexts::searchHint(), juce::Colours::grey);
    searchField.onTextChange = [this] { applyFilter(); };
    searchField.onEscapeKey = [this] { searchField.clear(); applyFilter(); };
    instrumentsToggle.setButtonText (RackTexts::showInstruments());
    instrumentsToggle.setTooltip (RackTexts::showInstrumentsTip());
    instrumentsToggle.onClick = [this] { applyFilter(); };
    addAndMakeVisible (searchField);
    addAndMakeVisible (instrumentsToggle);
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    rescanButton->addListener (this);
    // An effect download may bring plug-ins: the list scans again (which also
    // drops plug-ins whose files are gone).
    libraryListener = LibraryChanges::addListener ([this] (int library) {
        if (library == LibraryChanges::effects && ! scanning)
            startScan();
    });
    importButton->addListener (this);

    addAndMakeVisible (*rescanButton);
    addAndMakeVisible (*importButton);
    addAndMakeVisible (*caption);
    addAndMakeVisible (listBox);

    // With a list file present, the rows show what the caller's list already holds and no scan
    // starts by itself.
    if (! PluginListFile::listFile().existsAsFile())
        startScan();
}

plugin_list::~plugin_list()
{
    // Removed first, so that a library change cannot start another scan during shutdown.
    LibraryChanges::removeListener (libraryListener);
    stopTimer();
    // The scan checks between files and while it waits for a child; a child
    // still loading a plug-in is killed.
    stopThread (30000);
    listBox.setModel (nullptr);
}

void plugin_list::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white.withAlpha (0.1f));
}

void plugin_list::resized()
{
    rescanButton->setBounds (0, 0, 150, 20);
    importButton->setBounds (0, 20, 150, 20);
    caption->setBounds (0, 40, 150, 20);
    searchField.setBounds (0, 60, 150, 22);
    instrumentsToggle.setBounds (0, 82, 150, 20);
    // The controls above take 20 + 20 + 20 + 22 + 20 = 102 pixels; a component 400 high leaves 298
    // for the rows.
    listBox.setBounds (0, 102, 150, getHeight() - 102);
}

void plugin_list::applyFilter()
{
    model.setFilter (searchField.getText(), instrumentsToggle.getToggleState());
    // Selected row numbers would stand for other plug-ins once the filter has changed the rows.
    listBox.deselectAllRows();
    listBox.updateContent();
    listBox.repaint();
}

void plugin_list::startScan()
{
    if (isThreadRunning())
        return;

    rescanButton->setButtonText (scanningText());
    rescanButton->setEnabled (false);
    listBox.setEnabled (false);
    // Both values are set before the thread starts, because run() clears scanning at its end;
    // setting it afterwards could undo that for a very short scan.
    progress = 0.0f;
    scanning = true;
    startTimer (250);
    startThread();
}

void plugin_list::importFiles (const juce::Array<juce::File>& files)
{
    // The folder has to exist before the copies, as copyFileTo() does not create parent folders. A
    // file of the same name already there is replaced.
    const auto folder = PluginFolders::programVstFolder();
    folder.createDirectory();

    // Copy failures are not reported; the rescan shows what is really there.
    for (auto& file : files)
        file.copyFileTo (folder.getChildFile (file.getFileName()));

    // A cancelled chooser returns no files and so causes no scan.
    if (! files.isEmpty())
        startScan();
}

void plugin_list::buttonClicked (juce::Button* button)
{
    if (button == rescanButton.get())
    {
        startScan();
    }
    else if (button == importButton.get())
    {
        // Kept in a member because launchAsync() returns at once and the chooser must live until
        // its callback.
        chooser = std::make_unique<juce::FileChooser> (utf8 ("请选择VST插件,如果有多个文件,请一并选择"),
                                                       juce::File::getSpecialLocation (juce::File::userHomeDirectory), "*");
        // Turns null if the component is deleted while the dialog is open.
        juce::Component::SafePointer<plugin_list> self (this);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::canSelectMultipleItems,
                              [self] (const juce::FileChooser& fc)
                              {
                                  if (self != nullptr)
                                      self->importFiles (fc.getResults());
                              });
    }
}

void plugin_list::run()
{
    // Runs off the message thread, so it touches no component. The rows keep showing the model's
    // earlier copy until the done message is handled.
    PluginScan::run (knownList, formatManager, PluginFolders::foldersToScan(),
                     PluginListFile::deadMansPedalFile(), PluginListFile::listFile(), &progress);
    scanning = false;

    // When the destructor has asked the thread to stop, no message is posted.
    if (! threadShouldExit())
        post (this, msgPluginScanDone);
}

// A progress of 0.374 shows as 37%.
void plugin_list::timerCallback()
{
    // Scanning thousands of system plug-ins takes a while: the caption shows how far it got.
    if (scanning)
        caption->setText (captionText() + " " + juce::String (juce::roundToInt (progress * 100.0f)) + "%",
                          juce::dontSendNotification);
}

void plugin_list::handleMessage (const juce::Message& message)
{
    const auto* m = MyMessage::from (message);
    if (m == nullptr || m->getType() != msgPluginScanDone)
        return;

    stopTimer();
    caption->setText (captionText(), juce::dontSendNotification);
    rescanButton->setButtonText (rescanText());
    rescanButton->setEnabled (true);
    listBox.setEnabled (true);
    // The model takes its new copy, filtered by the stored search, before updateContent() asks it
    // for the row count.
    model.refresh();
    listBox.updateContent();
    repaint();
}
