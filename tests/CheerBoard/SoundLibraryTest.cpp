// The sound library on disk: listing order, import numbering, category
// rename/delete and sound moves, and names that must not leave the sound folder.

#include "CheerBoard/SoundLibrary.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

namespace
{
    // Builds small folder trees under a TempProgramFolder, runs the static functions of
    // SoundLibrary on them, and checks both the returned value and what is left on disk.
    // SoundLibrary is not told which folder to use: it follows the program folder that home sets
    // up, so home has to exist before a call that touches files. Files hold short distinct texts
    // instead of audio, so a test can tell which file ended up where. Chinese names go through
    // utf8, because a plain juce::String literal is meant for ASCII.
    const juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    // The parent folders are made first, since replaceWithText cannot write into a folder that
    // does not exist.
    juce::File makeFile (const juce::File& f, const juce::String& content = "ID3")
    {
        f.getParentDirectory().createDirectory();
        f.replaceWithText (content);
        return f;
    }

    // Creation times are compared in milliseconds; keep the items apart.
    void tick() { juce::Thread::sleep (15); }
}

TEST (SoundLibrary, ListsCategoriesAndSoundsOldestFirstIgnoringOtherFiles)
{
    TempProgramFolder home;
    const auto root = SoundLibrary::getSoundRoot();

    // Created out of alphabetical order: a listing sorted by name would give Alpha, Mid, Zeta and
    // fail below.
    for (auto* name : { "Zeta", "Alpha", "Mid" })
    {
        root.getChildFile (name).createDirectory();
        tick();
    }
    makeFile (root.getChildFile ("loose.mp3"));   // not in a category

    const auto alpha = root.getChildFile ("Alpha");
    // Again not alphabetical, with a text file in between, so the filter must drop notes.txt
    // without disturbing the order of the rest.
    for (auto* name : { "z.mp3", "b.mp3", "notes.txt", "y.mp3" })
    {
        makeFile (alpha.getChildFile (name));
        tick();
    }
    // One level deeper. Neither "deep" nor "sub" is expected in the listing, so it does not
    // descend into subfolders.
    makeFile (alpha.getChildFile ("sub/deep.mp3"));

    EXPECT_EQ (SoundLibrary::listCategories(), juce::StringArray ({ "Zeta", "Alpha", "Mid" }));
    EXPECT_EQ (SoundLibrary::listSounds ("Alpha"), juce::StringArray ({ "z", "b", "y" }));
    EXPECT_TRUE (SoundLibrary::listSounds ("Missing").isEmpty());
    EXPECT_TRUE (SoundLibrary::listSounds ("..").isEmpty());
}

TEST (SoundLibrary, KeysAndClipPathsAndTheirFiles)
{
    TempProgramFolder home;
    // A key is category, backslash, name, without extension; the clip path is the same text plus
    // ".mp3". clipFile turns that backslash into a real folder step below "sound".
    EXPECT_EQ (SoundLibrary::soundKey ("Applause", "Big"), "Applause\\Big");
    EXPECT_EQ (SoundLibrary::clipPath ("Applause", "Big"), "Applause\\Big.mp3");
    EXPECT_EQ (SoundLibrary::clipFile ("Applause\\Big.mp3"), home.file ("sound/Applause/Big.mp3"));
    EXPECT_EQ (SoundLibrary::clipFile (utf8 ("喝彩 声\\大 掌声.mp3")), home.file (utf8 ("sound/喝彩 声/大 掌声.mp3")));

    // A hotkey file is outside input: its keys must not reach files elsewhere.
    for (auto* escaping : { "..\\..\\etc\\passwd.mp3", "..\\x.mp3", "/etc/passwd", "", "a\\..\\..\\b.mp3" })
        EXPECT_EQ (SoundLibrary::clipFile (escaping), juce::File()) << escaping;
}

