#include "HelperChannel.h"

#include <cstdio>

namespace HelperChannel
{
    void send (const nlohmann::json& event)
    {
        // Invalid UTF-8 from a page must not end the helper: replace it.
        const auto line = event.dump (-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        std::fwrite (line.data(), 1, line.size(), stdout);
        std::fflush (stdout);
    }
}
