#pragma once

#include "Routing/ProgramRoute.h"

#include <juce_core/juce_core.h>
#include <map>
#include <mutex>
#include <optional>

/** The route remembered for each program, in "setting/program-routes.xml"
    of the data folder: one element per program, keyed by the program's
    binary (application.process.binary), else its application name.

        <programs><program key="firefox" name="Firefox" route="listen"/></programs>

    The clip player (mpg123) goes live unless the user chose otherwise, so
    cheer sounds reach the audience without a choice being made.

    The file is read again whenever it changed on disk (zuvtool routes set
    while the program runs), written through the atomic-write helper at every
    change; a file that cannot be read is left as it is and counts as empty.
    Any thread; one lock. */
class RouteMemory
{
public:
    /** The file in the program folder (default), or the one given (tests). */
    explicit RouteMemory (juce::File file = {});

    static constexpr const char* fileName = "program-routes.xml";
    /** The clip player as its streams name it: Debian's mpg123 runs as "mpg123.bin". */
    static constexpr const char* clipPlayerKey = "mpg123.bin";
    static constexpr const char* clipPlayerName = "mpg123";

    std::optional<ProgramRoute> find (const juce::String& key);
    /** Remembers the route; false when the file could not be written (the choice then holds for this run). */
    bool remember (const juce::String& key, const juce::String& displayName, ProgramRoute);

    struct Entry
    {
        juce::String key, name;
        ProgramRoute route;
    };
    std::vector<Entry> entries();

    const juce::File& getFile() const noexcept { return file; }

private:
    void reloadIfChanged();
    bool save();

    juce::File file;
    std::mutex lock;
    std::map<juce::String, Entry> remembered;
    juce::Time loadedTime;
    juce::int64 loadedSize = -1;
};
