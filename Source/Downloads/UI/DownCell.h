#pragma once

#include "Downloads/DownloadItem.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** One download in the downloads grid, 140 × 50: the kind strip, the display
    name, and the status (a waiting text while downloading, else a mark). Its
    tooltip has every detail and the reason of a failure, which also shows in
    one line under the name; its right-click menu offers "重试" for a download
    that did not finish and "取消" for one queued or running. Message thread. */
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

    /** Called with the item's id when the user stops a queued or running download. */
    std::function<void (const juce::String& id)> onCancel;

    /** Shows how much of the content has arrived (total -1: length not known). */
    void setProgress (juce::int64 received, juce::int64 total);

    /** The text under the name: the progress while downloading, the reason after a failure. */
    juce::String getStatusLine() const;

    const juce::String& getDisplayName() const noexcept { return displayName; }
    bool isHovered() const noexcept { return hover; }
    int getStatus() const noexcept { return status; }

    /** The tooltip text of an item. */
    static juce::String tooltipFor (const DownloadItem& item);

private:
    juce::String name;
    int kind = DownloadItem::sound;
    int status = DownloadItem::downloading;
    juce::String id, dir, reason;
    juce::String displayName;
    juce::int64 received = -1, total = -1;
    bool hover = false;
    const juce::Image& soundImage;
    juce::Image effectImage, successImage, failImage;
};
