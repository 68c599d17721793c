// The sounds strip with the engine's real pads model: selection and the hint, the bank lock, the
// console label, and the remove button, which always removes the session's sounds channel.
#include "UiImages.h"
#include "ViewRig.h"

#include <devices/session/DeviceKinds.h>
#include <ui/main/SoundsStrip.h>

#include <gtest/gtest.h>

namespace
{
using uitest::pixel;

// The using-declarations only make members reachable and inherit the constructors; nothing is
// overridden, so the tests run the strip's own behaviour.
struct SoundsStripProbe : SoundsStrip
{
    using SoundsStrip::SoundsStrip;
    using SoundsStrip::channelButton;
    using SoundsStrip::consoleLabel;
    using SoundsStrip::detailOverlay;
    using SoundsStrip::nameLabel;
    using SoundsStrip::removeButton;
};

// The rig is a member and each strip is a local of a test body, so a strip goes before the
// session, mixer and pads it was built from.
class SoundsStripTest : public testing::Test
{
protected:
    // Every test gets a new fixture, so a test that removes the sounds channel leaves it in place
    // for the next one.
    SoundsStripTest() { rig.getSession().addChannel (MixoraSession::soundsUid()); }

    // Without a second argument the strip gets an empty level readout. No parent lays the strip
    // out, so the size is set here, and the pixel positions in the tests count on it: an overlay
    // from y = 120 that is 300 high ends at 420.
    std::unique_ptr<SoundsStripProbe> makeStrip (MixoraSession::Channel& channel, MeterLevels levels = {})
    {
        auto strip = std::make_unique<SoundsStripProbe> (channel, levels, rig.getMixer(), rig.getRecorder(), rig.getSession(),
                                                         rig.getEngine().getSmartPads());
        strip->setSize (Strip::stripWidth, 420);
        return strip;
    }

    MixoraSession::Channel& sounds() { return rig.getSession().soundsChannel; }
    MixoraSmartPads& pads() { return rig.getEngine().getSmartPads(); }

    uitest::ViewRig rig;
};
} // namespace

TEST_F (SoundsStripTest, SelectingShowsTheHintAndALockedBankDeselectsAndBlocksTheButton)
{
    auto strip = makeStrip (sounds(), MeterLevels (rig.getMixer().getInputMeters (MixerChannelTypeMixora::sounds)));
    EXPECT_FALSE (strip->detailOverlay.isVisible());

    // A click on the channel button selects.
    strip->channelButton.triggerClick();
    // triggerClick only posts the click, so the message loop has to run before the selection can
    // change.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return strip->selected.get(); }));
    EXPECT_TRUE (strip->detailOverlay.isVisible());
    EXPECT_EQ (strip->detailOverlay.getBounds(), juce::Rectangle<int> (0, 120, 148, 300));

    // This image is a snapshot of the selected strip. The hint and corner checks below still read
    // it after the strip has been deselected and selected again.
    const auto image = uitest::paintComponent (*strip);
    EXPECT_EQ (pixel (image, 5, 125), 0xff262626u) << "the overlay from y = 120";
    EXPECT_EQ (pixel (image, 60, 200), 0xff262626u) << "over the meter";
    strip->selected.set (false);
    EXPECT_NE (pixel (uitest::paintComponent (*strip), 60, 200), 0xff262626u) << "the meter, deselected";
    strip->selected.set (true);
    bool hint = false;
    // The overlay's middle is at y = 120 + 150 = 270, so the search covers rows 210 to 259. Text
    // has blended edges, hence any pixel within 40 of the hint's colour will do, and the first hit
    // ends both loops.
    for (int y = 120 + 150 - 60; y < 120 + 150 - 10 && ! hint; ++y)
        for (int x = 10; x < 138 && ! hint; ++x)
            hint = uitest::colourNear (pixel (image, x, y), 0xffbfbfbfu, 40);
    EXPECT_TRUE (hint) << "the hint above the overlay's middle";
    EXPECT_TRUE (uitest::colourNear (pixel (image, 147, 0), Strip::selectedColour)) << "the right-hand corners are square";
    EXPECT_EQ (pixel (image, 0, 0), 0xff000000u) << "the left-hand ones round";

    // No message loop runs between this and the checks, so the strip has to react to the lock
    // inside the set call.
    pads().banksLocked.set (true);
    EXPECT_FALSE (strip->selected.get());
    EXPECT_FALSE (strip->detailOverlay.isVisible());
    EXPECT_FALSE (strip->channelButton.isEnabled());
    strip->channelButton.triggerClick();
    // Nothing is expected to happen, so there is no condition to wait for; the loop gets a fixed
    // 50 ms in which a posted click would arrive.
    testsupport::runMessageLoopFor (50);
    EXPECT_FALSE (strip->selected.get()) << "a disabled button selects nothing";

    pads().banksLocked.set (false);
    EXPECT_TRUE (strip->channelButton.isEnabled());
    EXPECT_FALSE (strip->selected.get()) << "unlocking does not select";

    // Locked before the strip was made: the button starts disabled.
    pads().banksLocked.set (true);
    // The lock does not change during this strip's life, so its constructor has to read the
    // current value.
    auto later = makeStrip (sounds());
    EXPECT_FALSE (later->channelButton.isEnabled());
    pads().banksLocked.set (false);
}

