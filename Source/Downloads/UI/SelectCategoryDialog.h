#pragma once

#include "Downloads/UI/SelectCategoryPanel.h"

/** "选择下载到哪个分类": the dialog that asks which category a download goes
    into. Escape or the close button cancel. Message thread. */
class SelectCategoryDialog : public juce::DialogWindow
{
public:
    SelectCategoryDialog (std::unique_ptr<SelectCategoryPanel> panel);

    void closeButtonPressed() override;
    bool escapeKeyPressed() override;

    /** Runs the dialog modally, centred on the component, above every window
        and with the keyboard focus; 1234 when confirmed. */
    int runCentredOn (juce::Component* centreAround);

private:
    void takeFocusOnceMapped (int triesLeft = 20);
};

/** The cheer-sound download's category dialog. */
class DownSelectCategoryDialog : public SelectCategoryDialog
{
public:
    explicit DownSelectCategoryDialog (juce::String& result);
};

/** The effect download's category dialog. */
class EffectSelectCategoryDialog : public SelectCategoryDialog
{
public:
    explicit EffectSelectCategoryDialog (juce::String& result);
};
