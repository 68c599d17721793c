// The bottom bar on the rig's real engine and settings file: its layout, the monitor device list and
// the stored device, the mix combos' texts and enablement, and the mute buttons.
#include "ViewRig.h"

#include <ui/main/Bottom.h>
#include <ui/widgets/CircledButton.h>

#include <support/ToolResult.h>

#include <gtest/gtest.h>

namespace
{
// Handed to the fake card as its key, while the stored setting and the combo use the card's
// display name, so the two strings are not interchangeable.
const juce::String speakersKey = "/sys/devices/fake/desk-speakers";
// What the device list calls the card.
constexpr const char* speakers = "Desk Speakers, USB Audio";

/** The value the settings file on disk holds for key, read by python's own XML reader. */
juce::String storedValue (const juce::File& file, const juce::String& key)
{
    // The script prints "=" in front of the value, so trim() takes off the line end but leaves
    // blanks at the start of the value alone. A key that is missing prints nothing and comes back
    // as an empty string, just as an empty value does.
    const auto result = testsupport::runTool ({ "/usr/bin/python3", "-c",
                                                "import sys, xml.etree.ElementTree as E\n"
                                                "for v in E.parse(sys.argv[1]).getroot().iter('VALUE'):\n"
                                                "    if v.get('name') == sys.argv[2]: print('=' + v.get('val'))\n",
                                                file.getFullPathName(), key });
    // A file that is missing or can't be parsed makes python exit with an error. The marker text
    // matches none of the expected values, so a caller that polls simply tries again.
    return result.exitCode == 0 ? result.output.trim().fromFirstOccurrenceOf ("=", false, false) : "<unreadable>";
}

uitest::ViewRig::Options withSpeakersAndStoredDevice (const juce::String& stored)
{
    // The options outlive this call, so the hook holds its own copy of the name.
    uitest::ViewRig::Options options;
    options.prepare = [stored] (uitest::ViewRig& r) {
        r.getCards().addCard (0, "Desk Speakers", speakersKey, 0, 2);
        r.getSettings().outputDevice.set (stored);
    };
    return options;
}

struct BottomBar
{
    // Built after the rig in each test and therefore destroyed before it, while the session, the
    // settings and the engine it was given still exist.
    explicit BottomBar (uitest::ViewRig& r) : bar (r.getSession(), r.getEngine().getAudioIODevices(), r.getSettings(), r.getEngine().uiMode)
    {
        // The bounds expected in the layout test are measured against this size: the device combo
        // there ends at 779 + 196 = 975, 15 px short of the right edge.
        bar.setBounds (0, 0, 990, 76);
    }

    Bottom bar;
};
} // namespace

TEST (BottomBar, AStoredDeviceThatIsGoneIsErasedFromTheFileAndOneThatIsThereStays)
{
    // The first stored name matches no item, so the selection falls back to "No Output Selected"
    // and the monitor mix is disabled. The second matches the only card, which is the item with id
    // 2.
    const struct
    {
        const char* name;
        const char* stored;
        int selectedId;
        const char* afterwards;
        bool monitorMixEnabled;
    } cases[] = {
        { "gone", "Unplugged Card", Bottom::noOutputItemId, "", false },
        { "present", speakers, 2, speakers, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        uitest::ViewRig rig (withSpeakersAndStoredDevice (c.stored));
        const auto file = rig.getHome().settingsFile();
        {
            // The bar lives only in this block. It is gone before the wait for the file, so the
            // save has to come from the rig's settings alone.
            BottomBar bottom (rig);
            auto& devices = bottom.bar.getDeviceCombo();
            // The "no output" entry and the one fake card. The checks below read both items, so a
            // different count ends the test here.
            ASSERT_EQ (devices.getNumItems(), 2);
            EXPECT_EQ (devices.getItemText (0), "No Output Selected");
            EXPECT_EQ (devices.getItemText (1), speakers);

            // The asynchronous change of the rebuild stores the selection as it then stands.
            testsupport::runMessageLoopFor (100);
            EXPECT_EQ (devices.getSelectedId(), c.selectedId);
            EXPECT_EQ (rig.getSettings().outputDevice.get(), c.afterwards);
            EXPECT_EQ (bottom.bar.getMonitorMixCombo().isEnabled(), c.monitorMixEnabled);
            // A disabled combo is drawn at half alpha. JUCE keeps alpha in eight bits, so 0.5 does
            // not come back exactly and needs the tolerance.
            EXPECT_NEAR (bottom.bar.getMonitorMixCombo().getAlpha(), c.monitorMixEnabled ? 1.0f : 0.5f, 0.01f);
        }
        // The file saves itself a few seconds after the last change.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return file.existsAsFile() && storedValue (file, "OutputDevice") == c.afterwards; },
                                                       20000))
            << storedValue (file, "OutputDevice");
    }
}

