#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>   // juce::Point

/** The one message type between panels and from worker threads to the user
    interface. Created on the heap, filled, posted; JUCE's queue owns it from
    then on and the receiver's handleMessage runs on the message thread. */
class MyMessage : public juce::Message
{
public:
    MyMessage() = default;

    int getType() const noexcept                   { return code; }
    void setType (int newCode) noexcept            { code = newCode; }
    int getValue() const noexcept                  { return value; }
    void setValue (int newValue) noexcept          { value = newValue; }
    juce::int64 getNumber() const noexcept         { return number; }
    void setNumber (juce::int64 n) noexcept        { number = n; }
    const juce::String& getText() const noexcept   { return text; }
    void setText (const juce::String& t)           { text = t; }
    const juce::String& getText2() const noexcept  { return text2; }
    void setText2 (const juce::String& t)          { text2 = t; }
    juce::Point<int> getPoint() const noexcept     { return point; }
    void setPoint (int x, int y) noexcept          { point = { x, y }; }

    /** The MyMessage inside a received message, or nullptr for other kinds. */
    static const MyMessage* from (const juce::Message& message) noexcept
    {
        return dynamic_cast<const MyMessage*> (&message);
    }

private:
    int code = 0;
    int value = 0;
    juce::int64 number = 0;
    juce::String text, text2;
    juce::Point<int> point;
};

/** Creates a MyMessage with the given fields and posts it to the listener.
    Callable from any thread; does nothing when the listener is null. */
void post (juce::MessageListener* listener, int code, int value = 0,
           const juce::String& text = {}, const juce::String& text2 = {},
           juce::Point<int> point = {});

/** Posts a new message with the same fields as the received one (forwarding). */
void forward (juce::MessageListener* listener, const MyMessage& received);
