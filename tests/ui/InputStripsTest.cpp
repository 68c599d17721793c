// The system and other-maker strips on the rig's real engine: what selecting a system strip changes,
// the other-maker strip's device and channel menus over fake cards, and a channel choice that reaches
// the real capture of a card, the mixer input and the session file.
#include "UiImages.h"
#include "ViewRig.h"

#include <engine/AggregateDeviceFifo.h>
#include <session/ProductFolders.h>
#include <session/SessionFile.h>
#include <ui/main/InputChannelMasks.h>
#include <ui/main/NonTalmirStrip.h>

#include <support/NullPcms.h>
#include <support/ToolResult.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using uitest::pixel;
using Type = MixerChannelTypeMixora;

// The using-declarations republish the base strip's panels as public, so a test can read
// visibility, bounds and enabled state straight from the strip under test.
struct SystemStripProbe : SystemStrip
{
    using SystemStrip::SystemStrip;
    using SystemStrip::detailsPanel;
    using SystemStrip::inputLevelPanel;
    using SystemStrip::inputMeterPanel;
};

struct NonTalmirProbe : NonTalmirStrip
{
    using NonTalmirStrip::NonTalmirStrip;
    using NonTalmirStrip::channelsLabel;
    using NonTalmirStrip::channelsSelector;
    using NonTalmirStrip::deviceLabel;
    using NonTalmirStrip::deviceSelector;
    using NonTalmirStrip::detailsPanel;
    using NonTalmirStrip::inputLevelPanel;
    using NonTalmirStrip::nameLabel;
};

// These strings are the keys the fake cards are added under and the values a channel stores in
// nonTalmirDeviceUID; a strip finds its device by matching the two.
const juce::String keyDuo = "/sys/devices/usb1/1-1", keySolo = "/sys/devices/usb1/1-2", keyLine = "/sys/devices/usb1/1-3";

/** The menu as lines: each item's text, its id, "ticked" and "(off)" where they apply; a submenu's items
    indented under it. */
juce::StringArray describe (const juce::PopupMenu& menu, const juce::String& indent = {})
{
    juce::StringArray lines;
    // The iterator walks one level, so nested menus are reached by the recursive call at the end
    // of the loop.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        auto line = indent + item.text;
        // A submenu's heading is printed without an id, because picking it chooses nothing: "Mono"
        // stands alone while its child reads "  CH 1 #1".
        if (item.subMenu == nullptr)
            line << " #" << item.itemID;
        if (item.isTicked)
            line << " ticked";
        if (! item.isEnabled)
            line << " (off)";
        lines.add (line);
        // The children follow their heading directly with two more spaces of indent, so a flat
        // list comparison also checks the nesting.
        if (item.subMenu != nullptr)
            lines.addArray (describe (*item.subMenu, indent + "  "));
    }
    return lines;
}

// One number serves twice: slot picks the session's device channel and, cast to Type, the mixer
// input whose meters the strip shows. The tests that read Type::mic1 therefore build their strip
// for slot 0.
std::unique_ptr<NonTalmirProbe> makeOtherStrip (uitest::ViewRig& rig, int slot)
{
    auto& session = rig.getSession();
    const auto type = static_cast<Type> (slot);
    auto strip = std::make_unique<NonTalmirProbe> (session.deviceChannels[static_cast<size_t> (slot)], MeterLevels (rig.getMixer().getInputMeters (type)),
                                                   rig.getMixer(), rig.getRecorder(), session, slot, rig.getEngine().getAudioIODevices());
    strip->setSize (Strip::stripWidth, 420);
    return strip;
}

/** Ticks the aggregate device's clock through blocks of its own period, as its thread would. */
struct ClockDriver
{
    // The first pass gives the device a starting time before a block is asked for. The body runs
    // after the member initialisers, so now already holds its value although it is declared below.
    explicit ClockDriver (AggregateDevice& d) : device (d) { device.clockPass (now); }

    void tick (int blocks)
    {
        // Time is counted in units of 100 ns, 10,000,000 to the second. A block of 480 frames at
        // 48 kHz gives 480 * 10,000,000 / 48000 = 100,000 units, or 10 ms. The cast comes first
        // because that product, 4.8 billion, would overflow a 32-bit int.
        const auto period = static_cast<std::int64_t> (device.getBlockSize()) * 10'000'000 / 48000;
        for (int i = 0; i < blocks; ++i)
        {
            // The time moves before the pass and is kept between calls, so a later tick() carries
            // on from where the last one stopped and the device never sees time stand still or go
            // back.
            now += period;
            device.clockPass (now);
        }
    }

