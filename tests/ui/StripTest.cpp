// The channel strip on the rig's real session and mixer: the fader law and its write-back, presses on
// the fader, the layout and painting of a standard strip, and the reactions to the channel's state.
#include "UiImages.h"
#include "ViewRig.h"

#include <ui/main/Strip.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
using uitest::pixel;
using Type = MixerChannelTypeMixora;

/** A strip whose children the tests reach. */
struct StripProbe : Strip
{
    using Strip::Strip;
    using Strip::channelButton;
    using Strip::disableButton;
    using Strip::disabledOverlay;
    using Strip::fader;
    using Strip::headphonePicture;
    using Strip::linkButton;
    using Strip::listenButton;
    using Strip::matchStreamButton;
    using Strip::meter;
    using Strip::muteButton;
    using Strip::nameLabel;
    using Strip::removeButton;
};

// Counts the drags the slider itself starts. That tells a press that reached the slider from one
// the strip handled or ignored, which the level alone can't show.
struct DragCounter : juce::Slider::Listener
{
    // Pure virtual in the listener, so it needs a body even though value changes are of no
    // interest here.
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override { ++starts; }
    int starts = 0;
};

// Strips are made against the rig's session and mixer, and a test reaches the same channel through
// music(). The strip follows the channel's values as they are set, while the fader's position goes
// back to the channel when pollLevels() is called.
class StripTest : public testing::Test
{
protected:
    // Each strip lays out two of its buttons in a call 50 ms after it is made, and a delayed call
    // still pending when the framework shuts down is never freed. One more made now comes due last:
    // once it has run, so have theirs.
    void TearDown() override
    {
        // The flag is shared because the lambda may outlive this function: if the wait gives up
        // after 10 seconds, the delayed call still owns its copy.
        auto ran = std::make_shared<bool> (false);
        juce::Timer::callAfterDelay (50, [ran] { *ran = true; });
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([ran] { return *ran; }, 10000));
    }

    // Adds the channel before the strip that shows it. The fixed size matters, as the tests name
    // child bounds and pixels of a strip 420 high.
    std::unique_ptr<StripProbe> makeStrip (Type type = Type::music)
    {
        auto& channel = rig.addVirtualChannel (type);
        auto strip = std::make_unique<StripProbe> (channel, MeterLevels (rig.getMixer().getInputMeters (type)), rig.getMixer(),
                                                   rig.getRecorder(), rig.getSession(), toIndex (type), nullptr);
        strip->setSize (Strip::stripWidth, 420);
        return strip;
    }

    MixoraSession::Channel& music() { return rig.getSession().channelForInput (toIndex (Type::music)); }
    // The linear gain in the mixer's stream mix, not the dB value of the session, so a check on it
    // covers the way from the channel to the mixer.
    float streamGain (Type type) { return rig.getMixer().getStreamMix().getStrip (type)->level.get(); }

    /** A press (mouseDown through the strip) at a position of the fader, in the strip's coordinates. */
    static void pressFader (Strip& strip, juce::Slider& fader, float proportionFromTop, juce::ModifierKeys mods = {})
    {
        // With the fader at y 146 and 206 high, a proportion of 0.5 gives y = 146 + 103 = 249, and
        // x is its centre, 85.
        const juce::Point<float> at ((float) fader.getBounds().getCentreX(), (float) fader.getY() + proportionFromTop * (float) fader.getHeight());
        const auto now = juce::Time::getCurrentTime();
        // The strip is both the event's component and its originator, so the position is in the
        // strip's coordinates. The left button is added to the caller's modifiers, since Ctrl
        // alone would be no press.
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at, mods.withFlags (juce::ModifierKeys::leftButtonModifier),
                                  juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                  juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                  juce::MouseInputSource::defaultTiltY, &strip, &strip, now, at, now, 1, false);
        // The handlers are called directly, without a hit test, so it is the strip that decides
        // what the press does. The release ends a drag the press may have started, which leaves
        // each call complete in itself.
        strip.mouseDown (e);
        strip.mouseUp (e);
    }

    uitest::ViewRig rig;
};
} // namespace

