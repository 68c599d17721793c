/*
 * Runs `SoundPadAssigner` on real files in temporary folders and checks both the pads and the disk
 * afterwards. A test sets `targetPad`, starts an assignment or export, and runs the message loop
 * until `finished` reports the closing state; `assign` returns that state for the simple cases. A
 * job copies or converts the file into the pad's folder, whose number is the pad index plus one,
 * and then points the pad at it. For console pads the file goes to the transfer folder, and the
 * job also waits until `remountPadStorage` is set and cleared again. The tests cancel, fail, or
 * destroy the assigner at different points along this path and check that no partial file is left.
 */
#include "AudioTestFiles.h"
#include "PadAssignerRig.h"

#include <support/MessageLoop.h>

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
using State = SoundPadAssigner::State;
using Mode = SmartPad::ModeType;

// Adds source files to the rig. Inheritance is protected, so the bodies of the tests, which are
// derived classes, can use the rig's members directly.
class SoundPadAssignerTest : public ::testing::Test, protected PadAssignerRig
{
protected:
    // Has sox write a 440 Hz sine at 44100 Hz. The exit code is checked with EXPECT because ASSERT
    // returns without a value and cannot be used in a function that returns one.
    juce::File makeTone (const juce::String& name, double seconds = 0.5)
    {
        const auto file = outside.file (name);
        EXPECT_EQ (runTool ({ "sox", "-n", "-r", "44100", file.getFullPathName(), "synth", juce::String (seconds), "sine", "440" }).exitCode, 0);
        return file;
    }

    // Holds files that belong to no pad. A job may read from here, but only an export may write
    // here.
    TemporaryFolder outside;
};
} // namespace

TEST_F (SoundPadAssignerTest, LocalAssignmentCopiesIntoThePadFolderAndDeletesTheOldCopy)
{
    const auto first = makeTone ("one.wav");
    const auto second = makeTone ("two.wav");

    EXPECT_EQ (assign (3, first.getFullPathName()), (int) State::finished);
    // Pad index 3 uses folder 4, and a sound pad's files go into its Sound subfolder.
    const auto copy = sounds.file ("4/Sound/one.wav");
    EXPECT_EQ (pads.getPad (3).soundPath.get(), copy.getFullPathName());
    EXPECT_EQ (pads.getPad (3).mode.get(), Mode::sound);
    EXPECT_TRUE (copy.hasIdenticalContentTo (first));
    // The target is cleared when the job ends, so each new job has to set it again.
    EXPECT_EQ (assigner->targetPad.get(), -1);
    EXPECT_EQ (assigner->progress.get(), 1.0);
    EXPECT_EQ (startedStates, (std::vector<State> { State::assignPreparing }));

    // A second assignment to the same pad replaces the file: the pad's own old copy is deleted,
    // but the original it was made from stays.
    EXPECT_EQ (assign (3, second.getFullPathName()), (int) State::finished);
    EXPECT_EQ (pads.getPad (3).soundPath.get(), sounds.file ("4/Sound/two.wav").getFullPathName());
    EXPECT_FALSE (copy.exists());
    EXPECT_TRUE (first.existsAsFile());
}

TEST_F (SoundPadAssignerTest, MixerActionPadsTakeTheirCensorSoundAndOtherKindsNothing)
{
    const auto tone = makeTone ("beep.wav");

    pads.getPad (5).mode.set (Mode::mixerAction);
    EXPECT_EQ (assign (5, tone.getFullPathName()), (int) State::finished);
    // A mixer action pad stores the file under Censor and in `censorPath`; its `soundPath` stays
    // empty.
    EXPECT_EQ (pads.getPad (5).censorPath.get(), sounds.file ("6/Censor/beep.wav").getFullPathName());
    EXPECT_TRUE (pads.getPad (5).soundPath.get().isEmpty());

    // A job ending while the pad is a voice-effect pad gives it no file.
    pads.getPad (6).mode.set (Mode::voiceEffect);
    EXPECT_EQ (assign (6, tone.getFullPathName()), (int) State::finished);
    EXPECT_TRUE (pads.getPad (6).soundPath.get().isEmpty());
    EXPECT_TRUE (pads.getPad (6).censorPath.get().isEmpty());
    EXPECT_EQ (assigner->targetPad.get(), -1);
}

