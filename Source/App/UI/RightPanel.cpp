/*
 * Stacks the six pages in the same bounds and switches between them by visibility alone, so a
 * hidden page keeps its state. Navigation messages change the visible page, engine and cheer
 * messages are posted on to their page, and three settings messages call the engine settings panel
 * directly.
 */
#include "App/UI/RightPanel.h"
#include "SystemDevices/EngineRescue.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"

RightPanel::RightPanel (juce::MessageListener* mainComponent)
    : downloadPanel (mainComponent)
{
    // Pages are added hidden; the engine page is then shown as the first one.
    for (auto* page : pages())
        addChildComponent (page);

    vstHostPanel.setVisible (true);

    // A block that never ends puts the system back, says so, and ends the program.
    engine.watchForStuckBlocks (EngineRescue::showStuckNotice);
}

RightPanel::~RightPanel() = default;

std::array<juce::Component*, 6> RightPanel::pages() noexcept
{
    // Adding, sizing and hiding all run over this list. A page left out would have no parent or
    // bounds and would stay visible when another is chosen.
    return { &vstHostPanel, &assistSoundPanel, &recordStudioPanel, &newsPanel, &downloadPanel, &settingPanel };
}

void RightPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
}

void RightPanel::resized()
{
    for (auto* page : pages())
        page->setBounds (getLocalBounds());
}

void RightPanel::hideAllPages()
{
    for (auto* page : pages())
        page->setVisible (false);
}

juce::Component* RightPanel::pageForCode (int code)
{
    switch (code)
    {
        case msgShowEnginePage:   return &vstHostPanel;
        case msgShowCheerBoard:   return &assistSoundPanel;
        case msgShowNewsPage:     return &newsPanel;
        case msgShowDownloads:    return &downloadPanel;
        case msgShowRecordStudio: return &recordStudioPanel;
        case msgShowSettings:     return &settingPanel;
        default:                  return nullptr;
    }
}

void RightPanel::handleMessage (const juce::Message& message)
{
    const auto* m = MyMessage::from (message);
    if (m == nullptr)
        return;

    const int code = m->getType();
    auto& settings = settingPanel.getContent().getVSTSettingPanel();

    switch (code)
    {
        case msgShowRecordStudio: case msgShowCheerBoard: case msgShowEnginePage:
        case msgShowNewsPage: case msgShowDownloads: case msgShowSettings:
            hideAllPages();
            // The result isn't checked for null because each code in this case has its page in
            // pageForCode(). A new navigation code must be added in both places.
            pageForCode (code)->setVisible (true);
            break;

        case msgHotkeySwitch: case msgCheerVolume:
            post (&assistSoundPanel, code, m->getValue());
            break;

        case msgEngineOn: case msgEngineOff: case msgRestartEngine: case msgEngineRestartDone:
            // These codes say everything by themselves; the next group also carries a value that
            // must be passed on.
            post (&vstHostPanel, code);
            break;

        case msgEngineStartStopDone: case msgMicBoost: case msgMicChannelCopy:
            post (&vstHostPanel, code, m->getValue());
            break;

        // Here and in the next case, a value other than 0 enables the control.
        case msgEnableRestoreButton:   settings.setRestoreEnabled (m->getValue() != 0); break;
        case msgEnableBufferChoices:   settings.setFormatEnabled (m->getValue() != 0); break;
        case msgRefreshEngineStatus:   settings.refreshStatus(); break;

        default:
            break;
    }
}
