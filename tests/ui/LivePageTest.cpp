// The live page on the rig's real engine: the strip row built from the session's positions, the
// new-channel list's rows and the signals that close it, the pads panel's share of the page, and a
// tone and a fader drag through the strip row.
#include "UiImages.h"
#include "ViewRig.h"

#include <ui/main/MicrophoneStrip.h>
#include <ui/main/NonTalmirStrip.h>
#include <ui/main/RecordPanel.h>
#include <ui/main/SystemStrip.h>

#include <gtest/gtest.h>

namespace
{
using Type = MixerChannelTypeMixora;

/** The page's world: the overlay's shown channel, the menu signal, the engine's properties. */
struct LivePage
{
    // The default bounds of 990 by 443 are the size that the pads panel test works its layout
    // numbers from. The scrolling test passes 500 instead, so that its row is too narrow for the
    // strips.
    explicit LivePage (uitest::ViewRig& r, juce::Rectangle<int> bounds = { 0, 0, 990, 443 })
        : rig (r),
          overlay (r.getSession(), r.getEngine().getDeviceSession(), r.getMixer(), r.getEngine().usbHostOnUsb2, r.getEngine().usbHostOnUsb2Is74),
          page (r.getMixer(), r.getEngine().getHidDevices(), r.getSession(), r.getEngine().getSmartPads(), r.getRecorder(),
                r.getEngine().getSoundPadAssigner(), r.getEngine().getFormatManager(), overlay, r.getEngine().getAudioIODevices(), menu,
                r.getEngine().usbHostOnUsb2, r.getEngine().usbHostOnUsb2Is74, r.getEngine().getDeviceSession())
    {
        // Runs after the members are built, so this layout pass already finds the overlay, the
        // menu signal and the page complete.
        page.setBounds (bounds);
    }

    MixerPanel& row() { return page.getMixerPanel(); }
    // Returns the row's own vector by reference. A test can hold it across channelsChanged() and
    // read the new size and strips through the same name, as the first test does.
    const std::vector<std::unique_ptr<Strip>>& strips() { return row().getStrips(); }

    uitest::ViewRig& rig;
    // Members are initialised in declaration order, so menu and overlay exist before page receives
    // them and are destroyed after it. Declaring page above them would hand its constructor
    // objects that are not built yet.
    MixerPanel::MenuSignal menu;
    ShowDetailsOverlay overlay;
    RecordPanel page;
};

/** Puts a source straight into a slot at a position, as a loaded session would. */
void place (MixoraSession::Channel& channel, ChannelUID uid, int position)
{
    // Writes the slot directly instead of going through session.addChannel(). The tests emit
    // channelsChanged() once their slots are set, and check the row after that.
    channel.uid.set (uid);
    channel.position.set (position);
}

// Used for slot 2, where the row is expected to build a MicrophoneStrip; the generic uid in slot 0
// gives a NonTalmirStrip.
const ChannelUID microphoneUid { { 0x42, 25 }, 1 };
} // namespace

// GoogleTest builds a new fixture for each test, so session, mixer and recorder changes do not
// carry over. A LivePage is a local of the test body and so is destroyed before the rig it refers
// to.
class LivePageTest : public ::testing::Test
{
protected:
    uitest::ViewRig rig;
};

// Slot numbers and positions are deliberately crossed: slot 2 has position 0 and slot 0 has
// position 1, so a row built in slot order would fail.
TEST_F (LivePageTest, StripsFollowPositionsWithDeviceSlotsFirst)
{
    auto& session = rig.getSession();
    LivePage live (rig);

    place (session.deviceChannels[2], microphoneUid, 0);
    place (session.deviceChannels[0], MixoraSession::genericUid (0), 1);
    auto& chat = rig.addVirtualChannel (Type::chat);
    // Position 1 is now taken twice, by device slot 0 and by chat. The two strips expected below
    // are slots 2 and 0, so the device slot wins the tie and chat gets no strip.
    chat.position.set (1);
    session.channelsChanged();

    const auto& strips = live.strips();
    ASSERT_EQ (strips.size(), 2u);
    EXPECT_EQ (strips[0]->getChannelType(), 2);
    EXPECT_NE (dynamic_cast<MicrophoneStrip*> (strips[0].get()), nullptr);
    EXPECT_EQ (strips[0]->getX(), 0);
    EXPECT_EQ (strips[1]->getChannelType(), 0);
    EXPECT_NE (dynamic_cast<NonTalmirStrip*> (strips[1].get()), nullptr);
    EXPECT_EQ (strips[1]->getX(), 156);
    // Strips are 156 pixels apart, so the button follows two of them at 2 * 156 = 312. With its
    // own 35 pixels the scrolled content is 312 + 35 = 347 wide.
    EXPECT_EQ (live.row().getNewStripButton().getX(), 312);
    EXPECT_EQ (live.row().getNewStripButton().getParentComponent()->getWidth(), 347);
    EXPECT_EQ (live.row().getViewport().getX(), 8);

    // A console's sounds pair makes no strip and leaves no gap.
    place (session.deviceChannels[4], ChannelUID { { 7, 1 }, 24 }, 0);
    // The positions are now 0 for the sounds pair, 1 for slot 0 and 2 for slot 2. As the pair
    // makes no strip, slot 0 moves to x 0 and slot 2 to x 156: x counts the strips built, not the
    // position numbers.
    place (session.deviceChannels[2], microphoneUid, 2);
    session.channelsChanged();
    ASSERT_EQ (strips.size(), 2u);
    EXPECT_EQ (strips[0]->getChannelType(), 0);
    EXPECT_EQ (strips[1]->getChannelType(), 2);
    EXPECT_EQ (strips[1]->getX(), 156);
}

