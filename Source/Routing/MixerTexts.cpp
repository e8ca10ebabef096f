/*
 * Supplies the mixer's wording by passing Chinese source texts through the translation at each
 * call. Nothing is stored here, so a caller that keeps a returned string must ask again to pick up
 * another language.
 */
#include "Routing/MixerTexts.h"
#include "App/Translation.h"

namespace
{
    juce::String utf8 (const char* t) { return tr8 (t); }   // in the interface's language
}

// The route words come from constants in the header because ProgramRoutes::parse() also compares
// against the untranslated Chinese. Changing one changes both what is shown and what is accepted.
juce::String MixerTexts::live()            { return utf8 (liveChinese); }
juce::String MixerTexts::listenOnly()      { return utf8 (listenOnlyChinese); }
juce::String MixerTexts::bypass()          { return utf8 (bypassChinese); }
juce::String MixerTexts::windowTitle()     { return utf8 ("混音台"); }
juce::String MixerTexts::openButton()      { return utf8 ("混音台"); }
juce::String MixerTexts::programsHeading() { return utf8 ("正在播放的程序"); }
juce::String MixerTexts::remembered()      { return utf8 ("(未在播放)"); }
juce::String MixerTexts::engineOff()       { return utf8 ("音效引擎开启后,新播放的程序会按这里的选择自动分配。"); }
juce::String MixerTexts::nothingPlaying()  { return utf8 ("现在没有程序在播放声音。"); }
juce::String MixerTexts::loudnessHeading() { return utf8 ("直播响度"); }
juce::String MixerTexts::momentary()       { return utf8 ("瞬时"); }
juce::String MixerTexts::shortTerm()       { return utf8 ("短时"); }
juce::String MixerTexts::integrated()      { return utf8 ("积分"); }
juce::String MixerTexts::truePeak()        { return utf8 ("真峰值"); }
juce::String MixerTexts::resetButton()     { return utf8 ("重置"); }
juce::String MixerTexts::limiterSwitch()   { return utf8 ("真峰值限制器"); }
juce::String MixerTexts::ceiling()         { return utf8 ("上限"); }
juce::String MixerTexts::target()          { return utf8 ("响度目标"); }
juce::String MixerTexts::clipMatch()       { return utf8 ("欢呼声统一响度"); }
juce::String MixerTexts::targetOff()       { return utf8 ("关"); }
juce::String MixerTexts::targetPlatform()  { return utf8 ("-14 LUFS 直播平台"); }
// Returned without translation, so it is the same in each language.
juce::String MixerTexts::noValue()         { return "--"; }