TEST_F (StripTest, FaderShowsTheLevelOnItsLawAndWritesTheSnappedLevelBack)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // Each case gives a level, when it is set, the position the fader must show and the level left
    // after a poll. For -10 dB the fader shows 0.33, which stands for -10.2 dB, so the poll moves
    // the level by 0.2 dB.
    const struct
    {
        const char* label;
        float level;
        bool beforeConstruction;
        double position;
        float written;   // currentLevelDB after one poll
    } cases[] = {
        { "-10 dB sits between two steps and is rewritten to the level of 0.33", -10.0f, false, 0.33, -10.2f },
        { "+8 dB shows at the top, which writes 6 dB", 8.0f, false, 1.0, 6.0f },
        { "-70 dB shows at the bottom and is kept at construction", -70.0f, true, 0.0, -70.0f },
        { "NaN shows at the bottom and is replaced by -60 dB", nan, true, 0.0, -60.0f },
        { "NaN set later is replaced as well", nan, false, 0.0, -60.0f },
        { "+infinity is no level either", std::numeric_limits<float>::infinity(), false, 0.0, -60.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto& channel = rig.addVirtualChannel (Type::music);
        // All cases use the same music channel, and makeStrip() below adds it once more without
        // resetting its level. Starting at 0 dB keeps the previous case's level, which may be the
        // replacement for a NaN, out of this one.
        channel.currentLevelDB.set (0.0f);
        if (c.beforeConstruction)
            channel.currentLevelDB.set (c.level);

        auto strip = makeStrip();
        strip->pollLevels();   // the level of construction time is kept unless it is no number
        if (! c.beforeConstruction)
        {
            channel.currentLevelDB.set (c.level);
            // Checked before the poll: the fader follows the channel as soon as the level is set,
            // and only the write-back waits for pollLevels().
            EXPECT_NEAR (strip->fader.getValue(), c.position, 1e-9);
            strip->pollLevels();
        }
        EXPECT_NEAR (strip->fader.getValue(), c.position, 1e-9);

        // Where the fader's position can't express the level, timing decides: -70 dB set before
        // construction is kept, while +8 dB set afterwards becomes the 6 dB of the fader's top.
        EXPECT_NEAR (channel.currentLevelDB.get(), c.written, 1e-4f);
        EXPECT_EQ (channel.mixes[0].outputLevelDB.get(), channel.currentLevelDB.get()) << "the stream mix is shown";
        const auto gain = streamGain (Type::music);
        EXPECT_FALSE (std::isnan (gain));
        // The mixer's gain is held between -60 and 6 dB even where the channel's level is not. A
        // kept -70 dB gives 10^(-60/20) = 0.001, and -10.2 dB gives about 0.309.
        EXPECT_NEAR (gain, std::pow (10.0f, juce::jlimit (-60.0f, 6.0f, c.written) / 20.0f), 1e-6f);

        // Nothing moved: the next poll writes nothing.
        const auto before = channel.currentLevelDB.get();
        // A snapped level has to map back to its own step. Otherwise a level such as -10.2 dB
        // would creep a little further with each poll.
        strip->pollLevels();
        EXPECT_EQ (channel.currentLevelDB.get(), before);
    }
}

