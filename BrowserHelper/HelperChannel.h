#pragma once

#include <nlohmann/json.hpp>

/** The helper's half of the line protocol: one JSON object per line on
    standard output. GTK main thread only. */
namespace HelperChannel
{
    void send (const nlohmann::json& event);
}
