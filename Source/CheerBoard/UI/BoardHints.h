#pragma once

#include "App/Translation.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** What the board's empty grids say to someone who has not filled them yet,
    and how it is drawn. The texts: any thread; draw(): message thread. */
namespace BoardHints
{
    /** Draws a hint near the top of an area (an empty grid has no height:
        the hint goes on the component behind it). */
    inline void draw (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& hint)
    {
        if (hint.isEmpty())
            return;
        g.setColour (juce::Colour (0xff707070));
        g.setFont (14.0f);
        g.drawFittedText (hint, area.reduced (20, 30).withHeight (120), juce::Justification::centredTop, 5, 1.0f);
    }

    inline juce::String noCategory()
    {
        return tr8 ("还没有喝彩声。\n先点左边的“＋”建一个分类,再点“导入音效...”加入MP3文件;"
                    "点音效就能播放,点它的“▼”可以设置快捷键。");
    }

    inline juce::String emptyCategory()
    {
        return tr8 ("这个分类还没有音效。\n点左边的“导入音效...”加入MP3文件。");
    }

    inline juce::String noHotkeys()
    {
        return tr8 ("还没有设置快捷键。\n在“本地音效”里点音效的“▼”,就可以给它设置快捷键。");
    }
}
