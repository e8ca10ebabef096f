/*
 * Takes one item from its name to unpacked files on disk. run() checks the kind and names, then
 * posts for the extra information and the content, which stays in memory while an effect's absent
 * plug-ins are fetched, verified and unpacked. The content is unpacked last. The first failure
 * ends the run and becomes its Outcome, while plug-ins unpacked before it stay in place.
 */
#include "Downloads/DownloadJob.h"
#include "App/NoticeTexts.h"
#include "App/Translation.h"
#include "App/SafeJson.h"
#include "App/Utf8Text.h"
#include "Downloads/ArchiveExtractor.h"
#include "Downloads/ArchiveSignature.h"
#include "CheerBoard/SoundLibrary.h"

namespace
{
    juce::String text (const char* utf8) { return tr8 (utf8); }

    void logFailure (const DownloadItem& item, const juce::String& why)
    {
        juce::Logger::writeToLog ("Zuvtone: download of \"" + item.name + "\" failed: " + why);
    }

    const char* pluginExtension = ".so";

    bool writeArchive (const juce::File& archive, const juce::MemoryBlock& data)
    {
        juce::FileOutputStream out (archive, 16384);
        if (! out.openedOk())
            return false;
        // JUCE opens an existing file for appending, so without the rewind and truncation the old
        // bytes would remain in front of the new ones.
        out.setPosition (0);
        out.truncate();
        // The stream buffers, so a full disk may show only at the flush; the comma makes the flush
        // happen before the status is read.
        return out.write (data.getData(), data.getSize()) && (out.flush(), out.getStatus().wasOk());
    }

    struct Unpacked
    {
        juce::String reason;   // empty: done
    };

    // Writes the archive beside its destination, unpacks it there and removes it.
    Unpacked unpackVia (const juce::File& archive, const juce::MemoryBlock& data)
    {
        if (! writeArchive (archive, data))
        {
            archive.deleteFile();
            return { text (NoticeTexts::reasonWrite) };
        }
        // Extraction reads the bytes in memory, not the file just written, so the file can go
        // whatever the outcome.
        const auto outcome = ArchiveExtractor::extract (data, archive.getParentDirectory());
        archive.deleteFile();
        for (const auto& name : outcome.skipped)
            juce::Logger::writeToLog ("Zuvtone: archive entry \"" + name + "\" skipped: it would leave its folder");
        // Skipped entries alone do not fail the archive. They only decide which reason is given
        // once the extraction has failed.
        if (outcome.result.failed())
            return { outcome.skipped.isEmpty() ? text (NoticeTexts::reasonBadArchive)
                                               : text (NoticeTexts::reasonUnsafeEntries) + ": " + outcome.skipped.joinIntoString (", ") };
        return {};
    }

    /** Why a request failed, for the user. */
    juce::String reasonFor (const DownloadJob::Reply& reply)
    {
        // The order matters: a cancelled request or a connection time-out can also carry status 0,
        // and would otherwise be reported as no connection.
        if (reply.cancelled)
            return text (NoticeTexts::reasonCancelled);
        if (reply.timedOut)
            return text (NoticeTexts::reasonTimeout);
        if (reply.statusCode == 401)
            return text (NoticeTexts::reasonSignIn);
        if (reply.statusCode == 0)
            return text (NoticeTexts::reasonNoConnection);
        return text (NoticeTexts::reasonStatus) + juce::String (reply.statusCode);
    }
}

