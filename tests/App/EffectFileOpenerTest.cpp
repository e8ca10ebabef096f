// Effect files handed to the program from outside: imported into the library's
// "导入" category and loaded as the running effect, with real components under Xvfb.

#include "App/ArtWork.h"
#include "App/ProgramFolder.h"
#include "App/UI/EffectFileOpener.h"
#include "App/UI/MainComponent.h"
#include "Rack/EffectFileFormat.h"
#include "Rack/EffectImport.h"
#include "Rack/UI/DiyEffectPanel.h"
#include "support/MessageLoop.h"
#include "support/ModalDialogs.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

namespace
{
    // JUCE's plain const char* constructor is meant for ASCII, so the Chinese literals have to be
    // converted explicitly.
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    // Encodes the default effect from the source tree into the stored effect format, giving the
    // tests a file that is valid by construction.
    juce::MemoryBlock builtInEffect()
    {
        const auto xml = juce::parseXML (juce::File (ZUV_SOURCE_DIR "/data/effects/default-effect.xml"));
        return EffectFileFormat::encode (*xml);
    }

    // Shows a complete main component on the desktop. The effect files to open lie in a second
    // temporary folder, apart from the program folder, so an import has to copy them.
    struct OpenerFixture : ::testing::Test
    {
        OpenerFixture()
        {
            // The images are put in place before the components that are built next.
            ArtWork::installMissing (getProgramFile ("images"));
            main = std::make_unique<MainComponent>();
            main->setBounds (0, 0, 820, 700);
            main->addToDesktop (0);
            main->setVisible (true);
            // Starting on the settings page gives the later check for the effect rack a meaning:
            // only opening a file can have changed the page. triggerClick() is asynchronous, hence
            // the pumping.
            main->getLeftPanel().getButton (LeftPanel::settings).triggerClick();
            pumpMessages (20);
        }

        ~OpenerFixture() override
        {
            // The component goes first, while both folders still exist, and the pumping then
            // handles callbacks it left in the queue.
            main = nullptr;
            pumpMessages (20);
        }

        juce::File outside (const juce::String& name, const juce::MemoryBlock& bytes)
        {
            auto file = elsewhere.getFile().getChildFile (name);
            file.replaceWithData (bytes.getData(), bytes.getSize());
            return file;
        }

        juce::String runningEffect()
        {
            return main->getRightPanel().getVSTHostPanel().getEffectPanel().getCurrentEffectLabel().getText();
        }

        struct Folder
        {
            Folder()  { folder.createDirectory(); }
            ~Folder() { folder.deleteRecursively(); }
            const juce::File& getFile() const { return folder; }
            // getNonexistentChildFile only picks an unused name. The constructor body, which runs
            // after this initialiser, creates the folder.
            juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                    .getNonexistentChildFile ("zuv-outside-", {}, false);
        };

        TempProgramFolder home;
        Folder elsewhere;
        std::unique_ptr<MainComponent> main;
    };
}

TEST (EffectFiles, CommandLineArgumentsBecomeAbsoluteFiles)
{
    const juce::File cwd ("/home/user/music");
    // Five arguments give three files: the relative name is resolved against cwd, surrounding
    // quotes are removed, and the file URL is percent-decoded as UTF-8. The option and the empty
    // string are dropped.
    const auto files = EffectFileOpener::effectFilesIn ({ "a.efx", "\"/tmp/b c.efx\"", "--verbose", "",
                                                          "file:///tmp/%E5%8F%98%E5%A3%B0.efx" }, cwd);
    ASSERT_EQ (files.size(), 3);
    EXPECT_EQ (files[0].getFullPathName(), "/home/user/music/a.efx");
    EXPECT_EQ (files[1].getFullPathName(), "/tmp/b c.efx");
    EXPECT_EQ (files[2].getFullPathName(), utf8 ("/tmp/变声.efx"));
}