// Three outcomes are told apart by the drag count and the level together: Ctrl changes the level
// without a drag, a plain press drags, and a blocked press does neither.
TEST_F (StripTest, PressesOnTheFaderDragItSetZeroWithCtrlOrDoNothing)
{
    auto strip = makeStrip();
    auto& channel = music();
    DragCounter drags;
    strip->fader.addListener (&drags);
    channel.currentLevelDB.set (-12.0f);

    // Ctrl sets exactly 0 dB and starts no drag.
    pressFader (*strip, strip->fader, 0.2f, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (channel.currentLevelDB.get(), 0.0f);
    EXPECT_EQ (drags.starts, 0);
    EXPECT_NEAR (strip->fader.getValue(), 0.6, 1e-9);

    // A plain press reaches the slider, which jumps to the pointer.
    pressFader (*strip, strip->fader, 0.5f);
    EXPECT_EQ (drags.starts, 1);
    EXPECT_NEAR (strip->fader.getValue(), 0.5, 0.02);

    // Selected, or disabled in the mix shown (not the stream mix): nothing at all.
    strip->fader.setValue (0.6);
    // The poll writes the fader's 0.6 to the channel before the level is read, so that a late
    // write-back can't be taken for an effect of the presses below.
    strip->pollLevels();
    const auto level = channel.currentLevelDB.get();
    strip->selected.set (true);
    pressFader (*strip, strip->fader, 0.9f);
    pressFader (*strip, strip->fader, 0.9f, juce::ModifierKeys::ctrlModifier);
    strip->selected.set (false);
    // From here currentLevelDB and currentDisabled stand for the headphone send. The -30 dB goes
    // there and the stream send keeps its level, which the last check of this block confirms.
    rig.getSession().selectedMix.set (MixTypeMixora::headphone1);
    channel.currentDisabled.set (true);
    channel.currentLevelDB.set (-30.0f);
    // Lets the level settle on a fader step first, so the value remembered next is one that polls
    // leave alone.
    strip->pollLevels();
    const auto mixLevel = channel.currentLevelDB.get();
    pressFader (*strip, strip->fader, 0.1f);
    pressFader (*strip, strip->fader, 0.1f, juce::ModifierKeys::ctrlModifier);
    // Still the one drag of the plain press: the four blocked presses added none.
    EXPECT_EQ (drags.starts, 1);
    EXPECT_EQ (channel.currentLevelDB.get(), mixLevel);
    EXPECT_EQ (channel.mixes[0].outputLevelDB.get(), level);

    // A press outside the fader is none of its business.
    channel.currentDisabled.set (false);
    const auto now = juce::Time::getCurrentTime();
    // The channel is enabled again, so only the position can stop this press. Its y of 200 is
    // level with the fader, but x = 20 is left of the fader's edge at 75, and with Ctrl a hit
    // would have set 0 dB.
    const juce::MouseEvent outside (juce::Desktop::getInstance().getMainMouseSource(), { 20.0f, 200.0f },
                                    juce::ModifierKeys::ctrlModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, strip.get(), strip.get(), now,
                                    { 20.0f, 200.0f }, now, 1, false);
    strip->mouseDown (outside);
    EXPECT_EQ (channel.currentLevelDB.get(), mixLevel);
    // The counter is declared after the strip and so is destroyed first; the slider must not keep
    // a pointer to it.
    strip->fader.removeListener (&drags);
}

TEST_F (StripTest, StandardLayoutBackgroundAndScale)
{
    auto strip = makeStrip();
    // Bounds in a strip of 148 by 420. The link button (x 61 to 87) overlaps both listen (45 to
    // 71) and mute (76 to 102), which works because link is hidden while those two show.
    const struct
    {
        const char* child;
        juce::Component* component;
        juce::Rectangle<int> bounds;
    } layout[] = {
        { "remove", strip->removeButton.get(), { 66, 5, 15, 15 } },
        { "disable", &strip->disableButton, { 63, 1, 22, 22 } },
        { "label", &strip->nameLabel, { 0, 31, 148, 17 } },
        { "channel button", &strip->channelButton, { 44, 61, 60, 60 } },
        { "meter", &strip->meter, { 55, 146, 14, 206 } },
        { "fader", &strip->fader, { 75, 146, 20, 206 } },
        { "listen", &strip->listenButton, { 45, 381, 26, 26 } },
        { "mute", &strip->muteButton, { 76, 381, 26, 26 } },
        { "link", &strip->linkButton, { 61, 381, 26, 26 } },
        { "overlay", strip->disabledOverlay.get(), { 0, 0, 148, 420 } },
    };
    for (const auto& l : layout)
        EXPECT_EQ (l.component->getBounds(), l.bounds) << l.child;

    music().currentLevelDB.set (-60.0f);   // the fader's cap at the bottom, clear of the scale
    auto image = uitest::paintComponent (*strip);
    uitest::saveForReview (image, "Strip");
    EXPECT_EQ (pixel (image, 10, 300), 0xff171717u);
    // The lowest byte, blue, is enough here: the background has 0x17, so a value below 0x10 means
    // the corner is not filled with it.
    EXPECT_LT (pixel (image, 0, 0) & 0xff, 0x10u) << "rounded corners";
    EXPECT_LT (pixel (image, 147, 0) & 0xff, 0x10u);
    // The tick covers x 91 to 106, and the check after the loop finds plain background at 107. The
    // assertion stops at the first wrong pixel instead of reporting all sixteen.
    for (int x = 91; x < 107; ++x)
        ASSERT_EQ (pixel (image, x, 232), 0xffe5e5e5u) << "the 0 dB tick at x " << x;
    EXPECT_EQ (pixel (image, 107, 232), 0xff171717u) << "16 pixels long";
    EXPECT_EQ (pixel (image, 50, 177), 0xffababab) << "the bracket";

    strip->selected.set (true);
    image = uitest::paintComponent (*strip);
    uitest::saveForReview (image, "Strip-Selected");
    EXPECT_EQ (pixel (image, 10, 300), 0xff262626u);
    // The channel button starts at x 44 and its middle is near y 91, so this is the leftmost pixel
    // of the ring.
    EXPECT_EQ (pixel (image, 44, 90), 0xffffffffu) << "the channel button's ring";

    // The sounds strip's right corners are square.
    rig.getSession().addChannel (MixoraSession::soundsUid());
    // The channel has to be in the session before the strip is made for it. This strip has an
    // empty level readout, as only its shape is looked at.
    StripProbe sounds (rig.getSession().soundsChannel, MeterLevels(), rig.getMixer(), rig.getRecorder(), rig.getSession(), 16, nullptr);
    sounds.setSize (Strip::stripWidth, 420);
    image = uitest::paintComponent (sounds);
    EXPECT_LT (pixel (image, 0, 0) & 0xff, 0x10u);
    EXPECT_TRUE (uitest::colourNear (pixel (image, 147, 0), 0xff171717u, 1)) << "square on the right";
    EXPECT_TRUE (uitest::colourNear (pixel (image, 147, 419), 0xff171717u, 1));

    // A headphone index puts its badge in the corner.
    strip->headphoneIndex.set (2);
    // The badge exists only while an index is set: it is created inside the set call, and -1
    // destroys it again, so the pointer must not be kept across changes of the index.
    ASSERT_NE (strip->headphonePicture, nullptr);
    EXPECT_EQ (strip->headphonePicture->getBounds(), juce::Rectangle<int> (5, 5, 30, 30));
    strip->headphoneIndex.set (-1);
    EXPECT_EQ (strip->headphonePicture, nullptr);
}

// All the switching happens inside the set calls; no message loop runs in this test.
TEST_F (StripTest, AnotherMixSwapsTheSwitchesAndADisabledChannelGreysOut)
{
    auto strip = makeStrip();
    auto& channel = music();
    // A strong colour, so that the grey of a disabled channel can be told from it.
    channel.colour.set (juce::Colour (0xff3d8ae4));
    EXPECT_TRUE (strip->muteButton.isVisible());
    EXPECT_TRUE (strip->listenButton.isVisible());
    EXPECT_FALSE (strip->linkButton.isVisible());
    EXPECT_FALSE (strip->matchStreamButton.isVisible());

    rig.getSession().selectedMix.set (MixTypeMixora::headphone1);
    EXPECT_FALSE (strip->muteButton.isVisible());
    EXPECT_FALSE (strip->listenButton.isVisible());
    EXPECT_TRUE (strip->linkButton.isVisible());
    EXPECT_TRUE (strip->matchStreamButton.isVisible());
    EXPECT_FALSE (strip->disabledOverlay->isVisible());

    // mixes[1] is the send of the headphone mix selected above, so the flag takes effect in the
    // mix on show.
    channel.mixes[1].disabled.set (true);
    EXPECT_TRUE (strip->disabledOverlay->isVisible());
    EXPECT_FALSE (strip->linkButton.isVisible());
    EXPECT_TRUE (strip->disableButton.getToggleState());
    // Without saturation only the brightness remains, which is the largest component: 0xff3d8ae4
    // becomes 0xffe4e4e4.
    const auto grey = juce::Colour (0xff3d8ae4).withSaturation (0.0f).getARGB();
    // The button is painted by itself, so the overlay that covers the whole strip doesn't darken
    // the pixel.
    EXPECT_TRUE (uitest::colourNear (pixel (uitest::paintComponent (strip->channelButton), 30, 4), grey));

    const auto image = uitest::paintComponent (*strip);
    uitest::saveForReview (image, "Strip-DisabledInMix");
    // Half of the background's 0x17 (23) is 11.5, which may round to 0x0b or 0x0c, hence the
    // tolerance of 1.
    EXPECT_TRUE (uitest::colourNear (pixel (image, 10, 300), 0xff0c0c0c, 1)) << "half-black over the background";

    // The stream mix shows no overlay whatever the other mixes hold.
    rig.getSession().selectedMix.set (MixTypeMixora::stream);
    EXPECT_FALSE (strip->disabledOverlay->isVisible());
    EXPECT_TRUE (uitest::colourNear (pixel (uitest::paintComponent (strip->channelButton), 30, 4), 0xff3d8ae4));
}

TEST_F (StripTest, AChangeOfMuteOrDisabledFromAnywhereDeselects)
{
    auto strip = makeStrip();
    auto& channel = music();
    // Each change flips the current state instead of setting a fixed one, so it is a real change
    // whatever the cases before it left behind.
    const struct
    {
        const char* label;
        std::function<void()> change;
    } changes[] = {
        { "the stream send's mute, set elsewhere", [&] { channel.mixes[0].mute.set (! channel.mixes[0].mute.get()); } },
        { "the mute switch", [&] { strip->muteButton.triggerClick(); } },
        { "the shown send's disabled flag", [&] { channel.currentDisabled.set (! channel.currentDisabled.get()); } },
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.label);
        // The case before ended deselected, so this click selects again. Without the wait that
        // follows, a strip that was never selected would pass the check after the change.
        strip->channelButton.triggerClick();
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return strip->selected.get(); }));
        c.change();
        // The mute switch is clicked through the message queue, so its effect needs the loop; for
        // the direct changes the condition may hold at once.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! strip->selected.get(); }));
    }
}