TEST_F (SoundsStripTest, TheConsoleLabelShowsWhileAConsolePlaysThePads)
{
    auto strip = makeStrip (sounds());
    ASSERT_NE (strip->consoleLabel, nullptr);
    EXPECT_EQ (strip->consoleLabel->getBounds(), juce::Rectangle<int> (44, 22, 61, 7));
    // Shown and hidden alternate, so each case has to change the label's state and none passes on
    // what the one before left. The last is an empty uid.
    const struct
    {
        BaseSessionInfo::UID uid;
        bool shown;
    } cases[] = {
        { { 0x40, DeviceKind::console }, true },
        { { 0x41, 23 }, false },
        { { 0x42, DeviceKind::console }, true },
        { {}, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.uid.kind);
        pads().sessionUid.set (c.uid);
        EXPECT_EQ (strip->consoleLabel->isVisible(), c.shown);
    }

    // The name is the channel type's, not the user's, and an empty level readout is an empty meter.
    EXPECT_EQ (strip->nameLabel.getText(), "Sounds");
    EXPECT_FALSE (strip->nameLabel.isEditableOnDoubleClick());
    // There is no result to check: the call only has to cope with the empty readout.
    strip->pollLevels();
}

TEST_F (SoundsStripTest, RemoveTakesTheSoundsChannelAlsoFromTheConsolesPadsStrip)
{
    auto& session = rig.getSession();
    auto& padsChannel = session.deviceChannels[6];
    // The strip shows a device channel here, not the sounds channel. Its uid is compared with
    // itself before and after, whatever it holds.
    const auto before = padsChannel.uid.get();
    auto strip = makeStrip (padsChannel);
    strip->removeFromSession();
    EXPECT_EQ (session.soundsChannel.uid.get(), MixoraSession::emptyUid());
    EXPECT_EQ (padsChannel.uid.get(), before) << "the shown channel stays";
}

// The owner deletes the strip when the channels change, as the pads panel does; the click that
// removed the channel is still being delivered then, and AddressSanitizer watches the rest of it.
TEST_F (SoundsStripTest, AnOwnerThatDeletesTheStripOnTheChannelChangeSurvivesTheRemoveClick)
{
    auto& session = rig.getSession();
    auto strip = makeStrip (sounds());
    int rebuilt = 0;
    // The connection is declared after what its lambda captures, so it is cut before they are
    // destroyed.
    sigslot::scoped_connection owner = session.channelsChanged.connect ([&] {
        ++rebuilt;
        // This destroys the strip while its own remove handling is still on the call stack.
        strip = nullptr;
    });

    strip->removeButton->triggerClick();
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return strip == nullptr; }));
    EXPECT_EQ (rebuilt, 1);
    EXPECT_EQ (session.soundsChannel.uid.get(), MixoraSession::emptyUid());
    // Calls still queued when the strip went come due within this time, while the test can still
    // notice them.
    testsupport::runMessageLoopFor (100);
}