TEST (BottomBar, ChoosingADeviceStoresItsNameAndNoOutputStoresNothing)
{
    uitest::ViewRig rig (withSpeakersAndStoredDevice ({}));
    BottomBar bottom (rig);
    // Lets the delayed change from filling the list arrive first. Otherwise it could store the
    // selection in the middle of the steps below and be taken for the effect of a choice.
    testsupport::runMessageLoopFor (50);
    auto& devices = bottom.bar.getDeviceCombo();
    // With the synchronous notification the listeners run inside this call, so the setting can be
    // checked on the next line without running the message loop.
    devices.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (rig.getSettings().outputDevice.get(), speakers);
    EXPECT_TRUE (bottom.bar.getMonitorMixCombo().isEnabled());
    devices.setSelectedId (Bottom::noOutputItemId, juce::sendNotificationSync);
    EXPECT_EQ (rig.getSettings().outputDevice.get(), "");
    EXPECT_FALSE (bottom.bar.getMonitorMixCombo().isEnabled()) << "no monitor device, no monitor mix";

    // The opposite direction: the setting is written directly, and the combo has to follow within
    // the call.
    rig.getSettings().outputDevice.set (speakers);
    EXPECT_EQ (devices.getSelectedId(), 2) << "a change made elsewhere is shown";
}

