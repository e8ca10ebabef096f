// The effect library under a real display: the orders of categories and
// effects, the add / delete actions with their dialogs and questions, names
// that would lead out of the library, and the save operations of the editor.

#include "RackTestHelpers.h"
#include "RackUiSupport.h"
#include "Rack/EffectLibrary.h"
#include "Rack/UI/AddDirectoryWindow.h"
#include "Rack/UI/DiyEffectPanel.h"
#include "Rack/UI/EFFECT_LIST_PANEL.h"
#include "Rack/UI/save_to_directory_window.h"
#include "Rack/RackTexts.h"
#include "Engine/UI/VSTEffectPanel.h"
#include "App/MessageCodes.h"
#include "support/MessageLoop.h"
#include "support/ModalDialogs.h"

#include <gtest/gtest.h>

using RackUi::utf8;

namespace
{
    juce::File library (const juce::String& path) { return EffectLibrary::folder().getChildFile (path); }

    /** Makes folders / files one after the other, so their birth times differ,
        and gives them modification times in the opposite order. */
    void makeInOrder (const juce::StringArray& paths, bool folders)
    {
        auto time = juce::Time::getCurrentTime();
        for (auto& p : paths)
        {
            const auto f = library (p);
            ASSERT_TRUE (folders ? f.createDirectory().wasOk() : f.replaceWithText ("x"));
            juce::Thread::sleep (15);
        }
        for (auto& p : paths)
        {
            library (p).setLastModificationTime (time);
            time -= juce::RelativeTime::days (30);
        }
    }

    bool fileSystemHasBirthTimes (const juce::File& f)
    {
        return EffectLibrary::creationTime (f) != f.getLastModificationTime();
    }

    juce::StringArray reversed (juce::StringArray a)
    {
        juce::StringArray r;
        for (int i = a.size(); --i >= 0;)
            r.add (a[i]);
        return r;
    }

    /** A click on a row (the models do not look at the event beyond that). */
    void clickRow (juce::ListBox& box, int row)
    {
        box.selectRow (row);
        const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::leftButtonModifier,
                                      0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &box, &box, juce::Time::getCurrentTime(), {},
                                      juce::Time::getCurrentTime(), 1, false);
        box.getModel()->listBoxItemClicked (row, click);
    }

    /** Clicks a button of the alert that shows a text, whenever it comes (a
        later alert can take the place of an earlier one in memory, so the
        alert is known by its text). Deletes itself after answering. */
    class AnswerAlertSaying : private juce::Timer
    {
    public:
        static void arm (const juce::String& text, const juce::String& button, bool* answered = nullptr)
        {
            new AnswerAlertSaying (text, button, answered);
        }

    private:
        AnswerAlertSaying (juce::String t, juce::String b, bool* a) : text (std::move (t)), button (std::move (b)), answered (a)
        {
            startTimer (20);
        }

        void timerCallback() override
        {
            auto* alert = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
            if (alert != nullptr && alert->getDescription().contains (text))
            {
                stopTimer();
                alert->triggerButtonClick (button);
                if (answered != nullptr)
                    *answered = true;
                delete this;
            }
            else if (++ticks > 500)
            {
                stopTimer();
                delete this;
            }
        }

        juce::String text, button;
        bool* answered;
        int ticks = 0;
    };

    /** Runs an answer on the dialog's content while the dialog is modal. */
    template <typename Content>
    void answerDialog (std::function<void (Content&)> answer)
    {
        ModalAnswer::next ([answer] (juce::Component& modal)
        {
            auto* window = dynamic_cast<juce::DocumentWindow*> (&modal);
            auto* content = window != nullptr ? dynamic_cast<Content*> (window->getContentComponent()) : nullptr;
            ASSERT_NE (content, nullptr);
            answer (*content);
        });
    }

    /** Clicks the content's confirm button and expects an alert with the text (answered with 确定). */
    template <typename Content>
    void expectRefusal (Content& c, const juce::String& text)
    {
        juce::String seen;
        ModalAnswer::clickAlertButton (utf8 ("确定"), &seen);
        c.buttonClicked (nullptr);
        EXPECT_TRUE (seen.contains (text)) << seen;
    }
}

