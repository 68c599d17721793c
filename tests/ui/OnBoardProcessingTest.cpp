// The on-board processing pages (compressor, noise gate, exciter) and the processing panel that
// hosts them, in process. The pages run over a bare channel (as the mixer session's channels hold the
// blocks); the panel over a device session whose console record was never linked, over the view
// rig's engine with a scripted console where the console must receive something, and over the rig's
// engine with a scripted microphone for the road of a knob turn to the device.
#include "ConsolePageRig.h"
#include "ProcessingViewTest.h"
#include "UiImages.h"

#include <devices/session/DeviceKinds.h>
#include <devices/session/Session.h>
#include <devices/usb/ZentriSeries.h>
#include <firmware/catalogue/FirmwareUpdater.h>
#include <ui/processing/GateRangeRotary.h>
#include <ui/processing/OstrelCompressorProcessing.h>
#include <ui/processing/OstrelExciterProcessing.h>
#include <ui/processing/OstrelNoiseGateProcessing.h>
#include <ui/processing/OstrelPanel.h>

#include <support/CatalogueScope.h>
#include <support/IdleFirmwareUpdater.h>
#include <support/ScriptedHidRig.h>
#include <support/ScriptedUsbMic.h>

#include <BuildSettings.h>

#include <cmath>
#include <limits>

namespace
{
using UID = BaseSessionInfo::UID;
using Page = OstrelProcessingPage;
// The pixel areas and bounds checked below are plain numbers that hold only at this size, so a
// change here means measuring them again.
constexpr int panelWidth = 609;
constexpr int panelHeight = 342;
// 0x55 is 85 in decimal, the id under which the catalogue of FreshConsole lists the console.
constexpr std::uint16_t consoleProduct = 0x55;
// Bits 7 and 8 together. The record test at the end of the panel section maps this bitmap to
// channel record 6, which is why the USB input tests read that record.
constexpr std::uint32_t usbInput = 0x180;
constexpr juce::uint32 accent = 0xffbdff00;
constexpr juce::uint32 inactiveText = 0xff707070;
// The graph and the state text that replaces it share this box, so searching it for accent or
// inactiveText tells which state is shown. It covers x 18 to 212 and y 71 to 275.
const juce::Rectangle<int> graphBox { 18, 71, 195, 205 };

/** Counts the changed signals of a property. */
struct ChangeCounter
{
    // The slot captures this, so a counter has to stay where it was built. It counts from its
    // construction on, so tests create it after their setup writes to leave those out.
    template <typename P>
    explicit ChangeCounter (P& property) : connection (property.changed.connect ([this] (auto) { ++count; }))
    {
    }

    int count = 0;
    // Declared after count, so it disconnects before count goes away and a late signal cannot
    // reach a dead counter.
    sigslot::scoped_connection connection;
};

// Returns at the first match, so a false result means that the whole area was searched. Right and
// bottom edges are exclusive, and an empty area gives false.
bool anyPixelNear (const juce::Image& image, juce::Rectangle<int> area, juce::uint32 colour, int tolerance = 2)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (uitest::colourNear (uitest::pixel (image, x, y), colour, tolerance))
                return true;
    return false;
}

// At scale 1.0 one image pixel is one component unit, so component coordinates can be used
// directly as pixel positions.
juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

// Sets the product before the uid, so whoever listens to the uid already finds the matching
// product. The default id belongs to no plugged device; that is enough for pages, which take no
// session, but a panel finds no processing record for it.
void useMicrophone (MixoraSession::AudioDeviceChannel& channel, std::uint16_t product, int deviceId = 7)
{
    channel.product.set (product);
    channel.uid.set ({ makeDeviceUid (product, deviceId), 1 });
}

void useConsole (MixoraSession::AudioDeviceChannel& channel, const UID& uid, std::uint32_t bitmap)
{
    channel.product.set (consoleProduct);
    channel.uid.set ({ uid, bitmap });
}

// Fills only the v1 set and leaves the v2 fields at their defaults. The values lie inside the
// first generation's knob ranges, for example ratio 4 in 1 to 10 and release 0.5 in 0.05 to 2
// seconds, so a knob can show them unclamped.
CompressorParams firstGeneration()
{
    CompressorParams c;
    c.generation = 1;
    c.v1ThresholdDb = -20.0f;
    c.v1Ratio = 4.0f;
    c.v1AttackMs = 1.0f;
    c.v1ReleaseS = 0.5f;
    c.v1SecondTimeS = 0.5f;
    c.v1GainDb = 10.0f;
    c.enabled = true;
    return c;
}

// The counterpart with only the v2 set filled. Release is in milliseconds here, 50 in a range of 5
// to 200, where the first generation counts seconds; the rebuild test depends on that difference.
CompressorParams secondGeneration()
{
    CompressorParams c;
    c.generation = 2;
    c.v2ThresholdDb = -30.0f;
    c.v2Ratio = 3.0f;
    c.v2AttackMs = 2.0f;
    c.v2ReleaseMs = 50.0f;
    c.v2GainDb = 3.0f;
    c.enabled = true;
    return c;
}

/** What a page's host hands it. */
struct PageHost
{
    // The defaults are the plain case: processing on, and an attached id of 0xFFFF, with which
    // even the console's USB input keeps its knobs and graph.
    LocalProperty<int> pageIndex { 1 };
    LocalProperty<bool> processingEnabled { true };
    LocalProperty<int> attachedProductId { 0xFFFF };
    MeterLevels levels;
};

class OnBoardPages : public uitest::ProcessingViewTest
{
protected:
    // Host and channel are fixture members while the pages are locals of the tests, so a page is
    // gone before the properties it listens to.
    PageHost host;
    MixoraSession::AudioDeviceChannel channel;
};

//==============================================================================
/** A device session with a console plugged in whose link never came up: its record is active. */
struct FreshConsole
{
    // The session already exists when the console is plugged, because the body runs after the
    // members are built. The uid is made from the id that the rig hands out, so it names this very
    // device.
    FreshConsole()
    {
        const auto plugged = hid.plug (consoleProduct, 256, "DECK1");
        uid = makeDeviceUid (consoleProduct, plugged.id);
    }

    // Callers need the console's state to be active, as the lookup result is dereferenced
    // directly. Index 0 is the first input and 6 the USB input.
    ConsoleChannelSettings& channelRecord (int index)
    {
        return session.findActiveDeviceState (uid)->settings.channels[static_cast<std::size_t> (index)];
    }

