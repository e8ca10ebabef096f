/*
 * Downloads one store item and unpacks it below the program folder. run() checks the item, posts
 * for its extra information and its content, installs the plug-ins an effect still lacks, and
 * unpacks the item's own archive last. An effect's files therefore land only after its plug-ins
 * have been dealt with. Each step can end the run early, and plug-ins unpacked by then stay in
 * place.
 */
#include "Downloads/DownloadJob.h"
#include "App/SafeJson.h"
#include "App/Utf8Text.h"
#include "Downloads/ArchiveExtractor.h"
#include "Downloads/ArchiveSignature.h"
#include "CheerBoard/SoundLibrary.h"

namespace
{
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
        // JUCE opens an existing file at its end, so writing restarts at 0 and truncate() drops
        // the old bytes.
        out.setPosition (0);
        out.truncate();
        // The comma makes the flush run before the status is read, since buffered data may fail
        // only at that point.
        return out.write (data.getData(), data.getSize()) && (out.flush(), out.getStatus().wasOk());
    }

    // Writes the archive beside its destination, unpacks it there and removes it.
    juce::Result unpackVia (const juce::File& archive, const juce::MemoryBlock& data)
    {
        if (! writeArchive (archive, data))
        {
            // A failed write may leave a partial file behind.
            archive.deleteFile();
            return juce::Result::fail ("cannot write " + archive.getFullPathName());
        }
        // Extraction works on the bytes in memory and takes only the destination folder from the
        // archive's path; the file just written is not read back.
        const auto outcome = ArchiveExtractor::extract (data, archive.getParentDirectory());
        // Runs before the outcome is looked at, so the archive goes away after a failed extraction
        // too.
        archive.deleteFile();
        for (const auto& name : outcome.skipped)
            juce::Logger::writeToLog ("Zuvtone: archive entry \"" + name + "\" skipped: it would leave its folder");
        return outcome.result;
    }
}

DownloadJob::Reply DownloadJob::post (const juce::String& address, const juce::String& name,
                                      const juce::String& cookieHeader)
{
    Reply reply;
    // The name travels as standard Base64 of its UTF-8 bytes, not in the form with a length prefix
    // that MemoryBlock::toBase64Encoding gives.
    const juce::MemoryBlock utf8 (name.toRawUTF8(), name.getNumBytesAsUTF8());
    const auto url = juce::URL (address).withParameter ("soundName", juce::Base64::toBase64 (utf8.getData(), utf8.getSize()));

    // The parameter goes into the request body. The status and headers are written through
    // pointers into reply, so it must exist before the stream is created.
    auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                       .withExtraHeaders (cookieHeader)
                       .withNumRedirectsToFollow (5)
                       .withStatusCode (&reply.statusCode)
                       .withResponseHeaders (&reply.headers);

    auto stream = url.createInputStream (options);
    // The reply goes back even on failure, because callers put its status code into their log
    // message.
    if (stream == nullptr || reply.statusCode != 200)
        return reply;

    juce::MemoryOutputStream body (reply.body, false);
    body.writeFromInputStream (*stream, -1);
    // The memory stream grows its block ahead of need, and flush() trims it to the bytes received.
    // Without it, spare bytes could follow the body and spoil the signature check.
    body.flush();
    reply.ok = ! stream->isExhausted() ? false : true;
    return reply;
}

// run() tests this before any request, because dir becomes a folder and the item's name goes into
// an archive's file name.
bool DownloadJob::hasSafeNames (const DownloadItem& item)
{
    return SoundLibrary::isSafeName (item.shortName()) && SoundLibrary::isSafeName (item.dir);
}

bool DownloadJob::isSafePluginName (const juce::String& name)
{
    return SoundLibrary::isSafeName (name);
}

juce::File DownloadJob::numberedArchive (const juce::File& folder, const juce::String& baseName)
{
    auto archive = folder.getChildFile (baseName + ".zip");
    // For "kick" the candidates are kick.zip, kick2.zip, kick3.zip and so on. A free name matters
    // because unpackVia() overwrites and then deletes the file it is given. Nothing is created
    // here, so the name is only free at the time of the check.
    for (int counter = 2; archive.exists(); ++counter)
        archive = folder.getChildFile (baseName + juce::String (counter) + ".zip");
    return archive;
}