TEST_F (SoundPadAssignerTest, JobsThatDoNotStartLeaveThePadAsItWas)
{
    const auto tone = makeTone ("in place.wav");

    // A file already at its destination only needs the pad to point at it.
    const auto placed = sounds.file ("1/Sound/in place.wav");
    ASSERT_TRUE (placed.getParentDirectory().createDirectory());
    ASSERT_TRUE (tone.copyFileTo (placed));
    pads.getPad (0).mode.set (Mode::sound);
    // The steps are called directly instead of through `assign`, as no job starts here whose end
    // could be waited for.
    assigner->targetPad.set (0);
    assigner->assignFile (placed.getFullPathName());
    // Checked without running the message loop, so the path must be set before `assignFile`
    // returns.
    EXPECT_EQ (pads.getPad (0).soundPath.get(), placed.getFullPathName());
    EXPECT_EQ (assigner->targetPad.get(), -1);

    // A file of the same name in the pad's folder stops the job before it starts.
    const auto other = sounds.file ("2/Sound/in place.wav");
    // The existing file has other content than the tone, so reading it back shows whether it was
    // overwritten.
    ASSERT_TRUE (other.getParentDirectory().createDirectory());
    ASSERT_TRUE (other.replaceWithText ("mine"));
    pads.getPad (1).mode.set (Mode::sound);
    assigner->targetPad.set (1);
    assigner->assignFile (tone.getFullPathName());
    EXPECT_FALSE (assigner->isRunning());
    EXPECT_EQ (assigner->targetPad.get(), -1);
    EXPECT_TRUE (pads.getPad (1).soundPath.get().isEmpty());
    EXPECT_EQ (other.loadFileAsString(), "mine");

    // A pad beyond those in use is no pad: the model's shared default pad stays untouched.
    pads.range.set ({ 8, 4, 0, 1 });
    assigner->targetPad.set (20);
    assigner->assignFile (tone.getFullPathName());
    EXPECT_FALSE (assigner->isRunning());
    EXPECT_EQ (assigner->targetPad.get(), -1);
    EXPECT_EQ (pads.getPad (20).mode.get(), Mode::none);
    assigner->targetPad.set (20);
    // Assigning from memory follows the same rule and reports the refusal through its return
    // value.
    EXPECT_FALSE (assigner->fromMemory ("x", 1, "x.mp3"));
    EXPECT_EQ (pads.getPad (20).mode.get(), Mode::none);
    // Folder 21 is where pad index 20 would have kept its files.
    EXPECT_FALSE (sounds.file ("21").exists());
    // None of the calls above may announce a start, not even the one that succeeded by only
    // setting the path.
    EXPECT_TRUE (startedStates.empty());
}

TEST_F (SoundPadAssignerTest, PreviousFileOutsideThePadsOwnFolderIsKept)
{
    const auto tone = makeTone ("new.wav");
    const auto keep = outside.file ("precious.wav");
    ASSERT_TRUE (keep.replaceWithText ("user data"));
    const auto otherPad = sounds.file ("9/Sound/other.wav");
    ASSERT_TRUE (otherPad.getParentDirectory().createDirectory());
    ASSERT_TRUE (otherPad.replaceWithText ("pad 8's"));

    // `previous` is the text put into the pad's path, and `file` is the file on disk that must
    // survive the replacement.
    struct Case
    {
        const char* label;
        juce::String previous;
        juce::File file;
    };
    // The last path begins with pad 0's own folder, but its two dot-dot steps lead back out and
    // into folder 9. Comparing only the start of the text would take the file for the pad's own
    // and delete it.
    const Case cases[] = {
        { "outside every pad folder", keep.getFullPathName(), keep },
        { "in another pad's folder", otherPad.getFullPathName(), otherPad },
        { "through a dot-dot step", sounds.get().getFullPathName() + "/1/Sound/../../9/Sound/other.wav", otherPad },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The row before left new.wav here. A file of the same name would stop this row's job
        // before it starts.
        sounds.file ("1").deleteRecursively();
        pads.getPad (0).mode.set (Mode::sound);
        pads.getPad (0).soundPath.set (c.previous);
        EXPECT_EQ (assign (0, tone.getFullPathName()), (int) State::finished);
        EXPECT_EQ (pads.getPad (0).soundPath.get(), sounds.file ("1/Sound/new.wav").getFullPathName());
        EXPECT_TRUE (c.file.existsAsFile());
    }
}

