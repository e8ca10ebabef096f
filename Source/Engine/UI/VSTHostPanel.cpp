/*
 * Runs the engine page: it fills the device choices, keeps the interface mode, and starts, stops,
 * restarts and recovers the engine. Switching is done on a worker thread: handleMessage or
 * engineLost sets action and starts the thread, run carries out that one action and posts a done
 * message, and handleMessage then gives the controls back. After a lost server, restorePending
 * records that the system's default devices still have to be put back, and the worker or the next
 * start clears it. The timer reads the managers only while the worker is idle, because the worker
 * opens and closes their devices.
 */
#include "Engine/UI/VSTHostPanel.h"
#include "App/Translation.h"
#include "Loudness/LoudnessSettings.h"
#include "App/AppSettings.h"
#include "App/AppTexts.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"
#include "App/ProgramFolder.h"
#include "Engine/MyASIOManager.h"
#include "Engine/MyAudioManager.h"
#include "Engine/VocalFilter.h"
#include "Platform/JackProbe.h"
#include "Platform/Patchbay.h"
#include "Platform/PulseNames.h"

namespace
{
    const char* const windowsModeTip = "Win接口: 通过桌面的声音服务(PulseAudio/PipeWire)使用所选的声卡,无需额外设置";
    const char* const asioModeTip = "ASIO接口: 通过JACK使用声卡,延迟更低;需要先启动JACK服务";
    const char* const modeLockedTip = "引擎运行时不能切换接口,请先关闭音效引擎";
    const char* const patchbayTip = "打开JACK的连接面板";
    const char* const noPatchbayTip = "没有找到JACK的连接面板:请安装qpwgraph或qjackctl,在那里连接JACK的端口、设置采样率和缓冲区";
    const char* const noJackServerText = "未检测到JACK服务";
    const char* const noJackDeviceText = "JACK服务中没有可用的设备";

    // Set to 1 by the notice's second button; showDeviceNotice then stays silent in later runs
    // too.
    const char* const deviceNoticeOffKey = "DeviceNoticeOff";
    const char* const noticeOkText = "知道了";
    const char* const noticeNeverText = "不再提示";

    const char* const engineLostText = "与音频服务的连接中断,音效引擎已经关闭。\n"
                                       "音频服务(PulseAudio/PipeWire)恢复后,系统的默认音频设备会自动恢复原样。\n"
                                       "请确认音频服务正在运行(可以注销后重新登录),然后再打开音效引擎开关。";
    // How often the page asks whether a lost server is back.
    constexpr int serverRetryMs = 250;

    // A match in either the name or the path is enough, in any case of letters. fillDeviceBoxes
    // and selectDevicesInUse must both use this test, since an id that was left out of a box
    // cannot be selected there.
    bool isCardDevice (const HardwareDevice& device)
    {
        return device.friendlyName.containsIgnoreCase ("ZUVVAD") || device.devicePath.containsIgnoreCase ("ZUVVAD");
    }
}