    AggregateDevice& device;
    std::int64_t now = 1'000'000'000;
};
} // namespace

TEST (SystemStrip, SelectingShowsTheDetailsAndMetersTheInputItselfDeselectingUndoesIt)
{
    uitest::ViewRig rig;
    auto& mixer = rig.getMixer();
    auto& channel = rig.addVirtualChannel (Type::music);
    SystemStripProbe strip (channel, MeterLevels (mixer.getInputMeters (Type::music)), mixer, rig.getRecorder(), rig.getSession(), 9);
    strip.setSize (Strip::stripWidth, 420);

    // Folds the mixer's meter source, the panel's visibility and the two active flags into one
    // string, so a single comparison catches a part that failed to switch with the others. Source
    // 0 meters the input itself and source 1 is the deselected state.
    const auto state = [&] {
        return juce::String (mixer.getMeterSource (Type::music)) + (strip.detailsPanel.isVisible() ? " shown" : " hidden")
               + (strip.inputMeterPanel.active.get() ? " meter" : "") + (strip.inputLevelPanel.active.get() ? " gain" : "");
    };
    EXPECT_EQ (state(), "1 hidden");

    strip.selected.set (true);
    EXPECT_EQ (state(), "0 shown meter gain");
    // The panel takes the lower part of the 420 px strip, 140 + 280 = 420, at its full width. The
    // next two rectangles are relative to the panel and centred in it: 19 + 110 + 19 = 148.
    EXPECT_EQ (strip.detailsPanel.getBounds(), juce::Rectangle<int> (0, 140, 148, 280));
    EXPECT_EQ (strip.inputMeterPanel.getBounds(), juce::Rectangle<int> (19, 0, 110, 15));
    EXPECT_EQ (strip.inputLevelPanel.getBounds(), juce::Rectangle<int> (19, 15, 110, 70));

    // A tone into the music endpoint lights the input meter from its quiet end.
    strip.pollLevels();
    // The sampled point is in strip coordinates: the meter starts at x = 19 and y = 140 + 0, so
    // (22, 141) lies 3 px in from its left end and 1 px down.
    const auto dark = uitest::paintComponent (strip);
    EXPECT_EQ (pixel (dark, 22, 141), 0xff3f4245u) << "unlit";
    // The signal has to be rendered through the engine first and polled afterwards; the strip's
    // picture follows the levels fetched by pollLevels(), so painting without the poll would show
    // the old state.
    rig.signal = uitest::ViewRig::tone (9, 440.0, 0.5f);
    rig.renderBlocks (30);
    strip.pollLevels();
    const auto lit = uitest::paintComponent (strip);
    EXPECT_TRUE (uitest::colourNear (pixel (lit, 22, 141), 0xffbdff00u, 8)) << juce::String::toHexString (pixel (lit, 22, 141));
    EXPECT_EQ (pixel (lit, 10, 300), 0xff262626u) << "the details panel over the fader";

    strip.selected.set (false);
    EXPECT_EQ (state(), "1 hidden");

    // A strip that goes while selected gives the channel's meter back to its send.
    {
        // A second strip on the same channel, still selected when the scope ends. Its destructor
        // has to put the source back to 1; otherwise the mixer would go on metering the input with
        // no selected strip left to show it.
        SystemStripProbe other (channel, MeterLevels (mixer.getInputMeters (Type::music)), mixer, rig.getRecorder(), rig.getSession(), 9);
        other.selected.set (true);
        EXPECT_EQ (mixer.getMeterSource (Type::music), 0);
    }
    EXPECT_EQ (mixer.getMeterSource (Type::music), 1);
}

namespace
{
// Gives each test a fresh rig with three fake cards, of two, one and two capture channels, and a
// session with two generic channels in slots 0 and 1. Slot 0 plays the rival that may hold
// channels, slot 1 the one under test.
class OtherMakerMenus : public testing::Test
{
protected:
    OtherMakerMenus()
        : rig (uitest::ViewRig::Options { true, false, [] (uitest::ViewRig& r) {
                                               r.getCards().addCard (0, "Duo Interface", keyDuo, 2, 2);
                                               r.getCards().addCard (1, "Solo Mic", keySolo, 1, 0);
                                               r.getCards().addCard (2, "Line Box", keyLine, 2, 0);
                                           },
                                           {} })
    {
        auto& session = rig.getSession();
        // Both channels are asked for with the same generic uid; the table test later expects slot
        // 1 to carry genericUid (1).
        session.addChannel (MixoraSession::genericUid (0));
        session.addChannel (MixoraSession::genericUid (0));
        // Connected after the channels are added, so whatever the session emits while they are set
        // up is not counted.
        setupSignals = session.channelSetupChanged.connect ([this] { ++signals; });
    }