TEST (EffectLibrary, CategoriesOldestFirstAndEffectsNewestFirstByCreation)
{
    TempProgramFolder folder;
    makeInOrder ({ "first", "second", "third" }, true);
    makeInOrder ({ "second/a.efx", "second/b.efx", "second/c.efx" }, false);
    ASSERT_TRUE (library ("second/notes.txt").replaceWithText ("not an effect"));

    // Where the file system records birth times they decide; else the modification times.
    const bool births = fileSystemHasBirthTimes (library ("first"));
    const juce::StringArray byCreation { "first", "second", "third" };
    EXPECT_EQ (EffectLibrary::loadCategories(), births ? byCreation : reversed (byCreation));
    const juce::StringArray newestFirst { "c", "b", "a" };
    EXPECT_EQ (EffectLibrary::loadEffects ("second"), births ? newestFirst : reversed (newestFirst));

    // The panel shows the first category's effects from the start; picking an
    // effect sends its library name to the owner.
    RackUi::Recorder owner;
    EFFECT_LIST_PANEL panel (&owner);
    RackUi::Window window (panel, 200, 300);
    auto& list = panel.getList();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return list.getEffects().size() == (births ? 0 : 3); }));
    EXPECT_EQ (list.getCategoryBox().getSelectedRow(), 0);

    clickRow (list.getCategoryBox(), 1);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return list.getEffects().size() == 3; }));
    clickRow (list.getEffectBox(), 0);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! owner.items.empty(); }));
    EXPECT_EQ (owner.items[0].code, msgLoadEffect);
    EXPECT_EQ (owner.items[0].text, "second/" + list.getEffects()[0]);

    // Geometry.
    EXPECT_EQ (list.getAddCategoryButton().getBounds(), juce::Rectangle<int> (0, 0, 50, 20));
    EXPECT_EQ (list.getDeleteCategoryButton().getBounds(), juce::Rectangle<int> (50, 0, 50, 20));
    EXPECT_EQ (list.getDeleteEffectButton().getBounds(), juce::Rectangle<int> (100, 0, 80, 20));
    // The lists end above the store button's row at the bottom.
    const int listHeight = 300 - 20 - EFFECT_LIST_PANEL::storeRowHeight;
    EXPECT_EQ (list.getCategoryBox().getBounds(), juce::Rectangle<int> (0, 20, 100, listHeight));
    EXPECT_EQ (list.getEffectBox().getBounds(), juce::Rectangle<int> (100, 20, 100, listHeight));
    EXPECT_EQ (panel.getStoreButton().getBounds().getBottom(), 300);
    EXPECT_EQ (panel.getStoreButton().getWidth(), 200);
}