VSTHostPanel::VSTHostPanel (EngineAssembly& engineAssembly, juce::MessageListener* parent)
    : juce::Thread ("engine worker"),
      engine (engineAssembly),
      audioManager (&engineAssembly.getAudioManager()), asioManager (&engineAssembly.getASIOManager()),
      parentListener (parent),
      effectPanel (&engineAssembly, this)
{
    // The streamer's vocal removal filter exists from the page's start.
    initVocalFilter (2);

    // 1-2. Device lists from the switcher, icons and texts.
    switcher.listHardwareDevices (playbackDevices, recordingDevices);

    windowsIcon = juce::ImageCache::getFromFile (getProgramFile ("images/win-icon-20x20.png"));
    asioIcon = juce::ImageCache::getFromFile (getProgramFile ("images/asio-icon-20x20.png"));
    windowsIconView.setImage (windowsIcon);
    asioIconView.setImage (asioIcon);

    inputLabel.setText (AppTexts::get (50), juce::dontSendNotification);
    outputLabel.setText (AppTexts::get (51), juce::dontSendNotification);
    modeLabel.setText (AppTexts::get (56), juce::dontSendNotification);
    windowsLabel.setText (AppTexts::get (57), juce::dontSendNotification);
    asioLabel.setText (AppTexts::get (58), juce::dontSendNotification);
    asioDriverLabel.setText (AppTexts::get (59), juce::dontSendNotification);
    asioPanelButton.setButtonText (AppTexts::get (60));

    // In a radio group a click on the ticked toggle leaves it ticked, so the user cannot end up
    // with no interface chosen.
    windowsToggle.setRadioGroupId (1001, juce::dontSendNotification);
    asioToggle.setRadioGroupId (1001, juce::dontSendNotification);

    // 3. The JACK "drivers" (clients to connect to) for the ASIO mode.
    fillAsioDriverBox();

    // 4. Hardware boxes; the card's own devices are never offered.
    fillDeviceBoxes();

    // 5. Levels from the settings on the sliders (the engine has them already).
    effectPanel.showStoredLevels();

    // 6. The interface mode.
    if (EngineAssembly::storedMode() == EngineAssembly::Mode::asio)
    {
        asioToggle.setToggleState (true, juce::dontSendNotification);
        showMode (asioMode);
    }
    else
    {
        // Without a stored choice the Windows interface is the one that runs: show it ticked.
        windowsToggle.setToggleState (true, juce::dontSendNotification);
        showMode (windowsMode);
    }

    // What the two interfaces are on this system.
    setModeChoiceEnabled (true);

    // JACK has no control panel of its own: a patchbay serves as one where
    // one is installed; without one the button says what to install.
    patchbay = Patchbay::find();
    asioPanelButton.setEnabled (patchbay != juce::File());
    asioPanelButton.setTooltip (patchbay != juce::File()
                                    ? tr8 (patchbayTip) + " (" + patchbay.getFileName() + ")"
                                    : tr8 (noPatchbayTip));

    for (auto* c : std::initializer_list<juce::Component*> { &inputLabel, &outputLabel, &recordingBox, &playbackBox,
                                                             &windowsIconView, &asioIconView, &windowsToggle, &asioToggle,
                                                             &modeLabel, &windowsLabel, &asioLabel, &effectPanel })
        addAndMakeVisible (c);
    for (auto* c : std::initializer_list<juce::Component*> { &asioDriverLabel, &asioDriverBox, &asioPanelButton })
        addChildComponent (c);
    // Needed a second time: addAndMakeVisible has just shown the Windows row whatever the mode is.
    // In ASIO mode the two rows would otherwise lie on top of each other from x 320 on.
    showMode ((Mode) mode);

    // The listeners are added after the toggles and boxes have their first state, so building the
    // page neither writes a setting nor asks for a restart.
    for (auto* b : std::initializer_list<juce::Button*> { &windowsToggle, &asioToggle, &asioPanelButton })
        b->addListener (this);
    for (auto* box : { &recordingBox, &playbackBox, &asioDriverBox })
        box->addListener (this);

    // 7. The built-in default effect.
    effectPanel.loadBuiltInEffect();

    // 8. The meter.
    loudnessView.onReset = [this]
    {
        // The manager is looked up when the reset is asked for, so the reset reaches the interface
        // chosen at that moment.
        if (auto* manager = currentManager())
            manager->getBroadcastLoudness().resetIntegrated();
    };
    loudnessView.onOpenMixer = [this] { openMixer(); };
    addAndMakeVisible (loudnessView);

    // A device failure comes on the device's thread: the page hears of it as a message.
    engine.forBoth ([this] (EngineDeviceManager& e) {
        e.setDeviceErrorListener ([this] (const juce::String&) { post (this, msgEngineLost); });
    });

    startTimer (100);
}

