/*
 * Builds the settings page as one tall column: sound settings, engine settings, then the frames
 * for the main window and the desktop. The choices here are stored as soon as they change, while
 * messages reaching this component are relayed to the owner. The layout depends on the width and
 * on whether the hotkey note is visible, and the page takes its final height from that layout.
 */
#include "App/UI/SettingContent.h"
#include "App/Translation.h"
#include "App/UI/SettingRelay.h"
#include "App/Autostart.h"
#include "App/AppSettings.h"
#include "App/UI/MainWindow.h"
#include "App/UI/SettingLayout.h"
#include "CheerBoard/HotkeyRoute.h"

SettingContent::SettingContent (juce::MessageListener* owner, EngineAssembly* engine,
                                DeviceSwitcher& switcher)
    : ownerListener (owner), soundSettingPanel (this), vstSettingPanel (this, engine, switcher)
{
    addAndMakeVisible (soundSettingPanel);
    addAndMakeVisible (vstSettingPanel);

    using Window = AssistantApplication::MainWindow;
    windowGroup.setText (tr8 ("主窗口"));
    closeChoiceLabel.setText (tr8 ("没有系统托盘时,关闭按钮:"), juce::dontSendNotification);
    // A combo box uses ID 0 for "nothing selected", so the stored values 0 to 2 become the IDs 1
    // to 3; onChange subtracts the 1 again before storing.
    closeChoiceBox.addItem (tr8 ("每次询问"), Window::closeAsks + 1);
    closeChoiceBox.addItem (tr8 ("最小化"), Window::closeMinimises + 1);
    closeChoiceBox.addItem (tr8 ("退出程序"), Window::closeQuits + 1);
    // Selected silently and before onChange is set, so opening the page writes nothing to the
    // settings.
    closeChoiceBox.setSelectedId (Window::getCloseChoice() + 1, juce::dontSendNotification);
    closeChoiceBox.onChange = [this] { Window::setCloseChoice (closeChoiceBox.getSelectedId() - 1); };
    addAndMakeVisible (windowGroup);
    addAndMakeVisible (closeChoiceLabel);
    addAndMakeVisible (closeChoiceBox);

    desktopGroup.setText (tr8 ("桌面"));
    hotkeyNote.setText (HotkeyRoute::explanation (HotkeyRoute::current()), juce::dontSendNotification);
    hotkeyNote.setColour (juce::Label::textColourId, juce::Colour (0xffb03020));
    hotkeyNote.setJustificationType (juce::Justification::topLeft);
    // A scale of 1 forbids squeezing the letters together; resized() gives the label the height
    // its wrapped lines need instead.
    hotkeyNote.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (desktopGroup);
    addChildComponent (hotkeyNote);
    // An empty explanation hides the note, and resized() then reserves no room for it. This must
    // be settled before the size is set below.
    hotkeyNote.setVisible (hotkeyNote.getText().isNotEmpty());

    autostartToggle.setButtonText (tr8 ("开机自动启动"));
    autostartEngineToggle.setButtonText (tr8 ("启动后打开音效引擎"));
    showAutostartState();
    autostartToggle.onClick = [this] { autostartChanged(); };
    autostartEngineToggle.onClick = [this] { autostartChanged(); };
    addAndMakeVisible (autostartToggle);
    addAndMakeVisible (autostartEngineToggle);

    // Both languages name the choice: a user who reads only one finds it.
    languageLabel.setText (juce::String::fromUTF8 ("语言 / Language:"), juce::dontSendNotification);
    languageBox.addItem (tr8 ("跟随系统"), Translation::followLocale + 1);
    languageBox.addItem (juce::String::fromUTF8 ("中文"), Translation::chooseChinese + 1);
    languageBox.addItem ("English", Translation::chooseEnglish + 1);
    // A missing setting counts as 0 and selects ID 1. A stored value out of range is limited
    // first: 7 becomes 2 and selects ID 3, so the box is never blank.
    languageBox.setSelectedId (juce::jlimit (0, 2, AppSettings::readInt (Translation::choiceKey, 0)) + 1, juce::dontSendNotification);
    languageBox.onChange = [this] {
        AppSettings::write (Translation::choiceKey, juce::String (languageBox.getSelectedId() - 1));
        // The running program keeps its language; the note beside the box tells the user so and
        // stays visible from the first change on.
        languageNote.setVisible (true);
    };
    languageNote.setText (tr8 ("重新启动程序后生效"), juce::dontSendNotification);
    languageNote.setColour (juce::Label::textColourId, juce::Colour (0xff808080));
    addAndMakeVisible (languageLabel);
    addAndMakeVisible (languageBox);
    addChildComponent (languageNote);

    // The first size only makes resized() place everything, so its height is provisional. The
    // second call can then read where the desktop frame ends. Both come after the texts and the
    // note's visibility are set, as these decide the layout.
    setSize (500, 1000);
    setSize (500, desktopGroup.getBottom() + SettingLayout::gap);   // the page ends below its last frame
}