    MixoraSession::AudioDeviceChannel& slot (int i) { return rig.getSession().deviceChannels[static_cast<size_t> (i)]; }

    // Writes a device and mask straight into the channel, as stored settings would, without going
    // through a menu. An empty key stands for no device and gives a count of 0; a key that matches
    // no card, such as "/sys/devices/gone", still gets 2.
    void assign (int i, const juce::String& key, std::uint32_t mask)
    {
        auto& c = slot (i);
        c.nonTalmirChannelsMask.set (mask);
        c.numDeviceChannels.set (key == keySolo ? 1 : key.isEmpty() ? 0 : 2);
        // A deliberately stale name: a test can tell whether the strip replaced it with the
        // system's name or left it alone.
        c.nonTalmirDeviceName.set (key.isEmpty() ? juce::String() : "Named earlier");
        // The uid goes last, so anything that reacts to a new device already finds the mask, count
        // and stored name that belong to it.
        c.nonTalmirDeviceUID.set (key);
    }

    // Members are destroyed in reverse order, so the connection is cut before the counter it
    // increments and the session it listens to are gone.
    uitest::ViewRig rig;
    int signals = 0;
    sigslot::scoped_connection setupSignals;
};
} // namespace

TEST_F (OtherMakerMenus, MasksMenusAndChoices)
{
    // The menus number their items differently. A channel item's id is its mask: 1 for CH 1, 2 for
    // CH 2, 3 for the pair. A listed device's id is its place in the list plus 2, and the present
    // device takes id 1 and moves to the top. With Solo Mic present the ids run 1, 2, 4, its own 3
    // being left out.
    enum class Menu { device, channels };
    struct Assign
    {
        juce::String key;
        // Bit n stands for channel n + 1, so 3 is channels 1 and 2. Bits held by the other slot on
        // the same device are greyed out, and so is a pair that includes one of them.
        std::uint32_t mask;
    };
    const struct Case
    {
        const char* label;
        Assign first, second;   // slots 0 and 1; the second's strip is the one tested
        Menu menu;
        std::vector<const char*> items;
        int choice;             // 0: none made
        std::uint32_t mask;     // the second's after the choice
        const char* shown;      // its channels field
        const char* key;        // its device
        // How many times channelSetupChanged fires for the choice alone. Choosing the same mask
        // again counts 1, while choosing the present device counts 0.
        int signals;
    } cases[] = {
        { "the other channel holds channel 1 of the same device",
          { keyDuo, 1 }, { keyDuo, 0 }, Menu::channels,
          { "Mono", "  CH 1 #1 (off)", "  CH 2 #2", "Stereo (off)", "  CH 1 & CH 2 #3 (off)" },
          2, 2, "CH 2", "/sys/devices/usb1/1-1", 1 },
        { "the same mask chosen again still sets the audio up again",
          { keyDuo, 1 }, { keyDuo, 2 }, Menu::channels,
          { "Mono", "  CH 1 #1 (off)", "  CH 2 #2", "Stereo (off)", "  CH 1 & CH 2 #3 (off)" },
          2, 2, "CH 2", "/sys/devices/usb1/1-1", 1 },
        { "a one-channel device has no stereo submenu",
          { {}, 0 }, { keySolo, 0 }, Menu::channels,
          { "Mono", "  CH 1 #1" },
          1, 1, "CH 1", "/sys/devices/usb1/1-2", 1 },
        { "a device that is not listed offers nothing",
          { {}, 0 }, { "/sys/devices/gone", 0 }, Menu::channels,
          { "Mono (off)" },
          0, 0, "Select channels", "/sys/devices/gone", 0 },
        { "a device whose channels are all taken is disabled",
          { keyDuo, 3 }, { {}, 0 }, Menu::device,
          { "Duo Interface, USB Audio #2 (off)", "Solo Mic, USB Audio #3", "Line Box, USB Audio #4" },
          0, 0, "Select channels", "", 0 },
        { "choosing the present device (item 1) changes nothing",
          { {}, 0 }, { keyDuo, 2 }, Menu::device,
          { "Duo Interface, USB Audio #1 ticked", "Solo Mic, USB Audio #3", "Line Box, USB Audio #4" },
          1, 2, "CH 2", "/sys/devices/usb1/1-1", 0 },
        { "a free two-channel device gives its first pair",
          { {}, 0 }, { keySolo, 1 }, Menu::device,
          { "Solo Mic, USB Audio #1 ticked", "Duo Interface, USB Audio #2", "Line Box, USB Audio #4" },
          2, 3, "CH 1 & CH 2", "/sys/devices/usb1/1-1", 1 },
        { "a one-channel device gives its channel",
          { {}, 0 }, { {}, 0 }, Menu::device,
          { "Duo Interface, USB Audio #2", "Solo Mic, USB Audio #3", "Line Box, USB Audio #4" },
          3, 1, "CH 1", "/sys/devices/usb1/1-2", 1 },
        { "a device whose first channel is taken gives none",
          { keyLine, 1 }, { {}, 0 }, Menu::device,
          { "Duo Interface, USB Audio #2", "Solo Mic, USB Audio #3", "Line Box, USB Audio #4" },
          4, 0, "Select channels", "/sys/devices/usb1/1-3", 1 },
    };

    // The cases share one rig and one session. Both slots are assigned anew each time, so no case
    // depends on the mask or device the previous one left; the channel's name is not reset, which
    // is why it is read again before each choice.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        assign (0, c.first.key, c.first.mask);
        assign (1, c.second.key, c.second.mask);
        // Built after the slots are assigned, so the checks below also cover how a new strip
        // starts from stored settings.
        auto strip = makeOtherStrip (rig, 1);
        // A copy of the list, used for both building the menu and making the choice: device ids
        // are positions in it, so the two must see the same order.
        const auto devices = rig.getEngine().getAudioIODevices().inputDevices;
        // An empty key matches no entry, so a channel without a device counts as unlisted, just
        // like one whose card has gone. In both states the channel and gain controls are disabled,
        // but the device field stays usable so that a device can be picked.
        const bool listed = std::any_of (devices.begin(), devices.end(), [&] (const auto& e) { return e.key == c.second.key; });
        EXPECT_EQ (strip->channelsSelector.isEnabled(), listed);
        EXPECT_EQ (strip->channelsLabel.isEnabled(), listed);
        EXPECT_EQ (strip->inputLevelPanel.isEnabled(), listed);
        EXPECT_TRUE (strip->deviceSelector.isEnabled());

        const auto menu = c.menu == Menu::device ? strip->deviceSelector.buildMenu (devices) : strip->channelsSelector.buildMenu (devices);
        juce::StringArray expected;
        for (const auto* item : c.items)
            expected.add (item);
        EXPECT_EQ (describe (menu), expected) << describe (menu).joinIntoString ("\n");

        // Read after the assignments and the strip's construction, so the difference taken below
        // belongs to the choice and not to the preparation.
        const auto before = signals;
        const auto name = slot (1).name.get();
        if (c.choice != 0)
        {
            // choose() is handed the id a menu would have returned, which tests the outcome
            // without opening a window. The device selector also needs the list to turn its id
            // into a device.
            if (c.menu == Menu::device)
                strip->deviceSelector.choose (c.choice, devices);
            else
                strip->channelsSelector.choose (c.choice);
        }
        EXPECT_EQ (slot (1).nonTalmirChannelsMask.get(), c.mask);
        EXPECT_EQ (strip->channelsSelector.getShownText(), c.shown);
        EXPECT_EQ (slot (1).nonTalmirDeviceUID.get(), c.key);
        EXPECT_EQ (signals - before, c.signals);
        EXPECT_EQ (slot (1).uid.get(), MixoraSession::genericUid (1)) << "the uid keeps its bitmap";

        // A device choice names the channel and the field after the system's device.
        if (c.menu == Menu::device && c.signals == 1)
        {
            // The result is dereferenced without an end check, so a row that reaches this point
            // must name one of the fixture's cards in key.
            const auto& entry = *std::find_if (devices.begin(), devices.end(), [&] (const auto& e) { return e.key == c.key; });
            EXPECT_EQ (slot (1).name.get(), entry.name);
            EXPECT_EQ (slot (1).nonTalmirDeviceName.get(), entry.name);
            EXPECT_EQ (slot (1).numDeviceChannels.get(), entry.channels);
            EXPECT_EQ (strip->deviceSelector.getShownText(), entry.name);
            EXPECT_TRUE (strip->channelsSelector.isEnabled());
        }
        else
        {
            EXPECT_EQ (slot (1).name.get(), name);
        }
    }

    // 5 is binary 101, so bits 0 and 2 give channels 1 and 3: the text lists the set bits and does
    // not assume neighbours. The top bit, 0x80000000, gives channel 32, and an empty mask gives
    // the prompt.
    EXPECT_EQ (InputChannelMasks::text (5), "CH 1 & CH 3");
    EXPECT_EQ (InputChannelMasks::text (3), "CH 1 & CH 2");
    EXPECT_EQ (InputChannelMasks::text (0x80000000u), "CH 32");
    EXPECT_EQ (InputChannelMasks::text (0), "Select channels");
}