VSTHostPanel::~VSTHostPanel()
{
    // The managers outlive the page.
    engine.forBoth ([] (EngineDeviceManager& e) { e.setDeviceErrorListener ({}); });

    delete deviceNotice.getComponent();   // a notice still open goes with the page
    mixerWindow.reset();                  // it listens to the switcher's router
    stopTimer();
    // Waits without a time limit. The exit signal ends the wait for a lost server, while a start
    // or stop in progress runs to its end. After this the worker no longer uses the switcher, and
    // the check below sees its final state.
    stopThread (-1);

    // The system's devices must be back before the program ends, also when a
    // start finished but its message has not been handled yet.
    if (switcher.isSwitched())
        engine.switchOff (switcher, engineMode());

    // Pairs with initVocalFilter in the constructor, and comes after the switch-off above.
    releaseVocalFilter();
}

// The worker calls this as well. The mode holds still meanwhile, because the two toggles are
// disabled from msgEngineOn until a done message reports that the engine is off.
EngineAssembly::Mode VSTHostPanel::engineMode() const noexcept
{
    return mode == asioMode ? EngineAssembly::Mode::asio : EngineAssembly::Mode::windows;
}

EngineDeviceManager* VSTHostPanel::currentManager() const
{
    return &engine.getManager (engineMode());
}

// Chooses in three steps: the stored driver if the server offers it, else the first one in the
// list, else nothing. Also called when the user turns to ASIO, so the list follows the server's
// present state.
void VSTHostPanel::fillAsioDriverBox()
{
    if (asioManager == nullptr)
        return;

    auto* type = asioManager->getAvailableDeviceTypes().getFirst();
    // Decides two things: whether the device type is scanned at all, and which text an empty box
    // shows, no server or no device.
    const auto serverRunning = JackProbe::isServerRunning();
    if (type != nullptr && serverRunning)
        type->scanForDevices();
    const auto names = type != nullptr && serverRunning ? type->getDeviceNames() : juce::StringArray();

    asioDriverBox.clear (juce::dontSendNotification);
    asioDriverBox.setTextWhenNothingSelected (tr8 (serverRunning ? noJackDeviceText : noJackServerText));
    for (int i = 0; i < names.size(); ++i)
        asioDriverBox.addItem (names[i], i + 1);

    // When no item has this text, setText still displays it but leaves the selected id at 0. The
    // next two checks rely on that to notice a stored driver that is gone.
    asioDriverBox.setText (AppSettings::getDefaultInternalASIODevice(), juce::dontSendNotification);
    if (asioDriverBox.getSelectedId() == 0 && ! names.isEmpty())
        asioDriverBox.setSelectedId (1, juce::dontSendNotification);
    // With an empty list the stored name would stay on display as if it could be used; clearing it
    // brings up the text for an empty choice.
    if (asioDriverBox.getSelectedId() == 0)
        asioDriverBox.setText ({}, juce::dontSendNotification);
    // The box was changed without notification, so comboBoxChanged did not run and the switcher
    // has to be told here. The name is empty when nothing could be selected.
    switcher.setAsioDriverName (asioDriverBox.getText());
}

void VSTHostPanel::fillDeviceBoxes()
{
    const auto storedPlay = AppSettings::getDefaultInternalPlayDevice();
    const auto storedRecord = AppSettings::getDefaultInternalRecordDevice();

    auto fill = [] (juce::ComboBox& box, const juce::Array<HardwareDevice>& devices, const juce::String& stored)
    {
        box.clear (juce::dontSendNotification);
        for (int i = 0; i < devices.size(); ++i)
        {
            // Skipping a device leaves a gap in the ids and does not shift them. With the card at
            // index 1 of three devices, the box holds the ids 1 and 3, and comboBoxChanged finds
            // the third device at 3 - 1 = 2.
            if (isCardDevice (devices[i]))
                continue;
            box.addItem (devices[i].friendlyName, i + 1);
            // A stored path that matches no offered device selects nothing, and the box shows its
            // placeholder text.
            if (devices[i].devicePath == stored)
                box.setSelectedId (i + 1, juce::dontSendNotification);
        }
    };

    playbackBox.setTextWhenNothingSelected (AppTexts::get (52));
    recordingBox.setTextWhenNothingSelected (AppTexts::get (52));
    fill (playbackBox, playbackDevices, storedPlay);
    fill (recordingBox, recordingDevices, storedRecord);
}

