#pragma once

#include <juce_core/juce_core.h>
#include "App/Translation.h"

/** The effect rack's texts that its panels show beside the ones they have
    always had: the plug-in list's search, groups and tags, and the effect
    library's hints and questions. Any thread. */
namespace RackTexts
{
    inline juce::String text (const char* utf8) { return tr8 (utf8); }

    inline juce::String searchHint()          { return text ("搜索插件..."); }
    inline juce::String showInstruments()     { return text ("显示乐器和MIDI插件"); }
    inline juce::String showInstrumentsTip()  { return text ("乐器和只处理MIDI的插件不能处理声音,平时不列出"); }
    inline juce::String builtInTag()          { return text ("内置"); }
    inline juce::String makerLabel()          { return text ("厂商: "); }
    inline juce::String formatLabel()         { return text ("格式: "); }
    inline juce::String categoryLabel()       { return text ("类别: "); }
    inline juce::String fileLabel()           { return text ("文件: "); }
    inline juce::String versionLabel()        { return text ("版本: "); }
    inline juce::String alreadyInEffect()     { return text ("(已在效果中)"); }

    inline juce::String defaultButton()       { return text ("默认"); }
    inline juce::String defaultButtonTip()    { return text ("换回程序自带的默认音效"); }
    inline juce::String defaultEffectName()   { return text ("[默认]"); }
    inline juce::String overwriteEffect (const juce::String& libraryName)
    {
        return text ("音效“") + libraryName + text ("”已经存在,确定要用现在的效果覆盖它吗?");
    }

    inline juce::String hintNoCategory()
    {
        return text ("还没有音效。\n先点“加分类”建一个类别,在右边编好效果后,点“保存”存进这个类别。");
    }
    inline juce::String hintEmptyCategory()
    {
        return text ("这个类别还没有音效。\n在右边编好效果后,点“保存”存进来。");
    }
}