    // Comes first so that the entries exist before the session is built and are still there when
    // it is destroyed.
    testsupport::CatalogueScope catalogue { { { 85, {}, "Brozel", std::nullopt }, { 74, {}, "ZelbinUsb", std::nullopt } } };
    testsupport::ScriptedHidRig hid;
    testsupport::IdleFirmwareUpdater updater;
    LocalProperty<bool> suspended { false };
    // The registry, the updater and the suspended flag it is given are declared above it and
    // therefore outlive it.
    Session session { hid.registry(), updater, suspended };
    UID uid;
};

/** What the details view hands a panel. */
struct PanelHost
{
    LocalProperty<bool> modalPrompt { false };
    LocalProperty<int> attachedProductId { 0xFFFF };
    LocalProperty<bool> fixed60HzMode { false };
    MeterLevels levels;
};

class OnBoardPanel : public uitest::ProcessingViewTest
{
protected:
    // Set up the channel and the host before calling this. The panel comes back sized but not yet
    // shown; tests set shownPage themselves, which lets them change the page index or the records
    // first.
    std::unique_ptr<OstrelPanel> makePanel()
    {
        auto panel = std::make_unique<OstrelPanel> (console.session, channel, host.levels, host.modalPrompt,
                                                     host.attachedProductId, host.fixed60HzMode);
        panel->setSize (panelWidth, panelHeight);
        return panel;
    }

    FreshConsole console;
    PanelHost host;
    MixoraSession::AudioDeviceChannel channel;
};

/** The page the panel shows, or -1. */
int visiblePage (OstrelPanel& panel)
{
    // Counting starts at -1 and goes up before each check, so the result is the position in the
    // list: 0 compressor, 1 gate, 2 exciter, 3 high pass, 4 equaliser, 5 de-esser, 6 panning.
    // These are also the values of pageIndex, so the order must not change.
    int shown = -1;
    for (juce::Component* c : { static_cast<juce::Component*> (panel.compressorPage.get()), static_cast<juce::Component*> (panel.gatePage.get()),
                                static_cast<juce::Component*> (panel.exciterPage.get()), static_cast<juce::Component*> (panel.highPassPage.get()),
                                static_cast<juce::Component*> (panel.equaliserPage.get()), static_cast<juce::Component*> (panel.deesserPage.get()),
                                static_cast<juce::Component*> (panel.panningPage.get()) })
    {
        ++shown;
        if (c->isVisible())
            return shown;
    }
    return -1;
}

// Takes an index from visiblePage, so this list has to keep the same order as the one there. The
// index must be 0 to 6; the -1 for no visible page is not a valid argument.
MixoraInputProcessingPanel& framedPage (OstrelPanel& panel, int index)
{
    MixoraInputProcessingPanel* pages[] { panel.compressorPage.get(), panel.gatePage.get(), panel.exciterPage.get(),
                                          panel.highPassPage.get(), panel.equaliserPage.get(), panel.deesserPage.get(),
                                          panel.panningPage.get() };
    return *pages[index];
}
} // namespace

//==============================================================================
TEST_F (OnBoardPages, CompressorKnobsTakeTheRangesOfTheDevicesGeneration)
{
    struct Case
    {
        const char* label;
        CompressorParams block;
        std::size_t knobs;
        float ratioMin, ratioMax, releaseMin, releaseMax;
        const char* releaseUnit;
        float gainMax;
        float release;
    };
    // The third block is default-constructed and gives no knobs. Its remaining columns are
    // fillers, since the loop leaves that case before it reads them.
    const Case cases[] {
        { "first generation", firstGeneration(), 5, 1.0f, 10.0f, 0.05f, 2.0f, "s", 25.0f, 0.5f },
        { "second generation", secondGeneration(), 5, 1.5f, 4.5f, 5.0f, 200.0f, "ms", 9.0f, 50.0f },
        { "no processing", CompressorParams {}, 0, 0, 0, 0, 0, "", 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        useMicrophone (channel, 51);
        channel.compressor.set (c.block);
        // A new page for each case, built after the block is stored, so no knobs are carried over
        // from the previous generation.
        OstrelCompressorProcessing page (host.pageIndex, host.processingEnabled, channel, host.levels, host.attachedProductId);
        page.setSize (panelWidth, panelHeight);
        // The knobs exist only while the page is shown, so this has to come before anything reads
        // rotaries.
        page.shown.set (true);

        // Has to stop the test on a mismatch, because the checks below index the vector. The order
        // is threshold, ratio, attack, release, gain.
        ASSERT_EQ (page.rotaries.size(), c.knobs);
        if (c.knobs == 0)
        {
            // Without knobs the switch still switches the block.
            const bool before = channel.compressor.get().enabled;
            // Calls the handler directly, which does not flip the toggle by itself. The state
            // checked two lines on can therefore only come from the page following the block.
            page.buttonClicked (page.activeToggle.get());
            EXPECT_NE (channel.compressor.get().enabled, before);
            EXPECT_EQ (page.activeToggle->getToggleState(), ! before);
            // Attached after the click, so it sees only what the tick writes. With no knobs there
            // is nothing to compare, and the tick must leave the block alone.
            ChangeCounter writes (channel.compressor);
            page.applyToDevice();
            EXPECT_EQ (writes.count, 0);
            continue;
        }
        EXPECT_FLOAT_EQ (page.rotaries[1]->minimum, c.ratioMin);
        EXPECT_FLOAT_EQ (page.rotaries[1]->maximum, c.ratioMax);
        EXPECT_FLOAT_EQ (page.rotaries[3]->minimum, c.releaseMin);
        EXPECT_FLOAT_EQ (page.rotaries[3]->maximum, c.releaseMax);
        EXPECT_EQ (page.rotaries[3]->unit, c.releaseUnit);
        EXPECT_FLOAT_EQ (page.rotaries[4]->maximum, c.gainMax);
        EXPECT_FLOAT_EQ (page.rotaries[3]->value.get(), c.release);
        EXPECT_TRUE (page.graph.isVisible());
        EXPECT_TRUE (page.rotaries[0]->isEnabled());
    }
}

TEST_F (OnBoardPages, CompressorOnTheConsolesUsbInputFollowsTheAttachedDevice)
{
    struct Case
    {
        int attached;
        bool knobs;
        bool text;
    };
    // Knobs and text are independent: 26 and 53 lose the knobs and get the text, 74 and 51 keep
    // the knobs but still get the text, and 0xFFFF keeps both knobs and graph.
    const Case cases[] { { 26, false, true }, { 53, false, true }, { 74, true, true }, { 51, true, true }, { 0xFFFF, true, false } };

    // The page is given no session, so a made-up console uid is enough; its kind and the USB
    // bitmap select the behaviour.
    useConsole (channel, { 3, DeviceKind::console }, usbInput);
    channel.compressor.set (secondGeneration());
    OstrelCompressorProcessing page (host.pageIndex, host.processingEnabled, channel, host.levels, host.attachedProductId);
    page.setSize (panelWidth, panelHeight);
    page.shown.set (true);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attached);
        // The previous round ended with processing off. Without this reset, the round for 53 would
        // start deactivated and miss the accent colour.
        host.processingEnabled.set (true);
        // Changed while the page is on screen, so each round also tests the live rebuild, for
        // example from 0 to 5 knobs between 53 and 74.
        host.attachedProductId.set (c.attached);
        EXPECT_EQ (page.rotaries.size(), c.knobs ? 5u : 0u) << "rebuilt at once while shown";
        EXPECT_EQ (page.isTextInsteadOfGraph(), c.text);
        EXPECT_EQ (page.graph.isVisible(), ! c.text);
        if (! c.text)
            continue;

        EXPECT_TRUE (anyPixelNear (snapshot (page), graphBox, accent)) << "ACTIVATED while enabled and processing on";
        host.processingEnabled.set (false);
        const auto off = snapshot (page);
        // Both colours are checked, since an empty box would also pass the test for missing
        // accent.
        EXPECT_FALSE (anyPixelNear (off, graphBox, accent));
        EXPECT_TRUE (anyPixelNear (off, graphBox, inactiveText)) << "DEACTIVATED";
    }
}