TEST_F (LivePageTest, AnEmptySessionShowsOnlyTheButtonAndEveryRebuildClosesTheDetails)
{
    LivePage live (rig);
    EXPECT_TRUE (live.strips().empty());
    auto& button = live.row().getNewStripButton();
    EXPECT_TRUE (button.isVisible());
    // The button sits inside the viewport's content, so its own x is relative to that. Taking the
    // difference of screen positions gives its place on the page: the viewport's inset of 8 plus
    // 0.
    EXPECT_EQ (button.getScreenX() - live.page.getScreenX(), 8);

    // Put in by hand, with no mic3 strip in the row. The reset to stream must therefore come from
    // the rebuild itself and not from a strip being removed.
    live.overlay.channel.set (Type::mic3);
    rig.getSession().channelsChanged();
    EXPECT_EQ (live.overlay.channel.get(), Type::stream);
}

TEST_F (LivePageTest, AScrolledRowKeepsItsPositionAcrossARebuild)
{
    // Six strips and the button need 6 * 156 + 35 = 971 pixels, so a page 500 wide leaves the row
    // something to scroll.
    LivePage live (rig, { 0, 0, 500, 443 });
    for (auto type : { Type::system, Type::chat, Type::music, Type::game, Type::browser, Type::virtualPlayback })
        rig.addVirtualChannel (type);
    auto& session = rig.getSession();
    // Gives each slot its own position. Channels that share one would lose strips, as the tie in
    // the first test shows, and the count of six would fail.
    for (int i = 0; i < MixoraSession::numVirtualChannels; ++i)
        session.virtualChannels[(size_t) i].position.set (i);
    session.channelsChanged();
    ASSERT_EQ (live.strips().size(), 6u);

    auto& viewport = live.row().getViewport();
    // 200 is well inside the scroll range, which is at least 971 - 500 = 471, so the viewport does
    // not clamp it and an unchanged value shows that the rebuild restored it.
    viewport.setViewPosition (200, 0);
    session.channelsChanged();
    EXPECT_EQ (viewport.getViewPositionX(), 200);

    live.row().scrollToEnd();
    // The furthest scroll position is the content's width less the visible width, which puts the
    // button at the right edge.
    EXPECT_EQ (viewport.getViewPositionX(), 6 * 156 + 35 - viewport.getWidth());
}

TEST_F (LivePageTest, TheButtonFollowsTheMixAndTheRecorder)
{
    LivePage live (rig);
    auto& button = live.row().getNewStripButton();
    auto& session = rig.getSession();

    // The mix decides whether the button is visible; the recorder, further down, decides whether
    // it is enabled and how opaque it is.
    session.selectedMix.set (MixTypeMixora::chat);
    EXPECT_FALSE (button.isVisible());
    session.selectedMix.set (MixTypeMixora::stream);
    EXPECT_TRUE (button.isVisible());

    rig.getRecorder().recordState.set (MultiTrackRecorder::recording);
    EXPECT_FALSE (button.isEnabled());
    // JUCE keeps a component's alpha in eight bits, so 0.5 does not read back exactly and needs a
    // tolerance. 1.0 does survive the rounding.
    EXPECT_NEAR (button.getAlpha(), 0.5f, 0.01f);
    rig.getRecorder().recordState.set (MultiTrackRecorder::idle);
    EXPECT_TRUE (button.isEnabled());
    EXPECT_FLOAT_EQ (button.getAlpha(), 1.0f);
}

