/*
 * Runs the default sounds through a real SoundPadAssigner and checks the order of the pads, the
 * files that result and the end of the run. The fixture logs two signals: the feeder's busy
 * changes and the target pad at the start of a job. A test starts the run, turns the message loop
 * until busy has changed twice, then compares the logs with the expected lists.
 */
#include "AudioTestFiles.h"
#include "PadAssignerRig.h"

#include <session/DefaultSoundsAssigner.h>
#include <support/MessageLoop.h>

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
using Press = SmartPad::PressModeType;

// The rig is a base class, so its assigner and pads exist before feeder is built from them. The
// connections are declared last and therefore destroyed first, which keeps a late signal from
// writing to a vector that is already gone.
class DefaultSoundsAssignerTest : public ::testing::Test, protected PadAssignerRig
{
protected:
    DefaultSoundsAssignerTest()
    {
        busyConnection = feeder.busy.changed.connect ([this] (bool b) { busyTrail.push_back (b); });
        padConnection = assigner->started.connect ([this] (SoundPadAssigner::State) { padsFed.push_back (assigner->targetPad.get()); });
    }

    // A run gives two changes, true and then false. The trail is not cleared in between, so this
    // can wait for one run per test only.
    bool runUntilIdle() { return runMessageLoopUntil ([this] { return busyTrail.size() >= 2; }, 30000); }

    DefaultSoundsAssigner feeder { *assigner, pads };
    std::vector<bool> busyTrail;
    std::vector<int> padsFed;
    sigslot::scoped_connection busyConnection, padConnection;
};
} // namespace

TEST_F (DefaultSoundsAssignerTest, FillsPadsSevenDownToZeroWithPlayableSounds)
{
    struct Expected
    {
        const char* name;
        juce::int64 bytes;
        Press press;
    };
    // Indexed by pad, so the run reaches the last row first.
    const Expected table[] = {
        { "Airhorn.mp3", 135848, Press::oneShot },  { "Record Scratch.mp3", 42932, Press::oneShot },
        { "Fireball.mp3", 66944, Press::toggle },   { "Meow.mp3", 51284, Press::toggle },
        { "Surprise!.mp3", 98264, Press::toggle },  { "Ambulance.mp3", 510644, Press::toggle },
        { "Rimshot.mp3", 57548, Press::oneShot },   { "Sad Trombone.mp3", 214148, Press::toggle },
    };

    feeder.assignDefaultSounds();
    ASSERT_TRUE (runUntilIdle());
    // A surplus signal that comes after the end would now show up in the trails.
    runMessageLoopFor (50);

    EXPECT_EQ (busyTrail, (std::vector<bool> { true, false }));
    EXPECT_EQ (padsFed, (std::vector<int> { 7, 6, 5, 4, 3, 2, 1, 0 }));
    EXPECT_EQ (finishedStates, std::vector<SoundPadAssigner::State> (8, SoundPadAssigner::State::finished));

    for (int pad = 0; pad < 8; ++pad)
    {
        SCOPED_TRACE (table[pad].name);
        // The folders count from 1: the sound of pad 0 is expected at 1/Sound/Airhorn.mp3.
        const auto file = sounds.file (juce::String (pad + 1) + "/Sound/" + table[pad].name);
        EXPECT_EQ (pads.getPad (pad).soundPath.get(), file.getFullPathName());
        EXPECT_EQ (pads.getPad (pad).mode.get(), SmartPad::ModeType::sound);
        EXPECT_EQ (pads.getPad (pad).pressMode.get(), table[pad].press);
        EXPECT_EQ (file.getSize(), table[pad].bytes);
        // With -t mpg123 decodes without playing, which tests the file independently of the reader
        // below.
        EXPECT_EQ (runTool ({ "mpg123", "-q", "-t", file.getFullPathName() }).exitCode, 0);

        // The pads play them through the program's own reader, which skips the padded tag.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), "MP3 file");
        EXPECT_EQ (reader->sampleRate, 48000.0);
        EXPECT_GT (reader->lengthInSamples, 48000);
    }

    EXPECT_TRUE (pads.getPad (8).soundPath.get().isEmpty());
}

TEST_F (DefaultSoundsAssignerTest, WaitsForAJobOfTheUsersAndStillEnds)
{
    // A console job waiting for the console's remount holds the assigner.
    TemporaryFolder elsewhere;
    const auto file = elsewhere.file ("pending.raw");
    ASSERT_TRUE (file.replaceWithText ("pending"));
    useConsole();
    pads.getPad (20).mode.set (SmartPad::ModeType::sound);
    assigner->targetPad.set (20);
    assigner->assignFile (file.getFullPathName());
    // The raised flag shows that the job has reached its wait, so the feeder really meets an
    // assigner that is held.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return pads.remountPadStorage.get(); }));

    feeder.assignDefaultSounds();
    runMessageLoopFor (50);
    EXPECT_EQ (busyTrail, (std::vector<bool> { true }));

    pads.remountPadStorage.set (false);
    ASSERT_TRUE (runUntilIdle());
    EXPECT_EQ (busyTrail, (std::vector<bool> { true, false }));
    // Pad 20 leads the list because the user's own job raises the started signal too.
    EXPECT_EQ (padsFed, (std::vector<int> { 20, 7, 6, 5, 4, 3, 2, 1, 0 }));
    EXPECT_EQ (pads.getPad (20).soundPath.get(), transfer.file ("21/pending.raw").getFullPathName());
    EXPECT_TRUE (sounds.file ("1/Sound/Airhorn.mp3").existsAsFile());
}

TEST_F (DefaultSoundsAssignerTest, SoundsWhoseJobsCannotStartStillEndTheRun)
{
    // Without a sounds folder no job can start: every sound is skipped at once.
    SoundPadAssigner homeless (pads, formats, juce::File(), thread, {});
    DefaultSoundsAssigner lost (homeless, pads);
    std::vector<bool> trail;
    sigslot::scoped_connection c = lost.busy.changed.connect ([&] (bool b) { trail.push_back (b); });

    lost.assignDefaultSounds();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return trail.size() >= 2; }));
    EXPECT_EQ (trail, (std::vector<bool> { true, false }));
    EXPECT_FALSE (homeless.isRunning());
    EXPECT_EQ (homeless.targetPad.get(), -1);
}
