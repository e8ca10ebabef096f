/*
 * Shows the stored engine settings and passes each change on. The constructor loads the controls
 * from AppSettings without notifications, so filling them in does not look like a user's choice.
 * After that a change takes up to three routes: into AppSettings, straight to both device managers
 * through forBoth, or as a message to the owner. A new buffer length or sample rate with a device
 * open also locks those two boxes and asks for a restart; they stay locked until setFormatEnabled
 * (true) is called from outside. With a null engine the settings are still stored and the status
 * shows dashes.
 */
#include "Engine/UI/VSTSettingPanel.h"
#include "App/Translation.h"
#include "App/UI/SettingLayout.h"
#include "App/AppSettings.h"
#include "App/AppTexts.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"
#include "Engine/EngineAssembly.h"
#include "SystemDevices/DeviceSwitcher.h"

namespace
{
    juce::String utf8 (const char* text) { return tr8 (text); }

    // A rate's combo id is its index here plus 1. comboBoxChanged spells out the same ids by hand
    // for the stored text, so a rate added or moved here has to change there too.
    constexpr int sampleRates[] = { 44100, 48000, 96000 };

    /** A channel name without its trailing "1" characters, or "----" for none. */
    juce::String firstChannelName (const juce::StringArray& names)
    {
        // A device without channels on this side would otherwise have no names[0] to show.
        if (names.isEmpty())
            return "----";
        // Takes off a whole run of "1", not just one: "Input 1" becomes "Input " and "Mic 11"
        // becomes "Mic ". A name ending in another digit stays as it is.
        return names[0].trimCharactersAtEnd ("1");
    }
}

// Ids 1 to 3 give 44100, 48000 and 96000. Id 0, which a combo box reports when nothing is
// selected, and ids past the table give 44100, so the index never leaves the array.
int VSTSettingPanel::sampleRateForId (int id)
{
    return (id >= 1 && id <= (int) std::size (sampleRates)) ? sampleRates[id - 1] : sampleRates[0];
}