TEST (BottomBar, TheControlsSitWhereTheLayoutPutsThem)
{
    uitest::ViewRig rig;
    BottomBar bottom (rig);
    auto& bar = bottom.bar;
    // The bounds are compared exactly, in the bar's own coordinates. Both halves leave 9 px
    // between mute button and mix combo: 178 + 41 = 219 against 228, and 523 + 41 = 564 against
    // 573.
    const struct
    {
        const char* name;
        juce::Component& child;
        juce::Rectangle<int> bounds;
    } cases[] = {
        { "headphone mute", bar.getHeadphoneMuteButton(), { 178, 18, 41, 41 } },
        { "headphone mix", bar.getHeadphoneMixCombo(), { 228, 23, 197, 29 } },
        { "monitor mute", bar.getMonitorMuteButton(), { 523, 18, 41, 41 } },
        { "monitor mix", bar.getMonitorMixCombo(), { 573, 23, 196, 29 } },
        { "monitor device", bar.getDeviceCombo(), { 779, 23, 196, 29 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.child.getBounds(), c.bounds);
    }
}

TEST (BottomBar, TheMixCombosReadPlaybackListenOrTheMix)
{
    // The monitor combo can only be enabled with a monitor device selected, so the rows that
    // expect it enabled need the speakers stored and present.
    uitest::ViewRig rig (withSpeakersAndStoredDevice (speakers));
    auto& session = rig.getSession();
    auto& mode = rig.getEngine().uiMode;
    BottomBar bottom (rig);
    auto& headphones = bottom.bar.getHeadphoneMixCombo();
    auto& monitor = bottom.bar.getMonitorMixCombo();
    testsupport::runMessageLoopFor (50);

    // The recordings view wins over listening: both combos read PLAYBACK. While listening in the
    // mixer view the headphones read LISTEN, but the monitor does so only when it carries the
    // first headphone mix; with another mix it keeps its own text and stays usable.
    const struct
    {
        const char* name;
        UIMode page;
        bool listening;
        MixTypeMixora monitorMix;
        const char* headphoneText;
        bool headphoneEnabled;
        const char* monitorText;
        bool monitorEnabled;
    } cases[] = {
        { "mixer view", UIMode::liveMixer, false, MixTypeMixora::monitor, "HEADPHONE", true, "MONITOR", true },
        { "listening, monitor on the first headphone mix", UIMode::liveMixer, true, MixTypeMixora::headphone1, "LISTEN", false, "LISTEN", false },
        { "listening, another monitor mix", UIMode::liveMixer, true, MixTypeMixora::chat, "LISTEN", false, "CHAT", true },
        { "recordings view", UIMode::recordings, false, MixTypeMixora::chat, "PLAYBACK", false, "PLAYBACK", false },
        { "recordings view while listening", UIMode::recordings, true, MixTypeMixora::headphone1, "PLAYBACK", false, "PLAYBACK", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The rows share one bar and the three properties change one after another, so the combos
        // pass through mixed states. Only the state after the last of them has to match the row.
        mode.set (c.page);
        session.anySolo.set (c.listening);
        session.monitorMix.set (c.monitorMix);
        EXPECT_EQ (headphones.getText(), c.headphoneText);
        EXPECT_EQ (headphones.isEnabled(), c.headphoneEnabled);
        EXPECT_EQ (monitor.getText(), c.monitorText);
        EXPECT_EQ (monitor.isEnabled(), c.monitorEnabled);
        // LISTEN and PLAYBACK are not items of the list. JUCE reports id 0 for a text that belongs
        // to no item, so a zero id must go together with exactly these two texts.
        EXPECT_EQ (headphones.getSelectedId() == 0, juce::String (c.headphoneText) == "LISTEN" || juce::String (c.headphoneText) == "PLAYBACK");
    }

    // A headphone mix chosen elsewhere moves the selection and nothing else.
    mode.set (UIMode::liveMixer);
    session.anySolo.set (true);
    session.monitorMix.set (MixTypeMixora::monitor);
    session.listenMix.set (MixTypeMixora::chat);
    // CHAT has id 6 in the list, so the new choice is visible at once, before listening ends.
    EXPECT_EQ (headphones.getSelectedId(), 6);
    EXPECT_FALSE (headphones.isEnabled()) << "still disabled while listening";
    session.anySolo.set (false);
    EXPECT_EQ (headphones.getText(), "CHAT");

    // The user's choice reaches the session; the mix already chosen sets nothing.
    int changes = 0;
    sigslot::scoped_connection counter = session.monitorMix.changed.connect ([&] (MixTypeMixora) { ++changes; });
    // The monitor mix was set to MONITOR above, so id 1, STREAM, is a real change and counts once.
    // The direct call to comboBoxChanged then repeats the same choice, and the count has to stay
    // at 1.
    monitor.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (session.monitorMix.get(), MixTypeMixora::stream);
    bottom.bar.comboBoxChanged (&monitor);
    EXPECT_EQ (changes, 1);
    headphones.setSelectedId (7, juce::sendNotificationSync);
    EXPECT_EQ (session.listenMix.get(), MixTypeMixora::recording);
}

TEST (BottomBar, TheMixListsFollowTheConnectedDevices)
{
    uitest::ViewRig rig;
    auto& session = rig.getSession();
    BottomBar bottom (rig);
    // Writes each item as id:text, so that a shifted id fails the comparison even when the texts
    // are right.
    const auto items = [] (juce::ComboBox& combo) {
        juce::StringArray names;
        for (int i = 0; i < combo.getNumItems(); ++i)
            names.add (juce::String (combo.getItemId (i)) + ":" + combo.getItemText (i));
        return names.joinIntoString (",");
    };
    // The ids belong to the mixes and not to the row in the list: CHAT stays 6 and MONITOR 8
    // however many headphone entries stand before them.
    EXPECT_EQ (items (bottom.bar.getHeadphoneMixCombo()), "1:STREAM,2:HEADPHONE,6:CHAT,7:RECORDING,8:MONITOR");
    session.deviceChannels[0].uid.set ({ { 11, 25 }, 1 });
    session.deviceChannels[1].uid.set ({ { 12, 25 }, 1 });
    // Raised by hand once both uids are in place, so the lists checked next have two devices to
    // count. The single HEADPHONE entry becomes HEADPHONE 1 and a second one appears with id 3.
    session.channelsChanged();
    EXPECT_EQ (items (bottom.bar.getMonitorMixCombo()), "1:STREAM,2:HEADPHONE 1,3:HEADPHONE 2,6:CHAT,7:RECORDING,8:MONITOR");
    // The selected entry keeps id 2 but has a new name, and the text shown in the closed combo
    // must change with it.
    EXPECT_EQ (bottom.bar.getHeadphoneMixCombo().getText(), "HEADPHONE 1");
}

TEST (BottomBar, AMuteButtonShowsTheOutputAudibleAndAClickFlipsTheSessionsFlag)
{
    uitest::ViewRig rig;
    auto& session = rig.getSession();
    BottomBar bottom (rig);
    // The toggle state is the opposite of the mute flag, and the tooltip names what the next click
    // would do: "Mute" while audible, "Unmute" while muted.
    const struct
    {
        const char* name;
        CircledButton& button;
        LocalProperty<bool>& muted;
        const char* muteTip;
        const char* unmuteTip;
    } cases[] = {
        { "headphones", bottom.bar.getHeadphoneMuteButton(), session.headphoneMute, "Mute headphone output", "Unmute headphone output" },
        { "monitor", bottom.bar.getMonitorMuteButton(), session.monitorMute, "Mute monitor output", "Unmute monitor output" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_TRUE (c.button.getToggleState()) << "audible";
        EXPECT_EQ (c.button.getTooltip(), c.muteTip);
        // triggerClick only posts the click, so the flag changes once the message loop runs.
        c.button.triggerClick();
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return c.muted.get(); }, 2000));
        EXPECT_FALSE (c.button.getToggleState());
        EXPECT_EQ (c.button.getTooltip(), c.unmuteTip);
        // Clearing the flag in the session, without a click, has to bring the button back as well.
        c.muted.set (false);
        EXPECT_TRUE (c.button.getToggleState());
    }
}
