#include "App/MyMessage.h"

#include <mutex>

namespace
{
    /** JUCE makes a listener's weak reference lazily, on its first message,
        without a lock: two threads posting to a listener for the first time
        at once would both make one. Posts from here take turns. */
    std::mutex postLock;
}

void post (juce::MessageListener* listener, int code, int value,
           const juce::String& text, const juce::String& text2, juce::Point<int> point)
{
    if (listener == nullptr)
        return;

    auto* message = new MyMessage();   // owned by JUCE's message queue from postMessage on
    message->setType (code);
    message->setValue (value);
    message->setText (text);
    message->setText2 (text2);
    message->setPoint (point.x, point.y);
    const std::lock_guard<std::mutex> guard (postLock);
    listener->postMessage (message);
}

void forward (juce::MessageListener* listener, const MyMessage& received)
{
    if (listener == nullptr)
        return;

    auto* message = new MyMessage();
    message->setType (received.getType());
    message->setValue (received.getValue());
    message->setNumber (received.getNumber());
    message->setText (received.getText());
    message->setText2 (received.getText2());
    message->setPoint (received.getPoint().x, received.getPoint().y);
    const std::lock_guard<std::mutex> guard (postLock);
    listener->postMessage (message);
}