TEST_F (LivePageTest, ThePadsPanelTakesItsShareWhileTheSoundsChannelIsAssigned)
{
    LivePage live (rig);
    auto& session = rig.getSession();
    session.soundsChannel.uid.set (MixoraSession::soundsUid());
    session.channelsChanged();

    EXPECT_TRUE (live.page.getPadsPanel().isVisible());
    // The panel keeps 9 pixels from the top, right and bottom: 634 + 347 = 981 = 990 - 9, and 443
    // - 18 = 425. The shadow ends at the panel's left edge, 559 + 75 = 634, and lies over the last
    // 66 pixels of the row, which ends 9 before the panel at 625.
    EXPECT_EQ (live.page.getPadsPanel().getBounds(), juce::Rectangle<int> (634, 9, 347, 425));
    EXPECT_EQ (live.page.getShadow().getBounds(), juce::Rectangle<int> (559, 9, 75, 425));
    EXPECT_EQ (live.row().getBounds(), juce::Rectangle<int> (0, 9, 625, 425));

    struct Case { int width, rowWidth; };
    // The panel and its two margins take 9 + 347 + 9 = 365 pixels. A page of 365 leaves the row 0,
    // one of 366 leaves 1, and one of 20 must give 0 and not a negative width.
    for (auto c : { Case { 365, 0 }, Case { 366, 1 }, Case { 20, 0 } })
    {
        SCOPED_TRACE (c.width);
        live.page.setSize (c.width, 443);
        EXPECT_EQ (live.row().getWidth(), c.rowWidth);
    }

    // Restores the full width first, since the row's 981 below is 990 less the right margin.
    live.page.setSize (990, 443);
    session.soundsChannel.uid.set (MixoraSession::emptyUid());
    session.channelsChanged();
    EXPECT_FALSE (live.page.getPadsPanel().isVisible());
    EXPECT_FALSE (live.page.getShadow().isVisible());
    EXPECT_EQ (live.row().getBounds(), juce::Rectangle<int> (0, 9, 981, 425));
}

TEST_F (LivePageTest, TheListOffersTheVirtualChannelsAndTheSoundsChannel)
{
    LivePage live (rig);
    auto& popover = live.row().getNewStripButton().getPopover();
    auto& session = rig.getSession();
    session.removeChannel (MixoraSession::soundsUid());   // a new session has it

    popover.refreshItems();
    // The order matters further down: the click goes to items[2], the MUSIC row, and must add
    // channel type 9.
    const auto& items = popover.getItems();
    ASSERT_EQ (items.size(), 7u);
    const char* texts[] = { "SYSTEM", "CHAT", "MUSIC", "GAME", "BROWSER", "VIRTUAL", "SOUNDS" };
    for (size_t i = 0; i < items.size(); ++i)
    {
        SCOPED_TRACE (texts[i]);
        EXPECT_EQ (items[i]->getText(), juce::translate (texts[i]));
        EXPECT_TRUE (items[i]->isEnabled());
        EXPECT_EQ (items[i]->getBounds(), juce::Rectangle<int> (0, 40 * (int) i, popover.getWidth(), 40));
    }

    int added = 0;
    // Declared after the counter it captures, so the connection is cut before the counter goes out
    // of scope.
    sigslot::scoped_connection c = live.row().getNewStripButton().sourceAdded.connect ([&] { ++added; });
    // triggerClick() posts a message instead of clicking at once, so the message loop has to run
    // before the channel and its strip can be checked. The test emits no channelsChanged() itself;
    // the strip has to come from the click.
    items[2]->triggerClick();
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return added == 1; }, 2000));
    EXPECT_TRUE (session.hasVirtualChannel (9));
    ASSERT_EQ (live.strips().size(), 1u);
    EXPECT_EQ (live.strips()[0]->getChannelType(), 9);

    // With every one of them present the rows are all disabled and the list keeps its least width.
    for (auto type : { Type::system, Type::chat, Type::game, Type::browser, Type::virtualPlayback })
        rig.addVirtualChannel (type);
    // MUSIC came from the click and the loop adds the other five virtual channels, so sounds is
    // the last of the seven to be present.
    session.addChannel (MixoraSession::soundsUid());
    popover.refreshItems();
    ASSERT_EQ (popover.getItems().size(), 7u);
    for (auto& item : popover.getItems())
        EXPECT_FALSE (item->isEnabled()) << item->getText();
    EXPECT_EQ (popover.getWidth(), 180);
    // Channels that are present keep their row, so the height stays 7 * 40 = 280.
    EXPECT_EQ (popover.getHeight(), 280);
}