TEST (SoundLibrary, NamesThatWouldLeaveTheSoundFolderAreRefused)
{
    TempProgramFolder home;
    // "a\\b" holds one backslash, and "tab\there" holds a real tab followed by "here", so control
    // characters are covered too.
    for (auto* bad : { "", ".", "..", "a/b", "a\\b", "../up", "tab\there" })
    {
        EXPECT_FALSE (SoundLibrary::isSafeName (bad)) << bad;
        EXPECT_EQ (SoundLibrary::addCategory (bad), SoundLibrary::AddResult::invalidName) << bad;
    }
    EXPECT_TRUE (SoundLibrary::isSafeName (utf8 ("掌声 2")));
    // Leading dots alone do no harm; "." and ".." are refused as whole names.
    EXPECT_TRUE (SoundLibrary::isSafeName ("...x"));

    // From the sound folder "../up" would have landed here, beside it.
    EXPECT_FALSE (home.file ("up").exists());
    // This would resolve to the program folder itself; the surviving "setting" folder shows that
    // nothing was removed.
    EXPECT_EQ (SoundLibrary::deleteCategoryFolder (".."), false);
    EXPECT_TRUE (home.file ("setting").isDirectory());
}

TEST (SoundLibrary, AddCategoryCreatesTheFolderOnceOnly)
{
    TempProgramFolder home;
    EXPECT_EQ (SoundLibrary::addCategory (utf8 ("欢呼")), SoundLibrary::AddResult::created);
    EXPECT_TRUE (home.file (utf8 ("sound/欢呼")).isDirectory());
    EXPECT_EQ (SoundLibrary::addCategory (utf8 ("欢呼")), SoundLibrary::AddResult::exists);
}

TEST (SoundLibrary, ImportNumbersNameClashesWithoutSeparator)
{
    TempProgramFolder home;
    const auto cat = home.file ("sound/Cat");
    // With a.mp3 and a2.mp3 taken, the next free name for "a" is a3.mp3: counting starts at 2 and
    // the number follows the name directly.
    makeFile (cat.getChildFile ("a.mp3"), "old a");
    makeFile (cat.getChildFile ("a2.mp3"), "old a2");

    const auto outside = home.file ("outside");
    const auto a = makeFile (outside.getChildFile ("a.mp3"), "new a");
    const auto x1 = makeFile (outside.getChildFile ("one/x.mp3"), "x one");
    // This clash arises inside the batch: x.mp3 is free for the first source, and the second must
    // notice the file just written.
    const auto x2 = makeFile (outside.getChildFile ("two/x.mp3"), "x two");
    const auto upper = makeFile (outside.getChildFile ("LOUD.MP3"), "loud");

    const auto written = SoundLibrary::importSounds ("Cat", { a, x1, x2, upper });
    ASSERT_EQ (written.size(), 4);
    EXPECT_EQ (written[0].getFileName(), "a3.mp3");
    EXPECT_EQ (written[1].getFileName(), "x.mp3");
    EXPECT_EQ (written[2].getFileName(), "x2.mp3");
    EXPECT_EQ (written[3].getFileName(), "LOUD.mp3");   // listed and played by its ".mp3" name

    EXPECT_EQ (cat.getChildFile ("a.mp3").loadFileAsString(), "old a");
    EXPECT_EQ (cat.getChildFile ("a2.mp3").loadFileAsString(), "old a2");
    EXPECT_EQ (cat.getChildFile ("a3.mp3").loadFileAsString(), "new a");
    EXPECT_EQ (cat.getChildFile ("x2.mp3").loadFileAsString(), "x two");

    // Into a category that does not exist (or cannot): nothing is written anywhere.
    EXPECT_TRUE (SoundLibrary::importSounds ("..", { a }).isEmpty());
    // "sound/.." is the program folder, so an import that followed the dots would have left its
    // copy here.
    EXPECT_FALSE (home.file ("a.mp3").exists());
}

