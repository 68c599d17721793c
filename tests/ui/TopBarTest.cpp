// The top bar on the rig's real engine: its layout, the record button against the free space and the
// page, a WAV take with a marker checked in the files, the mix selector's offer rule and names, and the
// new-microphones pop-over's clean-up.
#include "UiImages.h"
#include "ViewRig.h"

#include <BuildSettings.h>

#include <app/shell/MixoraKeyListener.h>
#include <ui/main/MainMenuButton.h>
#include <ui/main/MeterComponent.h>
#include <ui/main/MixChoices.h>
#include <ui/main/Top.h>
#include <ui/main/TopMixSelector.h>
#include <ui/main/TopModeSelector.h>
#include <ui/main/TopNewMicrophonesIcon.h>
#include <ui/main/TopNewMicrophonesPopover.h>
#include <ui/widgets/CircledButton.h>
#include <ui/widgets/ColouredDrawableButton.h>

#include <support/ToolResult.h>

#include <gtest/gtest.h>

namespace
{
using State = MultiTrackRecorder::RecordState;

/** The bar with the world the main component gives it. */
struct TopBar
{
    // Members are built in their declaration order, not in the order written here, so the signals
    // and properties that keys and bar take by address or reference must stay declared above them.
    // The lambdas here and in keyboard() capture this, so a TopBar must stay where it was built: a
    // copy or a move would leave them pointing at the old object.
    explicit TopBar (uitest::ViewRig& r, int width = 990)
        : rig (r),
          keys (&r.getEngine().getFilePlayer(), &r.getEngine().getSmartPads(), &r.getSession().soundsChannel, &r.getEngine().uiMode,
                &deleteRequest, keyboard()),
          bar (r.getMixer(), r.getRecorder(), r.getEngine().getHidDevices(), r.getEngine().getFirmwareUpdater(), r.getSession(), keys,
               menu, r.getEngine().uiMode, r.getSession().selectedMix, assignmentShown, windowActive)
    {
        // The bar gets a function, not a number. A test can change freeBytes at any moment, and
        // the next check the bar makes reads the new value.
        bar.setFreeSpaceSource ([this] { return freeBytes; });
        // The expected bounds and pixels in the tests below hold for 990 by 76. The mix selector,
        // for example, spans x 336 to 654, which centres it on 495, half of 990.
        bar.setBounds (0, 0, width, 76);
        menuConnection = menu.connect ([this] (MainMenuOption o) { options.push_back (static_cast<int> (o)); });
    }

    /** A keyboard on which Ctrl+1 is held while padKeyDown is set. */
    MixoraKeyListener::KeyboardState keyboard()
    {
        // Both functions read padKeyDown when they are called, so flipping the flag is enough to
        // press or release the key together with its modifier.
        return { [this] (int keyCode) { return padKeyDown && keyCode == '1'; },
                 [this] { return padKeyDown ? juce::ModifierKeys (juce::ModifierKeys::ctrlModifier) : juce::ModifierKeys(); } };
    }

    uitest::ViewRig& rig;
    bool padKeyDown = false;
    // 2^40 bytes is 1 TiB, far above Top::minimumFreeBytes, so free space does not block a take
    // unless a test lowers it.
    juce::int64 freeBytes = 1LL << 40;
    sigslot::signal_base<sigslot::detail::null_mutex> deleteRequest;
    Top::MenuSignal menu;
    LocalProperty<bool> assignmentShown { false };
    LocalProperty<bool> windowActive { true };
    // Declared before bar, which is given a reference to it, and after deleteRequest, whose
    // address it takes.
    MixoraKeyListener keys;
    Top bar;
    std::vector<int> options;
    // Declared last so that it is destroyed first: the menu handler is disconnected before the
    // options vector it writes to goes away.
    sigslot::scoped_connection menuConnection;
};

// The trailing 1 tells inputs of the same device apart. { { 11, 25 }, 2 } in the offer test is a
// second input of the device that deviceUid (11) names.
ChannelUID deviceUid (int deviceId, int kind = 25)
{
    return { { deviceId, kind }, 1 };
}

/** Clicks a button through JUCE's own click path and lets the message loop deliver it. */
void click (juce::Button& button)
{
    // triggerClick only posts a message, so nothing has happened when it returns; the 20 ms of
    // message loop run the handler. JUCE ignores the message if the button is disabled when it
    // arrives, which is why callers check the resulting state instead of assuming the click
    // worked.
    button.triggerClick();
    testsupport::runMessageLoopFor (20);
}

// Looks in the folder itself, not in its subfolders, and gives an empty array when nothing
// matches.
juce::StringArray wavFilesIn (const juce::File& folder)
{
    juce::StringArray paths;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*.wav"))
        paths.add (f.getFullPathName());
    // The order in which a folder is listed depends on the file system; sorting keeps the tool's
    // command line the same from run to run.
    paths.sort (false);
    return paths;
}
} // namespace

