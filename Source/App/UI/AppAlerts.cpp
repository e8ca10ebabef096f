#include "App/UI/AppAlerts.h"
#include "App/Translation.h"

namespace
{
    juce::String utf8 (const char* text) { return tr8 (text); }

    // JUCE's own texts that a user of this program meets, and what they say here
    // (in the interface's language).
    const std::pair<const char*, const char*> toolkitTexts[] = {
        { "OK",            "确定" },
        { "Cancel",        "取消" },
        { "Yes",           "是" },
        { "No",            "否" },
        { "(no choices)",  "(没有可选的项)" },
        { "Open",          "打开" },
        { "Save",          "保存" },
    };

    juce::String title() { return utf8 ("提示"); }
}

namespace AppAlerts
{
    juce::String toolkitText (const juce::String& english)
    {
        for (const auto& t : toolkitTexts)
            if (english == t.first)
                return utf8 (t.second);
        return english;
    }

    void installToolkitTexts()
    {
        // Added to a table installed before (under its language), else installed alone.
        auto* current = juce::LocalisedStrings::getCurrentMappings();
        juce::String mappings ("language: " + (current != nullptr ? current->getLanguageName() : juce::String ("Chinese")) + "\n");
        for (const auto& t : toolkitTexts)
            mappings << "\"" << t.first << "\" = \"" << utf8 (t.second) << "\"\n";

        if (current != nullptr)
            current->addStrings (juce::LocalisedStrings (mappings, false));
        else
            juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (mappings, false));   // JUCE owns it
    }

    void showInfoAsync (const juce::String& message)
    {
        juce::MessageManager::callAsync ([message] {
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title(), message,
                                                    utf8 ("确定"), nullptr);
        });
    }

    void showInfo (const juce::String& message, juce::Component* associated)
    {
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::InfoIcon, title(), message, utf8 ("确定"), associated);
    }

    bool askOkCancel (const juce::String& message, juce::Component* associated,
                      const juce::String& okText, const juce::String& cancelText)
    {
        return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::InfoIcon, title(), message,
                                                   okText.isNotEmpty() ? okText : utf8 ("确定"),
                                                   cancelText.isNotEmpty() ? cancelText : utf8 ("取消"), associated, nullptr);
    }

    std::optional<juce::String> askText (const juce::String& message, const juce::String& label,
                                         const juce::String& suggestion, juce::Component* associated)
    {
        juce::AlertWindow window (title(), message, juce::MessageBoxIconType::QuestionIcon, associated);
        window.addTextEditor ("text", suggestion, label);
        window.addButton (utf8 ("确定"), 1, juce::KeyPress (juce::KeyPress::returnKey));
        window.addButton (utf8 ("取消"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
        window.setOpaque (true);
        if (window.runModalLoop() != 1)
            return std::nullopt;
        return window.getTextEditorContents ("text").trim();
    }
}