void SettingContent::resized()
{
    soundSettingPanel.setBounds (0, 0, getWidth(), 100);
    // This panel reaches down behind the two frames placed next. They were added after it, so they
    // lie in front and receive the clicks.
    vstSettingPanel.setBounds (0, soundSettingPanel.getBottom(), getWidth(), 990);

    using namespace SettingLayout;
    // In the engine panel's unused lower part, 10 pixels below its last frame.
    windowGroup.setBounds (frameX, vstSettingPanel.getY() + vstSettingPanel.getFramesBottom() + gap, frameWidth (getWidth()), 70);
    closeChoiceLabel.setBounds (20, windowGroup.getY() + 30, 180, 24);
    closeChoiceBox.setBounds (closeChoiceLabel.getRight(), windowGroup.getY() + 30, 160, 24);

    const int desktopY = windowGroup.getBottom() + gap;
    int rowY = desktopY + 26;
    if (hotkeyNote.isVisible())
    {
        // As many lines as the text takes at this width, in either language.
        const int width = spanTo (getWidth(), 20);
        juce::AttributedString text (hotkeyNote.getText());
        text.setFont (hotkeyNote.getFont());
        juce::TextLayout layout;
        // The text is measured at the width inside the label's border; a wider measure could give
        // too few lines. The height is rounded up, then gets the vertical border and 2 spare
        // pixels, so the last line isn't cut off.
        layout.createLayout (text, (float) (width - hotkeyNote.getBorderSize().getLeftAndRight()));
        hotkeyNote.setBounds (20, rowY, width, (int) std::ceil (layout.getHeight()) + hotkeyNote.getBorderSize().getTopAndBottom() + 2);
        rowY = hotkeyNote.getBottom() + 4;
    }
    autostartToggle.setBounds (20, rowY, 150, 24);
    autostartEngineToggle.setBounds (autostartToggle.getRight() + 10, rowY, 220, 24);
    rowY = autostartToggle.getBottom() + 6;

    languageLabel.setBounds (20, rowY, 150, 24);
    languageBox.setBounds (languageLabel.getRight(), rowY, 160, 24);
    // Placed even while hidden, so showing it later needs no new layout.
    languageNote.setBounds (languageBox.getRight() + 10, rowY, spanTo (getWidth(), languageBox.getRight() + 10), 24);
    rowY = languageLabel.getBottom() + 6;

    // The frame comes last because its height follows from the rows. Without the note, the toggles
    // start 26 below its top and the language row at 26 + 24 + 6 = 56; rowY ends at 56 + 24 + 6 =
    // 86, and the frame is 96 high.
    desktopGroup.setBounds (frameX, desktopY, frameWidth (getWidth()), rowY - desktopY + 10);
}

void SettingContent::showAutostartState()
{
    // The entry on disk is the setting (the desktop's own tools may change it).
    autostartToggle.setToggleState (Autostart::isEnabled(), juce::dontSendNotification);
    autostartEngineToggle.setToggleState (Autostart::startsEngine(), juce::dontSendNotification);
    // Starting the engine is an addition to autostart, so its box can be changed only while
    // autostart is ticked.
    autostartEngineToggle.setEnabled (autostartToggle.getToggleState());
}

void SettingContent::autostartChanged()
{
    // Both boxes lead here. With autostart ticked, a change of the engine box calls enable() again
    // with the new choice.
    const bool ok = autostartToggle.getToggleState() ? Autostart::enable (autostartEngineToggle.getToggleState())
                                                     : Autostart::disable();
    if (! ok)
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr8 ("提示"),
                                                tr8 ("无法写入自动启动项: ")
                                                    + Autostart::entryFile().getFullPathName());
    // Read back after success and failure alike: if the entry couldn't be written, the boxes
    // return to what is really in force. The states are set silently, so this doesn't start
    // another change.
    showAutostartState();
}

void SettingContent::handleMessage (const juce::Message& message)
{
    // Both setting panels are given this component as their listener, so it stands between them
    // and the owner.
    relaySettingMessage (ownerListener, message);
}