// Sets the mode and swaps the two rows of controls, no more. Ticking the toggles and storing the
// choice are left to the callers.
void VSTHostPanel::showMode (Mode newMode)
{
    mode = newMode;
    const bool asio = newMode == asioMode;
    for (auto* c : std::initializer_list<juce::Component*> { &inputLabel, &outputLabel, &recordingBox, &playbackBox })
        c->setVisible (! asio);
    for (auto* c : std::initializer_list<juce::Component*> { &asioDriverLabel, &asioDriverBox, &asioPanelButton })
        c->setVisible (asio);
}

void VSTHostPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
}

void VSTHostPanel::resized()
{
    modeLabel.setBounds (0, 5, 80, 20);
    windowsToggle.setBounds (modeLabel.getRight(), 5, 22, 20);
    windowsIconView.setBounds (windowsToggle.getRight() + 2, 5, 20, 20);
    windowsLabel.setBounds (windowsIconView.getRight(), 5, 60, 20);
    // This equals the right edge of windowsLabel: the icon starts at 104, and 104 + 60 + 20 = 184,
    // where the label, 60 wide from 124, ends.
    asioToggle.setBounds (windowsIconView.getX() + 60 + 20, 5, 22, 20);
    asioIconView.setBounds (asioToggle.getRight() + 2, 5, 40, 20);
    asioLabel.setBounds (asioIconView.getRight(), 5, 60, 20);

    inputLabel.setBounds (320, 5, 50, 20);
    recordingBox.setBounds (inputLabel.getRight(), 5, 170, 20);
    outputLabel.setBounds (540, 5, 50, 20);
    playbackBox.setBounds (outputLabel.getRight(), 5, 170, 20);

    // The ASIO row takes the same place as the device boxes above; showMode lets one of the two
    // rows be seen at a time.
    asioDriverLabel.setBounds (320, 5, 80, 20);
    asioDriverBox.setBounds (asioDriverLabel.getRight(), 5, 270, 20);
    asioPanelButton.setBounds (asioDriverBox.getRight() + 5, 5, 80, 20);

    effectPanel.setBounds (0, 28, getWidth(), getHeight() - 28);
    // Lies over the effect panel and is visible because it was added after it. It keeps 5 pixels
    // from the right edge: 127 less its width of 122.
    loudnessView.setBounds (getWidth() - 127, 28 + 74, 122, 92);   // right of the graph's input node
}

void VSTHostPanel::buttonClicked (juce::Button* button)
{
    if (button == &asioToggle)
    {
        windowsToggle.setToggleState (false, juce::dontSendNotification);
        fillAsioDriverBox();   // a JACK server may have started since the page was built
        showMode (asioMode);
        AppSettings::setDefaultInternalDeviceType ("2");
    }
    else if (button == &windowsToggle)
    {
        asioToggle.setToggleState (false, juce::dontSendNotification);
        showMode (windowsMode);
        AppSettings::setDefaultInternalDeviceType ("1");
    }
    else if (button == &asioPanelButton)
    {
        if (! Patchbay::open (patchbay))
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, AppTexts::get (23),
                                                    tr8 (noPatchbayTip));
    }
}

void VSTHostPanel::comboBoxChanged (juce::ComboBox* box)
{
    // The id is the index in the device array plus one. With nothing selected the index is -1, for
    // which juce::Array returns an empty device, so an empty path is stored.
    if (box == &playbackBox)
        AppSettings::setDefaultInternalPlayDevice (playbackDevices[playbackBox.getSelectedId() - 1].devicePath);
    else if (box == &recordingBox)
        AppSettings::setDefaultInternalRecordDevice (recordingDevices[recordingBox.getSelectedId() - 1].devicePath);
    else if (box == &asioDriverBox)
    {
        AppSettings::setDefaultInternalASIODevice (asioDriverBox.getText());
        switcher.setAsioDriverName (asioDriverBox.getText());
    }
    else
        return;

    // The new choice is already stored at this point. The controls are disabled here and not first
    // in the handler, so that no second change can be made before the posted restart is handled.
    if (engineRunning)
    {
        post (this, msgRestartEngine);
        setDeviceBoxesEnabled (false);
        asioDriverBox.setEnabled (false);
        effectPanel.getEngineSwitch().setEnabled (false);
    }
}