TEST_F (SoundPadAssignerTest, FlacOnAConsolePadIsConvertedIntoTheTransferFolder)
{
    const auto flac = outside.file ("t.flac");
    ASSERT_EQ (runTool ({ "sox", "-n", "-r", "44100", flac.getFullPathName(), "synth", "2", "sine", "440" }).exitCode, 0);
    useConsole();

    // The stand-in console clears the remount request a little later; the pad gets its file then.
    juce::String pathWhenCleared;
    int remountRequests = 0;
    // The listener plays the console's part: it counts requests and clears the flag, without which
    // the job would go on waiting.
    sigslot::scoped_connection standInConsole = pads.remountPadStorage.changed.connect ([&] (bool on)
    {
        if (! on)
        {
            // Read at the moment of the clear, so the pad must have its path by the time this
            // listener runs.
            pathWhenCleared = pads.getPad (2).soundPath.get();
            return;
        }
        ++remountRequests;
        // The delay moves the clear out of the handler for the request, as an answer from a real
        // device would come later too.
        juce::Timer::callAfterDelay (50, [this] { pads.remountPadStorage.set (false); });
    });

    EXPECT_EQ (assign (2, flac.getFullPathName()), (int) State::finished);

    // Console pads have no Sound or Censor level: pad index 2 writes straight into folder 3.
    const auto wav = transfer.file ("3/t.wav");
    EXPECT_EQ (pads.getPad (2).soundPath.get(), wav.getFullPathName());
    EXPECT_EQ (pathWhenCleared, wav.getFullPathName());
    EXPECT_EQ (remountRequests, 1);
    EXPECT_FALSE (transfer.file ("3/t.flac").exists());
    // One entry means that neither the FLAC nor a temporary file stays beside the WAV.
    EXPECT_EQ (transfer.file ("3").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    // The source was made at 44100 Hz, so a rate of 48000 shows that the file was resampled and
    // not just repacked.
    EXPECT_EQ (runTool ({ "soxi", "-r", wav.getFullPathName() }).output.trim(), "48000");
    EXPECT_EQ (runTool ({ "soxi", "-b", wav.getFullPathName() }).output.trim(), "24");
    EXPECT_FALSE (sounds.file ("3").exists());
}

TEST_F (SoundPadAssignerTest, WavOnAConsolePadIsCopiedUnchanged)
{
    const auto tone = makeTone ("plain.wav");
    useConsole();
    sigslot::scoped_connection standInConsole = pads.remountPadStorage.changed.connect ([this] (bool on)
    {
        // Posting the clear lets the handler for the request return before the flag changes again.
        if (on)
            juce::MessageManager::callAsync ([this] { pads.remountPadStorage.set (false); });
    });

    EXPECT_EQ (assign (0, tone.getFullPathName()), (int) State::finished);
    // The tone has a rate of 44100 Hz, yet it must arrive byte for byte: a WAV is not resampled
    // the way the FLAC is.
    EXPECT_TRUE (transfer.file ("1/plain.wav").hasIdenticalContentTo (tone));
    EXPECT_FALSE (pads.getPad (0).isInternal.get());
}

TEST_F (SoundPadAssignerTest, CancelWhileCopyingLeavesNoPartialFile)
{
    // 50 blocks of 1 MiB make a file large enough for the cancel to arrive while the copy is still
    // running.
    const auto big = outside.file ("big.raw");
    {
        // The inner scope closes the stream, so all the data is written out before the assigner
        // opens the file.
        juce::FileOutputStream out (big);
        juce::HeapBlock<char> block (1 << 20, true);
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE (out.write (block.get(), 1 << 20));
    }

    pads.getPad (4).mode.set (Mode::sound);
    assigner->targetPad.set (4);
    assigner->assignFile (big.getFullPathName());
    ASSERT_TRUE (assigner->isRunning());
    // Progress above zero means that copying has begun; cancelling earlier would not test the
    // removal of a partial file.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return assigner->progress.get() > 0.0; }));
    assigner->cancel();

    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! finishedStates.empty(); }, 20000));
    // A cancelled job still emits `finished`, once, with `cancelling` as its closing state.
    EXPECT_EQ (finishedStates, (std::vector<State> { State::cancelling }));
    EXPECT_FALSE (sounds.file ("5/Sound/big.raw").exists());
    EXPECT_TRUE (pads.getPad (4).soundPath.get().isEmpty());
    EXPECT_EQ (assigner->targetPad.get(), -1);
    big.deleteFile();
}