VSTSettingPanel::VSTSettingPanel (juce::MessageListener* owner, EngineAssembly* engineAssembly,
                                  DeviceSwitcher& deviceSwitcher)
    : ownerListener (owner), engine (engineAssembly), switcher (deviceSwitcher)
{
    // 1. Components, each group's contents inside its frame.
    bufferGroup.setText (utf8 ("缓冲区设置"));
    restoreGroup.setText (utf8 ("紧急恢复"));
    boostGroup.setText (utf8 ("麦克风增强设置"));
    copyGroup.setText (utf8 ("麦克风输入复制(用于艾肯等声卡单声道情况):"));
    clearGroup.setText (utf8 ("人声净化设置"));
    statusGroup.setText (utf8 ("引擎运行状态"));
    pluginGroup.setText (utf8 ("插件运行方式"));
    // The frames are added before the controls that sit in them. JUCE puts later children in
    // front, so a frame added last would lie over its controls and take their clicks.
    for (auto* group : { &bufferGroup, &restoreGroup, &boostGroup, &copyGroup, &clearGroup, &statusGroup, &pluginGroup })
        addAndMakeVisible (group);

    setupLabel (bufferLabel, "缓冲区大小:");
    setupLabel (bufferNote, "缓冲区只对Win接口有效,ASIO缓冲区在ASIO面板中设置.");
    bufferNote.setColour (juce::Label::textColourId, juce::Colour (0xff808080));
    bufferNote.setFont (juce::Font (15.0f));
    setupLabel (sampleRateLabel, "采样率:");

    // 2. Sample rate: the engine runs at the stored rate; 44100 until the user picks another.
    const int storedRate = AppSettings::getSampleRate();
    // A stored rate that is not in the table leaves the box without a selection, while the
    // managers are still given that rate below.
    for (int i = 0; i < (int) std::size (sampleRates); ++i)
    {
        sampleRateBox.addItem (juce::String (sampleRates[i]), i + 1);
        if (sampleRates[i] == storedRate)
            sampleRateBox.setSelectedId (i + 1, juce::dontSendNotification);
    }
    setBothSampleRates (storedRate);

    // 3. Buffer length.
    bufferBox.addItem (utf8 ("最小"), 1);
    bufferBox.addItem (utf8 ("默认"), 2);
    // The stored buffer size is the combo id itself, 1 or 2, not a number of samples;
    // comboBoxChanged writes the id back the same way.
    bufferBox.setSelectedId (AppSettings::getBufferSize(), juce::dontSendNotification);
    for (auto* box : { &bufferBox, &sampleRateBox })
    {
        box->addListener (this);
        addAndMakeVisible (box);
    }

    // The first sentence flows with the frame's width instead of breaking where a fixed-width frame would.
    setupLabel (restoreExplanation, "!紧急恢复功能, 当使用引擎的过程中,程序崩溃了, 导致系统音频设备被禁用,其他播放器播放不了的时候,"
                                    "使用此功能恢复系统音频设备,一般用不到.\n此功能关闭引擎的时候可以使用");
    restoreExplanation.setColour (juce::Label::textColourId, juce::Colour (0xff808080));
    restoreExplanation.setJustificationType (juce::Justification::topLeft);
    restoreButton.setButtonText (utf8 ("恢复系统音频设置"));
    restoreButton.addListener (this);
    addAndMakeVisible (restoreButton);

    // 4. Boost.
    setupLabel (boostLabel, "麦克风增强(如果不是声音太小,就不建议使用):");
    // No stored boost is read here, so the slider starts at the low end of its range, 1.
    setupSlider (boostSlider, 1, 10);
    boostSlider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xffd3d3d3));

    // 5. Channel copy.
    copyLeftToRight.setButtonText (utf8 ("左复制到右"));
    copyRightToLeft.setButtonText (utf8 ("右复制到左"));
    for (auto* b : { &copyLeftToRight, &copyRightToLeft, &clearButton })
    {
        b->addListener (this);
        addAndMakeVisible (b);
    }

    // The stored copy, purification, depth and threshold are the engine's
    // already: the controls only show them.
    const int copy = AppSettings::getMicChannelCopy();
    // 1 means left to right and 2 means right to left; with other values both buttons stay off.
    if (copy == 1 || copy == 2)
        (copy == 1 ? copyLeftToRight : copyRightToLeft).setToggleState (true, juce::dontSendNotification);

    // 6. Depth and threshold.
    setupLabel (depthLabel, "深度:");
    setupLabel (thresholdLabel, "阈值:");
    setupSlider (depthSlider, 0, 25);
    setupSlider (thresholdSlider, 0, 25);

    // 7. Purification on or off.
    clearButton.setButtonText (utf8 ("开启"));
    const bool clear = AppSettings::getMicClear();
    clearButton.setToggleState (clear, juce::dontSendNotification);

    // 8. Depth and threshold values.
    const int depth = AppSettings::getMicClearValue();
    const int threshold = AppSettings::getMicClearThreshold();
    // setupSlider has already attached this panel as listener, so a notifying setValue would run
    // sliderValueChanged and send the values to the managers again. The range is set by then too,
    // so a stored value above 25 shows as 25.
    depthSlider.setValue (depth, juce::dontSendNotification);
    thresholdSlider.setValue (threshold, juce::dontSendNotification);

    // Same order as the values in refreshStatus; the two are matched by index alone.
    static const char* const names[] = { "引擎:", "采样率:", "位深:", "硬件输入:", "硬件输出:" };
    for (size_t i = 0; i < statusNames.size(); ++i)
    {
        setupLabel (statusNames[i], names[i]);
        statusValues[i].setText ("----", juce::dontSendNotification);
        addAndMakeVisible (statusValues[i]);
    }

    // Third-party plug-ins run in host processes of their own unless the user asks otherwise.
    inProcessButton.setButtonText (utf8 ("在程序进程内运行第三方插件"));
    inProcessButton.setToggleState (AppSettings::getPluginsInProcess(), juce::dontSendNotification);
    inProcessButton.addListener (this);
    addAndMakeVisible (inProcessButton);
    setupLabel (inProcessNote, "省一点CPU,但插件崩溃或卡住会带走整个程序;对之后加载的效果生效.");
    inProcessNote.setColour (juce::Label::textColourId, juce::Colour (0xff808080));

    // 9. The start-up safety net: nothing stays switched after a crash.
    switcher.runStartupSafetyNet();
}

VSTSettingPanel::~VSTSettingPanel()
{
    stopTimer();
    // Undoes the attach in setupSlider while tracker and sliders all still exist. A further slider
    // set up there belongs in this list as well.
    for (auto* slider : { &boostSlider, &depthSlider, &thresholdSlider })
        dragTracker.detach (*slider);
}

void VSTSettingPanel::setupLabel (juce::Label& label, const char* text)
{
    label.setText (utf8 (text), juce::dontSendNotification);
    addAndMakeVisible (label);
}