TEST_F (OnBoardPages, CompressorKnobsAreRebuiltWhenTheGenerationChangesAndNothingIsWrittenWithOldRanges)
{
    useMicrophone (channel, 51);
    channel.compressor.set (secondGeneration());
    OstrelCompressorProcessing page (host.pageIndex, host.processingEnabled, channel, host.levels, host.attachedProductId);
    page.setSize (panelWidth, panelHeight);
    page.shown.set (true);
    ASSERT_FLOAT_EQ (page.rotaries[3]->maximum, 200.0f);

    // The device is bound again with the other generation: seconds must not land in milliseconds.
    auto other = firstGeneration();
    // The first generation does not use this field. A known 50 lets the checks below notice a
    // write that lands in the wrong set.
    other.v2ReleaseMs = 50.0f;
    // One store swaps the whole block, generation included, while the page is visible. The page
    // has to replace its knobs within this call, because the next lines read them without a tick
    // in between.
    channel.compressor.set (other);
    ASSERT_EQ (page.rotaries.size(), 5u);
    EXPECT_FLOAT_EQ (page.rotaries[3]->maximum, 2.0f);
    EXPECT_FLOAT_EQ (page.rotaries[3]->value.get(), 0.5f);

    ChangeCounter writes (channel.compressor);
    // Had the old knob survived with its 50, a tick would store 50 as seconds. Three ticks also
    // catch a write that comes late.
    for (int tick = 0; tick < 3; ++tick)
        page.applyToDevice();
    EXPECT_EQ (writes.count, 0);
    EXPECT_FLOAT_EQ (channel.compressor.get().v1ReleaseS, 0.5f);
    EXPECT_FLOAT_EQ (channel.compressor.get().v2ReleaseMs, 50.0f);

    // A turn of the rebuilt knob goes into the set in force, once.
    page.rotaries[3]->value.set (1.5f);
    // The first tick finds 1.5 in the knob against 0.5 in the block and writes; the second finds
    // them equal, so the count stays at 1.
    page.applyToDevice();
    page.applyToDevice();
    EXPECT_EQ (writes.count, 1);
    EXPECT_FLOAT_EQ (channel.compressor.get().v1ReleaseS, 1.5f);
    EXPECT_FLOAT_EQ (channel.compressor.get().v2ReleaseMs, 50.0f);
}

TEST_F (OnBoardPages, ValuesNoKnobCanShowWaitAtTheKnobsEndAndAreNotWrittenBack)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    useMicrophone (channel, 51);

    auto compressor = secondGeneration();
    // NaN is unequal to itself, so a tick that simply compared the knob with the block would see a
    // difference every time and write without end.
    compressor.v2ThresholdDb = nan;
    compressor.v2ReleaseMs = inf;
    channel.compressor.set (compressor);
    // Minus infinity is the threshold and the NaN sits in another knob's field, so the gate has
    // two values that cannot be shown as they are.
    channel.noiseGate.set ({ true, -inf, nan, 0.1f, 0.2f, -20.0f, 0.5f });
    channel.veylaExciter.set ({ true, nan, 1000.0f, 0.0f });
    // Here infinity sits in the field behind the first exciter knob, whose upper end is 312; the
    // exciter block above has its NaN in the harmonics, which end up at 0.
    channel.dunmor.set ({ true, 50.0f, inf, 0.0f });

    OstrelCompressorProcessing c (host.pageIndex, host.processingEnabled, channel, host.levels, host.attachedProductId);
    OstrelNoiseGateProcessing g (host.pageIndex, host.processingEnabled, channel, host.levels, host.attachedProductId);
    OstrelExciterProcessing e (host.pageIndex, host.processingEnabled, channel, host.levels, host.attachedProductId);
    for (juce::Component* p : { static_cast<juce::Component*> (&c), static_cast<juce::Component*> (&g), static_cast<juce::Component*> (&e) })
        p->setSize (panelWidth, panelHeight);
    c.shown.set (true);
    g.shown.set (true);
    e.shown.set (true);

    // Infinity goes to the end on its own side and NaN to the lower end: the NaN threshold shows
    // -60, the infinite release 200.
    EXPECT_FLOAT_EQ (c.rotaries[0]->value.get(), -60.0f);
    EXPECT_FLOAT_EQ (c.rotaries[3]->value.get(), 200.0f);
    EXPECT_FLOAT_EQ (g.rotaries[0]->value.get(), -60.0f);
    EXPECT_FLOAT_EQ (e.rotaries[3]->value.get(), 0.0f);
    EXPECT_FLOAT_EQ (e.rotaries[0]->value.get(), 312.0f);

    // Attached once all three pages are shown, so the count covers the ticks alone. The exciter
    // page writes two blocks and needs two counters.
    ChangeCounter cw (channel.compressor), gw (channel.noiseGate), vw (channel.veylaExciter), dw (channel.dunmor);
    for (int tick = 0; tick < 100; ++tick)
    {
        c.applyToDevice();
        g.applyToDevice();
        e.applyToDevice();
    }
    EXPECT_EQ (cw.count + gw.count + vw.count + dw.count, 0) << "idle ticks write nothing";

    // The user's turn is written.
    c.rotaries[0]->value.set (-12.0f);
    c.applyToDevice();
    EXPECT_EQ (cw.count, 1);
    EXPECT_FLOAT_EQ (channel.compressor.get().v2ThresholdDb, -12.0f);
    EXPECT_TRUE (std::isinf (channel.compressor.get().v2ReleaseMs)) << "the untouched knob still waits";
}