TEST_F (OpenerFixture, AnEffectIsImportedAndBecomesTheRunningEffect)
{
    const auto file = outside (utf8 ("朋友的 混响.efx"), builtInEffect());
    EffectFileOpener (*main).open ({ file });
    // The result isn't checked here because the label is asserted below, where a failure also
    // prints the text that was found.
    runMessageLoopUntil ([&] { return runningEffect().endsWith (utf8 ("朋友的 混响")); });

    const auto stored = getProgramFile (utf8 ("effect/导入/朋友的 混响.efx"));
    ASSERT_TRUE (stored.existsAsFile());
    juce::MemoryBlock bytes;
    stored.loadFileAsData (bytes);
    EXPECT_NE (EffectFileFormat::decode (bytes), nullptr);
    EXPECT_TRUE (runningEffect().endsWith (utf8 ("朋友的 混响"))) << runningEffect();
    EXPECT_EQ (main->getLeftPanel().getActiveItem(), LeftPanel::effectRack);
    EXPECT_TRUE (main->getRightPanel().getVSTHostPanel().getEffectPanel().getEffectListPanel().getList()
                     .getCategories().contains (EffectImport::categoryName()));
}

TEST_F (OpenerFixture, APlainEffectDocumentIsStoredEnciphered)
{
    juce::MemoryBlock plain;
    // These are the XML bytes as they stand, without the encoding that builtInEffect() applies.
    // The import has to add it for the stored copy to decode.
    plain.append (juce::File (ZUV_SOURCE_DIR "/data/effects/default-effect.xml").loadFileAsString().toRawUTF8(),
                  juce::File (ZUV_SOURCE_DIR "/data/effects/default-effect.xml").loadFileAsString().getNumBytesAsUTF8());
    EffectFileOpener (*main).open ({ outside ("plain.efx", plain) });

    juce::MemoryBlock bytes;
    getProgramFile (utf8 ("effect/导入/plain.efx")).loadFileAsData (bytes);
    EXPECT_NE (EffectFileFormat::decode (bytes), nullptr);
}

TEST_F (OpenerFixture, ReplacingAnImportedEffectAsksFirst)
{
    const auto file = outside ("voice.efx", builtInEffect());
    const auto stored = EffectImport::targetFor (file);
    stored.getParentDirectory().createDirectory();
    // This text is no valid effect, so an untouched file and a replaced one can be told apart: the
    // first still reads as this sentence, the second decodes.
    stored.replaceWithText ("the user's own effect");

    juce::String question;
    // The answer has to be arranged before open(), which shows the question itself. The checks
    // follow with no pumping in between, so the dialog must be finished by the time open()
    // returns.
    ModalAnswer::clickAlertButton (utf8 ("取消"), &question);
    EffectFileOpener (*main).open ({ file });
    EXPECT_TRUE (question.contains ("voice")) << question;
    EXPECT_EQ (stored.loadFileAsString(), "the user's own effect");

    ModalAnswer::clickAlertButton (utf8 ("覆盖"));
    EffectFileOpener (*main).open ({ file });
    juce::MemoryBlock bytes;
    stored.loadFileAsData (bytes);
    EXPECT_NE (EffectFileFormat::decode (bytes), nullptr);
}

TEST_F (OpenerFixture, AFileThatIsNotAnEffectIsRefusedWithAMessage)
{
    struct Case { const char* name; juce::MemoryBlock bytes; };
    juce::MemoryBlock wrongRoot;
    wrongRoot.append ("<?xml version=\"1.0\"?><HOTKEYS/>", 30);
    const Case cases[] = { { "text.efx", juce::MemoryBlock ("hello", 5) },
                           { "other-xml.efx", wrongRoot },
                           { "empty.efx", {} } };

    for (const auto& c : cases)
    {
        // A fresh string for each case keeps one file's message from satisfying the check for the
        // next.
        juce::String message;
        ModalAnswer::clickAlertButton (utf8 ("确定"), &message);
        EffectFileOpener (*main).open ({ outside (c.name, c.bytes) });
        EXPECT_TRUE (message.contains (c.name)) << c.name << ": " << message;
    }

    juce::String message;
    ModalAnswer::clickAlertButton (utf8 ("确定"), &message);
    EffectFileOpener (*main).open ({ elsewhere.getFile().getChildFile ("missing.efx") });
    EXPECT_TRUE (message.contains ("missing.efx"));

    // A refusal must leave no trace, not even an empty category folder, after all four attempts.
    EXPECT_FALSE (getProgramFile (utf8 ("effect/导入")).exists());
}
