#pragma once

#include <vector>

/** The English table: each of the interface's Chinese texts with its English
    form, both UTF-8. English texts are as short as the layouts need: they sit
    in the same pixel boxes as the Chinese ones. */
namespace EnglishTexts
{
    struct Entry { const char* chinese; const char* english; };
    const std::vector<Entry>& entries();
}
