#pragma once

/** Quiet questions to the JACK library, loaded at run time as JUCE loads it
    (so a machine without libjack runs too, and the library is the very one
    JUCE's JACK device type uses).

    libjack prints its errors to stderr by default ("Cannot connect to server
    socket", ...), which a start without a JACK server would fill with alarming
    lines; silence() routes them to nowhere for the whole process. Any thread. */
namespace JackProbe
{
    /** Routes libjack's error and info messages to nothing; false when libjack
        is not installed. Idempotent. */
    bool silence();

    /** Whether a JACK server (the default one, or $JACK_DEFAULT_SERVER) accepts
        a client now. Never starts a server and prints nothing. */
    bool isServerRunning();

    /** The running server's sample rate in Hz; 0 without a server. */
    int serverSampleRate();
}
