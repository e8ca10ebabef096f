/*
 * Wraps JUCE's asynchronous alert boxes under one translated title. The calls return before the
 * user has answered, so code that depends on the answer belongs in the callback given to
 * confirm().
 */
#include "RecordStudio/UI/StudioAlerts.h"
#include "App/Translation.h"

namespace StudioAlerts
{
    void warn (const juce::String& text)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr8 ("提示"), text);
    }

    void inform (const juce::String& text)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, tr8 ("提示"), text);
    }

    void confirm (const juce::String& text, std::function<void (bool)> answer)
    {
        // JUCE reports 0 for Cancel and 1 for OK, which becomes the bool. The callback is copied
        // into the lambda because it runs after confirm() has returned.
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, tr8 ("提示"), text,
                                            tr8 ("确定"), tr8 ("取消"), nullptr,
                                            juce::ModalCallbackFunction::create ([answer] (int result) { answer (result != 0); }));
    }

    juce::String replaceFileQuestion (const juce::File& file)
    {
        return tr8 ("文件“") + file.getFileName() + tr8 ("”已经存在,要替换它吗?");
    }
}
