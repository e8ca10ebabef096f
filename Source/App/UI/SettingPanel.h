/*
 * Declares the page component that owns both the settings content and its viewport, and listens to
 * the content's messages.
 */
#pragma once

#include "App/UI/SettingContent.h"

/** The settings page: a vertically scrolled SettingContent. */
class SettingPanel : public juce::Component,
                     public juce::MessageListener
{
public:
    SettingPanel (juce::MessageListener* owner, EngineAssembly*, DeviceSwitcher&);

    void paint (juce::Graphics&) override;
    void resized() override;
    void handleMessage (const juce::Message&) override;

    SettingContent& getContent() noexcept { return content; }
    juce::Viewport& getViewport() noexcept { return viewport; }

private:
    juce::MessageListener* ownerListener;
    SettingContent content;
    /* Declared after content, so it is destroyed first and does not outlive the component it
       shows. */
    juce::Viewport viewport;
};
