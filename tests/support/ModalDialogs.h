#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** Answers modal dialogs in tests. A test arms an answer, then calls the code
    that opens the dialog; while that code sits in the dialog's modal loop,
    the answer runs on the message thread as soon as a new modal component
    appears. Message thread only. */
class ModalAnswer : private juce::Timer
{
public:
    using Answer = std::function<void (juce::Component& modal)>;

    /** Arms one answer; the object deletes itself after answering, or after
        the time-out with nothing to answer. */
    static void next (Answer answer, int timeoutMs = 10000)
    {
        new ModalAnswer (std::move (answer), timeoutMs);
    }

    /** Arms an answer that records an alert's text ("提示. " + message is its
        description) and clicks the button with the given text. */
    static void clickAlertButton (const juce::String& buttonText, juce::String* seenText = nullptr)
    {
        next ([buttonText, seenText] (juce::Component& modal) {
            if (seenText != nullptr)
                *seenText = modal.getDescription();
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (&modal))
                alert->triggerButtonClick (buttonText);
        });
    }

    /** The first TextButton below the component whose text is the given one. */
    static juce::Button* findButton (juce::Component& parent, const juce::String& text)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
                return b;
            if (auto* found = findButton (*child, text))
                return found;
        }
        return nullptr;
    }

private:
    ModalAnswer (Answer a, int timeoutMs)
        : answer (std::move (a)),
          before (juce::ModalComponentManager::getInstance()->getModalComponent (0)),
          deadline (juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs)
    {
        startTimer (20);
    }

    void timerCallback() override
    {
        auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);
        if (modal != nullptr && modal != before)
        {
            stopTimer();
            answer (*modal);
            delete this;
        }
        else if (juce::Time::getMillisecondCounter() > deadline)
        {
            stopTimer();
            delete this;
        }
    }

    Answer answer;
    juce::Component* before;
    juce::uint32 deadline;
};