TEST_F (SoundPadAssignerTest, FailedJobLeavesNothingAndTheSameAssignmentThenSucceeds)
{
    const auto tone = makeTone ("again.wav");

    // A plain file where the pad's folder belongs: the destination cannot be created.
    ASSERT_TRUE (sounds.file ("8").replaceWithText ("in the way"));
    EXPECT_EQ (assign (7, tone.getFullPathName()), (int) State::failed);
    EXPECT_EQ (assigner->errorType.get(), SoundPadAssigner::ErrorType::fileError);
    EXPECT_TRUE (pads.getPad (7).soundPath.get().isEmpty());
    EXPECT_EQ (assigner->targetPad.get(), -1);

    // With the obstacle gone the same call must succeed, so the failure may leave no state behind
    // that blocks it, and the error type goes back to none.
    ASSERT_TRUE (sounds.file ("8").deleteFile());
    EXPECT_EQ (assign (7, tone.getFullPathName()), (int) State::finished);
    EXPECT_EQ (assigner->errorType.get(), SoundPadAssigner::ErrorType::none);
    EXPECT_TRUE (sounds.file ("8/Sound/again.wav").hasIdenticalContentTo (tone));
}

TEST_F (SoundPadAssignerTest, ExportWritesUnderTheFirstFreeName)
{
    const auto airhorn = sounds.file ("1/Sound/Airhorn.mp3");
    ASSERT_TRUE (airhorn.getParentDirectory().createDirectory());
    ASSERT_TRUE (airhorn.replaceWithText ("pad sound"));
    pads.getPad (0).mode.set (Mode::sound);
    pads.getPad (0).soundPath.set (airhorn.getFullPathName());
    // Takes the plain name in the export folder, so the first export has to move on to "Airhorn
    // (2).mp3".
    ASSERT_TRUE (outside.file ("Airhorn.mp3").replaceWithText ("already here"));

    assigner->targetPad.set (0);
    assigner->exportPadSound (outside.get().getFullPathName());
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! finishedStates.empty(); }));

    EXPECT_EQ (finishedStates, (std::vector<State> { State::finished }));
    EXPECT_EQ (startedStates, (std::vector<State> { State::exportPreparing }));
    EXPECT_EQ (outside.file ("Airhorn.mp3").loadFileAsString(), "already here");
    EXPECT_EQ (outside.file ("Airhorn (2).mp3").loadFileAsString(), "pad sound");
    // An export only reads the pad's file, so the pad still points at its own copy.
    EXPECT_EQ (pads.getPad (0).soundPath.get(), airhorn.getFullPathName());

    // A second export takes the next number.
    finishedStates.clear();
    assigner->targetPad.set (0);
    assigner->exportPadSound (outside.get().getFullPathName());
    // Had the list not been cleared, this wait would end at once on the first export's result.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! finishedStates.empty(); }));
    EXPECT_EQ (outside.file ("Airhorn (3).mp3").loadFileAsString(), "pad sound");
}