TEST_F (OnBoardPages, CompressorWritesOneTurnOnceAndItsOwnEchoLeavesTheKnobs)
{
    useMicrophone (channel, 51);
    channel.compressor.set (secondGeneration());
    OstrelCompressorProcessing page (host.pageIndex, host.processingEnabled, channel, host.levels, host.attachedProductId);
    page.setSize (panelWidth, panelHeight);
    page.shown.set (true);

    // A device that rounds what it is given and echoes it within the same store.
    sigslot::scoped_connection device = channel.compressor.changed.connect ([this] (const CompressorParams& p) {
        if (p.v2ThresholdDb != std::round (p.v2ThresholdDb))
        {
            auto rounded = p;
            rounded.v2ThresholdDb = std::round (p.v2ThresholdDb);
            channel.compressor.set (rounded);
        }
    });

    page.rotaries[0]->value.set (-40.4f);
    page.applyToDevice();
    // The block and the graph hold the rounded -40 while the knob stays at -40.4. Were the knob to
    // follow the echo of its own write, it would jump under the user's hand.
    EXPECT_FLOAT_EQ (channel.compressor.get().v2ThresholdDb, -40.0f);
    EXPECT_FLOAT_EQ (page.rotaries[0]->value.get(), -40.4f) << "the echo of the page's own write";
    EXPECT_FLOAT_EQ (page.graph.threshold.get(), -40.0f);

    // A change from the device moves the knob.
    auto fromDevice = channel.compressor.get();
    fromDevice.v2AttackMs = 7.0f;
    // The same kind of store, but outside the page's own write, so now the knob does follow.
    channel.compressor.set (fromDevice);
    EXPECT_FLOAT_EQ (page.rotaries[2]->value.get(), 7.0f);

    // Hidden, the page holds no knobs and hears nothing.
    page.shown.set (false);
    EXPECT_TRUE (page.rotaries.empty());
    EXPECT_EQ (channel.compressor.changed.slot_count(), 1u) << "only the device's";
}

TEST_F (OnBoardPages, GateRangeIsShownAsItsMagnitudeWithTheConsolesLawOnAConsole)
{
    // The second field is the threshold, the sixth the range. The block stores the range as a
    // negative level, -40, and the knob shows 40.
    channel.noiseGate.set ({ true, -30.0f, 5.0f, 0.1f, 0.2f, -40.0f, 0.25f });
    useMicrophone (channel, 51);
    OstrelNoiseGateProcessing page (host.pageIndex, host.processingEnabled, channel, host.levels, host.attachedProductId);
    page.setSize (panelWidth, panelHeight);
    page.shown.set (true);

    ASSERT_EQ (page.rotaries.size(), 6u);
    EXPECT_FLOAT_EQ (page.rotaries[4]->value.get(), 40.0f);
    EXPECT_EQ (page.rotaries[5]->nameLabel.getText(), juce::translate ("HYSTERESYS"));
    EXPECT_TRUE (page.rotaries[5]->unit.isEmpty());
    EXPECT_TRUE (page.graph.active.get());
    EXPECT_FLOAT_EQ (page.graph.threshold.get(), -30.0f);

    // The sign is put back on the way out: 55 on the knob is stored as -55.
    page.rotaries[4]->value.set (55.0f);
    page.applyToDevice();
    EXPECT_FLOAT_EQ (channel.noiseGate.get().rangeDb, -55.0f);
    // Kept as a number because hiding the page below destroys this knob. Comparing the position of
    // the same value, 40, on the next knob shows whether the scale differs.
    const auto microphoneLaw = page.rotaries[4]->valueToProportion (40.0f);

    // The channel changes owner while the page is hidden, so showing it again builds the knobs for
    // the console.
    page.shown.set (false);
    useConsole (channel, { 3, DeviceKind::console }, 1);
    page.shown.set (true);
    EXPECT_NE (page.rotaries[4]->valueToProportion (40.0f), microphoneLaw);

    // The switch flips the block; the page follows.
    page.buttonClicked (page.activeToggle.get());
    EXPECT_FALSE (channel.noiseGate.get().enabled);
    EXPECT_FALSE (page.activeToggle->getToggleState());
    EXPECT_FALSE (page.graph.isVisible());
    EXPECT_FALSE (page.rotaries[0]->isEnabled());

    // Product 53 on the console's USB input: no knobs, a state text in place of the graph.
    page.shown.set (false);
    useConsole (channel, { 3, DeviceKind::console }, usbInput);
    host.attachedProductId.set (53);
    page.shown.set (true);
    EXPECT_TRUE (page.rotaries.empty());
    EXPECT_TRUE (page.isTextInsteadOfGraph());
}

TEST_F (OnBoardPages, ExciterMasterSwitchTurnsBothOnOnlyWhenBothAreOff)
{
    struct Case
    {
        bool dunmor, veyla, expected;
    };
    useMicrophone (channel, 51);
    OstrelExciterProcessing page (host.pageIndex, host.processingEnabled, channel, host.levels, host.attachedProductId);
    page.setSize (panelWidth, panelHeight);
    page.shown.set (true);

    // The switch shows on when either block is on, and a click writes the opposite of what it
    // shows to both. With only one on it shows on, so both go off; only from both off do both go
    // on.
    for (const auto& c : { Case { false, false, true }, Case { true, false, false }, Case { false, true, false }, Case { true, true, false } })
    {
        SCOPED_TRACE (juce::String ((int) c.dunmor) + juce::String ((int) c.veyla));
        // Stored while the page is shown, so the state of the switch checked below is the page's
        // reaction to the blocks.
        channel.dunmor.set ({ c.dunmor, 50.0f, 100.0f, 0.0f });
        channel.veylaExciter.set ({ c.veyla, 30.0f, 2000.0f, 0.0f });
        EXPECT_EQ (page.activeToggle->getToggleState(), c.dunmor || c.veyla);
        page.buttonClicked (page.activeToggle.get());
        EXPECT_EQ (channel.dunmor.get().enabled, c.expected);
        EXPECT_EQ (channel.veylaExciter.get().enabled, c.expected);
    }

    // Only the exciter on: the master shows on, the graph is there, only the exciter's knobs work.
    channel.dunmor.set ({ false, 50.0f, 312.0f, 0.0f });
    channel.veylaExciter.set ({ true, 30.0f, 600.0f, 0.0f });
    EXPECT_TRUE (page.activeToggle->getToggleState());
    EXPECT_TRUE (page.graph.isVisible());
    EXPECT_FALSE (page.rotaries[0]->isEnabled());
    EXPECT_FALSE (page.rotaries[2]->isEnabled());
    EXPECT_TRUE (page.rotaries[1]->isEnabled());
    EXPECT_TRUE (page.rotaries[3]->isEnabled());
    // The graph takes the tune as a position from 0 to 1 within each block's own range: 600 is the
    // exciter's lower end and 5000 its upper one, while 312 is already the top for dunmor.
    EXPECT_FLOAT_EQ (page.graph.veylaTune.get(), 0.0f);
    EXPECT_FLOAT_EQ (page.graph.dunmorTune.get(), 1.0f);
    channel.veylaExciter.set ({ true, 30.0f, 5000.0f, 0.0f });
    EXPECT_FLOAT_EQ (page.graph.veylaTune.get(), 1.0f);
    EXPECT_TRUE (page.dunmorToggle->isVisible());

    // Section switches flip their own block only; a turn is written into its own block only.
    page.buttonClicked (page.dunmorToggle.get());
    EXPECT_TRUE (channel.dunmor.get().enabled);
    EXPECT_TRUE (channel.veylaExciter.get().enabled);
    // Attached after the section click, so that click's write is not counted. Two ticks then have
    // to give one exciter write and no dunmor write.
    ChangeCounter dw (channel.dunmor), vw (channel.veylaExciter);
    page.rotaries[3]->value.set (70.0f);
    page.applyToDevice();
    page.applyToDevice();
    EXPECT_EQ (dw.count, 0);
    EXPECT_EQ (vw.count, 1);
    EXPECT_FLOAT_EQ (channel.veylaExciter.get().harmonicsPercent, 70.0f);
}

