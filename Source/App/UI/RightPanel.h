#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "App/UI/SettingPanel.h"
#include "CheerBoard/UI/AssistSoundPanel.h"
#include "Downloads/UI/DownloadPanel.h"
#include "Engine/EngineAssembly.h"
#include "Engine/UI/VSTHostPanel.h"
#include "RecordStudio/UI/RecordStudioPanel.h"
#include "Web/UI/NewsPanel.h"

/** The page area of the main window: owns the pages, shows one at a time and
    relays page and engine messages to the page concerned, always as new messages. */
class RightPanel : public juce::Component,
                   public juce::MessageListener
{
public:
    explicit RightPanel (juce::MessageListener* mainComponent);
    ~RightPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void handleMessage (const juce::Message&) override;

    void hideAllPages();

    /** The page a navigation code shows, or nullptr. */
    juce::Component* pageForCode (int code);

    VSTHostPanel& getVSTHostPanel() noexcept           { return vstHostPanel; }
    AssistSoundPanel& getAssistSoundPanel() noexcept   { return assistSoundPanel; }
    RecordStudioPanel& getRecordStudioPanel() noexcept { return recordStudioPanel; }
    NewsPanel& getNewsPanel() noexcept                 { return newsPanel; }
    DownloadPanel& getDownloadPanel() noexcept         { return downloadPanel; }
    SettingPanel& getSettingPanel() noexcept           { return settingPanel; }
    MyAudioManager& getAudioManager() noexcept         { return engine.getAudioManager(); }
    MyASIOManager& getASIOManager() noexcept           { return engine.getASIOManager(); }

private:
    std::array<juce::Component*, 6> pages() noexcept;

    // The engine lives as long as the panel and goes last, after the pages.
    EngineAssembly engine;

    VSTHostPanel vstHostPanel { engine, this };
    AssistSoundPanel assistSoundPanel;
    RecordStudioPanel recordStudioPanel;
    NewsPanel newsPanel;
    DownloadPanel downloadPanel;
    SettingPanel settingPanel { this, &engine, vstHostPanel.getSwitcher() };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RightPanel)
};
