#include "Engine/VoiceCallbackList.h"

#include <thread>

bool VoiceCallbackList::add (juce::AudioIODeviceCallback* c)
{
    const juce::ScopedLock sl (changes);
    auto next = lists[(size_t) live.load()];
    if (c == nullptr || next.contains (c) || next.size == capacity)
        return false;

    next.items[(size_t) next.size++] = c;
    publish (next);
    return true;
}

bool VoiceCallbackList::remove (juce::AudioIODeviceCallback* c)
{
    const juce::ScopedLock sl (changes);
    auto next = lists[(size_t) live.load()];
    const auto index = next.indexOf (c);
    if (index < 0)
        return false;

    for (int i = index; i + 1 < next.size; ++i)
        next.items[(size_t) i] = next.items[(size_t) i + 1];
    next.items[(size_t) --next.size] = nullptr;
    publish (next);
    return true;
}

VoiceCallbackList::List VoiceCallbackList::snapshot() const
{
    const juce::ScopedLock sl (changes);
    return lists[(size_t) live.load()];
}

void VoiceCallbackList::publish (const List& next)
{
    // The list not read now takes the change and becomes the one read; a
    // block that took the old one before the switch is waited for, so that
    // the next change may fill it and a removed callback is no longer run.
    const auto spare = 1 - live.load();
    lists[(size_t) spare] = next;
    live.store (spare);

    const auto before = readsDone.load (std::memory_order_acquire);
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) readDeadlineMs;
    while (reading.load() && readsDone.load (std::memory_order_acquire) == before
           && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::sleep_for (std::chrono::microseconds (100));
}