TEST_F (StripTest, MatchStreamCopiesTheStreamSendUnlessCtrlIsHeld)
{
    auto strip = makeStrip();
    auto& channel = music();
    auto& session = rig.getSession();
    // The two sends differ in both level and mute, so each copied value shows as a change.
    // mixes[2] belongs to the second headphone mix, which is selected only afterwards.
    channel.mixes[0].outputLevelDB.set (-12.0f);
    channel.mixes[0].mute.set (true);
    channel.mixes[2].outputLevelDB.set (0.0f);
    channel.mixes[2].mute.set (false);
    session.selectedMix.set (MixTypeMixora::headphone2);
    ASSERT_TRUE (strip->matchStreamButton.isEnabled()) << "linked";
    // The stream send's -12 dB is at 0.3 on the fader's law, so y = 338 - 53.4 = 284.6, rounded to
    // 285.
    EXPECT_EQ (strip->matchStreamButton.getY(), (int) std::round (338.0f - 0.3f * 178.0f)) << "beside the stream send's level";

    // The modifier state is a static of JUCE's, set by hand because no key is pressed. The click
    // arrives later through the message loop, so Ctrl must stay set until the loop has run, and it
    // must be cleared afterwards or the next click would count as a Ctrl click too.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::ctrlModifier;
    strip->matchStreamButton.triggerClick();
    testsupport::runMessageLoopFor (50);
    juce::ModifierKeys::currentModifiers = {};
    EXPECT_EQ (channel.mixes[2].outputLevelDB.get(), 0.0f);
    EXPECT_FALSE (channel.mixes[2].mute.get());

    strip->matchStreamButton.triggerClick();
    // Waits for the mute and then expects the level at once, so one click has to copy both.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return channel.mixes[2].mute.get(); }));
    EXPECT_EQ (channel.mixes[2].outputLevelDB.get(), -12.0f);
    // The headphone mix is on show, so the copy has to reach the level the fader works with as
    // well.
    EXPECT_EQ (channel.currentLevelDB.get(), -12.0f);

    // The mark beside it: the stream send is muted.
    const auto image = uitest::paintComponent (*strip);
    uitest::saveForReview (image, "Strip-MutedInStream");
    bool red = false;
    // Looks for one pixel of the exact red in a 14 by 14 square level with the button's centre.
    // The button's height on the strip follows the stream level, so the rows are taken from it and
    // not fixed.
    for (int x = 132; x < 146; ++x)
        for (int y = strip->matchStreamButton.getBounds().getCentreY() - 7; y < strip->matchStreamButton.getBounds().getCentreY() + 7; ++y)
            red = red || pixel (image, x, y) == 0xffc52137u;
    EXPECT_TRUE (red);
}

