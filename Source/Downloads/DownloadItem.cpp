/*
 * Creates items ready for the download thread and cuts file names and display texts out of their
 * fields.
 */
#include "Downloads/DownloadItem.h"
#include "App/Translation.h"

DownloadItem DownloadItem::create (int kind, const juce::String& name, const juce::String& contentBase)
{
    DownloadItem item;
    item.kind = kind;
    item.name = name;
    item.contentBase = contentBase;
    item.status = downloading;
    item.id = juce::Uuid().toDashedString().toLowerCase();
    return item;
}

juce::String DownloadItem::baseName() const
{
    return name.fromLastOccurrenceOf ("/", false, false);
}

juce::String DownloadItem::shortName() const
{
    // Only the last extension is removed: "pop/clap.v2.mp3" gives "clap.v2", and "pop/clap" gives
    // "clap". A base name whose only dot comes first, such as ".mp3", gives an empty text.
    const auto base = baseName();
    return base.containsChar ('.') ? base.upToLastOccurrenceOf (".", false, false) : base;
}

juce::String DownloadItem::typeText (int kind)
{
    return tr8 (kind == sound ? "辅助音效" : "机架效果");
}

juce::String DownloadItem::statusText (int status)
{
    switch (status)
    {
        case downloading: return tr8 ("正在下载");
        case incomplete:  return tr8 ("未完成");
        case failed:      return tr8 ("下载失败");
        case complete:    return tr8 ("下载完成");
        default:          return {};
    }
}
