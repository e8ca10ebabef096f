#pragma once

#include <juce_core/juce_core.h>
#include <optional>

/** The remembered sign-in record, "sound_cache.data" in the program folder:
    an enciphered one-line XML document holding the account name. The password
    the sign-in page reports is never stored. */
namespace SoundCache
{
    juce::File getFile();

    /** The record's plain text (without the trailing NUL). */
    juce::String createText (const juce::String& name, bool remember);

    /** Writes the record, then posts message 31 (value, name) to the main
        window if it exists. Returns whether the record was written. Any thread. */
    bool write (int messageValue, const juce::String& name, const juce::String& second, bool remember);

    /** The remembered account name, or nothing when the record is missing,
        not decipherable, not parseable or has no "set" element with a child. */
    std::optional<juce::String> readName();

    /** Whether the record asks to stay signed in across a restart ("记住我"). */
    bool readRememberFlag();

    /** Removes the record: after a sign-out, or when the service ended the
        session, the next start must not sign in again. Any thread. */
    void forget();

    /** Run on the start-up thread: waits half a second, then announces the
        remembered name to the main window (message 31, value 1), only when
        the record asks to be remembered; a record that does not is removed. */
    void readAndAnnounce();
}
