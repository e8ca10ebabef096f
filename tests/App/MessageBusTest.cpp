/*
 * Checks that messages posted from any thread reach their listener on the message thread with
 * their fields intact, and that download requests get through only while a window is registered. A
 * Recorder plays the receiver and copies the fields of what arrives into a vector. Delivery is
 * asynchronous: the tests post first, then run the message loop until the expected number has
 * arrived, and only then compare. Recording and comparing both happen on the test's own thread, so
 * the vector needs no lock.
 */
#include "App/MainWindowListener.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"
#include "App/RequestDownload.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
    struct Recorder : juce::MessageListener
    {
        void handleMessage (const juce::Message& m) override
        {
            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
            // The fields are copied out because JUCE releases the message once it has been
            // delivered.
            if (auto* my = MyMessage::from (m))
                received.push_back ({ my->getType(), my->getValue(), my->getText(), my->getText2(), my->getPoint() });
        }

        struct Entry { int code, value; juce::String text, text2; juce::Point<int> point; };
        std::vector<Entry> received;
    };
}

TEST (MyMessage, NewMessageIsEmpty)
{
    MyMessage m;
    EXPECT_EQ (m.getType(), 0);
    EXPECT_EQ (m.getValue(), 0);
    EXPECT_EQ (m.getNumber(), 0);
    EXPECT_TRUE (m.getText().isEmpty());
    EXPECT_TRUE (m.getText2().isEmpty());
    EXPECT_EQ (m.getPoint(), juce::Point<int>());
}

TEST (MessageBus, MessagesFromWorkerThreadsArriveOnTheMessageThreadInOrder)
{
    Recorder listener;
    constexpr int perThread = 200;

    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t)
        workers.emplace_back ([&listener, t]
        {
            // The sender's number t travels in the text and in the point's x, so the mixed stream
            // can be taken apart again below.
            for (int i = 0; i < perThread; ++i)
                post (&listener, msgDownloadState, i, juce::String (t), "x", { t, i });
        });
    // The loop is not running yet, so a post that waited for its receiver would hang here.
    for (auto& w : workers)
        w.join();

    ASSERT_TRUE (runMessageLoopUntil ([&] { return listener.received.size() == 3 * perThread; }));

    // Per sender, the values come in posting order.
    int next[3] = {};
    for (auto& e : listener.received)
    {
        const int t = e.text.getIntValue();
        EXPECT_EQ (e.code, msgDownloadState);
        // Each sender has its own counter: its first message must carry 0, the next 1, up to 199,
        // however the three streams interleave.
        EXPECT_EQ (e.value, next[t]++);
        EXPECT_EQ (e.point, juce::Point<int> (t, e.value));
        EXPECT_EQ (e.text2, "x");
    }
}

TEST (MessageBus, ForwardingPostsANewMessageWithTheSameFields)
{
    Recorder first, second;
    post (&first, msgRenameSoundKey, 7, "a\\b", "c\\d", { 3, 4 });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return first.received.size() == 1; }));

    MyMessage copy;
    copy.setType (first.received[0].code);
    copy.setValue (first.received[0].value);
    copy.setText (first.received[0].text);
    copy.setText2 (first.received[0].text2);
    copy.setPoint (3, 4);
    forward (&second, copy);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return second.received.size() == 1; }));
    EXPECT_EQ (second.received[0].text2, "c\\d");
    EXPECT_EQ (second.received[0].point, juce::Point<int> (3, 4));
}

TEST (MessageBus, DownloadRequestsOnlyForKindsOneAndTwo)
{
    Recorder window;
    requestDownload ("1", "lost", "before the window");   // no main window: dropped
    MainWindowListener::set (&window);

    // Of the six kinds only "1" and "2" lead to a message, which carries the kind as its number.
    for (auto* kind : { "1", "2", "3", "0", "abc", "" })
        requestDownload (kind, "pack", "url");

    // Messages that must not come offer no condition to wait for, so the loop gets a fixed time.
    pumpMessages (100);
    MainWindowListener::clear (&window);
    requestDownload ("2", "lost", "after the window");
    pumpMessages (50);

    ASSERT_EQ (window.received.size(), 2u);
    EXPECT_EQ (window.received[0].value, 1);
    EXPECT_EQ (window.received[1].value, 2);
    EXPECT_EQ (window.received[1].code, msgDownloadRequest);
    EXPECT_EQ (window.received[1].text, "pack");
    EXPECT_EQ (window.received[1].text2, "url");
}
