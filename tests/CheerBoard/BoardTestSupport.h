#pragma once

// Helpers the board's display tests share: waiting, a key sink (xev in a
// focused window of its own), a stand-in player, a recording listener.

#include "App/MyMessage.h"
#include "support/MessageLoop.h"
#include "support/ProgramProcess.h"
#include "support/TempProgramFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <csignal>
#include <vector>

namespace BoardTest
{
    inline juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    /** Waits on a worker's result without running the message loop. */
    inline bool waitFor (std::function<bool()> condition, int timeoutMs = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::Thread::sleep (20);
        }
        return true;
    }

    /** xev in a window of its own, focused, printing its key events to a file. */
    class KeySink
    {
    public:
        explicit KeySink (const juce::File& log)
            : logFile (log),
              process ({ "/bin/sh", "-c", "exec xev -event keyboard -name zuv-key-sink -geometry 200x100+900+600 > '"
                                              + log.getFullPathName() + "'" }, {})
        {
            waitFor ([] { return ! findWindows ("zuv-key-sink", true).isEmpty(); });
            focus();
        }

        void focus()
        {
            const auto ids = findWindows ("zuv-key-sink", true);
            if (! ids.isEmpty())
            {
                windowId = ids[0];
                runCommand ({ "xdotool", "windowactivate", "--sync", windowId });
            }
        }

        bool hasFocus() const
        {
            return windowId.isNotEmpty() && runCommand ({ "xdotool", "getwindowfocus" }) == windowId;
        }

        juce::String received() const { return logFile.loadFileAsString(); }

    private:
        juce::String windowId;
        juce::File logFile;
        ProgramProcess process;
    };

    /** A stand-in "mpg123" in the program folder: writes its arguments, one a
        line, to args-<pid>, then waits to be terminated. */
    inline void installStandInPlayer (const TempProgramFolder& home)
    {
        const auto player = home.file ("mpg123");
        player.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args-$$.tmp\"\n"
                                "mv \"$(dirname \"$0\")/args-$$.tmp\" \"$(dirname \"$0\")/args-$$\"\nexec sleep 30\n",
                                false, false, "\n");
        player.setExecutePermission (true);
    }

    /** The argument files the stand-in players wrote for playing a clip. A
        clip's first play also has it measured for its loudness, by decoding it
        with the player (-q -s: quietly to standard output); those runs are left out. */
    inline juce::Array<juce::File> playerRecords (const TempProgramFolder& home)
    {
        auto files = home.folder().findChildFiles (juce::File::findFiles, false, "args-*");
        files.removeIf ([] (const juce::File& f) {
            return f.getFileExtension() == ".tmp" || f.loadFileAsString().startsWith ("-q\n-s\n");
        });
        return files;
    }

    /** The process id a record's name carries. */
    inline int recordPid (const juce::File& record)
    {
        return record.getFileName().fromFirstOccurrenceOf ("-", false, false).getIntValue();
    }

    inline bool processExists (int pid) { return pid > 0 && ::kill (pid, 0) == 0; }

    /** A listener that keeps copies of the messages it receives. */
    class Recorder : public juce::MessageListener
    {
    public:
        struct Item { int code, value; juce::String text, text2; juce::Point<int> point; };

        void handleMessage (const juce::Message& message) override
        {
            if (auto* m = MyMessage::from (message))
                items.push_back ({ m->getType(), m->getValue(), m->getText(), m->getText2(), m->getPoint() });
        }

        std::vector<Item> items;
    };

    /** A plain window holding a component at a given size, for screenshots. */
    class TestWindow : public juce::DocumentWindow
    {
    public:
        TestWindow (const juce::String& title, juce::Component* content, int width, int height)
            : juce::DocumentWindow (title, juce::Colours::white, 0)
        {
            setUsingNativeTitleBar (false);   // an undecorated peer: screen bounds are exact
            setContentNonOwned (content, false);
            content->setSize (width, height);
            setContentComponentSize (width, height);
            setTopLeftPosition (20, 20);
            setVisible (true);
        }
    };

    /** Saves a screenshot of a screen area to build/screenshots/<name>.png. */
    inline juce::File screenshot (const juce::String& name, juce::Rectangle<int> area)
    {
        pumpMessages (300);
        const auto folder = juce::File (ZUV_BINARY_DIR).getChildFile ("screenshots");
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        const auto crop = juce::String (area.getWidth()) + "x" + juce::String (area.getHeight())
                        + "+" + juce::String (area.getX()) + "+" + juce::String (area.getY());
        runCommand ({ "import", "-window", "root", "-crop", crop, file.getFullPathName() });
        return file;
    }
}