DownloadJob::Reply DownloadJob::post (const juce::String& address, const juce::String& name,
                                      const juce::String& cookieHeader, const Context& context)
{
    Reply reply;
    const juce::MemoryBlock utf8 (name.toRawUTF8(), name.getNumBytesAsUTF8());
    const auto url = juce::URL (address).withParameter ("soundName", juce::Base64::toBase64 (utf8.getData(), utf8.getSize()));

    // A stream of our own, so that a cancel from another thread reaches it.
    // Its time-out covers the connection and any stretch without data.
    juce::WebInputStream stream (url, true);
    stream.withExtraHeaders (cookieHeader).withNumRedirectsToFollow (5).withConnectionTimeout (context.timeoutMs);

    const auto cancelled = [&context] { return context.cancel != nullptr && context.cancel->isCancelled(); };
    const auto attach = [&context] (juce::WebInputStream* s) { return context.cancel == nullptr || context.cancel->attach (s); };
    // Declared after the stream and so destroyed before it, on every return path: the cancel
    // object gets nullptr while the stream still exists, and is not left pointing at a dead one.
    struct Detach { std::function<void()> f; ~Detach() { f(); } } detach { [&attach] { attach (nullptr); } };

    if (! attach (&stream))
    {
        reply.cancelled = true;
        return reply;
    }

    const auto started = juce::Time::getMillisecondCounter();
    const bool connected = stream.connect (nullptr);
    reply.statusCode = connected ? stream.getStatusCode() : 0;
    reply.headers = stream.getResponseHeaders();
    // Asked before the status is looked at, because a cancelled connection looks just like a
    // failed one.
    if (cancelled())
    {
        reply.cancelled = true;
        return reply;
    }
    // With the default 10000 ms, a connection that fails after 9000 ms or more counts as timed
    // out, and one that fails after 200 ms does not. An answer such as 404 is no time-out however
    // late it came.
    if (! connected || reply.statusCode != 200)
    {
        // The connection's time-out is counted in whole seconds by the HTTP
        // library; no answer after about that long was one.
        reply.timedOut = reply.statusCode == 0
                      && juce::Time::getMillisecondCounter() - started >= (juce::uint32) context.timeoutMs * 9 / 10;
        return reply;
    }

    const auto total = stream.getTotalLength();
    juce::MemoryOutputStream body (reply.body, false);
    juce::HeapBlock<char> buffer (16384);
    // Restarted by each read that brings data, so the time-out limits silence and not the whole
    // transfer; a slow but steady download may take far longer.
    auto lastData = juce::Time::getMillisecondCounter();
    while (! stream.isExhausted())
    {
        const auto n = stream.read (buffer, 16384);
        if (cancelled())
        {
            reply.cancelled = true;
            return reply;
        }
        // A read of 0 bytes without an error only means that nothing has come yet, so the loop
        // goes on until the silence reaches the time-out.
        if (n < 0 || (n == 0 && stream.isError()))
            break;
        if (n == 0)
        {
            if (juce::Time::getMillisecondCounter() - lastData >= (juce::uint32) context.timeoutMs)
                break;
            continue;
        }
        lastData = juce::Time::getMillisecondCounter();
        body.write (buffer, (size_t) n);
        if (context.progress)
            context.progress ((juce::int64) body.getDataSize(), total);
    }
    // The block grows in larger steps than the data written to it; flushing trims it to the real
    // size, which the length comparison below relies on.
    body.flush();

    // A dropped connection can look like the end of the stream, so a known length must match too:
    // 600 bytes of an announced 1000 fail. With no length given (-1), reaching the end is enough.
    reply.ok = stream.isExhausted() && (total < 0 || (juce::int64) reply.body.getSize() == total);
    if (! reply.ok)
        reply.timedOut = juce::Time::getMillisecondCounter() - lastData >= (juce::uint32) context.timeoutMs;
    return reply;
}

bool DownloadJob::hasSafeNames (const DownloadItem& item)
{
    // Only the last part of the name reaches the disk, so "pop/clap.mp3" is judged as "clap"; the
    // parts before the slash are used in requests alone.
    return SoundLibrary::isSafeName (item.shortName()) && SoundLibrary::isSafeName (item.dir);
}

bool DownloadJob::isSafePluginName (const juce::String& name)
{
    return SoundLibrary::isSafeName (name);
}

// Only looks for a free name and creates nothing, so the folder's existing archives are not
// overwritten.
juce::File DownloadJob::numberedArchive (const juce::File& folder, const juce::String& baseName)
{
    auto archive = folder.getChildFile (baseName + ".zip");
    for (int counter = 2; archive.exists(); ++counter)
        archive = folder.getChildFile (baseName + juce::String (counter) + ".zip");
    return archive;
}

