#include "App/UI/EffectFileOpener.h"
#include "App/Translation.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"
#include "App/UI/MainComponent.h"
#include "Rack/EffectImport.h"

namespace
{
    juce::String utf8 (const char* text) { return tr8 (text); }
}

EffectFileOpener::EffectFileOpener (MainComponent& m) : main (m) {}

juce::Array<juce::File> EffectFileOpener::effectFilesIn (const juce::StringArray& arguments, const juce::File& workingFolder)
{
    juce::Array<juce::File> files;
    for (auto argument : arguments)
    {
        argument = argument.unquoted();
        if (argument.isEmpty() || argument.startsWith ("-"))
            continue;

        // A file manager may hand over a file:// address.
        if (argument.startsWithIgnoreCase ("file://"))
            argument = juce::URL::removeEscapeChars (argument.fromFirstOccurrenceOf ("file://", false, true));

        files.add (workingFolder.getChildFile (argument));
    }
    return files;
}

void EffectFileOpener::open (const juce::Array<juce::File>& files)
{
    // The effects are checked first and every refused file is named in one
    // message: a hand-over of many files must not become a stack of alerts.
    juce::Array<juce::File> effects;
    juce::StringArray refused;
    for (const auto& file : files)
    {
        juce::MemoryBlock encoded;
        if (EffectImport::readEffect (file, encoded).failed())
            refused.add (utf8 ("“") + file.getFileName() + utf8 ("”"));
        else
            effects.add (file);
    }

    if (! refused.isEmpty())
    {
        constexpr int namesShown = 5;
        auto names = refused.joinIntoString (utf8 ("、"), 0, namesShown);
        if (refused.size() > namesShown)
            names << utf8 (" 等 ") << refused.size() << utf8 (" 个文件");
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, utf8 ("提示"),
                                           names + utf8 ("不是有效的音效文件，没有导入。"), utf8 ("确定"), &main);
    }

    for (const auto& file : effects)
        openOne (file);
}

void EffectFileOpener::openOne (const juce::File& file)
{

    const auto name = EffectImport::effectNameFor (file);
    if (EffectImport::targetFor (file).existsAsFile()
        && ! juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, utf8 ("提示"),
                                                 utf8 ("音效“") + name + utf8 ("”已在“") + EffectImport::categoryName()
                                                     + utf8 ("”分类中，要覆盖它吗?"),
                                                 utf8 ("覆盖"), utf8 ("取消"), &main, nullptr))
        return;

    if (const auto result = EffectImport::importFile (file); result.failed())
    {
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, utf8 ("提示"),
                                           utf8 ("无法导入音效“") + name + utf8 ("”: ") + result.getErrorMessage(),
                                           utf8 ("确定"), &main);
        return;
    }

    // The engine page shows the library with the new entry and loads the effect by
    // its library name, as when the user picks it in the library.
    main.getLeftPanel().getButton (LeftPanel::effectRack).triggerClick();
    auto& effectPanel = main.getRightPanel().getVSTHostPanel().getEffectPanel();
    effectPanel.getEffectListPanel().getList().reloadCategories();
    post (&effectPanel, msgLoadEffect, 0, EffectImport::libraryNameFor (file));
}
