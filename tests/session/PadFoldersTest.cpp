/*
 * Checks which files a pad reset deletes, using real files under a temporary home. The fixture
 * points the pad folders into that home and writes five small files; a test then stores paths in a
 * pad, resets it and looks at what is left on disk. Resetting one pad with false deletes files,
 * but only in folders that belong to that pad, while resetting all pads leaves the disk alone. The
 * stored paths are cleared either way.
 */
#include <session/SmartPads.h>

#include <support/MessageLoop.h>
#include <support/TemporaryHome.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
/** A home folder with the application's pad sounds, a mounted pad storage and the user's music, each
    holding one file; pad 0 is a sound pad. */
class PadResetTest : public testing::Test
{
public:
    // Folder numbers are one above pad indexes: pad 0 owns "1" and pad 3 owns "4". The sounds
    // folder splits a pad's files into Sound and Censor, the storage keeps them directly in the
    // numbered folder.
    PadResetTest()
    {
        pads.padFolders.soundsFolder = home.getHome().getChildFile ("Documents/Mixora/Sounds");
        pads.padFolders.padStorageRoot = home.getHome().getChildFile ("media/PADS");

        ownSound = write (pads.padFolders.soundsFolder.getChildFile ("1/Sound/kick.wav"));
        ownCensor = write (pads.padFolders.soundsFolder.getChildFile ("1/Censor/beep.wav"));
        otherPadSound = write (pads.padFolders.soundsFolder.getChildFile ("2/Sound/snare.wav"));
        storageSound = write (pads.padFolders.padStorageRoot.getChildFile ("1/hat.wav"));
        music = write (home.getHome().getChildFile ("Music/x.wav"));

        pad().mode.set (SmartPad::ModeType::sound);
    }

    // The content is only a placeholder, as these tests look at whether a file exists and never
    // play it.
    static juce::File write (const juce::File& file)
    {
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (file.replaceWithText ("RIFF"));
        return file;
    }

    SmartPad& pad() { return pads.getPad (0); }

    /** Every file of the fixture still there. */
    bool allFilesKept() const
    {
        return ownSound.existsAsFile() && ownCensor.existsAsFile() && otherPadSound.existsAsFile()
               && storageSound.existsAsFile() && music.existsAsFile();
    }

    testsupport::TemporaryHome home;
    SmartPads pads;
    juce::File ownSound, ownCensor, otherPadSound, storageSound, music;
};
} // namespace

TEST_F (PadResetTest, DeletesThePadsOwnFolderAndAsksForARemount)
{
    pad().soundPath.set (ownSound.getFullPathName());
    pad().censorPath.set (ownCensor.getFullPathName());

    pad().reset (false);

    EXPECT_FALSE (ownSound.getParentDirectory().exists());
    EXPECT_FALSE (ownCensor.getParentDirectory().exists());
    EXPECT_TRUE (otherPadSound.existsAsFile());
    EXPECT_TRUE (music.existsAsFile());
    EXPECT_EQ (pad().soundPath.get(), "");

    // The deletion is visible as soon as reset returns, but the remount request is delayed: still
    // unset after 350 ms, then set within a further second.
    testsupport::runMessageLoopFor (350);
    EXPECT_FALSE (pads.remountPadStorage.get());
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return pads.remountPadStorage.get(); }, 1000));
}

TEST_F (PadResetTest, DeletesThePadsFolderOnTheConsoleStorage)
{
    pad().soundPath.set (storageSound.getFullPathName());
    pad().reset (false);

    // The folder that held the file goes, the storage root above it stays.
    EXPECT_FALSE (storageSound.getParentDirectory().exists());
    EXPECT_TRUE (pads.padFolders.padStorageRoot.isDirectory());
}

TEST_F (PadResetTest, DeletesNothingOutsideThePadsOwnFolders)
{
    const auto sounds = pads.padFolders.soundsFolder.getFullPathName();

    // Pad 3's "4/Sound" is a link to the user's music.
    const auto link = pads.padFolders.soundsFolder.getChildFile ("4/Sound");
    ASSERT_TRUE (link.getParentDirectory().createDirectory());
    ASSERT_EQ (symlink (music.getParentDirectory().getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    struct Case { const char* label; int pad; juce::String path; };
    // The climbing path has five steps up, from 1/Sound through 1, Sounds, Mixora and Documents to
    // the home, so it really reaches the music file. The "." row names the pad's own kick.wav, yet
    // that file is kept as well.
    const std::vector<Case> cases {
        { "the user's music", 0, music.getFullPathName() },
        { "climbing out with ..", 0, sounds + "/1/Sound/../../../../../Music/x.wav" },
        { "a . step", 0, sounds + "/1/./Sound/kick.wav" },
        { "another pad's folder", 0, otherPadSound.getFullPathName() },
        { "a linked folder that looks like the pad's own", 3, link.getChildFile ("x.wav").getFullPathName() },
        { "the sounds folder itself", 0, sounds + "/kick.wav" },
        { "a relative path", 0, "1/Sound/kick.wav" },
    };

    int discarded = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto& p = pads.getPad (c.pad);
        // The connection ends with each row; otherwise pad 0 would gather handlers and count one
        // reset several times.
        sigslot::scoped_connection counting = p.filesDiscarded.connect ([&] { ++discarded; });
        p.mode.set (SmartPad::ModeType::sound);
        p.soundPath.set (c.path);
        p.censorPath.set (c.path);

        p.reset (false);

        EXPECT_TRUE (allFilesKept());
        // The link itself must survive too, not just the music behind it.
        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_EQ (p.soundPath.get(), "");
        EXPECT_EQ (p.mode.get(), SmartPad::ModeType::none);
    }

    EXPECT_EQ (discarded, (int) cases.size());   // the pad is reset and reported all the same
}

TEST_F (PadResetTest, AQuietResetTouchesNoFile)
{
    pad().soundPath.set (ownSound.getFullPathName());
    pad().censorPath.set (ownCensor.getFullPathName());

    // The paths are the same as in the deleting test, so the kind of reset alone makes the
    // difference.
    pads.resetAll();

    EXPECT_TRUE (allFilesKept());
    EXPECT_EQ (pad().soundPath.get(), "");
}
