// down-record.xml: the list read from any text, saved and read again. No item
// may be lost by a save, and a second save must give the same file.
#include "FuzzSupport.h"
#include "Downloads/DownRecordFile.h"
#include "App/Utf8Text.h"

namespace
{
    bool sameItems (const juce::Array<DownloadItem>& a, const juce::Array<DownloadItem>& b)
    {
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i)
            if (a[i].name != b[i].name || a[i].id != b[i].id || a[i].kind != b[i].kind
                || a[i].dir != b[i].dir || a[i].status != b[i].status)
                return false;
        return true;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto items = DownRecordFile::parse (Utf8Text::fromBytes (data, size));
    for (const auto& item : items)
        FUZZ_CHECK (item.status != DownloadItem::downloading);

    const auto text = DownRecordFile::toText (items);
    const auto again = DownRecordFile::parse (text);
    FUZZ_CHECK (again.size() == items.size());
    FUZZ_CHECK (sameItems (DownRecordFile::parse (DownRecordFile::toText (again)), again));
    FUZZ_CHECK (DownRecordFile::toText (again) == DownRecordFile::toText (DownRecordFile::parse (DownRecordFile::toText (again))));
    return 0;
}