int DownloadJob::run (const DownloadItem& item, const Context& context)
{
    // Logs the reason and yields the failed status, so a check can end the run in one return
    // statement.
    const auto failed = [&item] (const juce::String& why)
    {
        logFailure (item, why);
        return (int) DownloadItem::failed;
    };

    if (item.kind != DownloadItem::sound && item.kind != DownloadItem::effect)
        return failed ("unknown kind " + juce::String (item.kind));
    if (! hasSafeNames (item))
        return failed ("the name or the category would leave the library folder");

    const bool isSound = item.kind == DownloadItem::sound;
    // The callback may be unset, which gives an empty header. It is asked once, so all requests of
    // this run carry the same cookies.
    const auto cookie = context.cookieHeader ? context.cookieHeader() : juce::String();

    // A sound makes this request too: its body is not used, but a failed reply still ends the
    // download.
    const auto extra = post (context.serviceAddress + (isSound ? "/get-sound-extra-info" : "/get-effect-extra-info"),
                             item.name, cookie);
    if (! extra.ok)
        return failed ("extra information: status " + juce::String (extra.statusCode));

    // The content stays in memory while the plug-ins are handled, so a failed fetch here leaves
    // the disk untouched.
    const auto content = post (item.contentBase + (isSound ? "/get-sound-content" : "/get-effect-content"), item.name, cookie);
    if (! content.ok)
        return failed ("content: status " + juce::String (content.statusCode));

    const auto folder = context.programFolder.getChildFile (isSound ? "sound" : "effect").getChildFile (item.dir);
    if (! folder.createDirectory().wasOk())
        return failed ("cannot create " + folder.getFullPathName());
    const auto archive = numberedArchive (folder, item.baseName());

    if (! isSound)
    {
        // The plug-ins the effect needs: a JSON array of names, each fetched unless present.
        const auto list = SafeJson::parse (Utf8Text::fromBytes (extra.body.getData(), extra.body.getSize()));
        // An empty array passes and means that no plug-ins are needed.
        if (! list.isArray())
            return failed ("the extra information is not a list of plug-ins");

        const auto vst = context.programFolder.getChildFile ("vst");
        for (const auto& element : *list.getArray())
        {
            // Names are checked as the loop reaches them, so plug-ins listed before a bad name may
            // already be installed.
            if (! element.isString() || ! isSafePluginName (element.toString()))
                return failed ("the extra information names no usable plug-in");

            const auto pluginName = element.toString();
            // For "gate" this looks for vst/gate.so. An archive that unpacks without producing
            // that file is fetched again by the next effect that lists it.
            if (vst.getChildFile (pluginName + pluginExtension).existsAsFile())
                continue;

            const auto plugin = post (item.contentBase + "/get-dll-content", pluginName, cookie);
            if (! plugin.ok)
                return failed ("plug-in " + pluginName + ": status " + juce::String (plugin.statusCode));

            // Plug-ins are code the rack loads: nothing unsigned reaches the disk.
            if (context.publicKey.isEmpty())
                return failed ("plug-in " + pluginName + " refused: the service configuration holds no public key");
            // The signature covers the archive's bytes as received, so it is checked before they
            // are unpacked. A reply without the header gives an empty text, which verify() rejects
            // for its length.
            if (! ArchiveSignature::verify (plugin.body, plugin.headers[ArchiveSignature::headerName], context.publicKey))
                return failed ("plug-in " + pluginName + " refused: its signature does not match the service's key");

            if (! vst.createDirectory().wasOk())
                return failed ("cannot create " + vst.getFullPathName());
            // The name is fixed here, not numbered, so a leftover archive from an earlier run is
            // removed first.
            const auto pluginArchive = vst.getChildFile (pluginName + ".zip");
            pluginArchive.deleteFile();
            if (const auto unpacked = unpackVia (pluginArchive, plugin.body); unpacked.failed())
                return failed ("plug-in " + pluginName + ": " + unpacked.getErrorMessage());
        }
    }

    // unpackVia() extracts into the archive's parent, so the entries land directly in the category
    // folder.
    if (const auto unpacked = unpackVia (archive, content.body); unpacked.failed())
        return failed (unpacked.getErrorMessage());

    return DownloadItem::complete;
}