TEST_F (SoundPadAssignerTest, DestinationPaths)
{
    const juce::File base ("/base");
    // The kind picks the subfolder only for local pads. With `console` set, sound and mixer action
    // give the same path.
    struct Case
    {
        Mode kind;
        bool console;
        const char* expected;
    };
    const Case cases[] = {
        { Mode::sound, false, "/base/8/Sound/x.wav" },
        { Mode::mixerAction, false, "/base/8/Censor/x.wav" },
        { Mode::voiceEffect, false, "/base/8/x.wav" },
        { Mode::sound, true, "/base/8/x.wav" },
        { Mode::mixerAction, true, "/base/8/x.wav" },
    };

    // Index 7 becomes folder 8. The function only builds a path, so the base folder need not
    // exist.
    for (const auto& c : cases)
        EXPECT_EQ (SoundPadAssigner::destinationFor ("x.wav", 7, c.kind, base, c.console).getFullPathName(), c.expected)
            << (int) c.kind << " " << c.console;
}

TEST_F (SoundPadAssignerTest, CancelWhileConvertingLeavesNothing)
{
    // Two minutes of audio keep the conversion busy long enough to be cancelled.
    const auto flac = outside.file ("long.flac");
    ASSERT_EQ (runTool ({ "sox", "-n", "-r", "44100", flac.getFullPathName(), "synth", "120", "sine", "440" }).exitCode, 0);
    useConsole();

    pads.getPad (9).mode.set (Mode::sound);
    assigner->targetPad.set (9);
    assigner->assignFile (flac.getFullPathName());
    // The WAV appears only once the conversion is writing, so the cancel lands there and not in an
    // earlier step.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return transfer.file ("10/long.wav").existsAsFile(); }, 20000));
    assigner->cancel();

    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! finishedStates.empty(); }, 20000));
    EXPECT_EQ (finishedStates, (std::vector<State> { State::cancelling }));
    // A job cancelled before its file is complete must not ask the console for a remount.
    EXPECT_FALSE (pads.remountPadStorage.get());
    // Both the FLAC and the half-written WAV must be gone from the pad's folder.
    EXPECT_EQ (transfer.file ("10").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_TRUE (pads.getPad (9).soundPath.get().isEmpty());
}

TEST_F (SoundPadAssignerTest, CancelWhileWaitingForTheConsoleDeletesTheCopy)
{
    const auto tone = makeTone ("waiting.wav");
    useConsole();
    pads.getPad (1).mode.set (Mode::sound);
    assigner->targetPad.set (1);
    assigner->assignFile (tone.getFullPathName());
    // Nothing answers the request in this test, so the flag stays set and the job is held in its
    // waiting state. The copy is already complete by then.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return pads.remountPadStorage.get(); }));
    EXPECT_TRUE (transfer.file ("2/waiting.wav").existsAsFile());

    assigner->cancel();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! finishedStates.empty(); }));
    EXPECT_EQ (finishedStates, (std::vector<State> { State::cancelling }));
    EXPECT_FALSE (transfer.file ("2/waiting.wav").exists());

    // The console's late answer finds no job.
    pads.remountPadStorage.set (false);
    // Gives calls posted by the late answer time to run before the checks that nothing came of it.
    runMessageLoopFor (20);
    EXPECT_TRUE (pads.getPad (1).soundPath.get().isEmpty());
    // The count is still one, so the late answer did not end the job a second time.
    EXPECT_EQ (finishedStates.size(), 1u);
}