TEST_F (OtherMakerMenus, TheStripsOwnTextsPictureAndFields)
{
    assign (1, {}, 0);
    slot (1).name.set ({});
    auto strip = makeOtherStrip (rig, 1);
    EXPECT_EQ (strip->nameLabel.getText(), "Audio Device") << "an empty name";
    EXPECT_EQ (strip->deviceLabel.getText(), "Input device");
    EXPECT_EQ (strip->channelsLabel.getText(), "Channels");
    EXPECT_EQ (strip->deviceSelector.getShownText(), "Select device");
    EXPECT_EQ (strip->channelsSelector.getShownText(), "Select channels");
    // The strip already exists here, so the label has to follow the channel's property instead of
    // keeping the text it was built with.
    slot (1).name.set ("Desk");
    EXPECT_EQ (strip->nameLabel.getText(), "Desk");

    // A device chosen elsewhere shows under the system's present name, which the channel keeps.
    assign (1, keyLine, 1);
    // assign() stored "Named earlier" just before setting the uid; finding the system's name in
    // both the field and the channel shows that the strip looked the key up and wrote the result
    // back.
    EXPECT_EQ (strip->deviceSelector.getShownText(), "Line Box, USB Audio");
    EXPECT_EQ (slot (1).nonTalmirDeviceName.get(), "Line Box, USB Audio");
    EXPECT_TRUE (strip->channelsSelector.isEnabled());
    assign (1, "/sys/devices/gone", 1);
    EXPECT_EQ (strip->deviceSelector.getShownText(), "Named earlier") << "a device not listed keeps its stored name";
    EXPECT_FALSE (strip->channelsSelector.isEnabled());

    // Selecting shows the details panel that holds the two fields, whose bounds are centred in its
    // width: 20 + 108 + 20 = 148.
    strip->selected.set (true);
    EXPECT_EQ (strip->deviceSelector.getBounds(), juce::Rectangle<int> (20, 104, 108, 20));
    EXPECT_EQ (strip->channelsSelector.getBounds(), juce::Rectangle<int> (20, 160, 108, 20));

    const auto field = uitest::paintComponent (strip->deviceSelector);
    EXPECT_EQ (pixel (field, 2, 2), 0xff000000u);
    // Looks for at least one matching pixel in each area instead of fixed points, as the exact
    // shape of glyphs and smoothed lines depends on the font rendering. Columns 99 to 105 belong
    // to the chevron and 9 to 98 to the text; on the black field the lowest byte, blue, is enough
    // to measure the white line's brightness.
    bool chevron = false, text = false;
    for (int y = 0; y < 20; ++y)
    {
        for (int x = 99; x < 106; ++x)
            chevron = chevron || (pixel (field, x, y) & 0xffu) > 0x60u;   // a thin white line, smoothed
        for (int x = 9; x < 99; ++x)
            text = text || uitest::colourNear (pixel (field, x, y), 0xffd9d9d9u, 10);
    }
    EXPECT_TRUE (chevron) << "the chevron at the right";
    EXPECT_TRUE (text) << "the name in light grey";
}

