#pragma once

#include <juce_core/juce_core.h>

/** Every text of the mixer window and the broadcast's loudness readout, in
    one place: written in Chinese, given in the interface's language
    (Translation; their English entries are in App/EnglishTexts.cpp). */
namespace MixerTexts
{
    // The routes' words as written (zuvtool accepts them in any language).
    inline constexpr const char* liveChinese = "直播";
    inline constexpr const char* listenOnlyChinese = "仅监听";
    inline constexpr const char* bypassChinese = "不经过";

    juce::String live();            // "直播"
    juce::String listenOnly();      // "仅监听"
    juce::String bypass();          // "不经过"

    juce::String windowTitle();     // "混音台"
    juce::String openButton();      // "混音台"
    juce::String programsHeading(); // "正在播放的程序"
    juce::String remembered();      // "(未在播放)"
    juce::String engineOff();       // shown while the engine is off
    juce::String nothingPlaying();

    juce::String loudnessHeading(); // "直播响度"
    juce::String momentary();       // "瞬时"
    juce::String shortTerm();       // "短时"
    juce::String integrated();      // "积分"
    juce::String truePeak();        // "真峰值"
    juce::String resetButton();     // "重置"
    juce::String limiterSwitch();   // "真峰值限制器"
    juce::String ceiling();         // "上限"
    juce::String target();          // "响度目标"
    juce::String clipMatch();       // "欢呼声统一响度"
    juce::String targetOff();       // "关"
    juce::String targetPlatform();  // "-14 LUFS 直播平台"
    juce::String noValue();         // "--"
}