TEST_F (StripTest, NamesAreTranslatedEditedAndLimitedButTheSoundsNameIsFixed)
{
    auto strip = makeStrip();
    auto& channel = music();
    // The strip already exists, so the label has to follow the change. The channel holds the
    // capitals and the label shows the translated form.
    channel.name.set ("MUSIC");
    EXPECT_EQ (strip->nameLabel.getText(), "Music");
    EXPECT_TRUE (strip->nameLabel.isEditableOnDoubleClick());
    EXPECT_FALSE (strip->nameLabel.isEditableOnSingleClick());

    strip->nameLabel.showEditor();
    auto* editor = strip->nameLabel.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ({}, false);
    // The text is inserted as typing would do it, so the editor's limit applies: of the 16
    // characters the first 12 are kept, the space included.
    editor->insertTextAtCaret ("Background music");
    EXPECT_EQ (editor->getText(), "Background m") << "twelve characters";
    // False means the text is not discarded, so closing the editor commits it to the channel.
    strip->nameLabel.hideEditor (false);
    EXPECT_EQ (channel.name.get(), "Background m");

    strip->nameLabel.showEditor();
    // The editor is fetched again because hiding it destroyed the previous one.
    strip->nameLabel.getCurrentTextEditor()->setText ({}, false);
    strip->nameLabel.hideEditor (false);
    EXPECT_EQ (channel.name.get(), "") << "an empty name is kept";

    rig.getSession().addChannel (MixoraSession::soundsUid());
    StripProbe sounds (rig.getSession().soundsChannel, MeterLevels(), rig.getMixer(), rig.getRecorder(), rig.getSession(), 16, nullptr);
    EXPECT_FALSE (sounds.nameLabel.isEditableOnDoubleClick());
    EXPECT_FALSE (sounds.nameLabel.isEditableOnSingleClick());
}

