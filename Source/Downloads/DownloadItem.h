#pragma once

#include <juce_core/juce_core.h>

/** One download of the store: a cheer sound (kind 1) or an effect (kind 2).
    A plain value, copied between the message thread and the download thread. */
struct DownloadItem
{
    enum Kind   { sound = 1, effect = 2 };
    enum Status { downloading = 1, incomplete = 2, failed = 3, complete = 4 };

    juce::String name;          // as the store page gives it; may hold "/"-separated parts
    int kind = sound;
    int status = downloading;
    juce::String id;            // version-4 UUID, dashed lower-case hex
    juce::String dir;           // the category chosen by the user
    juce::String contentBase;   // base address of the content requests; not stored
    juce::String reason;        // why it did not complete, in one line; not stored
    juce::int64 received = -1;  // bytes of the content so far while downloading (-1: none yet); not stored
    juce::int64 total = -1;     // the content's length when the service gave it; not stored

    /** A new queued item with a fresh id. */
    static DownloadItem create (int kind, const juce::String& name, const juce::String& contentBase);

    /** The name after its last "/" (the whole name when it has none). */
    juce::String baseName() const;

    /** The base name without its extension: the file name the item lands under. */
    juce::String shortName() const;

    /** "辅助音效" for kind 1, "机架效果" otherwise. */
    static juce::String typeText (int kind);

    /** "正在下载", "未完成", "下载失败", "下载完成" for 1 to 4; empty otherwise. */
    static juce::String statusText (int status);
};