// A menu built from a list that has since been replaced closes, and its answer changes nothing.
TEST_F (OtherMakerMenus, AReplacedListClosesTheOpenMenu)
{
    if (! uitest::hasDisplay())
        GTEST_SKIP() << "needs an X display";

    assign (1, {}, 0);
    auto strip = makeOtherStrip (rig, 1);
    strip->selected.set (true);
    uitest::ViewRig::TestWindow window (*strip);
    ASSERT_TRUE (window.waitUntilShown());

    // An open pop-up menu counts as a modal component, so this manager's count tells whether the
    // menu is up.
    auto& modal = *juce::ModalComponentManager::getInstance();
    // A click as the X server delivers it: the menu then takes the pointer and the focus as a user's does.
    window.sendClick (strip->deviceSelector, { 10.0f, 10.0f });
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return modal.getNumModalComponents() > 0; }));
    // Letting the loop run on shows that the menu does not close unprompted; without this, its
    // closing later would prove nothing about the replaced list.
    testsupport::runMessageLoopFor (300);
    ASSERT_GT (modal.getNumModalComponents(), 0) << "the menu stays open by itself";

    // Takes Solo Mic out of the fake system's endpoints, leaving two of the three cards.
    auto& cards = rig.getCards().endpoints;
    cards.erase (std::remove_if (cards.begin(), cards.end(), [] (const auto& e) { return e.key == keySolo; }), cards.end());
    // Runs the device list's timer callback by hand, so the change is noticed now and not at some
    // later tick.
    rig.getEngine().getAudioIODevices().hiResTimerCallback();
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return modal.getNumModalComponents() == 0; }));
    // Leaves time for a late answer from the closed menu to arrive, so that the checks below would
    // catch it.
    testsupport::runMessageLoopFor (100);

    EXPECT_EQ (signals, 0);
    EXPECT_EQ (slot (1).nonTalmirDeviceUID.get(), "");
    EXPECT_EQ (rig.getEngine().getAudioIODevices().inputDevices.size(), 2u);
}

