// Sound files dropped on the pad buttons, on the rig's real engine in a home of its own: which
// drops are taken, where a taken file lands, the replace confirmation, a volume too small for the
// file, a drop while the built-in sounds are being fed, and the notice of a pad whose file is gone.
#include "UiImages.h"
#include "ViewRig.h"

#include <ui/pads/SmartPadsBank.h>

#include <support/ToolResult.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/statvfs.h>

namespace
{
using Mode = SmartPad::ModeType;
namespace fs = std::filesystem;

// Index 0 is the front modal component, and the cast gives null when that is something other than
// an alert, so a different dialog in front counts as no alert.
juce::AlertWindow* currentAlert()
{
    auto* modal = juce::ModalComponentManager::getInstance();
    return modal->getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (0)) : nullptr;
}

/** Waits for an alert and answers it with the button of that text; the alert's description (its
    title, ". " and its message) first. */
juce::String answerAlert (const juce::String& button)
{
    // A missing alert comes back as the text "no alert" after five seconds, so a caller that
    // compares the description fails with a readable difference instead of reaching the null
    // pointer below.
    if (! testsupport::runMessageLoopUntil ([] { return currentAlert() != nullptr; }, 5000))
        return "no alert";
    auto* alert = currentAlert();
    // Read before the click: the click dismisses the alert, and the pointer need not outlive that.
    const auto description = alert->getDescription();
    alert->triggerButtonClick (button);
    // The click is delivered through the message loop, so the answer takes effect while this wait
    // runs it; returning earlier would let a test look at the pads too soon.
    testsupport::runMessageLoopUntil ([] { return currentAlert() == nullptr; }, 5000);
    return description;
}

class SmartPadDropsTest : public testing::Test
{
protected:
    SmartPadDropsTest()
    {
        fixtures = rig.getHome().getHome().getChildFile ("fixtures");
        fixtures.createDirectory();
    }

    // Called by the tests themselves rather than from the constructor, because one test has to
    // catch the engine still feeding its sounds. It returns void so that a fatal assertion can be
    // used in it.
    void startEmpty()
    {
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return ! rig.getEngine().getDefaultSoundsAssigner().busy.get(); }, 30000));
        // Emptying comes after the wait, since a feed still running would fill the pads again, and
        // the bank is made last so that its buttons start on empty pads.
        pads().resetAll();
        bank = makeBank();
    }

    std::unique_ptr<SmartPadsBank> makeBank()
    {
        auto& e = rig.getEngine();
        auto made = std::make_unique<SmartPadsBank> (e.getSession(), e.getSmartPads(), e.getSoundPadAssigner(), e.getFormatManager(),
                                                     e.getDeviceSession());
        made->setSize (196, 430);
        return made;
    }

    juce::File tone (const juce::String& name, const juce::String& frequency = "1000")
    {
        const auto file = fixtures.getChildFile (name);
        EXPECT_EQ (testsupport::runTool ({ "sox", "-n", "-r", "48000", "-c", "2", file.getFullPathName(), "synth", "0.3", "sine", frequency })
                       .exitCode,
                   0);
        return file;
    }

    /** Runs the loop until the assigner's job has ended. */
    bool waitForJobEnd()
    {
        auto& assigner = rig.getEngine().getSoundPadAssigner();
        // Also true when no job was started, so the Cancel round of the replace test passes
        // through it as well.
        return testsupport::runMessageLoopUntil ([&assigner] { return ! assigner.isRunning(); }, 20000);
    }

    MixoraSmartPads& pads() { return rig.getEngine().getSmartPads(); }
    fs::path soundsFolder() { return pads().padFolders.soundsFolder.getFullPathName().toStdString(); }
    // i is the place in the shown bank, not the pad's number: with bank 1 selected, button 2 shows
    // pad 1 * 8 + 2 = 10. A bank has to be made first.
    SmartPadButton& button (int i) { return *bank->getPadButtons()[(size_t) i]; }

    // Declared before the bank, so that the bank, which refers to the engine's parts, is destroyed
    // first.
    uitest::ViewRig rig;
    juce::File fixtures;
    std::unique_ptr<SmartPadsBank> bank;
};
} // namespace