DownloadJob::Outcome DownloadJob::run (const DownloadItem& item, const Context& context)
{
    // The reason goes to the user and the log, the detail to the log only.
    const auto failed = [&item] (const juce::String& reason, const juce::String& detail = {})
    {
        logFailure (item, reason + (detail.isEmpty() ? juce::String() : " (" + detail + ")"));
        return Outcome { (int) DownloadItem::failed, reason, false };
    };
    // Any of the requests may meet a 401, and each then reports the ended session through here.
    const auto requestFailed = [&item] (const Reply& reply, const juce::String& what)
    {
        logFailure (item, what + ": status " + juce::String (reply.statusCode) + (reply.timedOut ? ", timed out" : ""));
        // A cancelled download did not fail: it can be started again as it is.
        return Outcome { reply.cancelled ? (int) DownloadItem::incomplete : (int) DownloadItem::failed, reasonFor (reply),
                         reply.statusCode == 401 };
    };

    if (item.kind != DownloadItem::sound && item.kind != DownloadItem::effect)
        return failed (text (NoticeTexts::reasonBadName), "unknown kind " + juce::String (item.kind));
    if (! hasSafeNames (item))
        return failed (text (NoticeTexts::reasonBadName), "the name or the category would leave the library folder");

    const bool isSound = item.kind == DownloadItem::sound;
    // Read once, so every request of this item goes out with the same session.
    const auto cookie = context.cookieHeader ? context.cookieHeader() : juce::String();

    // The small requests report no progress; the content and the plug-ins do.
    auto quiet = context;
    quiet.progress = nullptr;

    // This request must succeed for both kinds, although only an effect's reply is read further
    // down.
    const auto extra = post (context.serviceAddress + (isSound ? "/get-sound-extra-info" : "/get-effect-extra-info"),
                             item.name, cookie, quiet);
    if (! extra.ok)
        return requestFailed (extra, "extra information");

    const auto content = post (item.contentBase + (isSound ? "/get-sound-content" : "/get-effect-content"), item.name, cookie, context);
    if (! content.ok)
        return requestFailed (content, "content");

    // Created only after both requests have succeeded, so a failed request leaves no empty
    // category folder behind.
    const auto folder = context.programFolder.getChildFile (isSound ? "sound" : "effect").getChildFile (item.dir);
    if (! folder.createDirectory().wasOk())
        return failed (text (NoticeTexts::reasonWrite), "cannot create " + folder.getFullPathName());
    const auto archive = numberedArchive (folder, item.baseName());

    if (! isSound)
    {
        // The plug-ins the effect needs: a JSON array of names, each fetched unless present.
        const auto list = SafeJson::parse (Utf8Text::fromBytes (extra.body.getData(), extra.body.getSize()));
        if (! list.isArray())
            return failed (text (NoticeTexts::reasonBadPluginList), "the extra information is not a list of plug-ins");

        const auto vst = context.programFolder.getChildFile ("vst");
        // An empty list is valid and leads straight to the content. Names are checked one at a
        // time, so a bad third name fails the run after the first two plug-ins were handled.
        for (const auto& element : *list.getArray())
        {
            if (! element.isString() || ! isSafePluginName (element.toString()))
                return failed (text (NoticeTexts::reasonBadPluginList), "the extra information names no usable plug-in");

            const auto pluginName = element.toString();
            // Presence is judged by the file's name alone. A repeated run therefore skips the
            // plug-ins an earlier one installed, and so does a name listed twice once its file is
            // there.
            if (vst.getChildFile (pluginName + pluginExtension).existsAsFile())
                continue;

            const auto plugin = post (item.contentBase + "/get-dll-content", pluginName, cookie, context);
            if (! plugin.ok)
                return requestFailed (plugin, "plug-in " + pluginName);

            // Plug-ins are code the rack loads: nothing unsigned reaches the disk.
            if (context.publicKey.isEmpty())
                return failed (text (NoticeTexts::reasonNoKey), "plug-in " + pluginName);
            // The signature covers the archive's bytes exactly as received, so the check has to
            // come before unpacking. A reply without the header yields an empty text, which fails
            // as malformed.
            if (! ArchiveSignature::verify (plugin.body, plugin.headers[ArchiveSignature::headerName], context.publicKey))
                return failed (text (NoticeTexts::reasonSignature) + ": " + pluginName, "signature does not match the service's key");

            if (! vst.createDirectory().wasOk())
                return failed (text (NoticeTexts::reasonWrite), "cannot create " + vst.getFullPathName());
            const auto pluginArchive = vst.getChildFile (pluginName + ".zip");
            // Plug-in archives have a fixed name instead of a numbered one, so a leftover from an
            // interrupted run is removed first.
            pluginArchive.deleteFile();
            if (const auto unpacked = unpackVia (pluginArchive, plugin.body); unpacked.reason.isNotEmpty())
                return failed (unpacked.reason, "plug-in " + pluginName);
        }
    }

    // Reached only when every listed plug-in is present or unpacked, so an effect's own files do
    // not appear before the plug-ins it needs.
    if (const auto unpacked = unpackVia (archive, content.body); unpacked.reason.isNotEmpty())
        return failed (unpacked.reason);

    return { (int) DownloadItem::complete, {}, false };
}