TEST (SoundLibrary, RenameReplacesNineCharactersAndChangesNothingWhenItCannot)
{
    TempProgramFolder home;
    makeFile (home.file ("sound/old/clip.mp3"));
    home.file ("sound/busy").createDirectory();

    EXPECT_EQ (SoundLibrary::cleanRenamedName ("  a/b?c "), "a-b-c");
    // Nine characters in, nine hyphens out: each is replaced singly and runs are not merged.
    EXPECT_EQ (SoundLibrary::cleanRenamedName ("?*:\"<>\\/|"), "---------");

    EXPECT_EQ (SoundLibrary::renameCategory ("old", SoundLibrary::cleanRenamedName ("a/b?c")), SoundLibrary::RenameResult::renamed);
    EXPECT_TRUE (home.file ("sound/a-b-c/clip.mp3").existsAsFile());
    EXPECT_FALSE (home.file ("sound/old").exists());

    // From here on each call must leave the category as it is. A rename to its own name counts as
    // unchanged, not as taken, although that folder exists.
    EXPECT_EQ (SoundLibrary::renameCategory ("a-b-c", "a-b-c"), SoundLibrary::RenameResult::unchanged);
    EXPECT_EQ (SoundLibrary::renameCategory ("a-b-c", "busy"), SoundLibrary::RenameResult::taken);
    // Dots are not among the nine replaced characters, so the rename itself has to refuse this
    // name.
    EXPECT_EQ (SoundLibrary::renameCategory ("a-b-c", ".."), SoundLibrary::RenameResult::invalidName);
    EXPECT_EQ (SoundLibrary::renameCategory ("gone", "new"), SoundLibrary::RenameResult::failed);
    EXPECT_FALSE (home.file ("sound/new").exists());
    EXPECT_TRUE (home.file ("sound/a-b-c/clip.mp3").existsAsFile());
}

TEST (SoundLibrary, DeletingACategoryNamesTheKeysOfEveryFileBelowIt)
{
    TempProgramFolder home;
    makeFile (home.file ("sound/Cat/a.mp3"));
    makeFile (home.file ("sound/Cat/readme.txt"));
    makeFile (home.file ("sound/Cat/sub/deep.mp3"));

    // Asked before the delete, while the files can still be found. The subfolder drops out of the
    // key, so sub/deep.mp3 gives "Cat\deep", and files that are not sounds count as well.
    auto keys = SoundLibrary::soundKeysBelow ("Cat");
    // The order in which a folder is scanned is not fixed, so the keys are sorted before
    // comparing.
    keys.sort (false);
    EXPECT_EQ (keys, juce::StringArray ({ "Cat\\a", "Cat\\deep", "Cat\\readme" }));

    EXPECT_TRUE (SoundLibrary::deleteCategoryFolder ("Cat"));
    EXPECT_FALSE (home.file ("sound/Cat").exists());
    EXPECT_TRUE (home.file ("sound").isDirectory());
}

TEST (SoundLibrary, MoveSoundRefusesClashesAndReportsFailures)
{
    TempProgramFolder home;
    makeFile (home.file ("sound/A/big.mp3"), "a big");
    makeFile (home.file ("sound/A/small.mp3"), "a small");
    makeFile (home.file ("sound/B/small.mp3"), "b small");

    EXPECT_EQ (SoundLibrary::moveSound ("A", "big", "B"), SoundLibrary::MoveResult::moved);
    EXPECT_EQ (home.file ("sound/B/big.mp3").loadFileAsString(), "a big");
    EXPECT_FALSE (home.file ("sound/A/big.mp3").exists());

    // On a clash both files keep their own contents; the distinct texts would reveal an overwrite.
    EXPECT_EQ (SoundLibrary::moveSound ("A", "small", "B"), SoundLibrary::MoveResult::targetExists);
    EXPECT_EQ (home.file ("sound/B/small.mp3").loadFileAsString(), "b small");
    EXPECT_EQ (home.file ("sound/A/small.mp3").loadFileAsString(), "a small");

    // A missing source and a missing target category give the same result, and the source stays in
    // place.
    EXPECT_EQ (SoundLibrary::moveSound ("A", "missing", "B"), SoundLibrary::MoveResult::failed);
    EXPECT_EQ (SoundLibrary::moveSound ("A", "small", "NoSuchCategory"), SoundLibrary::MoveResult::failed);
    EXPECT_TRUE (home.file ("sound/A/small.mp3").existsAsFile());

    EXPECT_TRUE (SoundLibrary::deleteSound ("A", "small"));
    EXPECT_FALSE (home.file ("sound/A/small.mp3").exists());
    // The file is already gone, so a repeated delete reports false.
    EXPECT_FALSE (SoundLibrary::deleteSound ("A", "small"));
}