void VSTHostPanel::setDeviceBoxesEnabled (bool enabled)
{
    recordingBox.setEnabled (enabled);
    playbackBox.setEnabled (enabled);
}

// Shows the devices the switcher really chose, which may differ from the stored ones. Selecting
// without notification leaves the stored choice alone and does not ask a running engine for a
// restart. A path that is not in the list, or is the card's own, leaves the box as it was.
void VSTHostPanel::selectDevicesInUse()
{
    auto select = [] (juce::ComboBox& box, const juce::Array<HardwareDevice>& devices, const juce::String& path)
    {
        for (int i = 0; i < devices.size(); ++i)
            if (devices[i].devicePath == path && ! isCardDevice (devices[i]))
                box.setSelectedId (i + 1, juce::dontSendNotification);
    };

    select (playbackBox, playbackDevices, switcher.getChosenPlayPath());
    select (recordingBox, recordingDevices, switcher.getChosenRecordPath());
}

void VSTHostPanel::setModeChoiceEnabled (bool enabled)
{
    // The interface is chosen before the engine starts; while it runs the
    // choice is locked, and its tips say why instead of what each one is.
    windowsToggle.setEnabled (enabled);
    asioToggle.setEnabled (enabled);
    const auto locked = tr8 (modeLockedTip);
    for (auto* c : std::initializer_list<juce::SettableTooltipClient*> { &windowsToggle, &windowsIconView, &windowsLabel })
        c->setTooltip (enabled ? tr8 (windowsModeTip) : locked);
    for (auto* c : std::initializer_list<juce::SettableTooltipClient*> { &asioToggle, &asioIconView, &asioLabel })
        c->setTooltip (enabled ? tr8 (asioModeTip) : locked);
}

// Runs on the message thread and picks the worker's next action. The order is fixed: wait for the
// previous thread, set action, then call startThread, which does nothing while a thread is still
// running and clears an earlier exit signal when it starts one.
void VSTHostPanel::handleMessage (const juce::Message& message)
{
    const auto* m = MyMessage::from (message);
    if (m == nullptr)
        return;

    auto& engineSwitch = effectPanel.getEngineSwitch();

    switch (m->getType())
    {
        case msgEngineLost:
            engineLost();
            break;

        case msgEngineOn:
            // Without the signal the worker would go on trying until the server is back. Between
            // two tries it sleeps for at most 250 ms and then sees the signal.
            if (action.load() == lostAction)
                signalThreadShouldExit();   // the start takes over the wait for the server
            waitForThreadToExit (2000);   // the last action's thread is at most finishing its post
            setModeChoiceEnabled (false);
            asioDriverBox.setEnabled (false);
            setDeviceBoxesEnabled (false);
            // The restore button stays disabled as long as the engine runs; it is enabled again by
            // msgEngineOff or by a done message that reports the engine off.
            post (parentListener, msgEnableRestoreButton, 0);
            post (parentListener, msgEnableBufferChoices, 0);
            action = startAction;
            startThread();
            break;

        case msgEngineOff:
            waitForThreadToExit (2000);
            // The interface toggles need no call here: they have been locked since the start and
            // are freed by the done message.
            setDeviceBoxesEnabled (false);
            post (parentListener, msgEnableRestoreButton, 1);
            post (parentListener, msgEnableBufferChoices, 0);
            action = stopAction;
            startThread();
            break;

        case msgEngineStartStopDone:
            // 1 means the engine runs; 0 comes from a stop, a loss or a failed start. Setting the
            // switch without notification puts it back after a failed start and does not post
            // msgEngineOff.
            engineRunning = m->getValue() == 1;
            engineSwitch.setToggleState (engineRunning, juce::dontSendNotification);
            engineSwitch.setEnabled (true);
            if (engineRunning)
            {
                selectDevicesInUse();
                showDeviceNotice();
            }
            else
            {
                setModeChoiceEnabled (true);
                post (parentListener, msgEnableRestoreButton, 1);
            }
            setDeviceBoxesEnabled (true);
            asioDriverBox.setEnabled (true);
            post (parentListener, msgEnableBufferChoices, 1);
            post (parentListener, msgRefreshEngineStatus);
            // A start that failed while the server was away: keep waiting for it.
            if (! engineRunning && restorePending.load() && ! isThreadRunning())
            {
                // During the first wait after a loss, the done message arrives from a thread that
                // is itself still waiting. The check for a running thread keeps that wait from
                // being started twice.
                action = lostAction;
                startThread();
            }
            break;

        case msgRestartEngine:
            waitForThreadToExit (2000);
            // The engine may have been lost or switched off between the post in comboBoxChanged
            // and this message.
            if (! engineRunning)
            {
                // Nothing to restart: just give the controls back.
                post (parentListener, msgEnableBufferChoices, 1);
                setDeviceBoxesEnabled (true);
                asioDriverBox.setEnabled (true);
                engineSwitch.setEnabled (true);
                break;
            }
            // The engine switch keeps its position and is only disabled, since this path leaves
            // engineRunning as it is.
            action = restartAction;
            setDeviceBoxesEnabled (false);
            engineSwitch.setEnabled (false);
            post (parentListener, msgEnableBufferChoices, 0);
            startThread();
            break;

        case msgEngineRestartDone:
            setDeviceBoxesEnabled (true);
            engineSwitch.setEnabled (true);
            asioDriverBox.setEnabled (true);
            post (parentListener, msgEnableBufferChoices, 1);
            post (parentListener, msgRefreshEngineStatus);
            break;

        case msgMicBoost:
            engine.forBoth ([v = m->getValue()] (EngineDeviceManager& e) { e.setMicBoost (v); });
            break;

        case msgMicChannelCopy:
            engine.forBoth ([v = m->getValue()] (EngineDeviceManager& e) { e.setMicChannelCopy (v); });
            break;

        default:
            break;
    }
}

