/*
 * Guards a single listener pointer with one mutex that every function here takes, so the pointer
 * cannot change while a message is being posted.
 */
#include "App/MainWindowListener.h"
#include "App/MyMessage.h"

#include <mutex>

namespace
{
    std::mutex listenerLock;
    juce::MessageListener* mainWindowListener = nullptr;
}

namespace MainWindowListener
{
    void set (juce::MessageListener* listener)
    {
        const std::lock_guard<std::mutex> guard (listenerLock);
        mainWindowListener = listener;
    }

    void clear (juce::MessageListener* listener)
    {
        const std::lock_guard<std::mutex> guard (listenerLock);
        // A window that is destroyed after another has registered must not unregister its
        // successor, so only the current listener is cleared.
        if (mainWindowListener == listener)
            mainWindowListener = nullptr;
    }

    bool isSet()
    {
        const std::lock_guard<std::mutex> guard (listenerLock);
        return mainWindowListener != nullptr;
    }

    void post (int code, int value, const juce::String& text, const juce::String& text2)
    {
        const std::lock_guard<std::mutex> guard (listenerLock);
        ::post (mainWindowListener, code, value, text, text2);
    }
}