TEST_F (SoundPadAssignerTest, DestroyedInTheMiddleOfAJob)
{
    const auto big = outside.file ("big.raw");
    {
        juce::FileOutputStream out (big);
        juce::HeapBlock<char> block (1 << 20, true);
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE (out.write (block.get(), 1 << 20));
    }
    const auto destination = sounds.file ("1/Sound/big.raw");

    assigner->targetPad.set (0);
    assigner->assignFile (big.getFullPathName());
    // The assigner has to be destroyed with a partial file on disk, so the test waits until the
    // copy has begun.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return assigner->progress.get() > 0.0; }));
    ASSERT_TRUE (destination.existsAsFile()) << "the copy is under way";

    // The partial copy goes with the assigner; the calls it posted find no assigner.
    assigner.reset();
    // Checked before the message loop runs again, so the file must be deleted by the time the
    // destructor returns.
    EXPECT_FALSE (destination.exists());
    // Delivers whatever the destroyed assigner had posted; such a call must neither touch it nor
    // give the pad a path.
    runMessageLoopFor (50);
    EXPECT_TRUE (pads.getPad (0).soundPath.get().isEmpty());

    // The next run's assigner makes the same assignment whole.
    assigner = std::make_unique<SoundPadAssigner> (pads, formats, sounds.get(), thread, nullptr);
    // The earlier connection belonged to the old assigner's signal, so the new one needs its own
    // for `finishedStates` to fill.
    finishedConnection = assigner->finished.connect ([this] (State s) { finishedStates.push_back (s); });
    EXPECT_EQ (assign (0, big.getFullPathName()), (int) State::finished);
    EXPECT_TRUE (destination.hasIdenticalContentTo (big));
    EXPECT_EQ (pads.getPad (0).soundPath.get(), destination.getFullPathName());
    big.deleteFile();
}

TEST_F (SoundPadAssignerTest, ATargetWrittenDuringAJobChangesNothingForThatJob)
{
    // A view aims the next job at another pad while one runs (its own call is then ignored): the
    // running job still lands on the pad it started with, locally and through a console's remount.
    const auto tone = makeTone ("mine.wav", 2.0);
    const auto other = makeTone ("other.wav");

    // Local pads come first, because `useConsole` switches the setup and nothing in the loop
    // switches it back.
    for (const bool consolePads : { false, true })
    {
        SCOPED_TRACE (consolePads ? "console pads" : "local pads");
        // Declared outside the branch so that the connection lasts for the whole pass; in the
        // local pass it stays empty.
        sigslot::scoped_connection standInConsole;
        if (consolePads)
        {
            useConsole();
            standInConsole = pads.remountPadStorage.changed.connect ([this] (bool on)
            {
                if (on)
                    juce::Timer::callAfterDelay (50, [this] { pads.remountPadStorage.set (false); });
            });
        }

        // Removes the local pass's result, which would otherwise end the console pass's wait at
        // once.
        finishedStates.clear();
        assigner->targetPad.set (4);
        assigner->assignFile (tone.getFullPathName());
        ASSERT_TRUE (assigner->isRunning());
        EXPECT_EQ (assigner->getJobPad(), 4);

        // From here `targetPad` and the running job disagree: the property says 9, while
        // `getJobPad` must keep saying 4.
        assigner->targetPad.set (9);
        assigner->assignFile (other.getFullPathName());
        EXPECT_EQ (assigner->getJobPad(), 4);

        ASSERT_TRUE (runMessageLoopUntil ([this] { return ! finishedStates.empty(); }, 20000));
        EXPECT_EQ (finishedStates.front(), State::finished);
        // Pad index 4 means folder 5 in both cases, with the Sound level only for local pads.
        const auto expected = consolePads ? transfer.file ("5/mine.wav") : sounds.file ("5/Sound/mine.wav");
        EXPECT_EQ (pads.getPad (4).soundPath.get(), expected.getFullPathName());
        // The ignored call must leave pad 9 fully alone, including its mode.
        EXPECT_EQ (pads.getPad (9).mode.get(), Mode::none);
        EXPECT_TRUE (pads.getPad (9).soundPath.get().isEmpty());
        EXPECT_EQ (assigner->getJobPad(), -1);
        // The target is cleared at the end even though it was changed to 9 during the job, so that
        // write does not carry over to a later one.
        EXPECT_EQ (assigner->targetPad.get(), -1);
    }
}