// Carries out one action for each start of the thread. It reaches the page only through posted
// messages, because components belong to the message thread.
void VSTHostPanel::run()
{
    switch (action.load())
    {
        case startAction:
        {
            wait (500);
            // A restore still owed from a lost server is tried before the engine switches the
            // devices again. If it fails, restorePending stays set, and should the start fail as
            // well, the done handler can go back to waiting.
            if (restorePending.load() && switcher.restoreAfterLostServer())
                restorePending = false;
            const int result = engine.switchOn (switcher, engineMode());
            // switchOn reports success as 0 while the message uses 1 for running, so a result of 0
            // posts 1 and any other result posts 0.
            post (this, msgEngineStartStopDone, result == 0 ? 1 : 0);
            break;
        }

        case stopAction:
            engine.switchOff (switcher, engineMode());
            post (this, msgEngineStartStopDone, 0);
            break;

        case lostAction:
            // The engine is switched off at once; the defaults need the server.
            if (switcher.isSwitched())
            {
                engine.switchOff (switcher, engineMode());
                // Posted before the loop, not after it: the page gets its controls back at once,
                // and the user can try a new start while this thread is still waiting for the
                // server.
                post (this, msgEngineStartStopDone, 0);
            }
            // Tries about four times a second until the defaults are back or the thread is told to
            // exit. On an exit restorePending stays true, so the next start takes the restore
            // over.
            while (restorePending.load() && ! threadShouldExit())
            {
                if (switcher.restoreAfterLostServer())
                    restorePending = false;
                else
                    wait (serverRetryMs);
            }
            break;

        case restartAction:
            engine.reopen (switcher, engineMode());
            post (this, msgEngineRestartDone, 0);
            break;

        default:
            break;
    }
}

juce::String VSTHostPanel::deviceNoticeText()
{
    return tr8 ("音效引擎已经启动。\n\n在OBS、直播软件或聊天软件里,把麦克风(录音设备)选为:\n        ")
         + juce::String::fromUTF8 (PulseNames::micDescription)
         + tr8 ("\n\n电脑播放的音乐现在播放到 \"") + juce::String::fromUTF8 (PulseNames::musicDescription)
         + tr8 ("\",打开\"立体声混音\"后会一起混入。");
}