TEST (EffectLibrary, AddAndDeleteCategoriesAndEffectsThroughTheDialogs)
{
    RackUi::LookAndFeelScope look;
    TempProgramFolder folder;
    RackUi::Recorder owner;
    EFFECT_LIST_PANEL panel (&owner);
    RackUi::Window window (panel, 200, 300);
    auto& list = panel.getList();

    // Blank names and names that would lead out of the library are refused; the dialog stays.
    answerDialog<AddDirectoryComponent> ([&] (AddDirectoryComponent& c)
    {
        for (auto* bad : { "   ", "..", "../outside", "/tmp/elsewhere", "a\\b", "a/../../b" })
        {
            c.getEditor().setText (bad);
            expectRefusal (c, utf8 ("请输入有效的类别名称!"));
        }
        c.getEditor().setText (utf8 ("  人声 "));
        c.buttonClicked (nullptr);
    });
    list.addCategory();
    EXPECT_EQ (list.getCategories(), juce::StringArray { utf8 ("人声") });
    EXPECT_TRUE (library (utf8 ("人声")).isDirectory());
    EXPECT_FALSE (folder.file ("outside").exists());

    // The same name again: no message, no second entry. Closing the dialog adds nothing.
    answerDialog<AddDirectoryComponent> ([] (AddDirectoryComponent& c) { c.getEditor().setText (utf8 ("人声")); c.buttonClicked (nullptr); });
    list.addCategory();
    ModalAnswer::next ([] (juce::Component& modal) { dynamic_cast<juce::DocumentWindow&> (modal).closeButtonPressed(); });
    list.addCategory();
    EXPECT_EQ (list.getCategories().size(), 1);

    // Deleting an effect: none selected, then Cancel, then OK.
    ASSERT_TRUE (library (utf8 ("人声/温暖.efx")).replaceWithText ("x"));
    list.getCategoryBox().selectRow (0);
    list.reloadEffects (utf8 ("人声"));
    juce::String seen;
    ModalAnswer::clickAlertButton (utf8 ("确定"), &seen);
    list.deleteEffect();
    EXPECT_TRUE (seen.contains (utf8 ("请选择一个音效,再删除!")));

    list.getEffectBox().selectRow (0);
    ModalAnswer::clickAlertButton (utf8 ("取消"), &seen);
    list.deleteEffect();
    EXPECT_TRUE (seen.contains (utf8 ("你确定要删除此音效吗?")));
    EXPECT_TRUE (library (utf8 ("人声/温暖.efx")).existsAsFile());

    list.getEffectBox().selectRow (0);
    ModalAnswer::clickAlertButton (utf8 ("确定"));
    list.deleteEffect();
    EXPECT_FALSE (library (utf8 ("人声/温暖.efx")).exists());
    EXPECT_TRUE (list.getEffects().isEmpty());

    // Deleting the category removes its folder with everything in it.
    ASSERT_TRUE (library (utf8 ("人声/a.efx")).replaceWithText ("x"));
    list.reloadEffects (utf8 ("人声"));
    list.getCategoryBox().deselectAllRows();
    ModalAnswer::clickAlertButton (utf8 ("确定"), &seen);
    list.deleteCategory();
    EXPECT_TRUE (seen.contains (utf8 ("请选择一个类别先!")));

    list.getCategoryBox().selectRow (0);
    bool asked = false, told = false;
    AnswerAlertSaying::arm (utf8 ("确定要删除这个类别吗,类别中的所有音效都将被删除!"), utf8 ("确定"), &asked);
    AnswerAlertSaying::arm (utf8 ("完成删除工作!"), utf8 ("确定"), &told);
    list.deleteCategory();
    EXPECT_TRUE (asked && told);
    EXPECT_FALSE (library (utf8 ("人声")).exists());
    EXPECT_TRUE (list.getCategories().isEmpty());
    EXPECT_TRUE (list.getEffects().isEmpty());
}

TEST (EffectLibrary, SavingIntoTheLibraryFromTheEditor)
{
    RackUi::LookAndFeelScope look;
    TempProgramFolder folder;
    RackUi::Recorder owner;
    DiyEffectPanel diy (nullptr, &owner);
    RackUi::Window window (diy, 700, 400);
    auto& document = diy.getHostWindow().getGraphDocument();
    auto& graph = diy.getGraph();

    document.newEffect();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return graph.getGraph().getNumNodes() == 2 && owner.has (msgEffectLoaded, utf8 ("[新建效果]")); }));

    // No category yet: the dialog says so and nothing is saved.
    answerDialog<save_to_directory> ([] (save_to_directory& c)
    {
        c.getNameEditor().setText ("x");
        expectRefusal (c, utf8 ("还没有创建类别, 请到列表界面,创建类别,然后再保存!"));
    });
    document.saveIntoLibrary();
    EXPECT_EQ (graph.getFile(), juce::File());

    // A name with spaces is stored as typed; blank and path-like names are refused.
    ASSERT_TRUE (EffectLibrary::addCategory ("mine"));
    answerDialog<save_to_directory> ([] (save_to_directory& c)
    {
        for (auto* bad : { "  ", "../../escape", "a/b", "x\\y", ".." })
        {
            c.getNameEditor().setText (bad);
            expectRefusal (c, utf8 ("请输入有效的名称!"));
        }
        c.getNameEditor().setText (" my voice ");
        c.buttonClicked (nullptr);
    });
    document.saveIntoLibrary();
    const auto saved = library ("mine/ my voice .efx");
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_EQ (graph.getFile(), saved);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return owner.has (msgEffectLoaded, "mine/ my voice "); }));
    EXPECT_FALSE (folder.file ("escape.efx").exists());

    // Saving again replaces the file, once the user agreed; "取消" keeps it as it was.
    graph.getGraph().removeNode (graph.getGraph().getNodes().getLast()->nodeID);
    const auto before = saved.loadFileAsString();
    juce::String question;
    ModalAnswer::clickAlertButton (utf8 ("取消"), &question);
    document.saveIntoLibrary();
    EXPECT_TRUE (question.contains (utf8 ("mine/ my voice "))) << question;
    EXPECT_EQ (saved.loadFileAsString(), before);

    ModalAnswer::clickAlertButton (utf8 ("确定"));
    document.saveIntoLibrary();
    auto reread = std::make_unique<FilterGraph> (graph.getFormatManager());
    reread->setUserSettings (nullptr);
    ASSERT_TRUE (reread->loadDocument (saved).wasOk());
    EXPECT_EQ (reread->getGraph().getNumNodes(), 1);

    // Message 3 with that library name loads it through the panels; an unknown name changes nothing.
    document.newEffect();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return graph.getGraph().getNumNodes() == 2; }));
    post (&diy, msgLoadEffect, 0, "mine/ my voice ");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return graph.getGraph().getNumNodes() == 1; }));
    post (&diy, msgLoadEffect, 0, "mine/none");
    post (&diy, msgLoadEffect, 0, "../mine/ my voice ");
    pumpMessages (200);
    EXPECT_EQ (graph.getGraph().getNumNodes(), 1);
}