// Another maker's two-channel card records a file with silence on its first channel and a tone on its
// second; the channel's choice decides which the mixer hears, and the session file keeps it.
TEST (OtherMakerChannels, TheChosenChannelIsWhatTheMixerHearsAndTheFileKeeps)
{
    if (! juce::File ("/usr/bin/sox").existsAsFile() || ! juce::File ("/usr/bin/python3").existsAsFile())
        GTEST_SKIP() << "sox or /usr/bin/python3 missing";

    testsupport::NullPcms pcms;
    const auto in = pcms.file ("in.raw");
    // The 4 s tone is made as one channel; "remix 0 1" then writes silence as output channel 1 and
    // the tone as channel 2. The file is made before the rig is built, so it is there when the
    // capture starts.
    ASSERT_EQ (testsupport::runTool ({ "/usr/bin/sox", "-n", "-r", "48000", "-c", "2", "-b", "24", "-e", "signed-integer", "-t", "raw",
                                       in.getFullPathName(), "synth", "4", "sine", "440", "vol", "0.5", "remix", "0", "1" })
                  .exitCode,
              0);

    uitest::ViewRig::Options options;
    options.prepare = [] (uitest::ViewRig& r) { r.getCards().addCard (0, "Line Box", keyLine, 2, 0); };
    // Sends the capture side of the card to one PCM and everything else to another, so no real
    // sound hardware is opened.
    options.pcmNamer = [] (const platform::audio::AudioEndpointInfo& e) -> std::string {
        return e.flow == platform::audio::DataFlow::capture ? "mixora_capture" : "mixora_sink";
    };
    uitest::ViewRig rig (std::move (options));
    auto& session = rig.getSession();
    auto& device = rig.getEngine().getAggregateDevice();
    auto& cells = *rig.getMixer().getInputMeters (Type::mic1);
    session.addChannel (MixoraSession::genericUid (0));
    auto& channel = session.deviceChannels[0];
    auto strip = makeOtherStrip (rig, 0);
    strip->selected.set (true);   // the meter reads the input itself

    const auto devices = rig.getEngine().getAudioIODevices().inputDevices;
    ASSERT_EQ (devices.size(), 1u);
    // With no present device, id 2 is the first entry in the list. Its two free channels give mask
    // 3, the starting point that the single-channel choices below narrow.
    strip->deviceSelector.choose (2, devices);
    ASSERT_EQ (channel.nonTalmirChannelsMask.get(), 3u);
    auto& track = rig.getRecorder().getTrack (0);
    EXPECT_EQ (track.numChannels.get(), 2u) << "the pair is recorded as a pair";

    int signals = 0;
    // Connected after the device choice, so the count covers the channel choices alone.
    sigslot::scoped_connection counter = session.channelSetupChanged.connect ([&] { ++signals; });
    ClockDriver clock (device);
    // The loudest sample of the mixer's input over a few blocks of what the card captured.
    const auto listen = [&] {
        // Fetched anew on each call, because a channel choice rebuilds the device set and a
        // reference kept from before might no longer be the one in use.
        auto& fifo = device.getCaptureFifo (0);
        // Two blocks must be waiting before the clock is ticked twice; with fewer, the mixer could
        // run short of captured sound and a quiet reading would say nothing about the channel. The
        // wait ends after 10 seconds at the latest.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return fifo.getFill() >= 2 * (int) device.getBlockSize(); }, 10000));
        // Clears the peaks left by earlier blocks, so the meter value returned comes from the two
        // blocks ticked next.
        for (auto& cell : cells)
            cell.fastPeak.store (0.0f);
        clock.tick (2);
        const auto& input = rig.getMixer().getInputs().at (Type::mic1)->outputBuffer;
        return std::pair { cells[0].fastPeak.load(), input.getMagnitude (0, 0, input.getNumSamples()) };
    };

    strip->channelsSelector.choose (1);
    EXPECT_EQ (signals, 1);
    // firstChannel counts from 0: mask 1 maps to 0 and mask 2, further down, to 1.
    EXPECT_EQ (device.getCaptureFifo (0).firstChannel, 0);
    const auto [quietMeter, quietInput] = listen();
    EXPECT_LT (quietMeter, 1.0e-4f) << "channel 1 is silent";
    EXPECT_LT (quietInput, 1.0e-4f);

    strip->channelsSelector.choose (2);
    EXPECT_EQ (signals, 2) << "once for the choice";
    const auto& fifo = device.getCaptureFifo (0);
    EXPECT_TRUE (fifo.mapped);
    EXPECT_EQ (fifo.firstChannel, 1) << "the device set was rebuilt for channel 2";
    EXPECT_EQ (fifo.channels, 1);
    // The fifo's deviceName holds the card's key, not the name shown to the user.
    EXPECT_EQ (fifo.deviceName, keyLine);
    const auto [loudMeter, loudInput] = listen();
    // The tone's amplitude is 0.5, so 0.2 leaves room for level changes on the way while staying
    // far above the 0.0001 allowed for silence.
    EXPECT_GT (loudMeter, 0.2f) << "channel 2 carries the tone";
    EXPECT_GT (loudInput, 0.2f);
    EXPECT_FALSE (channel.stereo.get());
    // The track was 2 channels wide after the device choice; picking a single channel has to
    // narrow the recording as well as the mixer input.
    EXPECT_EQ (track.numChannels.get(), 1u);

    strip->pollLevels();
    const auto image = uitest::paintComponent (*strip);
    EXPECT_TRUE (uitest::colourNear (pixel (image, 22, 142), 0xffbdff00u, 8)) << "the input meter is lit";

    // The choice was written; Python's own XML reader finds it under its key.
    const auto file = sessionFilePath();
    ASSERT_TRUE (file.existsAsFile());
    // An independent parser keeps the session's own reader from hiding a mistake its writer
    // shares. next() takes the first element with that tag, and a missing one raises an exception,
    // which shows up as a non-zero exit code.
    const auto read = testsupport::runTool ({ "/usr/bin/python3", "-c",
                                              "import sys, xml.etree.ElementTree as E\n"
                                              "print(next(E.parse(sys.argv[1]).getroot().iter('nonTalmirChannelsMask')).text)",
                                              file.getFullPathName() });
    ASSERT_EQ (read.exitCode, 0) << read.output;
    EXPECT_EQ (read.output.trim(), "2");

    SessionData data;
    ASSERT_TRUE (loadSessionData (data, file.getFullPathName().toStdString()));
    // The file is loaded into data before the mask is changed, so data still holds 2 whatever this
    // change causes to be saved. Setting 1 first makes the restored value distinguishable from one
    // that was simply left alone.
    channel.nonTalmirChannelsMask.set (1);
    session.loadFrom (data, true);
    EXPECT_EQ (channel.nonTalmirChannelsMask.get(), 2u) << "loading restores the choice";
    EXPECT_EQ (session.getDeviceChannel (0).inputChannelBitmap, 2u);
    // Destroys the strip while the rig, the session and the signal connection are all still alive.
    strip = nullptr;
}