// GoogleTest builds a new fixture for each test, so channels, settings and takes do not carry
// over. A TopBar is a local of the test body and so is destroyed before the rig it refers to.
class TopBarTest : public ::testing::Test
{
protected:
    // Static because it is called from the initialiser of rig, while the fixture is still being
    // built.
    static uitest::ViewRig::Options multiTrack()
    {
        uitest::ViewRig::Options options;
        options.prepare = [] (uitest::ViewRig& r) { r.getSettings().recording.set (ApplicationSettings::RecordingType::multiTrack); };
        return options;
    }

    uitest::ViewRig rig { multiTrack() };
};

TEST_F (TopBarTest, TheChildrenSitWhereTheLayoutPutsThem)
{
    TopBar top (rig);
    auto& bar = top.bar;
    // Bounds are relative to each child's own parent. The two view buttons are children of the
    // page switch at (738, 9), so "recordings view" at (10, 9) lies at (748, 18) on the bar. The
    // badge, x 870 to 890 and y 33 to 53, falls within the settings button's area, x 865 to 906
    // and y 17 to 58.
    const struct
    {
        const char* name;
        juce::Component& child;
        juce::Rectangle<int> bounds;
    } cases[] = {
        { "meter", bar.getMeter(), { 352, 8, 287, 21 } },
        { "mix selector", bar.getMixSelector(), { 336, 39, 318, 37 } },
        { "record", bar.getRecordButton(), { 17, 10, 55, 55 } },
        { "time", bar.getTimeLabel(), { 80, 15, 160, 40 } },
        { "marker", bar.getMarkerButton(), { 251, 23, 30, 30 } },
        { "main menu", bar.getMainMenuButton(), { 953, 29, 22, 17 } },
        { "settings", bar.getSettingsButton(), { 865, 17, 41, 41 } },
        { "page switch", bar.getModeSelector(), { 738, 9, 119, 58 } },
        { "recordings view", bar.getModeSelector().recordingsButton, { 10, 9, 41, 41 } },
        { "mixer view", bar.getModeSelector().mixerButton, { 68, 9, 41, 41 } },
        { "badge", bar.getNewMicrophonesIcon(), { 870, 33, 20, 20 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.child.getBounds(), c.bounds);
    }
    EXPECT_TRUE (bar.isOpaque());
    EXPECT_FALSE (bar.getMarkerButton().isVisible());
    EXPECT_FALSE (bar.getNewMicrophonesIcon().isVisible());
    // The pop-over exists from the start but belongs to no parent until it is shown.
    EXPECT_EQ (bar.getNewMicrophonesPopover().getParentComponent(), nullptr);
    EXPECT_EQ (bar.getTimeLabel().getText(), "0:00:00");
    EXPECT_EQ (bar.getRecordButton().getTooltip(), "Click to start recording");

    // The bar's gradient ends and the white channel letters beside the meter.
    const auto image = uitest::paintComponent (bar);
    uitest::saveForReview (image, "top-bar-idle");
    // Rows 0 and 75 are the first and last of the 76. Both points are clear of the children: the
    // meter starts at y 8, and x 300 lies between the marker button, which ends at 281, and the
    // mix selector, which starts at 336.
    EXPECT_TRUE (uitest::colourNear (uitest::pixel (image, 500, 0), 0xff3e3e3eu, 2));
    EXPECT_TRUE (uitest::colourNear (uitest::pixel (image, 300, 75), 0xff262626u, 2));
    // Returns at the first pixel close enough to white. The tolerance is wide because small
    // anti-aliased letters may hold no pure white pixel.
    const auto anyWhiteIn = [&image] (juce::Rectangle<int> area) {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (uitest::colourNear (uitest::pixel (image, x, y), 0xffffffffu, 60))
                    return true;
        return false;
    };
    EXPECT_TRUE (anyWhiteIn ({ 322, 6, 12, 12 })) << "the L beside the meter";
    EXPECT_TRUE (anyWhiteIn ({ 322, 18, 12, 12 })) << "the R";
    // The counter-check: the strip just left of the letters must hold no white, or the two
    // searches above would prove nothing.
    EXPECT_FALSE (anyWhiteIn ({ 300, 6, 20, 24 }));
}

TEST_F (TopBarTest, TheFreeSpaceAndThePageDecideTheRecordButton)
{
    rig.addVirtualChannel (MixerChannelTypeMixora::music);
    TopBar top (rig);
    auto& recorder = rig.getRecorder();
    auto& record = top.bar.getRecordButton();
    auto& mode = rig.getEngine().uiMode;

    // The rows run in order on one bar and each starts from the state the last one left. Rows with
    // takeRunning first start a take and then take away the space or the page; the rows between
    // them check that the button comes back.
    const struct
    {
        const char* name;
        juce::int64 freeBytes;
        UIMode page;
        bool takeRunning;   // a take is started before the check
        bool enabled;
    } cases[] = {
        { "exactly 50 MiB is not enough", Top::minimumFreeBytes, UIMode::liveMixer, true, false },
        { "one byte more is", Top::minimumFreeBytes + 1, UIMode::liveMixer, false, true },
        { "the recordings page", Top::minimumFreeBytes + 1, UIMode::recordings, true, false },
        { "back on the mixer page", Top::minimumFreeBytes + 1, UIMode::liveMixer, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.takeRunning)
        {
            // Space and page are restored before the availability update, and the update comes
            // before the click, because a click on a disabled button starts nothing.
            top.freeBytes = 1LL << 40;
            mode.set (UIMode::liveMixer);
            top.bar.updateRecordAvailability();
            click (record);
            ASSERT_EQ (recorder.recordState.get(), State::recording);
            EXPECT_TRUE (record.getToggleState());
            EXPECT_FALSE (top.bar.getMainMenuButton().isEnabled());
            EXPECT_FALSE (top.bar.getModeSelector().recordingsButton.isEnabled());
        }
        top.freeBytes = c.freeBytes;
        // A page change has to update the button by itself, so the timer is not fired in that
        // case. When the page stays the same, nothing announces the new free space, and the test
        // fires the availability timer by hand instead of waiting for it.
        if (mode.get() != c.page)
            mode.set (c.page);
        else
            top.bar.timerCallback (Top::availabilityTimer);
        EXPECT_EQ (record.isEnabled(), c.enabled);
        EXPECT_NEAR (record.getAlpha(), c.enabled ? 1.0f : 0.5f, 0.01f);
        // No message loop runs between the change and this check, so the take must have ended
        // within mode.set or timerCallback itself. In the rows without a take this only confirms
        // that none was started.
        EXPECT_EQ (recorder.recordState.get(), State::idle) << "no take survives";
        EXPECT_FALSE (record.getToggleState());
        EXPECT_TRUE (top.bar.getMainMenuButton().isEnabled());
        EXPECT_EQ (top.bar.getMixSelector().isVisible(), c.page == UIMode::liveMixer);
    }
}

TEST_F (TopBarTest, AWavTakeGetsTheMarkerInEveryFileAndAnMp3TakeShowsNoMarkerButton)
{
    rig.addVirtualChannel (MixerChannelTypeMixora::music);
    rig.signal = uitest::ViewRig::tone (9, 440.0, 0.5f);
    TopBar top (rig);
    auto& recorder = rig.getRecorder();
    // enabledTracks is the number of files the take should leave; first is the lowest enabled
    // track, whose stream shows how far writing has come.
    int enabledTracks = 0, first = -1;
    for (int i = 0; i < recorder.getNumTracks(); ++i)
        if (recorder.getTrack (i).enabled.get())
        {
            ++enabledTracks;
            if (first < 0)
                first = i;
        }
    ASSERT_GE (enabledTracks, 2) << "the music channel and the stereo mix at least";
    ASSERT_EQ (recorder.extension.get(), ".wav");

    click (top.bar.getRecordButton());
    ASSERT_EQ (recorder.recordState.get(), State::recording);
    EXPECT_TRUE (top.bar.getMarkerButton().isVisible());
    EXPECT_EQ (top.bar.getRecordButton().getTooltip(), "Click to stop recording");

    rig.renderBlocks (40);
    const auto* stream = recorder.getStream (first);
    ASSERT_NE (stream, nullptr);
    // With blocks of 512 samples, for example, n is 20480, about 0.43 s at 48 kHz. The time label,
    // the marker and the cue points in the files are all checked against this one number.
    const juce::int64 n = 40 * rig.getBlockSize();
    // The label and the marker are read only after the stream has written all 40 blocks; read
    // sooner, they could show an earlier position. The wait can test for equality because no
    // further block is rendered until the marker is set.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return stream->getSamplesWritten() == n; }, 10000));
    top.bar.timerCallback (Top::levelsTimer);
    // The expected text comes from formatDuration too, so this checks the position shown and not
    // the format. The divisor assumes that the rig runs at 48 kHz.
    EXPECT_EQ (top.bar.getTimeLabel().getText(), formatDuration ((float) n / 48000.0f, false, true));

    click (top.bar.getMarkerButton());
    ASSERT_EQ (recorder.getMarkers().markers.size(), 1u);
    // Marker times are counted in samples from the start of the take, not in seconds.
    EXPECT_EQ (recorder.getMarkers().markers[0].time, (double) n);

    // Twenty more blocks put the marker inside the recording, at 40 of 60 blocks, and not at its
    // very end.
    rig.renderBlocks (20);
    click (top.bar.getRecordButton());
    ASSERT_EQ (recorder.recordState.get(), State::idle);
    EXPECT_FALSE (top.bar.getMarkerButton().isVisible());
    EXPECT_EQ (top.bar.getTimeLabel().getText(), "0:00:00");

    // One file per enabled track is expected, so a missing or surplus file fails here before the
    // tool runs.
    const auto files = wavFilesIn (juce::File (recorder.getTakeFolder()));
    ASSERT_EQ (files.size(), enabledTracks);
    // The script takes the expected sample position first and then the files. The source directory
    // macro must expand to a string literal, since it is joined to the script's name at compile
    // time.
    juce::StringArray command { "/usr/bin/python3", MIXORA_UI_TEST_SOURCE_DIR "/check_cue_points.py", juce::String (n) };
    command.addArray (files);
    const auto checked = testsupport::runTool (command);
    EXPECT_EQ (checked.exitCode, 0) << checked.output;

    // An MP3 take: no marker button while it runs.
    rig.getSettings().compression.set (ApplicationSettings::CompressionType::mp3);
    ASSERT_EQ (recorder.extension.get(), ".mp3");
    click (top.bar.getRecordButton());
    ASSERT_EQ (recorder.recordState.get(), State::recording);
    EXPECT_FALSE (top.bar.getMarkerButton().isVisible());
    click (top.bar.getRecordButton());
    EXPECT_EQ (recorder.recordState.get(), State::idle);
}

TEST_F (TopBarTest, WithoutAnEnabledTrackTheTimeStaysAtZeroAndAMarkerAddsNothing)
{
    rig.getSettings().recording.set (ApplicationSettings::RecordingType::multiTrack);
    TopBar top (rig);
    auto& recorder = rig.getRecorder();
    for (int i = 0; i < recorder.getNumTracks(); ++i)
        recorder.getTrack (i).enabled.set (false);

    click (top.bar.getRecordButton());
    // Starting a take with no track is the recorder's decision. If it declines, there is no
    // running take to check, so the test is skipped and not failed.
    if (recorder.recordState.get() != State::recording)
        GTEST_SKIP() << "the recorder starts no take without a track";
    rig.renderBlocks (20);
    testsupport::runMessageLoopFor (100);
    top.bar.timerCallback (Top::levelsTimer);
    EXPECT_EQ (top.bar.getTimeLabel().getText(), "0:00:00");
    // Calls the handler directly, so the code behind the button is reached whether or not the
    // button could be clicked now.
    top.bar.buttonClicked (&top.bar.getMarkerButton());
    EXPECT_TRUE (recorder.getMarkers().markers.empty());
    click (top.bar.getRecordButton());
}

TEST_F (TopBarTest, TheMeterFollowsTheMasterOutputOnBothPages)
{
    rig.addVirtualChannel (MixerChannelTypeMixora::music);
    TopBar top (rig);
    // Fires the levels timer by hand so that the meter takes up the current peaks, then paints the
    // meter alone. Pixel (2, 3) is in the meter's own coordinates, near its left end, and is (354,
    // 11) on the bar.
    const auto quietEnd = [&top] {
        top.bar.timerCallback (Top::levelsTimer);
        return uitest::pixel (uitest::paintComponent (top.bar.getMeter()), 2, 3);
    };
    EXPECT_EQ (quietEnd(), 0xff545454u) << "unlit";

    rig.signal = uitest::ViewRig::tone (9, 440.0, 0.5f);
    rig.renderBlocks (20);
    EXPECT_TRUE (uitest::colourNear (quietEnd(), 0xffbdff00u, 40)) << "a tone lights its quiet end in the accent";

    // The recordings page stops the time label, never the meter (which then reads the player's output).
    rig.getEngine().uiMode.set (UIMode::recordings);
    // A text the bar would not write itself: if the levels timer still updated the label on this
    // page, it would be overwritten.
    top.bar.getTimeLabel().setText ("left alone", juce::dontSendNotification);
    // The cells can still hold the tone's peaks. Clearing them makes the next reading silent, so
    // an unlit pixel shows that the meter is still being updated on the recordings page.
    for (auto& cell : rig.getMixer().masterMeters)
    {
        cell.fastPeak.store (0.0f);
        cell.slowPeak.store (0.0f);
    }
    EXPECT_EQ (quietEnd(), 0xff545454u) << "followed the silent output";
    EXPECT_EQ (top.bar.getTimeLabel().getText(), "left alone");
    rig.getEngine().uiMode.set (UIMode::liveMixer);
    rig.renderBlocks (20);
    EXPECT_TRUE (uitest::colourNear (quietEnd(), 0xffbdff00u, 40));
    uitest::saveForReview (uitest::paintComponent (top.bar), "top-bar-meter-lit");
}

TEST_F (TopBarTest, TheOfferRuleAndTheNamesFollowTheConnectedDevices)
{
    auto& session = rig.getSession();
    auto& slots = session.deviceChannels;
    // Walks the types in order: 0 is STREAM, 1 to 4 the headphones, 5 to 7 CHAT, RECORDING and
    // MONITOR, 8 USB2. The device count is passed to the names because it decides between plain
    // HEADPHONE with up to one device and numbered names from two on.
    const auto offered = [&session] {
        juce::StringArray names;
        const int devices = session.countConnectedDevices();
        for (int type = 0; type <= 8; ++type)
            if (isMixOffered (session, type))
                names.add (mixDisplayName (static_cast<MixTypeMixora> (type), devices));
        return names.joinIntoString (",");
    };

    // Devices are counted, not inputs: two inputs of device 11 still give a plain HEADPHONE. In
    // the last row only the third headphone drops out and the fourth keeps its number, so numbers
    // follow the position and are not closed up.
    const struct
    {
        const char* name;
        std::vector<ChannelUID> uids;
        int otherMakerSlot;   // -1 none
        const char* expected;
    } cases[] = {
        { "no device", {}, -1, "STREAM,HEADPHONE,CHAT,RECORDING,MONITOR" },
        { "one device", { deviceUid (11) }, -1, "STREAM,HEADPHONE,CHAT,RECORDING,MONITOR" },
        { "two devices", { deviceUid (11), deviceUid (12) }, -1, "STREAM,HEADPHONE 1,HEADPHONE 2,CHAT,RECORDING,MONITOR" },
        { "two inputs of one device", { deviceUid (11), { { 11, 25 }, 2 } }, -1, "STREAM,HEADPHONE,CHAT,RECORDING,MONITOR" },
        { "four devices", { deviceUid (11), deviceUid (12), deviceUid (13), deviceUid (14) }, -1,
          "STREAM,HEADPHONE 1,HEADPHONE 2,HEADPHONE 3,HEADPHONE 4,CHAT,RECORDING,MONITOR" },
        // The other maker's flag on a maker's slot: the clause reads the flag of the visible channel.
        { "the third channel flagged as another maker's", { deviceUid (11), deviceUid (12), deviceUid (13), deviceUid (14) }, 2,
          "STREAM,HEADPHONE 1,HEADPHONE 2,HEADPHONE 4,CHAT,RECORDING,MONITOR" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The rows share one session, so both the uid and the flag of every slot are cleared
        // first; otherwise a shorter row would inherit devices from the one before.
        for (auto& slot : slots)
        {
            slot.uid.set ({});
            slot.isNonTalmirDevice.set (false);
        }
        for (size_t i = 0; i < c.uids.size(); ++i)
            slots[i].uid.set (c.uids[i]);
        if (c.otherMakerSlot >= 0)
            slots[(size_t) c.otherMakerSlot].isNonTalmirDevice.set (true);
        EXPECT_EQ (offered(), c.expected);
    }
    EXPECT_EQ (mixDisplayName (MixTypeMixora::usb2, 0), "USB2");
    // Valid types end at 8. A value just outside the range on either side gives a null icon, which
    // a caller has to expect.
    EXPECT_EQ (getMixIcon (9), nullptr);
    EXPECT_EQ (getMixIcon (-1), nullptr);
    EXPECT_NE (getMixIcon (8), nullptr);
}

TEST_F (TopBarTest, Usb2IsOfferedWithAConsoleAndAProduct0x55DeviceInASlot)
{
    testsupport::ScriptedHidDevice::Description d;
    d.vendorId = BuildSettings::makerVendorId;
    d.productId = 0x55;
    d.serialNumber = "USB2IN";
    rig.getHidSystem().plug (d);
    auto& hid = rig.getEngine().getHidDevices();
    // The device is found while the message loop runs, and its id is assigned then, so the test
    // waits for it and reads the id instead of assuming one.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! hid.getDeviceIds().empty(); }, 5000));
    const int id = hid.getDeviceIds().front();
    auto& session = rig.getSession();

    const struct
    {
        const char* name;
        bool console;
        bool inSlot;
        bool offered;
    } cases[] = {
        { "neither", false, false, false },
        { "a console only", true, false, false },
        { "the device only", false, true, false },
        { "both", true, true, true },
    };
    // Each row sets both conditions, an empty ChannelUID clearing the slot, so no row depends on
    // the one before. The four rows cover every combination of the two.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        session.consoleConnected.set (c.console);
        session.deviceChannels[3].uid.set (c.inSlot ? ChannelUID { { id, 4 }, 0x180 } : ChannelUID {});
        EXPECT_EQ (isMixOffered (session, 8), c.offered);
    }
}

TEST_F (TopBarTest, TheSelectorFollowsTheSessionsMixAndChannels)
{
    auto& session = rig.getSession();
    TopBar top (rig);
    auto& selector = top.bar.getMixSelector();
    EXPECT_EQ (selector.getDisplayText(), "STREAM");
    EXPECT_EQ (selector.getTooltip(), "Output mixes");

    session.selectedMix.set (MixTypeMixora::headphone1);
    EXPECT_EQ (selector.getDisplayText(), "HEADPHONE");
    // Filling the slots does not refresh the selector. Code that changes slots must call
    // channelsChanged afterwards, as below, or the old name stays on screen.
    session.deviceChannels[0].uid.set (deviceUid (11));
    session.deviceChannels[1].uid.set (deviceUid (12));
    EXPECT_EQ (selector.getDisplayText(), "HEADPHONE") << "renamed only by the channel-list signal";
    // Only the property is set and no menu window opens; the test is about the signal resetting
    // it.
    selector.menuOpen.set (true);
    session.channelsChanged();
    EXPECT_EQ (selector.getDisplayText(), "HEADPHONE 1");
    EXPECT_FALSE (selector.menuOpen.get()) << "a channel change closes the menu";
}

TEST_F (TopBarTest, TheSettingsButtonAndTheBadgeSendTheirOptions)
{
    TopBar top (rig);
    click (top.bar.getSettingsButton());
    auto& badge = top.bar.getNewMicrophonesIcon();
    // A release built by hand that names the badge as its component. It is passed to the bar's own
    // mouseUp, which has to recognise the badge from the event and send its option.
    const juce::MouseEvent up (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &badge,
                               &badge, juce::Time::getCurrentTime(), { 5.0f, 5.0f }, juce::Time::getCurrentTime(), 1, false);
    top.bar.mouseUp (up);
    // The order matters: 2 from the settings button, clicked first, then 1 from the badge.
    EXPECT_EQ (top.options, (std::vector<int> { 2, 1 }));

    // The badge: a plus for one microphone, the number otherwise.
    const auto painted = [&badge] (int count) {
        badge.count.set (count);
        return uitest::paintComponent (badge);
    };
    // The badge is 20 by 20, so (7, 10) and (10, 7) lie on the two arms of a plus centred at (10,
    // 10), while (3, 10) is beyond the arm but still on the disc.
    const auto plus = painted (1), zero = painted (0), two = painted (2);
    EXPECT_EQ (uitest::pixel (plus, 7, 10), 0xffffffffu);
    EXPECT_EQ (uitest::pixel (plus, 10, 7), 0xffffffffu);
    EXPECT_TRUE (uitest::colourNear (uitest::pixel (plus, 3, 10), 0xffe44545u, 4)) << "the red disc";
    const auto differ = [] (const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (uitest::pixel (a, x, y) != uitest::pixel (b, x, y))
                    return true;
        return false;
    };
    // All three pairs are compared: zero against two shows that the number itself is drawn, and
    // zero against plus that zero is not treated like one.
    EXPECT_TRUE (differ (zero, two));
    EXPECT_TRUE (differ (zero, plus));
    EXPECT_TRUE (differ (two, plus));
}

TEST_F (TopBarTest, TheNewMicrophonesListEmptiesItselfAsTheTopBarAndTheSessionSay)
{
    TopBar top (rig);
    auto& popover = top.bar.getNewMicrophonesPopover();
    auto& session = rig.getSession();
    int changes = 0;
    // Counts the change signals. The set below raises it to 1, and removing the unlisted device 99
    // must leave it there.
    sigslot::scoped_connection counter = popover.newMicrophones.changed.connect ([&] (const std::vector<ChannelUID>&) { ++changes; });

    popover.newMicrophones.set ({ deviceUid (21), deviceUid (22) });
    rig.getEngine().getHidDevices().deviceRemoved (99);
    EXPECT_EQ (changes, 1) << "an unlisted device changes nothing";
    rig.getEngine().getHidDevices().deviceRemoved (21);
    EXPECT_EQ (popover.newMicrophones.get(), (std::vector<ChannelUID> { deviceUid (22) }));

    // A channel change drops only microphones that now have a slot. Device 23 taking slot 0 leaves
    // 22 listed; once 22 sits in slot 1, the list is empty.
    session.deviceChannels[0].uid.set (deviceUid (23));
    session.channelsChanged();
    EXPECT_EQ (popover.newMicrophones.get().size(), 1u) << "the listed microphone has no slot yet";
    session.deviceChannels[1].uid.set (deviceUid (22));
    session.channelsChanged();
    EXPECT_TRUE (popover.newMicrophones.get().empty());

    popover.newMicrophones.set ({ deviceUid (24) });
    top.assignmentShown.set (true);
    EXPECT_TRUE (popover.newMicrophones.get().empty()) << "the assignment window clears it";

    // Device 25 is in no slot, so the slot rule cannot be what empties the list here; the start of
    // the take has to do it, and hide the badge as well.
    popover.newMicrophones.set ({ deviceUid (25) });
    top.bar.getNewMicrophonesIcon().setVisible (true);
    rig.addVirtualChannel (MixerChannelTypeMixora::music);
    click (top.bar.getRecordButton());
    ASSERT_EQ (rig.getRecorder().recordState.get(), State::recording);
    EXPECT_TRUE (popover.newMicrophones.get().empty()) << "a take clears it";
    EXPECT_FALSE (top.bar.getNewMicrophonesIcon().isVisible());
    click (top.bar.getRecordButton());

    // Its own paint: the gold tile with the white plus.
    const auto image = uitest::paintComponent (popover);
    EXPECT_EQ (uitest::pixel (image, 2, 2), 0xffaf9763u);
    EXPECT_EQ (uitest::pixel (image, 36, 19), 0xffffffffu);
}
