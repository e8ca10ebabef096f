/*
 * Checks a file from outside the library, brings it into enciphered form and writes it under the
 * import category. importFile touches the library only after readEffect has succeeded. The target
 * path and the library name are built from the same two helpers, so they stay in step.
 */
#include "Rack/EffectImport.h"
#include "App/AtomicWrite.h"
#include "App/ProgramFolder.h"
#include "App/SafeXml.h"
#include "App/Utf8Text.h"
#include "Rack/EffectFileFormat.h"

juce::String EffectImport::categoryName()
{
    return juce::String::fromUTF8 ("导入");
}

juce::String EffectImport::effectNameFor (const juce::File& source)
{
    // " Voice .efx" gives "Voice". Sources that differ only in extension or outer spaces share one
    // target.
    return source.getFileNameWithoutExtension().trim();
}

juce::File EffectImport::targetFor (const juce::File& source)
{
    return getProgramFile ("effect/" + categoryName() + "/" + effectNameFor (source) + ".efx");
}

juce::String EffectImport::libraryNameFor (const juce::File& source)
{
    return categoryName() + "/" + effectNameFor (source);
}

juce::Result EffectImport::readEffect (const juce::File& source, juce::MemoryBlock& encoded)
{
    if (! source.existsAsFile())
        return juce::Result::fail ("not a file");
    // A file called " .efx" would leave nothing before the extension of its target.
    if (effectNameFor (source).isEmpty())
        return juce::Result::fail ("the file has no name to import it under");
    juce::MemoryBlock data;
    switch (EffectFileFormat::readFile (source, data))
    {
        case BoundedFile::Status::ok:         break;
        case BoundedFile::Status::tooLarge:   return juce::Result::fail ("the file is too large to be an effect");
        case BoundedFile::Status::notRegular: return juce::Result::fail ("not a regular file");
        default:                              return juce::Result::fail ("the file cannot be read");
    }

    // Bytes that decode already are kept exactly as read; encoded is set only on success.
    if (EffectFileFormat::decode (data) != nullptr)
    {
        encoded = std::move (data);
        return juce::Result::ok();
    }

    // A shared effect may also be the plain document; the library keeps it enciphered.
    const auto plain = SafeXml::parse (Utf8Text::fromBytes (data.getData(), data.getSize()));
    if (! EffectFileFormat::isEffectRoot (plain.get()))
        return juce::Result::fail ("the file is not an effect");

    // Written anew from the parsed tree, so the source's own line breaks and encoding are not
    // kept.
    encoded = EffectFileFormat::encode (*plain);
    return juce::Result::ok();
}

juce::Result EffectImport::importFile (const juce::File& source)
{
    juce::MemoryBlock encoded;
    const auto read = readEffect (source, encoded);
    if (read.failed())
        return read;

    const auto target = targetFor (source);
    if (! target.getParentDirectory().createDirectory().wasOk() || ! writeFileAtomically (target, encoded))
        return juce::Result::fail ("cannot write " + target.getFullPathName());

    return juce::Result::ok();
}