TEST (EffectLibrary, AFirstTimeUserIsToldWhatToDoAndASavedEffectShowsAtOnce)
{
    RackUi::LookAndFeelScope look;
    TempProgramFolder folder;
    RackUi::Recorder owner;
    VSTEffectPanel effects (nullptr, &owner);
    RackUi::Window window (effects, 980, 560);
    auto& list = effects.getEffectListPanel().getList();
    auto& document = effects.getDiyEffectPanel().getHostWindow().getGraphDocument();
    auto& graph = effects.getDiyEffectPanel().getGraph();
    effects.loadBuiltInEffect();
    const auto defaultNodes = graph.getGraph().getNumNodes();
    ASSERT_GT (defaultNodes, 2);

    // An empty library says how to fill it.
    EXPECT_EQ (list.getHint(), RackTexts::hintNoCategory());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return window.isShowing(); }));
    pumpMessages (300);
    RackUi::screenshot ("rack-library-empty.png");

    ASSERT_TRUE (EffectLibrary::addCategory (utf8 ("人声")));
    list.reloadCategories();
    clickRow (list.getCategoryBox(), 0);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return list.getHint() == RackTexts::hintEmptyCategory(); }));

    // A new effect saved into the category is listed and selected at once.
    document.newEffect();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return graph.getGraph().getNumNodes() == 2; }));
    answerDialog<save_to_directory> ([] (save_to_directory& c)
    {
        c.getNameEditor().setText (utf8 ("温暖"));
        c.buttonClicked (nullptr);
    });
    document.saveIntoLibrary();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return list.getEffects().contains (utf8 ("温暖")); }));
    EXPECT_EQ (list.getEffectBox().getSelectedRow(), list.getEffects().indexOf (utf8 ("温暖")));
    EXPECT_EQ (list.getCategoryBox().getSelectedRow(), 0);
    EXPECT_TRUE (list.getHint().isEmpty());
    EXPECT_EQ (effects.getCurrentEffectLabel().getText(), VSTEffectPanel::effectLabelPrefix() + utf8 ("人声/温暖"));

    // And "默认" brings the built-in effect back.
    document.getDefaultButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return graph.getGraph().getNumNodes() == defaultNodes; }));
    EXPECT_EQ (graph.getFile(), juce::File());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return effects.getCurrentEffectLabel().getText()
                                                       == VSTEffectPanel::effectLabelPrefix() + utf8 ("[默认]"); }));
    pumpMessages (300);
    RackUi::screenshot ("rack-library-saved.png");
}
