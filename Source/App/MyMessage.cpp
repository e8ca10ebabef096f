#include "App/MyMessage.h"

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
    listener->postMessage (message);
}