TEST_F (OnBoardPages, ExciterOnAConsoleKeepsOnlyTheMasterSwitch)
{
    useConsole (channel, { 3, DeviceKind::console }, 1);
    OstrelExciterProcessing page (host.pageIndex, host.processingEnabled, channel, host.levels, host.attachedProductId);
    page.setSize (panelWidth, panelHeight);
    page.shown.set (true);
    EXPECT_FALSE (page.dunmorToggle->isVisible());
    EXPECT_FALSE (page.veylaToggle->isVisible());
    EXPECT_TRUE (page.activeToggle->isVisible());
    // Both blocks still have their defaults, so this is the step from both off to both on. It
    // shows that the master works without the section switches.
    page.buttonClicked (page.activeToggle.get());
    EXPECT_TRUE (channel.dunmor.get().enabled && channel.veylaExciter.get().enabled);

    // Product 28 on the USB input: no knobs, no section titles, the state text.
    page.shown.set (false);
    useConsole (channel, { 3, DeviceKind::console }, usbInput);
    host.attachedProductId.set (28);
    page.shown.set (true);
    EXPECT_TRUE (page.rotaries.empty());
    EXPECT_TRUE (page.isTextInsteadOfGraph());
    const auto image = snapshot (page);
    // This strip starts to the right of the graph box. The wide tolerance makes the check
    // stricter, as softened text edges count as a hit too.
    EXPECT_FALSE (anyPixelNear (image, { 252, 70, 300, 20 }, 0xff919191, 8)) << "no section titles";
    // Both blocks are still on from the click above, so the text is in the accent colour.
    EXPECT_TRUE (anyPixelNear (image, graphBox, accent)) << "ACTIVATED";
}

//==============================================================================
TEST_F (OnBoardPanel, ArrowsWalkThePagesTheDeviceHas)
{
    struct Case
    {
        const char* label;
        bool console;
        std::uint32_t bitmap;
        int attached;
        std::vector<int> walk;   // pages to the right from the gate, back to it
    };
    // Each walk starts on the gate and ends by wrapping round to it. For the microphone, next
    // leads to the compressor (0), the exciter (2) and back to the gate (1); the USB input has an
    // order of its own, with the exciter first.
    const Case cases[] {
        { "console input 1", true, 1, 0xFFFF, { 0, 2, 3, 4, 5, 6, 1 } },
        { "USB microphone", false, 1, 0xFFFF, { 0, 2, 1 } },
        { "USB input with 21", true, usbInput, 21, { 2, 0, 1 } },
        { "USB input with 26", true, usbInput, 26, { 2, 3, 4, 0, 1 } },
        { "USB input with 74", true, usbInput, 74, { 2, 3, 0, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        if (c.console)
            useConsole (channel, console.uid, c.bitmap);
        else
            useMicrophone (channel, 51);
        host.attachedProductId.set (c.attached);
        auto panel = makePanel();
        panel->shownPage.set (true);
        // The console has a record in the session, so advanced mode can be set there. The
        // microphone here was never plugged and has no record to look up, so its case goes through
        // the panel's switch.
        if (c.console)
            getProcessingRecordForChannel (channel.uid.get(), console.session)->advancedProcessing.set (true);
        else
            panel->buttonClicked (panel->advancedSwitch.get());
        ASSERT_TRUE (panel->advancedOn.get());
        EXPECT_EQ (visiblePage (*panel), 1) << "the gate first";

        for (const auto expected : c.walk)
        {
            // Each page has its own arrows, so the visible page is looked up again for every step.
            auto& shown = framedPage (*panel, visiblePage (*panel));
            shown.navigation.buttonClicked (&shown.navigation.nextButton);
            EXPECT_EQ (visiblePage (*panel), expected);
        }
        // Starts one before the last entry, because the panel is already standing on that one. For
        // the walk 0, 2, 1 the way back is 2, then 0.
        for (auto it = c.walk.rbegin() + 1; it != c.walk.rend(); ++it)
        {
            auto& shown = framedPage (*panel, visiblePage (*panel));
            shown.navigation.buttonClicked (&shown.navigation.previousButton);
            EXPECT_EQ (visiblePage (*panel), *it) << "and back to the left";
        }
        // The record belongs to the console and outlives the panel, so without this the next
        // console case would already start in advanced mode.
        if (c.console)
            getProcessingRecordForChannel (channel.uid.get(), console.session)->advancedProcessing.set (false);
    }
}

TEST_F (OnBoardPanel, TheConsolesUsbInputCorrectsThePageAndSwitchesProcessingOnForSomeDevices)
{
    struct Case
    {
        int attached;
        int pageBefore;
        int pageAfter;
        int shown;
        bool forcedOn;
    };
    // A page the device does not have is replaced: with 21, page 4 becomes 1. With 70 the index
    // goes to 6 although no page is visible, hence -1. Only 74 keeps both its page and the user's
    // bypass setting.
    const Case cases[] { { 21, 4, 1, 1, true }, { 70, 1, 6, -1, true }, { 26, 5, 1, 1, true }, { 74, 3, 3, 3, false }, { 51, 6, 1, 1, true } };

    useConsole (channel, console.uid, usbInput);
    // Record 6 is the one behind the USB input's bitmap. It is shared by all rounds.
    auto& record = console.channelRecord (6).enhancers;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attached);
        // Starts each round bypassed, since an earlier panel may have cleared the flag. Otherwise
        // a panel that does nothing would look as if it had switched processing on.
        record.bypassProcessing.set (true);
        record.advancedProcessing.set (true);
        host.attachedProductId.set (c.attached);
        auto panel = makePanel();
        // Set before the panel is shown, so the corrected index read below comes from showing it.
        panel->pageIndex.set (c.pageBefore);
        panel->shownPage.set (true);
        EXPECT_EQ (panel->pageIndex.get(), c.pageAfter);
        EXPECT_EQ (visiblePage (*panel), c.shown);
        // Forcing processing on clears the bypass flag and also locks the switch, so the user
        // cannot turn it off again for these devices.
        EXPECT_EQ (record.bypassProcessing.get(), ! c.forcedOn);
        EXPECT_EQ (panel->advancedSwitch->isEnabled(), ! c.forcedOn);
        EXPECT_TRUE (panel->advancedSwitch->isVisible());
        EXPECT_EQ (panel->panningPage->navigation.isVisible(), c.attached != 70);
    }
}

