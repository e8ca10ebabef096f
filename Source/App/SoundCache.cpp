#include "App/SoundCache.h"
#include "App/BoundedFile.h"
#include "App/AtomicWrite.h"
#include "App/CipherDocument.h"
#include "App/CipherKeys.h"
#include "App/MainWindowListener.h"
#include "App/MessageCodes.h"
#include "App/ProgramFolder.h"
#include "App/SafeXml.h"

namespace SoundCache
{
    juce::File getFile()
    {
        return getProgramFile ("sound_cache.data");
    }

    juce::String createText (const juce::String& name, bool remember)
    {
        // Base64 has no quotes or ampersands, so the name needs no XML escaping: "A&B" becomes
        // QSZC.
        const auto encodedName = juce::Base64::toBase64 (name.toRawUTF8(), std::strlen (name.toRawUTF8()));

        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><set><item n=\"" + encodedName
             + "\" w=\"\" a=\"" + (remember ? "1" : "0") + "\" /></set>";
    }

    bool write (int messageValue, const juce::String& name, const juce::String& /*password: never stored*/, bool remember)
    {
        const auto written = writeFileAtomically (getFile(),
                                                  CipherDocument::encipher (createText (name, remember),
                                                                            CipherKeys::soundCacheKey()));

        // Posted whether or not the file was written; the caller learns of a failure from the
        // return value.
        MainWindowListener::post (msgSignedIn, messageValue, name);
        return written;
    }

    namespace
    {
        /** The record's item element, or nothing. */
        std::unique_ptr<juce::XmlElement> readRoot()
        {
            const auto file = getFile();
            juce::MemoryBlock data;

            // A record whose length is not a whole number of blocks cannot be ours.
            if (BoundedFile::read (file, BoundedFile::Limit::smallRecord, data) != BoundedFile::Status::ok
                || data.getSize() % 8 != 0)
                return {};

            auto root = SafeXml::parse (CipherDocument::decipherLeniently (data, CipherKeys::soundCacheKey()));
            if (root == nullptr || ! root->hasTagName ("set") || root->getFirstChildElement() == nullptr)
                return {};
            return root;
        }
    }

    bool readRememberFlag()
    {
        const auto root = readRoot();
        return root != nullptr && root->getFirstChildElement()->getStringAttribute ("a") == "1";
    }

    void forget()
    {
        getFile().deleteFile();
    }

    std::optional<juce::String> readName()
    {
        const auto root = readRoot();
        if (root == nullptr)
            return std::nullopt;

        auto* item = root->getFirstChildElement();

        const auto encoded = item->getNumAttributes() > 0 ? item->getAttributeValue (0) : juce::String();
        juce::MemoryOutputStream decoded;
        if (! juce::Base64::convertFromBase64 (decoded, encoded))
            return juce::String();

        return decoded.toUTF8();
    }

    void readAndAnnounce()
    {
        juce::Thread::sleep (500);

        if (! readRememberFlag())
        {
            forget();   // signed in without "记住我": that sign-in ended with the last run
            return;
        }
        if (const auto name = readName())
            MainWindowListener::post (msgSignedIn, 1, *name);
    }
}