void VSTHostPanel::showDeviceNotice()
{
    if (deviceNoticeShown || AppSettings::readInt (deviceNoticeOffKey, 0) == 1)
        return;
    deviceNoticeShown = true;   // once a run, until the user asks for no more

    auto* notice = new juce::AlertWindow (AppTexts::get (23), deviceNoticeText(), juce::MessageBoxIconType::InfoIcon, this);
    notice->addButton (tr8 (noticeOkText), 1, juce::KeyPress (juce::KeyPress::returnKey));
    notice->addButton (tr8 (noticeNeverText), 2);
    // The window deletes itself when it is dismissed. The callback captures nothing of the page,
    // so it does not depend on the page still being there.
    notice->enterModalState (true, juce::ModalCallbackFunction::create ([] (int result) {
                                 if (result == 2)
                                     AppSettings::write (deviceNoticeOffKey, "1");
                             }), true);
    // Follows the window's lifetime: once the user has closed the notice it gives null, and the
    // delete in engineLost or the destructor does nothing.
    deviceNotice = notice;
}

void VSTHostPanel::engineLost()
{
    if (! engineRunning)
        return;   // one notice for one loss: the engine is off already

    auto& engineSwitch = effectPanel.getEngineSwitch();
    // Cleared first of all, so that a second msgEngineLost already in the queue returns at the
    // check above.
    engineRunning = false;
    // Without notification, as a click would post msgEngineOff. The switch stays disabled until
    // the worker's done message arrives.
    engineSwitch.setToggleState (false, juce::dontSendNotification);
    engineSwitch.setEnabled (false);
    setDeviceBoxesEnabled (false);
    // This notice says that the engine has started, which is no longer true.
    delete deviceNotice.getComponent();

    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, AppTexts::get (23),
                                            tr8 (engineLostText), {}, this);

    waitForThreadToExit (2000);
    // Must be set before the thread starts: the worker's loop tests it, and with false it would
    // end without restoring anything.
    restorePending = true;
    action = lostAction;
    startThread();
}

void VSTHostPanel::timerCallback()
{
    // These zeros are what the meter shows when no device is open or the worker is running, which
    // includes the whole wait for a lost server.
    double left = 0.0, right = 0.0;
    // While the engine switches, its thread opens and closes the device
    // managers' devices: the meter shows silence until it is done.
    if (auto* manager = isThreadRunning() ? nullptr : currentManager())
        if (manager->getCurrentAudioDevice() != nullptr)
        {
            left = manager->getVoicePeakLeft();
            right = manager->getVoicePeakRight();
        }

    effectPanel.getLevelMeter().setLevels (left, right);

    // The worker is started from message thread code alone, so it cannot start between this check
    // and the reading below. Without an open device the view gets an empty reading and false.
    auto* manager = isThreadRunning() ? nullptr : currentManager();
    const auto running = manager != nullptr && manager->getCurrentAudioDevice() != nullptr;
    loudnessView.show (running ? manager->getBroadcastLoudness().getReading() : BroadcastLoudness::Reading {}, running);
}

void VSTHostPanel::openMixer()
{
    // The window is built on first use and kept from then on. It is centred only that once, so
    // opening it again leaves it where the user moved it.
    if (mixerWindow == nullptr)
    {
        mixerWindow = std::make_unique<MixerWindow> (switcher.getRouter());
        mixerWindow->getPanel().loudnessChanged = [this]
        {
            // A change made in the mixer is applied to both managers, also to the one whose
            // interface is not chosen.
            engine.forBoth ([] (EngineDeviceManager& m) { LoudnessSettings::applyTo (m); });
        };
        mixerWindow->centreAroundComponent (this, mixerWindow->getWidth(), mixerWindow->getHeight());
    }
    mixerWindow->setVisible (true);
    mixerWindow->toFront (true);
}