TEST_F (OnBoardPanel, ProcessingSwitchShowsTheNegatedBypassFlag)
{
    useConsole (channel, console.uid, 1);
    auto& record = console.channelRecord (0).enhancers;
    record.advancedProcessing.set (true);
    // Compressor and gate are both switched on here, so when accent is missing from their pages
    // further down, the bypass is the reason and not a block that is off.
    channel.compressor.set (secondGeneration());
    channel.noiseGate.set ({ true, -30.0f, 5.0f, 0.1f, 0.2f, -40.0f, 0.25f });
    auto panel = makePanel();
    panel->shownPage.set (true);

    // True, false, true takes the flag through both directions while the panel stays open.
    for (const bool bypassed : { true, false, true })
    {
        SCOPED_TRACE (bypassed);
        record.bypassProcessing.set (bypassed);
        EXPECT_EQ (panel->processingSwitch->getToggleState(), ! bypassed);
        EXPECT_EQ (panel->processingEnabled.get(), ! bypassed);
        // Bypass hides the graph even though the gate's own block is on, and the state text takes
        // its place.
        EXPECT_EQ (panel->gatePage->graph.isVisible(), ! bypassed);
        const auto image = snapshot (*panel);
        EXPECT_EQ (anyPixelNear (image, graphBox, inactiveText), bypassed) << "DEACTIVATED";

        // With bypassed true the switch is off; the click clears the flag and the switch goes on.
        // The flag is restored afterwards, so the round leaves no trace.
        panel->buttonClicked (panel->processingSwitch.get());
        EXPECT_EQ (record.bypassProcessing.get(), ! bypassed) << "a click flips the flag";
        EXPECT_EQ (panel->processingSwitch->getToggleState(), bypassed);
        record.bypassProcessing.set (bypassed);
    }

    // Every page is inactive while bypassed.
    record.bypassProcessing.set (true);
    // Covers the compressor, the gate and the exciter, in that order.
    for (int p = 0; p < 3; ++p)
    {
        panel->pageIndex.set (p);
        EXPECT_FALSE (anyPixelNear (snapshot (*panel), graphBox, accent)) << p;
    }
}

TEST_F (OnBoardPanel, SimpleModeLayoutAndTheRoundButtonsOfADeviceWithoutEnhancers)
{
    // The console in simple mode: the enhancer knobs, both switches.
    useConsole (channel, console.uid, 1);
    // Remains set for the microphone half of this test, where the round buttons depend on it.
    channel.onBoardProcessing.set (true);
    auto& record = console.channelRecord (0).enhancers;
    // Half, empty and full, so that the three arcs can be told apart in the image.
    record.depth.set (50);
    record.sparkle.set (0);
    record.punch.set (100);
    {
        // This panel lives in its own block, so it is gone before the channel is turned into a
        // microphone.
        auto panel = makePanel();
        panel->shownPage.set (true);
        EXPECT_FALSE (panel->advancedOn.get());
        EXPECT_EQ (panel->depthRotary->getBounds(), juce::Rectangle<int> (146, 111, 68, 92));
        EXPECT_EQ (panel->sparkleRotary->getBounds(), juce::Rectangle<int> (276, 111, 68, 92));
        EXPECT_EQ (panel->punchRotary->getBounds(), juce::Rectangle<int> (406, 111, 68, 92));
        EXPECT_TRUE (panel->depthRotary->isVisible());
        EXPECT_FALSE (panel->gateButton.isVisible());
        EXPECT_EQ (panel->advancedSwitch->getBounds().getTopLeft(), juce::Point<int> (571, 309));
        EXPECT_EQ (panel->processingSwitch->getBounds().getTopLeft(), juce::Point<int> (428, 309));
        EXPECT_TRUE (panel->processingSwitch->isVisible());
        EXPECT_DOUBLE_EQ (panel->depthRotary->getValue(), 50.0);

        // The arc is lit from six o'clock clockwise: a half turn lights the left side only.
        const auto image = snapshot (*panel);
        // Narrow strips at the knob edges: Depth covers x 146 to 213, so 146 to 150 is its left
        // rim and 209 to 213 its right one. Sparkle and Punch are the same shape, 130 and 260
        // further right.
        EXPECT_TRUE (anyPixelNear (image, { 146, 140, 5, 10 }, accent, 8)) << "Depth at 50: nine o'clock";
        EXPECT_FALSE (anyPixelNear (image, { 209, 140, 5, 10 }, accent, 8)) << "not three o'clock";
        EXPECT_FALSE (anyPixelNear (image, { 276, 140, 5, 10 }, accent, 8)) << "Sparkle at 0";
        EXPECT_TRUE (anyPixelNear (image, { 469, 140, 5, 10 }, accent, 8)) << "Punch at 100";
        uitest::saveForReview (image, "OstrelPanelEnhancers");

        // The simple tick writes the whole values, and only what differs.
        ChangeCounter depthWrites (record.depth), sparkleWrites (record.sparkle);
        // No notification is sent, so nothing is told about the new value. The tick has to read
        // the slider itself and find 33 against the 0 in the record.
        panel->sparkleRotary->setValue (33.0, juce::dontSendNotification);
        panel->applyPageToDevice();
        EXPECT_EQ (record.sparkle.get(), 33);
        // The number of signals for one change is left open here. The second tick is then measured
        // against whatever the first one produced.
        EXPECT_GT (sparkleWrites.count, 0);
        const auto afterFirst = sparkleWrites.count;
        panel->applyPageToDevice();
        EXPECT_EQ (sparkleWrites.count, afterFirst) << "a second tick writes nothing";
        EXPECT_EQ (depthWrites.count, 0);
    }

    // A USB microphone of product 26: no ADVANCED, the four buttons.
    useMicrophone (channel, 26);
    channel.compressor.set (secondGeneration());
    channel.noiseGate.set ({ false, -30.0f, 5.0f, 0.1f, 0.2f, -40.0f, 0.25f });
    auto panel = makePanel();
    panel->shownPage.set (true);
    EXPECT_FALSE (panel->advancedSwitch->isVisible());
    EXPECT_FALSE (panel->advancedOn.get());
    EXPECT_FALSE (panel->processingSwitch->isVisible());
    EXPECT_FALSE (panel->depthRotary->isVisible());
    // Buttons 57 wide at steps of 130: x is 80, 210, 340 and 470.
    int x = 80;
    for (auto* b : { &panel->gateButton, &panel->compressorButton, &panel->exciterButton, &panel->dunmorButton })
    {
        EXPECT_TRUE (b->isVisible());
        EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (x, 112, 57, 57));
        x += 130;
    }
    EXPECT_TRUE (panel->compressorButton.getToggleState());
    EXPECT_FALSE (panel->gateButton.getToggleState());
    const auto image = snapshot (*panel);
    // The button starts at x 210, y 112 and is 57 wide, so this is its middle column, one pixel
    // below the top edge, where the ring runs.
    EXPECT_EQ (uitest::pixel (image, 210 + 28, 113), accent) << "the compressor's ring is lit";
    EXPECT_EQ (uitest::pixel (image, 80 + 28, 113), 0xff202020u) << "the gate's is dark";
    uitest::saveForReview (image, "OstrelPanelButtons");

    // One click does two things: it flips the block's enabled flag and selects that block's page.
    // In simple mode the page stays hidden, so only the index shows the selection.
    panel->buttonClicked (&panel->compressorButton);
    EXPECT_FALSE (channel.compressor.get().enabled);
    EXPECT_FALSE (panel->compressorButton.getToggleState());
    EXPECT_EQ (panel->pageIndex.get(), 0) << "selected for later";
    EXPECT_EQ (visiblePage (*panel), -1);

    channel.onBoardProcessing.set (false);
    EXPECT_FALSE (panel->gateButton.isVisible()) << "the buttons need the processing panel's flag";
}

