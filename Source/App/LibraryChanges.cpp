/*
 * Keeps callbacks in a map under rising ids, so they are called in the order they were added.
 */
#include "App/LibraryChanges.h"

#include <map>

namespace
{
    std::map<int, std::function<void (int)>>& listeners()
    {
        static std::map<int, std::function<void (int)>> all;
        return all;
    }
    int nextId = 1;
}

namespace LibraryChanges
{
    int addListener (std::function<void (int library)> listener)
    {
        listeners()[nextId] = std::move (listener);
        return nextId++;
    }

    void removeListener (int id)
    {
        listeners().erase (id);
    }

    void notify (int library)
    {
        // A copy: a listener may remove itself (or another) while it is called.
        const auto current = listeners();
        // With 1, 2 and 3 registered, if 1 removes 2, then 2 is skipped and 3 still runs; one
        // added meanwhile waits for the next notify.
        for (const auto& l : current)
            if (listeners().count (l.first) > 0)
                l.second (library);
    }
}
