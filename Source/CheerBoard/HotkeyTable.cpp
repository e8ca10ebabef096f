/*
 * Maps key codes to sound keys and stores the map as a small XML file. Operations with several
 * steps hold the map's lock throughout, and the bulk edits work on the copy that entries()
 * returns. Saving writes each sound key as JUCE base-64 text; loading empties the table first and
 * then refills it from the parsed items, so a failed load leaves no old hotkeys behind.
 */
#include "CheerBoard/HotkeyTable.h"
#include "App/AtomicWrite.h"
#include "App/SafeXml.h"
#include "App/Utf8Text.h"
#include "App/ProgramFolder.h"

namespace
{
    const char* const crlf = "\r\n";

    // Far beyond any sound key; guards the decoder against damaged lengths.
    constexpr juce::int64 maxEncodedBytes = 65536;
}

juce::File HotkeyTable::getDefaultFile()
{
    return getProgramFile ("setting/hotkey.xml");
}

void HotkeyTable::set (int keyCode, const juce::String& soundKey)
{
    map.set (keyCode, soundKey);
}

void HotkeyTable::remove (int keyCode)
{
    map.remove (keyCode);
}

void HotkeyTable::clear()
{
    // Like JUCE's HashMap, an emptied table keeps the buckets it has grown to.
    map.clear();
}

bool HotkeyTable::lookup (int keyCode, juce::String& soundKey) const
{
    // Held over both the test and the read, so the code cannot be removed in between. soundKey is
    // left untouched when the code is missing.
    const juce::ScopedLock sl (map.getLock());
    if (! map.contains (keyCode))
        return false;
    soundKey = map[keyCode];
    return true;
}

// Searches by value through the whole map. If several codes play the same sound, the first in the
// map's iteration order is returned; 0 means none.
int HotkeyTable::findKeyCode (const juce::String& soundKey) const
{
    const juce::ScopedLock sl (map.getLock());
    for (Map::Iterator i (map); i.next();)
        if (i.getValue() == soundKey)
            return i.getKey();
    return 0;
}

void HotkeyTable::renameSoundKey (const juce::String& oldKey, const juce::String& newKey)
{
    // Taken again inside entries(), which works because JUCE's CriticalSection is re-entrant.
    // Holding it here keeps other threads from changing the map between the copy and the writes.
    const juce::ScopedLock sl (map.getLock());
    for (auto& entry : entries())
        if (entry.second == oldKey)
            map.set (entry.first, newKey);   // an existing code keeps its place
}

void HotkeyTable::renameCategory (const juce::String& oldName, const juce::String& newName)
{
    // The backslash makes the match end at the category name: renaming "Rock" to "Pop" turns
    // "Rock\a.mp3" into "Pop\a.mp3" but leaves "Rocket\a.mp3" alone.
    const auto oldPrefix = oldName + "\\";
    const auto newPrefix = newName + "\\";

    const juce::ScopedLock sl (map.getLock());
    for (auto& entry : entries())
        if (entry.second.startsWith (oldPrefix))
            map.set (entry.first, newPrefix + entry.second.substring (oldPrefix.length()));
}

void HotkeyTable::removeSoundKeys (const juce::StringArray& soundKeys)
{
    const juce::ScopedLock sl (map.getLock());
    // Loops over a copy, so removing entries does not disturb a running map iterator.
    for (auto& entry : entries())
        if (soundKeys.contains (entry.second))
            map.remove (entry.first);
}

std::vector<std::pair<int, juce::String>> HotkeyTable::entries() const
{
    std::vector<std::pair<int, juce::String>> result;
    const juce::ScopedLock sl (map.getLock());
    for (Map::Iterator i (map); i.next();)
        result.emplace_back (i.getKey(), i.getValue());
    return result;
}

int HotkeyTable::size() const
{
    return map.size();
}

int HotkeyTable::getNumBuckets() const
{
    return map.getNumSlots();
}

juce::String HotkeyTable::encodeSoundKey (const juce::String& soundKey)
{
    const auto utf8 = soundKey.toUTF8();
    // sizeInBytes() counts the terminating NUL, which the -1 keeps out of the file.
    return juce::MemoryBlock (utf8.getAddress(), utf8.sizeInBytes() - 1).toBase64Encoding();
}

juce::String HotkeyTable::decodeSoundKey (const juce::String& encoded)
{
    // The first dot ends the size; later dots can be data, since JUCE's base-64 alphabet contains
    // one.
    const auto dot = encoded.indexOfChar ('.');
    if (dot < 0)
        return {};

    // JUCE sizes the block from the number before the dot; a huge or negative
    // number from a damaged file would fail that allocation and end the
    // program. Such an entry reads as an empty key instead.
    const auto declared = encoded.substring (0, dot).getLargeIntValue();
    if (declared < 0 || declared > maxEncodedBytes)
        return {};

    juce::MemoryBlock bytes;
    if (! bytes.fromBase64Encoding (encoded))
        return {};
    return Utf8Text::fromBytes (bytes.getData(), bytes.getSize());
}

juce::String HotkeyTable::toFileText() const
{
    juce::String text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << crlf << "<hotkey>" << crlf;

    for (auto& entry : entries())
    {
        // The loader reads the attributes by position, so file must stay first and key second. The
        // encoded text needs no XML escaping, as it holds only letters, digits, plus signs and
        // dots.
        text << "<item" << crlf
             << " file=\"" << encodeSoundKey (entry.second) << "\" " << crlf
             << " key=\"" << entry.first << "\" " << crlf
             << " />" << crlf;
    }

    text << "</hotkey>";
    return text;
}

bool HotkeyTable::loadFromText (const juce::String& xmlText)
{
    // Covers the clearing and the refilling, so a lookup from another thread waits and does not
    // see a half-filled table.
    const juce::ScopedLock sl (map.getLock());
    clear();

    const auto root = SafeXml::parse (xmlText);
    if (root == nullptr)
        return false;

    for (auto* item : root->getChildIterator())
    {
        // Takes any child element, whatever its tag. When a code occurs twice, the later item
        // replaces the earlier one.
        if (! item->isTextElement())
            set (item->getAttributeValue (1).getIntValue(), decodeSoundKey (item->getAttributeValue (0)));
    }
    return true;
}

bool HotkeyTable::load (const juce::File& file)
{
    if (! file.existsAsFile())
    {
        // A missing file also empties the table, so hotkeys from an earlier load do not stay
        // active.
        clear();
        return false;
    }
    return loadFromText (Utf8Text::loadFile (file, BoundedFile::Limit::listFile));
}

bool HotkeyTable::save (const juce::File& file) const
{
    // Creates the folder when needed; one that already exists counts as success.
    if (! file.getParentDirectory().createDirectory())
        return false;
    return writeTextFileAtomically (file, toFileText());
}