TEST_F (OnBoardPanel, AMicrophoneOfKind30WithProcessingOffIsDimmed)
{
    // The microphone answers like the device from the moment the session sees it.
    console.session.updateInProgress.set (true);
    testsupport::ScriptedHidDevice::Description d;
    d.vendorId = BuildSettings::makerVendorId;
    d.productId = 74;
    d.versionNumber = 0x0123;
    d.serialNumber = "ZB1";
    const auto plugged = console.hid.plug (d);
    testsupport::ScriptedUsbMic mic (*plugged.device);
    console.session.updateInProgress.set (false);
    const auto uid = makeDeviceUid (74, plugged.id);
    // The session picks the device up through the message loop, so the record appears some time
    // later. The assert protects the lookup below, which dereferences the result.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return console.session.findActiveDeviceState (uid) != nullptr; }, 5000));
    channel.product.set (74);
    channel.uid.set ({ uid, 1 });
    auto& record = console.session.findActiveDeviceState (uid)->enhancers;
    // Set before the panel exists, so the dimmed look has to come from the initial state and not
    // from a change signal.
    record.bypassProcessing.set (true);

    auto panel = makePanel();
    panel->shownPage.set (true);
    for (auto* r : { panel->depthRotary.get(), panel->sparkleRotary.get(), panel->punchRotary.get() })
    {
        EXPECT_TRUE (r->isVisible());
        EXPECT_FALSE (r->isEnabled());
        // JUCE keeps a component's alpha in 8 bits, so 0.5 comes back as a nearby step of 1/255.
        // That is why this is not an exact comparison.
        EXPECT_NEAR (r->getAlpha(), 0.5f, 0.01f);
    }
    EXPECT_FALSE (panel->processingEnabled.get());
    EXPECT_TRUE (panel->advancedSwitch->isVisible());

    // Advanced on never asks; every page reads "DEACTIVATED".
    panel->buttonClicked (panel->advancedSwitch.get());
    EXPECT_TRUE (record.advancedProcessing.get());
    EXPECT_TRUE (panel->advancedOn.get());
    EXPECT_FALSE (host.modalPrompt.get());
    for (int p = 0; p < 3; ++p)
    {
        panel->pageIndex.set (p);
        EXPECT_TRUE (anyPixelNear (snapshot (*panel), graphBox, inactiveText)) << p;
    }
}

TEST (OnBoardPanelRecords, TheRecordOfAChannelIsTheActiveOneOrNone)
{
    FreshConsole console;
    struct Case
    {
        std::uint32_t bitmap;
        int index;
    };
    // Single bits 1, 2 and 4 give records 0 to 2. The pairs 0x60 and 0x180 give 5 and 6, so a
    // record index is not simply a bit number. Bit 3, alone or together with bit 4, has no
    // processing record.
    for (const auto& c : { Case { 1, 0 }, Case { 2, 1 }, Case { 4, 2 }, Case { 0x60, 5 }, Case { 0x180, 6 }, Case { 8, -1 }, Case { 0x18, -1 } })
    {
        SCOPED_TRACE (c.bitmap);
        auto* found = getProcessingRecordForChannel ({ console.uid, c.bitmap }, console.session);
        if (c.index < 0)
            EXPECT_EQ (found, nullptr);
        else
            EXPECT_EQ (found, &console.channelRecord (c.index).enhancers);
    }
    EXPECT_EQ (getProcessingRecordForChannel ({ makeDeviceUid (51, 99), 1 }, console.session), nullptr)
        << "never the shared default record";
}

//==============================================================================
class OnBoardPanelOverTheConsole : public uitest::ProcessingViewTest
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the test never waits on a
    // console that is not linked.
    void SetUp() override { ASSERT_TRUE (rig.isLinked()); }

    uitest::ConsolePageRig rig;
    PanelHost host;
    MixoraSession::AudioDeviceChannel channel;
};