TEST_F (SmartPadDropsTest, AudioFilesAreTakenAndEverythingElseRefused)
{
    startEmpty();
    const auto wav = tone ("tone.wav");
    const auto mp3 = fixtures.getChildFile ("tone.mp3");
    ASSERT_EQ (testsupport::runTool ({ "ffmpeg", "-loglevel", "error", "-y", "-i", wav.getFullPathName(), mp3.getFullPathName() }).exitCode, 0);
    const auto flac = tone ("tone.flac");
    const auto text = fixtures.getChildFile ("notes.txt");
    text.replaceWithText ("not a sound\n");
    const auto folder = fixtures.getChildFile ("folder.wav");
    folder.createDirectory();
    const auto dangling = fixtures.getChildFile ("x.wav");
    fs::create_symlink (fixtures.getChildFile ("nothing-here.wav").getFullPathName().toStdString(), dangling.getFullPathName().toStdString());
    const auto cut = fixtures.getChildFile ("cut.wav");
    {
        juce::MemoryBlock head;
        wav.loadFileAsData (head);
        // Twenty bytes hold the 12-byte RIFF header and the 8-byte head of the format chunk, but
        // none of the format's fields, so a reader finds no sample rate or channel count.
        cut.replaceWithData (head.getData(), 20);
    }

    struct Case
    {
        const char* name;
        juce::StringArray files;
        bool taken;
    };
    const std::vector<Case> cases {
        { "a WAV", { wav.getFullPathName() }, true },
        { "an MP3", { mp3.getFullPathName() }, true },
        { "a FLAC", { flac.getFullPathName() }, true },
        { "a text file", { text.getFullPathName() }, false },
        { "a folder", { folder.getFullPathName() }, false },
        { "two files", { wav.getFullPathName(), mp3.getFullPathName() }, false },
        { "a link to nothing", { dangling.getFullPathName() }, false },
        { "a WAV cut after 20 bytes", { cut.getFullPathName() }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Pad 0 is asked in each case and no file is dropped, so it stays empty and one case
        // cannot influence the next.
        EXPECT_EQ (button (0).isInterestedInFileDrag (c.files), c.taken);
        EXPECT_EQ (pads().getPad (0).mode.get(), Mode::none) << "asking changes nothing";
    }

    // Not while the editor is open, on a pad of another kind, or in presentation mode.
    pads().selectedPad.set (5);
    // The same WAV was taken above, so the refusals from here on come from the state of the pads
    // alone. The pad being edited is 5, not the one asked, so an editor open elsewhere is enough
    // to refuse.
    EXPECT_FALSE (button (0).isInterestedInFileDrag ({ wav.getFullPathName() })) << "editing";
    // The value -1 selects no pad; without it the mixer pad would be refused for the open editor
    // and its own rule would go untested.
    pads().selectedPad.set (-1);
    pads().getPad (1).mode.set (Mode::mixerAction);
    EXPECT_FALSE (button (1).isInterestedInFileDrag ({ wav.getFullPathName() })) << "a mixer pad";
    pads().banksLocked.set (true);
    EXPECT_FALSE (bank->getPadButtons()[0]->isInterestedInFileDrag ({ wav.getFullPathName() })) << "presentation";
    pads().banksLocked.set (false);
    EXPECT_TRUE (bank->getPadButtons()[0]->isInterestedInFileDrag ({ wav.getFullPathName() }));
}

TEST_F (SmartPadDropsTest, ADropOnAnEmptyPadLandsInItsSoundFolder)
{
    startEmpty();
    // The inner dot matters: the overlay drops just the last extension and shows "My Tone.v2",
    // while the copy keeps the full name.
    const auto wav = tone ("My Tone.v2.wav");
    pads().selectedBank.set (1);
    auto& target = button (2);   // pad 10
    ASSERT_EQ (target.getIndex(), 10);

    target.fileDragEnter ({ wav.getFullPathName() }, 10, 10);
    EXPECT_EQ (target.getOverlayText(), "My Tone.v2");
    target.fileDragExit ({ wav.getFullPathName() });
    EXPECT_TRUE (target.getOverlayText().isEmpty());

    target.fileDragEnter ({ wav.getFullPathName() }, 10, 10);
    target.filesDropped ({ wav.getFullPathName() }, 10, 10);
    EXPECT_TRUE (target.getOverlayText().isEmpty());
    ASSERT_TRUE (waitForJobEnd());

    // Folders count from one, so pad 10 keeps its sound under "11".
    const auto landed = soundsFolder() / "11" / "Sound" / "My Tone.v2.wav";
    EXPECT_TRUE (fs::is_regular_file (landed));
    EXPECT_EQ (fs::file_size (landed), fs::file_size (wav.getFullPathName().toStdString()));
    EXPECT_EQ (pads().getPad (10).soundPath.get(), juce::String (landed.string()));
    EXPECT_EQ (pads().getPad (10).mode.get(), Mode::sound);
}

TEST_F (SmartPadDropsTest, ADropOnASoundPadAsksFirstAndCancelKeepsTheSound)
{
    startEmpty();
    const auto first = tone ("first.wav", "440");
    const auto second = tone ("second.wav", "880");
    button (0).filesDropped ({ first.getFullPathName() }, 0, 0);
    ASSERT_TRUE (waitForJobEnd());
    const auto firstCopy = pads().getPad (0).soundPath.get();
    ASSERT_TRUE (firstCopy.endsWith ("first.wav"));

    // Cancel has to come first: Replace removes the copy of first.wav, and both rounds expect the
    // alert to name that file.
    for (const auto& [answer, replaced] : { std::pair { "Cancel", false }, std::pair { "Replace", true } })
    {
        SCOPED_TRACE (answer);
        button (0).fileDragEnter ({ second.getFullPathName() }, 0, 0);
        button (0).filesDropped ({ second.getFullPathName() }, 0, 0);
        EXPECT_EQ (answerAlert (answer), "Replace first.wav. Are you sure you want to replace this sound?");
        EXPECT_TRUE (button (0).getOverlayText().isEmpty());
        ASSERT_TRUE (waitForJobEnd());
        if (replaced)
        {
            EXPECT_TRUE (pads().getPad (0).soundPath.get().endsWith ("1/Sound/second.wav"));
            EXPECT_FALSE (juce::File (firstCopy).exists()) << "the old copy goes";
        }
        else
        {
            EXPECT_EQ (pads().getPad (0).soundPath.get(), firstCopy);
        }
    }
}

TEST_F (SmartPadDropsTest, AFileLargerThanTheFreeSpaceFailsAndThePadKeepsItsSound)
{
    startEmpty();
    const auto first = tone ("kept.wav");
    button (0).filesDropped ({ first.getFullPathName() }, 0, 0);
    ASSERT_TRUE (waitForJobEnd());
    const auto kept = pads().getPad (0).soundPath.get();

    // A sparse WAV: a real header over a hole larger than the volume's free space.
    struct statvfs volume {};
    ASSERT_EQ (statvfs (soundsFolder().c_str(), &volume), 0);
    // Blocks open to ordinary users times the fragment size, widened before multiplying: 1,000,000
    // blocks of 4096 bytes are 4,096,000,000 bytes, more than 32 bits hold with larger volumes.
    const auto freeBytes = (std::uintmax_t) volume.f_bavail * volume.f_frsize;
    const auto huge = fixtures.getChildFile ("huge.wav");
    {
        // 48 kHz stereo 16-bit PCM, one second of frames in its data chunk.
        const std::uint32_t dataBytes = 48000 * 4;
        juce::MemoryOutputStream head;
        head.write ("RIFF", 4);
        // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
        // for the data chunk's head make 36, plus 192,000 data bytes. JUCE writes these integers
        // little-endian, as WAV needs.
        head.writeInt ((int) (36 + dataBytes));
        head.write ("WAVEfmt ", 8);
        head.writeInt (16);
        head.writeShort (1);
        head.writeShort (2);
        head.writeInt (48000);
        head.writeInt (48000 * 4);
        head.writeShort (4);
        head.writeShort (16);
        head.write ("data", 4);
        head.writeInt ((int) dataBytes);
        huge.replaceWithData (head.getData(), head.getDataSize());
    }
    std::error_code error;
    // Growing the file adds a hole that reads as zeros, so it need not use up disk blocks. The
    // extra 1 GiB keeps the file larger than the free space even if some is released meanwhile.
    fs::resize_file (huge.getFullPathName().toStdString(), freeBytes + (std::uintmax_t { 1 } << 30), error);
    if (error)
        GTEST_SKIP() << "the volume takes no file that large: " << error.message();
    // The header still describes one second of sound, so the pad takes the file and the failure
    // has to come from the copy.
    ASSERT_TRUE (button (0).isInterestedInFileDrag ({ huge.getFullPathName() }));

    auto& assigner = rig.getEngine().getSoundPadAssigner();
    button (0).filesDropped ({ huge.getFullPathName() }, 0, 0);
    answerAlert ("Replace");
    ASSERT_TRUE (waitForJobEnd());
    EXPECT_EQ (assigner.errorType.get(), SoundPadAssigner::ErrorType::notEnoughSpace);
    EXPECT_EQ (pads().getPad (0).soundPath.get(), kept);
    EXPECT_TRUE (juce::File (kept).existsAsFile());
    EXPECT_FALSE (fs::exists (soundsFolder() / "1" / "Sound" / "huge.wav"));
}

TEST_F (SmartPadDropsTest, ADropWhileTheBuiltInSoundsAreFedTakesNoneOfTheirFiles)
{
    // The rig's engine started without pads: it is feeding the built-in sounds to pads 0 to 7.
    auto& feeder = rig.getEngine().getDefaultSoundsAssigner();
    auto& assigner = rig.getEngine().getSoundPadAssigner();
    // These two assertions guard the premise: with the feed already over, the drop below would be
    // taken like any other.
    ASSERT_TRUE (feeder.busy.get());
    ASSERT_TRUE (assigner.isRunning());
    bank = makeBank();
    pads().selectedBank.set (1);
    ASSERT_EQ (button (2).getIndex(), 10);

    button (2).filesDropped ({ tone ("mine.wav").getFullPathName() }, 0, 0);
    // The last pad's path is written just after its job ends: wait for all eight as well.
    const auto fed = [&] {
        for (int k = 0; k < 8; ++k)
            if (pads().getPad (k).soundPath.get().isEmpty())
                return false;
        return true;
    };
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! feeder.busy.get() && ! assigner.isRunning() && fed(); }, 30000));

    EXPECT_EQ (pads().getPad (10).mode.get(), Mode::none);
    EXPECT_TRUE (pads().getPad (10).soundPath.get().isEmpty());
    for (int k = 0; k < 8; ++k)
    {
        SCOPED_TRACE (k);
        const fs::path path (pads().getPad (k).soundPath.get().toStdString());
        // The folder is compared for each pad, so a fed sound that landed under pad 10 or under a
        // neighbour would be caught.
        EXPECT_EQ (path.parent_path(), soundsFolder() / std::to_string (k + 1) / "Sound");
        EXPECT_TRUE (fs::is_regular_file (path));
    }
}

TEST_F (SmartPadDropsTest, APadWhoseFileIsGoneShowsTheNoticeAndForgetsThePath)
{
    startEmpty();
    const auto wav = tone ("gone.wav");
    button (0).filesDropped ({ wav.getFullPathName() }, 0, 0);
    ASSERT_TRUE (waitForJobEnd());
    // Kept as a value of its own: the alert must name this path, which the pad has lost by the end
    // of the test.
    const auto copy = pads().getPad (0).soundPath.get();
    // The pad's own copy is deleted, not the dropped source, so the path the pad remembers now
    // points at nothing.
    ASSERT_TRUE (juce::File (copy).deleteFile());

    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), { 20.0f, 20.0f },
                                  juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure,
                                  juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                  juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &button (0), &button (0), now,
                                  { 20.0f, 20.0f }, now, 1, false);
    button (0).mouseDown (press);
    EXPECT_FALSE (pads().getPad (0).pressed.get());
    EXPECT_EQ (answerAlert ("Close"), "Sound File Error. Can't find sound file " + copy);
    EXPECT_TRUE (pads().getPad (0).soundPath.get().isEmpty());
    EXPECT_EQ (pads().getPad (0).mode.get(), Mode::sound);
}