TEST_F (LivePageTest, TheOpenListClosesOnEachOfItsSignals)
{
    LivePage live (rig);
    auto& popover = live.row().getNewStripButton().getPopover();
    auto& hid = rig.getEngine().getHidDevices();
    auto& pads = rig.getEngine().getSmartPads();
    // With a parent component the call-out box becomes its child and opens no desktop window.
    juce::Component parent;
    parent.setSize (800, 600);

    // The device id 999 belongs to nothing plugged in; the signal alone has to close the list. The
    // pads state is flipped from whatever it is, so that setting it is a real change.
    const std::vector<std::pair<const char*, std::function<void()>>> signals {
        { "device added", [&] { hid.deviceAdded (999); } },
        { "device removed", [&] { hid.deviceRemoved (999); } },
        { "channels changed", [&] { rig.getSession().channelsChanged(); } },
        { "pads session", [&] { pads.sessionUid.set ({ 5, 1 }); } },
        { "pads state", [&] { pads.state.set (pads.state.get() == SmartPads::StateType::ready ? SmartPads::StateType::syncing : SmartPads::StateType::ready); } },
    };
    for (auto& [name, emit] : signals)
    {
        SCOPED_TRACE (name);
        // Comes before the wrapper is sized, because the wrapper takes its width and height from
        // the popover.
        popover.refreshItems();
        juce::Component wrapper;
        wrapper.setSize (popover.getWidth(), popover.getHeight());
        wrapper.addAndMakeVisible (popover);
        juce::CallOutBox box (wrapper, { 100, 100, 35, 400 }, &parent);
        ASSERT_TRUE (box.isVisible());
        emit();
        // A call-out box is dismissed through a posted message, so it disappears only once the
        // loop has run.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! box.isVisible(); }, 2000));
        // The popover outlives the round and is used again in the next one, so it is detached
        // before the box and the wrapper go out of scope.
        wrapper.removeChildComponent (&popover);
    }
}

namespace
{
// The mouse-down position and time are the event's own, so a drag event made here reports no
// distance from its start. Code under test has to follow the position itself.
juce::MouseEvent mouseAt (juce::Component& target, juce::Point<float> at)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &target, &target, now, at, now, 1, false };
}

struct StripView : Strip
{
    using Strip::fader;
};
} // namespace

TEST_F (LivePageTest, AToneLightsTheMusicStripAndItsFaderSetsTheStreamSend)
{
    LivePage live (rig, { 0, 0, 990, 443 });
    auto& music = rig.addVirtualChannel (Type::music);
    music.position.set (0);
    rig.getSession().channelsChanged();
    ASSERT_EQ (live.strips().size(), 1u);
    auto& strip = *live.strips()[0];

    // Paints the whole strip and samples one pixel of the meter, 80 above the bottom, so it covers
    // the path from the level to the screen and not just a stored value.
    const auto meterLit = [&] {
        const auto image = strip.createComponentSnapshot (strip.getLocalBounds());
        return uitest::colourNear (uitest::pixel (image, 57, strip.getHeight() - 80), 0xffbdff00u, 40);
    };

    rig.signal = uitest::ViewRig::tone (9, 1000.0, 0.5f);
    bool lit = false;
    // Stops at the first lit tick and allows at most 10 * 4 = 40 blocks. Levels reach the strip
    // through refreshLevels(), called by hand after rendering.
    for (int tick = 0; tick < 10 && ! lit; ++tick)
    {
        rig.renderBlocks (4);
        live.page.refreshLevels();
        lit = meterLit();
    }
    EXPECT_TRUE (lit) << "within a few ticks";

    rig.signal = {};
    bool dark = false;
    // Falling gets far more time than rising, up to 800 blocks, because the meter may sink
    // gradually after the tone ends.
    for (int tick = 0; tick < 200 && ! dark; ++tick)
    {
        rig.renderBlocks (4);
        live.page.refreshLevels();
        dark = ! meterLit();
    }
    EXPECT_TRUE (dark) << "silence empties the meter";

    // A drag of the fader from its middle to a quarter from its bottom.
    auto& fader = static_cast<StripView&> (strip).fader;
    const auto x = (float) fader.getBounds().getCentreX();
    // Events go to the strip, so the fader's share from its top is turned into the strip's
    // coordinates.
    const auto yAt = [&] (float fromTop) { return (float) fader.getY() + fromTop * (float) fader.getHeight(); };
    strip.mouseDown (mouseAt (strip, { x, yAt (0.5f) }));
    // The steps are summed in float, so rounding decides whether the last drag falls on 0.75. The
    // checks below therefore start from where the fader ended up, not from a fixed level.
    for (float p = 0.5f; p <= 0.75f; p += 0.05f)
        strip.mouseDrag (mouseAt (strip, { x, yAt (p) }));
    strip.mouseUp (mouseAt (strip, { x, yAt (0.75f) }));
    live.page.refreshLevels();

    const float expected = strip.levelForPosition ((float) fader.getValue());
    EXPECT_LT (fader.getValue(), 0.5);
    EXPECT_NEAR (music.mixes[0].outputLevelDB.get(), expected, 0.05f);
    const float gain = rig.getMixer().getStreamMix().getStrip (Type::music)->level.get();
    // The session stores decibels and the mixer a linear gain, hence 10^(dB / 20): -20 dB would be
    // 0.1.
    EXPECT_NEAR (gain, std::pow (10.0f, expected / 20.0f), 1e-3f);
}
