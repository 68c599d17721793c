/*
 * Tests the key listener on its own: Ctrl with 1 to 8 holds sound pads, and space and delete act
 * on the recordings page. Holding goes through keyStateChanged, where the listener compares the
 * simulated keyboard with the pads it holds in its slots, and presses or releases to match.
 * Consuming a shortcut goes through keyPressed, which is tested apart from it. The fixture shares
 * its pads, page, sounds channel and player with the listener by pointer, so a test changes them
 * directly and watches what the listener does.
 */
#include <app/shell/MixoraKeyListener.h>
#include <sync/ThreadStop.h>

#include <support/MessageLoop.h>

#include <gtest/gtest.h>

#include <set>

namespace
{
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;

/** A pad model, page and player with a keyboard the test holds keys on. */
class KeyListenerTest : public testing::Test
{
public:
    KeyListenerTest()
    {
        // Without a uid on the sounds channel the listener presses no pad.
        sounds.uid.set (ChannelUID { { 7, 5 }, 24 });
        formats.registerFormat (new juce::WavAudioFormat(), true);
        background.startThread();
    }

    ~KeyListenerTest() override
    {
        // The player was given the background thread to work with, so it is stopped while that
        // thread still runs.
        player.stop();
        stopThreadAndWait (background);
    }

    /** A second of silence for the recordings page's player. */
    juce::String writeTake()
    {
        juce::AudioBuffer<float> silence (2, 48000);
        silence.clear();
        juce::WavAudioFormat wav;
        const juce::File take = takeFile.getFile();
        // The writer takes over the stream, and its destruction on return finishes the file,
        // before the caller hands the name to the player.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (take), 48000.0, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples());
        return take.getFullPathName();
    }

    void SetUp() override
    {
        listener = std::make_unique<MixoraKeyListener> (&player, &pads, &sounds, &uiMode, &deleteRequest,
                                                        MixoraKeyListener::KeyboardState {
                                                            [this] (int code) { return down.count (code) != 0; },
                                                            [this] { return juce::ModifierKeys (modifiers); } });
    }

    /** Holds or lets go of a key, then tells the listener as the framework does. */
    bool press (int code, int mods = ctrl)
    {
        // The keyboard has to change first: keyStateChanged carries no key code, and the listener
        // asks the two functions what is held now.
        down.insert (code);
        modifiers = mods;
        return listener->keyStateChanged (true, nullptr);
    }

    bool release (int code)
    {
        down.erase (code);
        // Ctrl stays held until the last key is up, so letting go of one key leaves the others'
        // pads pressed.
        if (down.empty())
            modifiers = 0;
        return listener->keyStateChanged (false, nullptr);
    }

    bool pressed (int pad) { return pads.getPad (pad).pressed.get(); }

    juce::AudioFormatManager formats;
    juce::TimeSliceThread background { "Test background" };
    FilePlayer player { background, formats };
    // A name of this process's own: every test of the suite runs as its own process, side by side.
    juce::TemporaryFile takeFile { ".wav" };
    SmartPads pads;
    MixoraSession::SoundsChannel sounds;
    MixoraKeyListener::UIModeProperty uiMode { UIMode::liveMixer };
    MixoraKeyListener::DeleteSignal deleteRequest;
    std::set<int> down;
    int modifiers = 0;
    // Last, so that it is destroyed first, while the pads, properties and signal it points to
    // still exist.
    std::unique_ptr<MixoraKeyListener> listener;
};
} // namespace

// Pad indices count from 0; the nineteenth pad (bank 2, third key) is index 18.
TEST_F (KeyListenerTest, CtrlDigitHoldsThePadOfTheVisibleBank)
{
    pads.selectedBank.set (2);
    int changes = 0;
    pads.getPad (18).pressed.changed.connect ([&] (bool) { ++changes; });

    EXPECT_TRUE (press ('3'));
    EXPECT_TRUE (pressed (18));
    // Slots count from 0 by key: key 3 is slot 2, and it remembers the pad it pressed, 2 * 8 + 2 =
    // 18.
    EXPECT_EQ (listener->getHeldPads()[2], 18);

    EXPECT_FALSE (listener->keyStateChanged (true, nullptr));   // a repeat changes nothing

    EXPECT_TRUE (release ('3'));
    EXPECT_FALSE (pressed (18));
    // One change for the press and one for the release; the repeat in between added none.
    EXPECT_EQ (changes, 2);
}

TEST_F (KeyListenerTest, OnlyCtrlAloneCounts)
{
    for (const int mods : { ctrl | shift, 0, shift, juce::ModifierKeys::altModifier | ctrl })
    {
        SCOPED_TRACE (mods);
        EXPECT_FALSE (press ('3', mods));
        EXPECT_FALSE (pressed (3));
        release ('3');
    }
}

TEST_F (KeyListenerTest, SeveralKeysHoldSeveralPads)
{
    press ('1');
    press ('8');
    EXPECT_TRUE (pressed (0));
    EXPECT_TRUE (pressed (7));

    release ('1');
    EXPECT_FALSE (pressed (0));
    EXPECT_TRUE (pressed (7));
}

TEST_F (KeyListenerTest, BankChangeReleasesAndTheHeldKeyPressesTheNewBank)
{
    pads.selectedBank.set (2);
    press ('3');
    ASSERT_TRUE (pressed (18));

    pads.selectedBank.set (0);
    EXPECT_FALSE (pressed (18));

    // The key did not go up, so the next keyboard event finds it held and presses pad 0 * 8 + 2 =
    // 2. The bank change by itself just released the old pad.
    EXPECT_TRUE (listener->keyStateChanged (true, nullptr));
    EXPECT_TRUE (pressed (2));
}

