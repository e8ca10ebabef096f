#pragma once

#include "App/MyMessage.h"
#include "App/UI/ZuvLookAndFeel.h"
#include "support/ProgramProcess.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

/** What the rack's UI tests share: a message recorder, a plain window to show
    a component in, the program's look and feel, and screenshots. */
namespace RackUi
{
    /** A listener that keeps copies of the messages it receives. */
    class Recorder : public juce::MessageListener
    {
    public:
        struct Item { int code; juce::String text; };

        void handleMessage (const juce::Message& message) override
        {
            if (auto* m = MyMessage::from (message))
                items.push_back ({ m->getType(), m->getText() });
        }

        bool has (int code, const juce::String& text) const
        {
            for (auto& i : items)
                if (i.code == code && i.text == text)
                    return true;
            return false;
        }

        std::vector<Item> items;
    };

    /** An undecorated window showing a component at a size. */
    class Window : public juce::DocumentWindow
    {
    public:
        Window (juce::Component& content, int width, int height)
            : juce::DocumentWindow ("rack test", juce::Colours::white, 0)
        {
            setUsingNativeTitleBar (false);
            setTitleBarHeight (0);
            setContentNonOwned (&content, false);
            content.setSize (width, height);
            setContentComponentSize (width, height);
            setTopLeftPosition (20, 20);
            setVisible (true);
        }
        ~Window() override { clearContentComponent(); }
    };

    struct LookAndFeelScope
    {
        LookAndFeelScope()  { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
        ~LookAndFeelScope() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
        ZuvLookAndFeel look;
    };

    inline void screenshot (const juce::String& name)
    {
        const auto folder = juce::File (ZUV_BINARY_DIR).getChildFile ("screenshots");
        folder.createDirectory();
        runCommand ({ "import", "-window", "root", folder.getChildFile (name).getFullPathName() });
    }

    inline juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
}