TEST_F (OnBoardPanelOverTheConsole, TheProcessingSwitchReachesTheConsoleUninverted)
{
    // Inputs count from 1 here and records from 0, so input 1 goes with channelRecord (0).
    rig.useInput (channel, 1);
    OstrelPanel panel (rig.devices(), channel, host.levels, host.modalPrompt, host.attachedProductId, host.fixed60HzMode);
    panel.setSize (panelWidth, panelHeight);
    panel.shownPage.set (true);
    auto& record = rig.channelRecord (0).enhancers;

    // Two clicks cover both directions and leave the flag as it was found.
    for (int click = 0; click < 2; ++click)
    {
        const bool before = record.bypassProcessing.get();
        panel.buttonClicked (panel.processingSwitch.get());
        // The record changes within the click, but the console is reached through the message
        // loop, so its value is polled for up to five seconds. It must equal the record's flag;
        // only the switch on screen shows the opposite.
        ASSERT_EQ (record.bypassProcessing.get(), ! before);
        EXPECT_TRUE (testsupport::runMessageLoopUntil (
            [&] { return (bool) rig.consoleChannel (0)[IDs::channelBypassProcessing] == ! before; }, 5000));
    }
}

//==============================================================================
TEST (OnBoardPanelOverAMicrophone, OneTurnIsOneExchangeAndTheDevicesChangesMoveTheKnob)
{
    // The microphone's sound card: its capture endpoint sits on the HID device's USB interface.
    const juce::String interfaceNode = "/usb/1-5:1.0";
    testsupport::CatalogueScope catalogue { { { 51, {}, "Pettar", std::nullopt } } };
    std::unique_ptr<testsupport::ScriptedUsbMic> mic;   // answers until the rig's objects are gone
    uitest::ViewRig::Options options;
    options.prepare = [&] (uitest::ViewRig& r) {
        r.getCards().addCard (0, "Mic", interfaceNode, 1, 2);
        r.getCards().mixers.setCard (0, { testsupport::FakeMixerElement {} });   // its capture volume
    };
    uitest::ViewRig rig (options);
    auto& devices = rig.getEngine().getDeviceSession();

    // The microphone answers like the device from the moment the session sees it.
    devices.updateInProgress.set (true);
    testsupport::ScriptedHidDevice::Description d;
    d.vendorId = BuildSettings::makerVendorId;
    d.productId = 51;
    d.versionNumber = 0x0123;
    d.serialNumber = "MIC51";
    d.usbDeviceInterfaces = { { interfaceNode, 0 } };
    auto& device = rig.getHidSystem().plug (d);
    mic = std::make_unique<testsupport::ScriptedUsbMic> (device);
    devices.updateInProgress.set (false);

    // A default uid is invalid, so it doubles as the not found yet mark while the loop looks for a
    // device of product 51's kind.
    UID uid;
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] {
        for (const auto& u : devices.getActiveDeviceUids())
            if (u.kind == DeviceKind::forProductId (51))
                uid = u;
        return uid.isValid();
    }, 10000));

    auto& session = rig.getSession();
    session.addChannel ({ uid, 1 });
    MixoraSession::AudioDeviceChannel* channel = nullptr;
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] {
        // Waits for connected as well as for the uid, since a channel can carry the uid before it
        // is connected. The pointer refers into the session's own container, and no channel is
        // added after this.
        for (auto& c : session.deviceChannels)
            if (c.uid.get().uid == uid && c.connected.get())
                channel = &c;
        return channel != nullptr;
    }, 10000)) << "waiting " << session.deviceChannels[0].waitingForDevice.get() << " update " << session.deviceChannels[0].updateAvailable.get()
               << " uid " << session.deviceChannels[0].uid.get().uid.deviceId;
    auto* record = devices.findActiveDeviceState (uid);
    ASSERT_NE (record, nullptr);
    // The concrete type is needed at the end of the test, where the change is made on the
    // microphone's own noise gate property.
    auto* microphone = dynamic_cast<ZentriSeries*> (record->device.get());
    ASSERT_NE (microphone, nullptr);
    testsupport::runMessageLoopFor (300);   // the first reads settle

    PanelHost host;
    // Built on the session's real channel instead of a bare one, so a write travels from the knob
    // through the channel to the scripted device.
    OstrelPanel panel (devices, *channel, host.levels, host.modalPrompt, host.attachedProductId, host.fixed60HzMode);
    panel.setSize (panelWidth, panelHeight);
    panel.shownPage.set (true);
    ASSERT_TRUE (panel.advancedSwitch->isVisible()) << "product 51 has advanced mode";
    panel.buttonClicked (panel.advancedSwitch.get());
    ASSERT_EQ (visiblePage (panel), 1);
    auto& gate = *panel.gatePage;
    ASSERT_EQ (gate.rotaries.size(), 6u);

    // The processing sets the program sends: report 4, a set block or set field command.
    const auto processingSets = [&device] {
        std::vector<testsupport::Bytes> sets;
        for (const auto& r : device.getWrittenBytes())
            if (r.size() > 3 && r[0] == 4 && (r[2] == 0 || r[2] == 2))
                sets.push_back (r);
        return sets;
    };
    // One tick and a short wait let any pending write go out, and only then is the log cleared.
    // What is counted below belongs to the turn alone.
    panel.applyPageToDevice();
    testsupport::runMessageLoopFor (200);
    device.clearLog();

    // Picks a value at least 15 dB from the present one, whatever that is: above -30 it goes to
    // -45, otherwise to -15. A target equal to the knob's value would write nothing and the wait
    // would time out.
    const auto target = gate.rotaries[0]->value.get() > -30.0f ? -45.0f : -15.0f;
    gate.rotaries[0]->value.set (target);
    panel.applyPageToDevice();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! processingSets().empty(); }, 3000));
    // The first set has arrived; the extra time gives a second one the chance to show up before
    // the count is taken.
    testsupport::runMessageLoopFor (300);
    const auto sets = processingSets();
    ASSERT_EQ (sets.size(), 1u) << "one exchange for one turn";
    EXPECT_EQ (sets[0][1], 1) << "the gate's block";
    EXPECT_EQ (sets[0][2], 2) << "a set field";
    EXPECT_FLOAT_EQ (gate.rotaries[0]->value.get(), target) << "the page's own write leaves the knob";
    EXPECT_FLOAT_EQ (channel->noiseGate.get().thresholdDb, target);

    device.clearLog();
    for (int tick = 0; tick < 100; ++tick)
        panel.applyPageToDevice();
    // Sends are not immediate, so an empty log right after the ticks would prove nothing.
    testsupport::runMessageLoopFor (300);
    EXPECT_TRUE (processingSets().empty()) << "idle ticks";

    // The device's own change reaches the knob.
    auto fromDevice = microphone->ostrelFx.noiseGate.get();
    fromDevice.thresholdDb = -33.0f;
    microphone->ostrelFx.noiseGate.set (fromDevice);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return gate.rotaries[0]->value.get() == -33.0f; }, 3000));
}
