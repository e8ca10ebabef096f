#include "App/ServiceConfig.h"
#include "App/BoundedFile.h"
#include "App/AtomicWrite.h"
#include "App/CipherDocument.h"
#include "App/CipherKeys.h"
#include "App/ProgramFolder.h"
#include "App/SafeXml.h"

namespace
{
    struct Addresses
    {
        juce::String site, news, account, publicKey;
    };

    Addresses& addresses()
    {
        // Built on the first call, so static objects elsewhere may ask for an address whatever the
        // start-up order.
        static Addresses values;
        return values;
    }
}

const juce::String& serviceAddress() { return addresses().site; }
const juce::String& newsAddress()    { return addresses().news; }
const juce::String& accountAddress() { return addresses().account; }
const juce::String& servicePublicKey() { return addresses().publicKey; }

juce::File ServiceConfig::getDefaultFile()
{
    return juce::File (getProgramFolder() + "/" + CipherKeys::serviceConfigFileName());
}

bool ServiceConfig::load()
{
    return loadFrom (getDefaultFile());
}

bool ServiceConfig::loadFrom (const juce::File& file)
{
    juce::MemoryBlock data;
    if (BoundedFile::read (file, BoundedFile::Limit::smallRecord, data) != BoundedFile::Status::ok)
        return false;

    const auto text = CipherDocument::decipher (data, CipherKeys::serviceConfigKey());
    if (! text)
        return false;

    const auto root = SafeXml::parse (*text);
    if (root == nullptr)
        return false;

    auto* site = root->getChildByName (siteElement);
    if (site == nullptr)
        return false;

    auto& stored = addresses();
    stored.site = site->getAllSubText();

    // Each later element is stored only when it exists; a missing one fails the load.
    auto* news = root->getChildByName (newsElement);
    if (news == nullptr)
        return false;
    stored.news = news->getAllSubText();

    auto* account = root->getChildByName (accountElement);
    if (account == nullptr)
        return false;
    stored.account = account->getAllSubText();

    // The public key is optional: configurations written before it existed still load.
    if (auto* key = root->getChildByName (publicKeyElement))
        stored.publicKey = key->getAllSubText().trim();

    return true;
}

juce::String ServiceConfig::createDocumentText (const juce::String& site, const juce::String& news, const juce::String& account,
                                               const juce::String& publicKey)
{
    juce::XmlElement root (rootElement);
    root.createNewChildElement (siteElement)->addTextElement (site);
    root.createNewChildElement (newsElement)->addTextElement (news);
    root.createNewChildElement (accountElement)->addTextElement (account);
    if (publicKey.isNotEmpty())
        root.createNewChildElement (publicKeyElement)->addTextElement (publicKey);
    return root.toString();
}

bool ServiceConfig::write (const juce::File& file, const juce::String& site, const juce::String& news, const juce::String& account,
                           const juce::String& publicKey)
{
    return writeFileAtomically (file, CipherDocument::encipher (createDocumentText (site, news, account, publicKey),
                                                                CipherKeys::serviceConfigKey()));
}

bool ServiceConfig::isPublicKeyText (const juce::String& text)
{
    // The length test also turns away an empty text, which containsOnly() would accept. Two digits
    // make a byte, so 64 give 32.
    return text.length() == 64 && text.containsOnly ("0123456789abcdefABCDEF");
}

juce::MemoryBlock ServiceConfig::servicePublicKeyBytes()
{
    const auto& text = servicePublicKey();
    // Checked first because loadFromHexString() skips characters that are not hex digits and would
    // turn a damaged key into a shorter block.
    if (! isPublicKeyText (text))
        return {};

    juce::MemoryBlock bytes;
    bytes.loadFromHexString (text);
    return bytes;
}

void ServiceConfig::reset()
{
    // Clears the key as well; without this, a load with no publicKey element would leave the
    // earlier key in place.
    addresses() = {};
}