TEST_F (KeyListenerTest, KeyUpReleasesThePadItsSlotHeld)
{
    pads.selectedBank.set (2);
    press ('3');
    ASSERT_TRUE (pressed (18));

    // The bank moves without a word (a change the listener does not hear), so the slot now names
    // pad 2: the key-up must still let go of pad 18, the pad it pressed, and leave pad 2 alone.
    int otherPadChanges = 0;
    pads.getPad (2).pressed.changed.connect ([&] (bool) { ++otherPadChanges; });
    pads.selectedBank.value = 0;

    EXPECT_TRUE (release ('3'));
    EXPECT_FALSE (pressed (18));
    EXPECT_EQ (otherPadChanges, 0);
    // -1 stands for a slot that holds no pad.
    EXPECT_EQ (listener->getHeldPads()[2], -1);
}

TEST_F (KeyListenerTest, EveryReleasePathLetsGo)
{
    const struct
    {
        const char* label;
        std::function<void (KeyListenerTest&)> change;
    } cases[] = {
        { "range", [] (KeyListenerTest& t) { t.pads.range.set ({ 64, 4, 0, 3 }); } },
        { "banks locked", [] (KeyListenerTest& t) { t.pads.banksLocked.set (true); } },
        { "sounds channel", [] (KeyListenerTest& t) { t.sounds.uid.set (ChannelUID {}); } },
        { "page", [] (KeyListenerTest& t) { t.uiMode.set (UIMode::recordings); } },   // a held pad would keep sounding
        { "focus", [] (KeyListenerTest& t) { t.listener->releaseAllPads(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A new listener for each case, but the models belong to the fixture and keep the last
        // case's change, so they are put back by hand. The key set is emptied too, as no case lets
        // go of key 4.
        TearDown();
        SetUp();
        pads.range.set ({});
        pads.banksLocked.set (false);
        sounds.uid.set (ChannelUID { { 7, 5 }, 24 });
        uiMode.set (UIMode::liveMixer);
        down.clear();

        press ('4');
        ASSERT_TRUE (pressed (3));
        c.change (*this);
        EXPECT_FALSE (pressed (3));
        EXPECT_EQ (listener->getHeldPads()[3], -1);
    }
}

TEST_F (KeyListenerTest, RangeChangeResizesTheSlots)
{
    // The slots follow the range at once, without a key event: 4, then 16.
    pads.range.set ({ 64, 4, 0, 3 });
    EXPECT_EQ (listener->getHeldPads().size(), 4u);

    pads.range.set ({ 64, 16, 0, 15 });
    ASSERT_EQ (listener->getHeldPads().size(), 16u);

    // Only eight keys exist: slots 8 and up stay empty.
    for (int code = '1'; code <= '8'; ++code)
        press (code);
    EXPECT_TRUE (pressed (7));
    EXPECT_EQ (listener->getHeldPads()[8], -1);
}

TEST_F (KeyListenerTest, NothingIsPressedOffTheMixerPageOrWithoutSounds)
{
    uiMode.set (UIMode::recordings);
    EXPECT_FALSE (press ('3'));
    release ('3');

    uiMode.set (UIMode::liveMixer);
    sounds.uid.set (ChannelUID {});
    EXPECT_FALSE (press ('3'));
    EXPECT_FALSE (pressed (2));

    // Still consumed, so the shortcut reaches no other handler.
    EXPECT_TRUE (listener->keyPressed (juce::KeyPress ('3', ctrl, 0), nullptr));
}

TEST_F (KeyListenerTest, KeyPressedConsumes)
{
    int deletes = 0;
    deleteRequest.connect ([&] { ++deletes; });
    const juce::KeyPress space (juce::KeyPress::spaceKey);
    const juce::KeyPress del (juce::KeyPress::deleteKey);

    EXPECT_FALSE (listener->keyPressed (space, nullptr));          // mixer page: not ours
    EXPECT_TRUE (listener->keyPressed (juce::KeyPress ('5', ctrl, 0), nullptr));
    EXPECT_FALSE (listener->keyPressed (juce::KeyPress ('5', ctrl | shift, 0), nullptr));
    // Keys 1 to 8 with Ctrl alone are taken; 9 belongs to no slot.
    EXPECT_FALSE (listener->keyPressed (juce::KeyPress ('9', ctrl, 0), nullptr));

    uiMode.set (UIMode::recordings);
    EXPECT_TRUE (listener->keyPressed (space, nullptr));           // nothing loaded: consumed anyway
    EXPECT_FALSE (player.playing);

    player.fileName.set (writeTake());
    EXPECT_TRUE (listener->keyPressed (space, nullptr));
    EXPECT_TRUE (player.playing);
    EXPECT_TRUE (listener->keyPressed (space, nullptr));
    // The player stops at once, but the playing property follows through the message loop, so it
    // is waited for.
    EXPECT_FALSE (player.isPlaying());
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return ! player.playing.get(); }));

    EXPECT_TRUE (listener->keyPressed (del, nullptr));
    EXPECT_FALSE (listener->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey, ctrl, 0), nullptr));
    // Ctrl+Delete was neither consumed nor counted, so the plain press is the single one.
    EXPECT_EQ (deletes, 1);
}