// The sounds channel leaves the session at once, and its owner may delete the strip while the click
// is still being delivered; AddressSanitizer watches the rest of the click.
TEST_F (StripTest, AnOwnerMayDeleteTheSoundsStripWhileItsRemoveClickIsDelivered)
{
    auto& session = rig.getSession();
    session.addChannel (MixoraSession::soundsUid());
    // Without the channel in the session the remove click would have nothing to take out, and the
    // final check for an empty uid would hold from the start.
    ASSERT_EQ (session.soundsChannel.uid.get(), MixoraSession::soundsUid());

    auto strip = std::make_unique<StripProbe> (session.soundsChannel, MeterLevels(), rig.getMixer(), rig.getRecorder(), session, 16, nullptr);
    int rebuilt = 0;
    // The strip is destroyed from inside the signal that its own click sets off. The connection is
    // declared last, so it is cut before the strip and the counter it captures go.
    sigslot::scoped_connection owner = session.channelsChanged.connect ([&] {
        ++rebuilt;
        strip = nullptr;
    });

    strip->removeButton->triggerClick();
    // The click is only posted, so the strip is still there until the loop delivers it.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return strip == nullptr; }));
    // One removal announces one change, even though the strip goes away in the middle of it.
    EXPECT_EQ (rebuilt, 1);
    EXPECT_EQ (session.soundsChannel.uid.get(), MixoraSession::emptyUid());
    testsupport::runMessageLoopFor (100);   // the deferred remove-button update finds the strip gone
}