void VSTSettingPanel::setupSlider (juce::Slider& slider, double low, double high)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    // The step of 1 keeps values whole, so the int casts in the slider callbacks lose nothing.
    slider.setRange (low, high, 1.0);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, true, 30, 20);
    slider.addListener (this);
    dragTracker.attach (slider);
    addAndMakeVisible (slider);
}

void VSTSettingPanel::setBothSampleRates (int rate)
{
    // Both managers get the rate, so it also holds for the one that is not in use at the moment.
    if (engine != nullptr)
        engine->forBoth ([rate] (EngineDeviceManager& m) { m.setSampleRate (rate); });
}

bool VSTSettingPanel::engineHasOpenDevice() const
{
    return engine != nullptr && engine->getOpenDevice() != nullptr;
}

void VSTSettingPanel::resized()
{
    // The groups in their fixed order, one frame width for all and 10 pixels
    // between frames; labels span their frame instead of running past it.
    using namespace SettingLayout;
    const int w = frameWidth (getWidth());

    // Each frame below starts from the bottom of the one before, so a changed height moves the
    // rest along. With the gap of 10 the restore frame starts at 10 + 140 + 10 = 160 and the boost
    // frame at 160 + 150 + 10 = 320.
    bufferGroup.setBounds (frameX, 10, w, 140);
    bufferLabel.setBounds (20, 40, 100, 30);
    bufferBox.setBounds (120, 40, 200, 30);
    bufferNote.setBounds (20, 70, spanTo (getWidth(), 20), 20);
    sampleRateLabel.setBounds (20, 95, 100, 30);
    sampleRateBox.setBounds (120, 95, 200, 30);

    restoreGroup.setBounds (frameX, bufferGroup.getBottom() + gap, w, 150);
    restoreExplanation.setBounds (20, restoreGroup.getY() + 25, spanTo (getWidth(), 20), 80);
    restoreButton.setBounds (25, restoreGroup.getY() + 110, 200, 20);

    boostGroup.setBounds (frameX, restoreGroup.getBottom() + gap, w, 110);
    boostLabel.setBounds (20, boostGroup.getY() + 30, spanTo (getWidth(), 20), 20);
    boostSlider.setBounds (20, boostGroup.getY() + 60, 200, 20);

    copyGroup.setBounds (frameX, boostGroup.getBottom() + gap, w, 70);
    copyLeftToRight.setBounds (20, copyGroup.getY() + 30, 100, 20);
    copyRightToLeft.setBounds (140, copyGroup.getY() + 30, 100, 20);

    clearGroup.setBounds (frameX, copyGroup.getBottom() + gap, w, 80);
    clearButton.setBounds (20, clearGroup.getY() + 30, 60, 20);
    depthLabel.setBounds (80, clearGroup.getY() + 30, 60, 20);
    depthSlider.setBounds (140, clearGroup.getY() + 30, 200, 20);
    thresholdLabel.setBounds (80, clearGroup.getY() + 50, 60, 20);
    thresholdSlider.setBounds (140, clearGroup.getY() + 50, 200, 20);

    statusGroup.setBounds (frameX, clearGroup.getBottom() + gap, w, 180);
    for (size_t i = 0; i < statusNames.size(); ++i)
    {
        // Rows are 30 pixels apart: the fifth starts at 30 + 30 * 4 = 150 and ends at 170, inside
        // the frame's 180.
        const int y = statusGroup.getY() + 30 + 30 * (int) i;
        statusNames[i].setBounds (20, y, 100, 20);
        statusValues[i].setBounds (120, y, spanTo (getWidth(), 120), 20);
    }

    pluginGroup.setBounds (frameX, statusGroup.getBottom() + gap, w, 80);
    inProcessButton.setBounds (20, pluginGroup.getY() + 25, spanTo (getWidth(), 20), 20);
    inProcessNote.setBounds (20, pluginGroup.getY() + 48, spanTo (getWidth(), 20), 20);
}

