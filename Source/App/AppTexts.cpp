/*
 * Fills one shared table with the interface texts and hands out copies by number. The texts are
 * translated while the table is being filled, so the language must be chosen before fill() runs,
 * and a later change of language shows only after another fill().
 */
#include "App/AppTexts.h"
#include "App/Translation.h"

juce::HashMap<int, juce::String>& AppTexts::table()
{
    // Created on the first call, so it exists whichever of fill() or get() comes first.
    static juce::HashMap<int, juce::String> texts;
    return texts;
}

void AppTexts::fill()
{
    // Numbers must stay as they are, since callers ask by number. 43 is not used, so get (43)
    // gives an empty text.
    static const std::pair<int, const char*> entries[] = {
        { 13, "当前效果:" },
        { 14, "images/list-item.png" },
        { 15, "images/list-item-grey.png" },
        { 16, "effect" },
        { 17, "*" },
        { 18, "/" },
        { 19, ", " },
        { 20, "images/item-back-yellow.png" },
        { 21, "images/item-back-yellow-grey.png" },
        { 22, "*.efx" },
        { 23, "提示" },
        { 24, "请选择一个类别先!" },
        { 25, "确定要删除这个类别吗,类别中的所有音效都将被删除!" },
        { 26, "完成删除工作!" },
        { 27, "请选择一个音效,再删除!" },
        { 28, "你确定要删除此音效吗?" },
        { 29, ".efx" },
        { 30, "音效引擎开关" },
        { 31, "当前音效:[默认]" },
        { 32, "音乐" },
        { 33, "不混音" },
        { 34, "麦克" },
        { 35, "监听" },
        { 36, "录音" },
        { 37, "听见话筒声音" },
        { 38, "别人听见我放歌" },
        { 39, "消除歌曲人声" },
        { 40, "说话时音乐变小" },
        { 41, "\\setting\\set.ini" },
        { 42, "set" },
        { 44, "images" },
        { 45, "engine-switch-on.png" },
        { 46, "engine-switch-off.png" },
        { 47, "我的音效" },
        { 48, "在线音效" },
        { 49, "设置" },
        { 50, "输入:" },
        { 51, "输出:" },
        { 52, "默认设备" },
        { 53, "快捷键预览" },
        { 54, "本地音效" },
        { 55, "喝彩声功能,可以自行添加MP3文件,可以任意设置快捷键" },
        { 56, "设备选择:" },
        { 57, "Win接口" },
        { 58, "ASIO接口" },
        { 59, "ASIO设备:" },
        { 60, "ASIO面板" },
        { 61, "启动引擎并且打开ASIO设备成功,才可以配置ASIO控制面板" },
        { 62, "耳返" },
        { 63, "立体声混音" },
        { 64, "消除人声" },
        { 65, "闪避" },
    };

    auto& texts = table();
    // Makes a repeated fill start from an empty table.
    texts.clear();
    for (auto& [key, text] : entries)
        texts.set (key, tr8 (text));   // in the interface's language
}

juce::String AppTexts::get (int key)
{
    // The lookup returns a default-constructed text for an unknown key and does not insert one.
    return table()[key];
}
