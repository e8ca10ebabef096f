#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <array>
#include <atomic>

/** The engine's registered voice callbacks, handed to the audio thread
    without a lock: two fixed lists, one the audio thread reads, one that a
    change fills before it becomes the one read.

    add() and remove() come from control threads (a lock of their own, which
    the audio thread never takes); after they return no block runs with the
    list before them, except a block hung for longer than
    readDeadlineMs. The audio thread reads through a Reading scope: no lock,
    no allocation. */
class VoiceCallbackList
{
public:
    static constexpr int capacity = 8;
    static constexpr int readDeadlineMs = 2000;

    struct List
    {
        std::array<juce::AudioIODeviceCallback*, capacity> items {};
        int size = 0;

        bool isEmpty() const noexcept { return size == 0; }
        bool contains (const juce::AudioIODeviceCallback* c) const noexcept { return indexOf (c) >= 0; }
        int indexOf (const juce::AudioIODeviceCallback* c) const noexcept
        {
            for (int i = 0; i < size; ++i)
                if (items[(size_t) i] == c)
                    return i;
            return -1;
        }
        juce::AudioIODeviceCallback* operator[] (int i) const noexcept { return items[(size_t) i]; }
    };

    /** Audio thread: the list for one block. */
    class Reading
    {
    public:
        explicit Reading (VoiceCallbackList& l) noexcept : owner (l)
        {
            owner.reading.store (true);
            list = &owner.lists[(size_t) owner.live.load()];
        }
        ~Reading()
        {
            owner.reading.store (false);
            owner.readsDone.fetch_add (1, std::memory_order_release);
        }
        const List& get() const noexcept { return *list; }

        Reading (const Reading&) = delete;
        Reading& operator= (const Reading&) = delete;

    private:
        VoiceCallbackList& owner;
        const List* list = nullptr;
    };

    /** Control threads: appends c (false where it is there, null, or the list is full). */
    bool add (juce::AudioIODeviceCallback* c);

    /** Control threads: removes c (false where it was not there). */
    bool remove (juce::AudioIODeviceCallback* c);

    /** Control threads: the list as it is now. */
    List snapshot() const;

private:
    void publish (const List&);

    juce::CriticalSection changes;
    std::array<List, 2> lists;
    std::atomic<int> live { 0 };
    std::atomic<bool> reading { false };
    std::atomic<juce::uint32> readsDone { 0 };
};