void VSTSettingPanel::buttonClicked (juce::Button* button)
{
    if (button == &restoreButton)
    {
        const auto text = DeviceSwitcher::restoreResultText (switcher.restoreFromFile());
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, AppTexts::get (23), text);
    }
    else if (button == &copyLeftToRight || button == &copyRightToLeft)
    {
        const bool left = button == &copyLeftToRight;
        int mode = 0;
        // JUCE flips a toggle button before it calls the listener, so this is the new state.
        // Switching one on turns the other off silently, since a notification would re-enter this
        // method for the other button. Switching the lit one off leaves mode at 0, no copy.
        if (button->getToggleState())
        {
            (left ? copyRightToLeft : copyLeftToRight).setToggleState (false, juce::dontSendNotification);
            mode = left ? 1 : 2;
        }
        AppSettings::setMicChannelCopy (mode);
        post (ownerListener, msgMicChannelCopy, mode);
    }
    else if (button == &inProcessButton)
    {
        AppSettings::setPluginsInProcess (inProcessButton.getToggleState());
    }
    else if (button == &clearButton)
    {
        const bool on = clearButton.getToggleState();
        // Purification changes on the managers directly, without the restart a new format needs.
        if (engine != nullptr)
            engine->forBoth ([on] (EngineDeviceManager& m) { m.setMicClear (on); });
        AppSettings::setMicClear (on);
    }
}

void VSTSettingPanel::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &bufferBox)
        AppSettings::setBufferSize (bufferBox.getSelectedId());
    else if (box == &sampleRateBox)
    {
        const int id = sampleRateBox.getSelectedId();
        // The stored text and the rate given to the managers must agree: id 2 stores "48000" and
        // sampleRateForId (2) returns 48000. An id other than 2 or 3 gives 44100 in both.
        AppSettings::setSampleRate (id == 2 ? "48000" : id == 3 ? "96000" : "44100");
        setBothSampleRates (sampleRateForId (id));
    }
    else
        return;

    // Without an open device there is nothing to restart and the boxes stay usable. With one, they
    // are locked before the request goes out, so a second choice cannot be made during the
    // restart.
    if (engineHasOpenDevice())
    {
        setFormatEnabled (false);
        post (ownerListener, msgRestartEngine);
    }
}

void VSTSettingPanel::sliderValueChanged (juce::Slider* slider)
{
    const auto value = (float) slider->getValue();

    // Boost goes to the owner as a message, while depth and threshold are set on both managers
    // here. This runs for each step of a drag, so the change is heard at once; storing waits for
    // sliderDragEnded.
    if (slider == &boostSlider)
        post (ownerListener, msgMicBoost, (int) slider->getValue());
    else if (slider == &depthSlider || slider == &thresholdSlider)
    {
        if (engine != nullptr)
            engine->forBoth ([&] (EngineDeviceManager& m)
            {
                if (slider == &depthSlider)
                    m.setMicClearAmount (value);
                else
                    m.setMicClearThreshold (value);
            });
    }
}

void VSTSettingPanel::sliderDragEnded (juce::Slider* slider)
{
    // JUCE also reports the end of a drag around changes such as a wheel step. Those the tracker
    // does not count as a mouse drag are not stored, though the managers already have the value.
    if (! dragTracker.isDraggedByMouse (slider))
        return;

    // The boost slider has no branch here, so its value is not written to the settings.
    if (slider == &depthSlider)
        AppSettings::setMicClearValue ((int) slider->getValue());
    else if (slider == &thresholdSlider)
        AppSettings::setMicClearThreshold ((int) slider->getValue());
}

void VSTSettingPanel::setRestoreEnabled (bool enabled)
{
    restoreButton.setEnabled (enabled);
}

void VSTSettingPanel::setFormatEnabled (bool enabled)
{
    bufferBox.setEnabled (enabled);
    sampleRateBox.setEnabled (enabled);
}

void VSTSettingPanel::refreshStatus()
{
    auto* device = engine != nullptr ? engine->getOpenDevice() : nullptr;

    // Starting from dashes clears the labels once the device is gone. The count has to match
    // statusValues.
    juce::StringArray values { "----", "----", "----", "----", "----" };
    if (device != nullptr)
    {
        values.set (0, utf8 ("正在运行"));
        // The rate is a double; the cast shows 44100 instead of 44100.0.
        values.set (1, juce::String ((int) device->getCurrentSampleRate()));
        values.set (2, juce::String (device->getCurrentBitDepth()) + "Bit");
        values.set (3, firstChannelName (device->getInputChannelNames()));
        values.set (4, firstChannelName (device->getOutputChannelNames()));
    }

    for (size_t i = 0; i < statusValues.size(); ++i)
        statusValues[i].setText (values[(int) i], juce::dontSendNotification);
}

juce::StringArray VSTSettingPanel::getStatusTexts() const
{
    juce::StringArray texts;
    // Reads the labels, not the engine: the texts are as old as the last refreshStatus.
    for (auto& v : statusValues)
        texts.add (v.getText());
    return texts;
}
