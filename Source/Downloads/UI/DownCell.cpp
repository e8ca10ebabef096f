/*
 * Draws one entry of the downloads grid and offers its right-click menu. setItem copies the item's
 * fields into the cell, setProgress later replaces just the two byte counts, and paint turns them
 * into text through getStatusLine, whose empty or filled result also decides whether a finished
 * entry has one line or two. The cell changes no download itself: a menu choice goes out through
 * onRetry or onCancel with the item's id, and the owner acts on it.
 */
#include "Downloads/UI/DownCell.h"
#include "App/Translation.h"
#include "App/NoticeTexts.h"

namespace
{
    // Below 1 MB the size is in whole KB, rounded down but at least 1, so 500 bytes read "1 KB";
    // from 1 MB on it has one decimal, so 1572864 bytes read "1.5 MB".
    juce::String sizeText (juce::int64 bytes)
    {
        if (bytes < 1024 * 1024)
            return juce::String (juce::jmax ((juce::int64) 1, bytes / 1024)) + " KB";
        return juce::String ((double) bytes / (1024.0 * 1024.0), 1) + " MB";
    }
}

// soundImage is a reference while the other three are Image members of their own, so the Images
// passed in must outlive the cell.
DownCell::DownCell (const Images& images)
    : soundImage (images.sound), effectImage (images.effect), successImage (images.success), failImage (images.fail)
{
}

juce::String DownCell::tooltipFor (const DownloadItem& item)
{
    return tr8 ("名称:") + item.name + "\n"
         + tr8 ("类型:") + DownloadItem::typeText (item.kind) + "\n"
         + tr8 ("状态:") + DownloadItem::statusText (item.status) + "\n"
         + tr8 ("目录:") + item.dir + "\n"
         + "ID:" + item.id
         + (item.reason.isNotEmpty() ? "\n" + tr8 (NoticeTexts::reasonLabel) + item.reason : juce::String());
}

void DownCell::setProgress (juce::int64 bytes, juce::int64 length)
{
    received = bytes;
    total = length;
    repaint();
}

juce::String DownCell::getStatusLine() const
{
    if (status == DownloadItem::downloading)
    {
        if (received < 0)
            return tr8 ("正在下载,稍等...");
        // The limit keeps the figure at 100 or below even if more arrives than was announced;
        // 1572864 of 6291456 bytes give 25% and "1.5 MB". A total of 0 or -1 skips the division
        // and leaves the size alone.
        if (total > 0)
            return juce::String ((int) (100 * juce::jlimit ((juce::int64) 0, total, received) / total)) + "%  " + sizeText (received);
        return sizeText (received);
    }
    return status == DownloadItem::complete ? juce::String() : reason;
}

void DownCell::setItem (const DownloadItem& item)
{
    name = item.name;
    kind = item.kind;
    status = item.status;
    id = item.id;
    dir = item.dir;
    reason = item.reason;
    received = item.received;
    total = item.total;
    setTooltip (tooltipFor (item));
    displayName = item.baseName();
}

void DownCell::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xffd3d3d3));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);

    const auto& strip = kind == DownloadItem::sound ? soundImage : effectImage;
    if (strip.isValid())
        g.drawImage (strip, 0, 0, 20, 50, 0, 0, 20, 50);

    g.setColour (juce::Colours::black);
    const auto line = getStatusLine();
    if (status == DownloadItem::downloading)
    {
        g.drawText (displayName, 20, 0, 100, 30, juce::Justification::centred, true);
        g.setFont (10.0f);
        g.drawText (line, 20, 30, 100, 20, juce::Justification::centred, true);
    }
    else
    {
        // A failure says why in a line under the name (all of it in the tooltip).
        if (line.isNotEmpty())
        {
            g.drawText (displayName, 20, 0, 100, 30, juce::Justification::centred, true);
            g.setFont (10.0f);
            g.setColour (juce::Colour (0xffa00000));
            g.drawText (line, 22, 30, 98, 20, juce::Justification::centred, true);
        }
        else
        {
            g.drawText (displayName, 20, 0, 100, 50, juce::Justification::centred, true);
        }
        // Whatever is neither downloading nor complete gets the failure mark, an incomplete
        // download included.
        const auto& mark = status == DownloadItem::complete ? successImage : failImage;
        if (mark.isValid())
            g.drawImage (mark, 120, 15, 20, 20, 0, 0, 20, 20);
    }

    if (hover)
    {
        g.setColour (juce::Colours::white);
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 5.0f, 2.0f);
    }
}

void DownCell::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void DownCell::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void DownCell::mouseDown (const juce::MouseEvent& event)
{
    if (! event.mods.isPopupMenu())
        return;

    // Interrupted and failed downloads can be queued again, running ones stopped.
    juce::PopupMenu menu;
    const bool canRetry = status == DownloadItem::incomplete || status == DownloadItem::failed;
    menu.addItem (1, tr8 ("重试"), canRetry);
    menu.addItem (2, tr8 (NoticeTexts::cancel), status == DownloadItem::downloading);
    // The menu stays open after this method returns, and a rebuild of the grid may delete the cell
    // meanwhile; the SafePointer then reads null. Closing the menu without a choice gives 0, which
    // matches neither branch.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        [safe = juce::Component::SafePointer<DownCell> (this)] (int chosen)
                        {
                            if (safe == nullptr)
                                return;
                            // Either call can end in a rebuild that deletes this cell, so nothing
                            // may use `safe` after it.
                            if (chosen == 1 && safe->onRetry)
                                safe->onRetry (safe->id);
                            else if (chosen == 2 && safe->onCancel)
                                safe->onCancel (safe->id);
                        });
}
