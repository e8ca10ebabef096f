#pragma once

#include "Downloads/DownloadItem.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** One download in the downloads grid, 140 × 50: the kind strip, the display
    name, and the status (a waiting text while downloading, else a mark). Its
    tooltip has every detail; its right-click menu offers "重试" for a download
    that did not finish. Message thread. */
class DownCell : public juce::Component,
                 public juce::SettableTooltipClient
{
public:
    struct Images
    {
        juce::Image sound, effect, success, fail;
    };

    explicit DownCell (const Images& images);

    void setItem (const DownloadItem& item);

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    /** Called with the item's id when the user asks to download it again. */
    std::function<void (const juce::String& id)> onRetry;

    const juce::String& getDisplayName() const noexcept { return displayName; }
    bool isHovered() const noexcept { return hover; }
    int getStatus() const noexcept { return status; }

    /** The tooltip text of an item. */
    static juce::String tooltipFor (const DownloadItem& item);

private:
    juce::String name;
    int kind = DownloadItem::sound;
    int status = DownloadItem::downloading;
    juce::String id, dir;
    juce::String displayName;
    bool hover = false;
    const juce::Image& soundImage;
    juce::Image effectImage, successImage, failImage;
};
