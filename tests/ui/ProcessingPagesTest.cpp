// The processing page frame and the four console pages (panning, de-esser, equaliser, high-pass) in
// process. The frame and the pages' own logic run over a device session whose console record was
// never linked (its values are the record's own defaults); the round trips run over the view rig's
// engine with a scripted console, whose tree is where the pages' writes must land, and nowhere else.
#include "ConsolePageRig.h"
#include "ProcessingViewTest.h"
#include "UiImages.h"

#include <devices/session/DeviceKinds.h>
#include <devices/session/Session.h>
#include <firmware/catalogue/FirmwareUpdater.h>
#include <ui/processing/ChannelProcessing.h>
#include <ui/processing/DeesserProcessingPanel.h>
#include <ui/processing/EqProcessingPanel.h>
#include <ui/processing/HighPassProcessingPanel.h>
#include <ui/processing/PanningProcessingPanel.h>

#include <support/CatalogueScope.h>
#include <support/ConsoleChanges.h>
#include <support/ScriptedHidRig.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace
{
using UID = BaseSessionInfo::UID;
constexpr int pageWidth = 609;
constexpr int pageHeight = 342;
// Bits 7 and 8 of the input bitmap. Pages bound to it work on channel record 6, where bitmap 1
// leads to record 0.
constexpr std::uint32_t usbInput = 0x180;

//==============================================================================
/** A device session with a console plugged in whose link never came up: its record is active and
    holds the record's own defaults. */
struct FreshConsole
{
    // The members are complete before this body runs, so the session already exists when the
    // console is plugged in and must pick it up as a newly arrived device. The uid can only be
    // made here, from the id the plug call hands back.
    FreshConsole()
    {
        const auto plugged = hid.plug (ConsolePageRigProduct, 256, "DECK1");
        uid = makeDeviceUid (ConsolePageRigProduct, plugged.id);
    }

    ConsoleChannelSettings& channelRecord (int index)
    {
        // Requires the console to be active, as it is from the constructor on. The record is
        // looked up on each call, but tests keep the returned reference while they show and hide
        // pages.
        return session.findActiveDeviceState (uid)->settings.channels[static_cast<std::size_t> (index)];
    }

    void useInput (MixoraSession::AudioDeviceChannel& channel, std::uint32_t bitmap) const
    {
        channel.product.set (ConsolePageRigProduct);
        channel.uid.set ({ uid, bitmap });
    }

    static constexpr std::uint16_t ConsolePageRigProduct = uitest::ConsolePageRig::consoleProduct;

    // Order matters from here on: the session is built from the registry, the updater and the
    // suspended flag, so these are declared before it and outlive it.
    testsupport::CatalogueScope catalogue { { { 85, {}, "Brozel", std::nullopt } } };
    testsupport::ScriptedHidRig hid;
    FirmwareUpdater updater { nullptr };
    LocalProperty<bool> suspended { false };
    Session session { hid.registry(), updater, suspended };
    UID uid;

    LocalProperty<int> pageIndex { 1 };
    LocalProperty<bool> processingEnabled { true };
    // With this value the pages on the USB input take neither the high boost nor the simple
    // high-pass mode; tests set other ids to reach those.
    LocalProperty<int> attachedProductId { 0xFFFF };
    LocalProperty<bool> fixed60HzMode { false };
};

class FreshConsolePages : public uitest::ProcessingViewTest
{
protected:
    // The pages are built on the console's properties and the channel, so both live in the fixture
    // and outlast each page a test builds.
    FreshConsole console;
    MixoraSession::AudioDeviceChannel channel;
};

/** Counts the changed signals of properties. */
struct ChangeCounter
{
    template <typename P>
    void watch (P& property)
    {
        // The handler captures this, so a counter must stay where it was made while connected. The
        // scoped connections are cut when the counter is destroyed, so a later change cannot reach
        // a dead object.
        connections.emplace_back (property.changed.connect ([this] (auto) { ++count; }));
    }

    int count = 0;
    std::vector<sigslot::scoped_connection> connections;
};

/** Turns knob as a user does: the slider moves and the knob's value follows its law. */
void turn (ParameterRotary& knob, double position)
{
    // The synchronous notification runs the knob's handlers before this returns, so a test can
    // read the new value on the next line. The record stays as it was until applyToDevice.
    knob.setValue (position, juce::sendNotificationSync);
}

/** The value the console stores for a shown value of a CHANNEL parameter, from the oracle. */
double consoleStoredValue (const juce::String& identifier, double shown)
{
    // The expected number comes from a separate script and not from the C++ conversion under test,
    // so a mistake in that conversion cannot confirm itself. The shown value is passed with nine
    // decimals.
    juce::ChildProcess oracle;
    const juce::StringArray command { "/usr/bin/python3", MIXORA_UI_TEST_SOURCE_DIR "/console_stored_value.py", identifier,
                                      juce::String (shown, 9) };
    // Every failure gives NaN: no start, no exit in time or a non-zero exit code. NaN is near
    // nothing, so the caller's check fails instead of comparing with the 0 that empty output would
    // parse to.
    if (! oracle.start (command))
        return std::numeric_limits<double>::quiet_NaN();
    const auto text = oracle.readAllProcessOutput().trim();
    return oracle.waitForProcessToFinish (10000) && oracle.getExitCode() == 0 ? text.getDoubleValue()
                                                                               : std::numeric_limits<double>::quiet_NaN();
}

// The right and bottom edges are exclusive. A single match is enough, which suits text: glyph
// edges are blended with the background, but some pixels carry the full colour.
bool anyPixelNear (const juce::Image& image, juce::Rectangle<int> area, juce::uint32 colour, int tolerance = 2)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (uitest::colourNear (uitest::pixel (image, x, y), colour, tolerance))
                return true;
    return false;
}

/** A page on the frame that only counts its enablement runs. */
struct ProbePage final : MixoraInputProcessingPanel
{
    explicit ProbePage (LocalProperty<int>& pageIndex, LocalProperty<bool>& processing, int top = 0)
        : MixoraInputProcessingPanel (pageIndex, processing, "PROBE", 2, 1, top)
    {
    }

    // Does nothing to the knobs, so the frame's own effect on them can be seen without a page's
    // rules on top.
    void updateEnablement() override { ++enablementRuns; }

    int enablementRuns = 0;
};
} // namespace

//==============================================================================
TEST_F (FreshConsolePages, FrameGridSkipsHiddenKnobsAndKeepsEveryBoundInsideThePage)
{
    ProbePage page (console.pageIndex, console.processingEnabled);
    auto& a = page.addRotary<ParameterRotary> ("A", 0.0f, 0.0f, 1.0f, "");
    auto& b = page.addRotary<ParameterRotary> ("B", 0.0f, 0.0f, 1.0f, "");
    auto& c = page.addRotary<ParameterRotary> ("C", 0.0f, 0.0f, 1.0f, "");
    auto& d = page.addRotary<ParameterRotary> ("D", 0.0f, 0.0f, 1.0f, "");
    b.setVisible (false);
    page.setSize (pageWidth, pageHeight);

    // Columns of (609 - 241) / 2 = 184 with a gap of 26; rows of 43 with a gap of 26 from y 78.
    EXPECT_EQ (page.navigation.getBounds(), juce::Rectangle<int> (185, 13, 312, 29));
    // The grid starts 36 px under the header, at 13 + 29 + 36 = 78. The second column starts at
    // 241 + 184 + 26 = 451 and would end at 635, so it is cut to the 158 px left before 609.
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (241, 78, 184, 43));
    EXPECT_EQ (b.getBounds(), a.getBounds()) << "a hidden knob sits on the last visible one";
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (451, 78, 158, 43)) << "the next visible knob takes the slot";
    EXPECT_EQ (d.getBounds(), juce::Rectangle<int> (241, 147, 184, 43));

    // A hidden first knob has nothing to sit on.
    a.setVisible (false);
    page.resized();
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int>());
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (241, 78, 184, 43));

    ProbePage lower (console.pageIndex, console.processingEnabled, 80);
    auto& first = lower.addRotary<ParameterRotary> ("A", 0.0f, 0.0f, 1.0f, "");
    lower.setSize (pageWidth, pageHeight);
    EXPECT_EQ (first.getY(), 13 + 29 + 36 + 80);

    // Sizes too small for the header, the grid or a row: everything is clamped, nothing negative.
    const juce::Point<int> sizes[] { { 240, 342 }, { 241, 342 }, { 200, 30 }, { 609, 100 }, { 609, 0 }, { 0, 0 }, { 300, 90 } };
    a.setVisible (true);
    // The grid begins at x 241, so at widths of 240 and 241 its columns have no width. At 300 by
    // 90 they are (300 - 241) / 2 = 29 wide, and a row starting at y 78 has only 12 px of height
    // left.
    for (auto size : sizes)
    {
        SCOPED_TRACE (size.toString().toStdString());
        page.setSize (size.x, size.y);
        for (auto* child : page.getChildren())
        {
            const auto r = child->getBounds();
            EXPECT_GE (r.getX(), 0);
            EXPECT_GE (r.getY(), 0);
            EXPECT_GE (r.getWidth(), 0);
            EXPECT_GE (r.getHeight(), 0);
            EXPECT_LE (r.getRight(), std::max (size.x, 0));
            EXPECT_LE (r.getBottom(), std::max (size.y, 0));
        }
        if (size.x <= 241)
        {
            EXPECT_EQ (c.getWidth(), 0) << "no grid left of 241 px";
        }
    }
}

TEST_F (FreshConsolePages, FrameBuildersColourTheKnobsAndTheProcessingSwitchRunsEveryPageOnARealChange)
{
    ProbePage page (console.pageIndex, console.processingEnabled);
    // After the name come the initial value, the range and the unit. No layout is passed, yet the
    // pan knob ends up with its labels below and the plain one with them beside.
    auto& plain = page.addRotary<ParameterRotary> ("Plain", -20.0f, -60.0f, 0.0f, "dB");
    auto& pan = page.addRotary<PanRotary> ("Pan", 0.5f, 0.0f, 1.0f, "");
    // The last flag says whether the range belongs to a console, which is the opposite of the
    // knob's own inverted flag: true here gives a knob that is not inverted.
    auto& consoleRange = page.addGateRangeRotary ("Range", 40.0f, 0.0f, 100.0f, "dB", true);
    auto& micRange = page.addGateRangeRotary ("Range", 40.0f, 0.0f, 100.0f, "dB", false);

    for (auto* k : { &plain, static_cast<ParameterRotary*> (&pan) })
    {
        EXPECT_EQ (k->trackColour, juce::Colour (0xff000000));
        EXPECT_EQ (k->arcColour, juce::Colour (0xffc5d612));
        EXPECT_EQ (k->knobColour, juce::Colour (0xff262626));
        EXPECT_EQ (k->nameLabel.findColour (juce::Label::textColourId), juce::Colour (0xffffffff));
        EXPECT_EQ (k->valueLabel.findColour (juce::Label::textColourId), juce::Colour (0xff9e9e9e));
        EXPECT_TRUE (k->isVisible());
    }
    EXPECT_EQ (plain.labelLayout, 0);
    EXPECT_EQ (pan.labelLayout, 1);
    EXPECT_EQ (plain.valueLabel.getText(), "-20.0dB");
    EXPECT_EQ (pan.valueLabel.getText(), "C");
    EXPECT_FALSE (consoleRange.inverted) << "a console's range";
    EXPECT_TRUE (micRange.inverted);
    EXPECT_EQ (page.rotaries.size(), 4u);
    // Removes the knobs from the page as well as from its list; the references taken above must
    // not be used after it.
    page.clearRotaries();
    EXPECT_TRUE (page.rotaries.empty());
    EXPECT_EQ (page.getNumChildComponents(), 1) << "only the navigation is left";

    // All three pages share one switch property, and each has to answer it, shown or not. None of
    // them has been shown here.
    ProbePage second (console.pageIndex, console.processingEnabled), third (console.pageIndex, console.processingEnabled);
    const auto runs = [&] { return std::vector<int> { page.enablementRuns, second.enablementRuns, third.enablementRuns }; };
    console.processingEnabled.set (true);
    EXPECT_EQ (runs(), (std::vector<int> { 0, 0, 0 })) << "an equal value is no change";
    console.processingEnabled.set (false);
    EXPECT_EQ (runs(), (std::vector<int> { 1, 1, 1 }));
    console.processingEnabled.set (true);
    EXPECT_EQ (runs(), (std::vector<int> { 2, 2, 2 }));

    // The switch every page makes: its rim shows the state.
    auto toggle = makeActiveToggle();
    toggle->setSize (28, 28);
    toggle->setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (uitest::colourNear (uitest::pixel (uitest::paintComponent (*toggle), 14, 1), 0xffbdff00));
    toggle->setToggleState (false, juce::dontSendNotification);
    EXPECT_TRUE (uitest::colourNear (uitest::pixel (uitest::paintComponent (*toggle), 14, 1), 0xff202020));
}

TEST_F (FreshConsolePages, EachPagesTitleAndNavigationTargetsAsTheTableGivesThem)
{
    console.useInput (channel, 1);
    auto& s = console.session;
    PanningProcessingPanel panning (console.pageIndex, console.processingEnabled, channel, s, console.attachedProductId);
    DeesserProcessingPanel deesser (console.pageIndex, console.processingEnabled, channel, s);
    EqProcessingPanel eq (console.pageIndex, console.processingEnabled, channel, s, console.attachedProductId);
    HighPassProcessingPanel highPass (console.pageIndex, console.processingEnabled, channel, s, console.attachedProductId,
                                      console.fixed60HzMode);

    struct Row
    {
        MixoraInputProcessingPanel* page;
        const char* title;
        int next, previous;
    };
    // By these targets the pages count as 3, 4, 5 and 6 in this order, each pointing one up and
    // one down, except that panning's next wraps round to 1.
    const Row rows[] { { &highPass, "HIGH PASS FILTER", 4, 2 }, { &eq, "EQUALIZER", 5, 3 }, { &deesser, "DE-ESSER", 6, 4 },
                       { &panning, "PANNING", 1, 5 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.title);
        auto& nav = row.page->navigation;
        EXPECT_EQ (nav.getTitle(), row.title);
        row.page->setSize (pageWidth, pageHeight);
        EXPECT_EQ (nav.previousButton.getBounds(), juce::Rectangle<int> (0, 0, 29, 29));
        EXPECT_EQ (nav.nextButton.getBounds(), juce::Rectangle<int> (283, 0, 29, 29));

        // triggerClick posts the click, so the index changes only once the message loop runs. Each
        // target differs from the index left by the step before, so no wait can succeed without
        // its click.
        nav.nextButton.triggerClick();
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return console.pageIndex.get() == row.next; }));
        nav.previousButton.triggerClick();
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return console.pageIndex.get() == row.previous; }));
    }

    // The host may change a page's cycle; a target equal to the page shown changes nothing.
    ChangeCounter changes;
    changes.watch (console.pageIndex);
    panning.navigation.setNextPage (6);
    console.pageIndex.set (6);
    // Watching began before the index was moved to 6, so that change is taken out of the count.
    // buttonClicked is called directly and needs no message loop.
    changes.count = 0;
    panning.navigation.buttonClicked (&panning.navigation.nextButton);
    EXPECT_EQ (changes.count, 0);
}

//==============================================================================
TEST_F (FreshConsolePages, PanningOnAFreshRecordShowsTheCentreAndWritesOnlyWhatTheUserTurned)
{
    console.useInput (channel, 1);
    PanningProcessingPanel page (console.pageIndex, console.processingEnabled, channel, console.session, console.attachedProductId);
    page.setSize (pageWidth, pageHeight);
    auto& pan = console.channelRecord (0).pan;
    pan.on.set (true);

    // Counted on the record itself and from before the page is shown, so a write made while
    // binding would be caught as well.
    ChangeCounter writes;
    for (auto* member : { &pan.pan, &pan.left, &pan.right })
        writes.watch (*member);

    page.shown.set (true);
    const auto& knob = page.getKnob();
    EXPECT_TRUE (knob.isVisible());
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (400, 80, 70, 110));
    EXPECT_EQ (knob.valueLabel.getText(), "C") << "the record's centre is the console's 0.5";
    EXPECT_TRUE (page.graph.isVisible());
    EXPECT_EQ (page.graph.getPanPercent(), 0);

    // The record's left and right hold 0 and 1 while the knob shows 0.5. A page that compared them
    // with the knob would write on its first tick, so the repeated ticks must find nothing turned.
    for (int i = 0; i < 100; ++i)
        page.applyToDevice();
    EXPECT_EQ (writes.count, 0) << "showing the page writes nothing";
    EXPECT_EQ (pan.left.get(), 0.0f);
    EXPECT_EQ (pan.right.get(), 1.0f);

    turn (page.getKnob(), 0.75);
    page.applyToDevice();
    page.applyToDevice();
    // The second tick finds the turn already delivered. Left and right take the knob's own 0.75
    // together with the pan, and the graph reads (0.75 - 0.5) * 200 = 50.
    EXPECT_EQ (writes.count, 3) << "the three members once";
    for (auto* member : { &pan.pan, &pan.left, &pan.right })
        EXPECT_EQ (member->get(), 0.75f);
    EXPECT_EQ (page.graph.getPanPercent(), 50);

    // The switch flips the record; the record sets the switch.
    page.buttonClicked (page.activeToggle.get());
    EXPECT_FALSE (pan.on.get());
    EXPECT_FALSE (page.activeToggle->getToggleState());
    EXPECT_FALSE (page.graph.isVisible());
    EXPECT_FALSE (knob.isEnabled());

    // Hidden, the page no longer follows the record.
    page.shown.set (false);
    // The knob keeps its last 0.75, which shows that the page stopped following and did not merely
    // stop drawing.
    pan.pan.set (0.1f);
    EXPECT_EQ (knob.value.get(), 0.75f);
    EXPECT_FALSE (knob.isVisible());
}

TEST_F (FreshConsolePages, PanningWithoutPanningOffersNoKnobNoTextAndStillFlipsTheSwitch)
{
    // Not a console, and a console input without a processing record.
    MixoraSession::AudioDeviceChannel other;
    // The device id is the console's and only the number beside it differs, so a lookup by id
    // alone would find the console's record.
    other.uid.set ({ { console.uid.deviceId, 23 }, 1 });
    MixoraSession::AudioDeviceChannel padPair;
    console.useInput (padPair, 8);

    for (auto* c : { &other, &padPair })
    {
        PanningProcessingPanel page (console.pageIndex, console.processingEnabled, *c, console.session, console.attachedProductId);
        page.setSize (pageWidth, pageHeight);
        page.shown.set (true);
        // Both channels get no record, and the page must work with the null: no knob, no graph,
        // and a click that has nowhere to write but is still accepted.
        EXPECT_EQ (findChannelProcessing (*c, console.session), nullptr);
        EXPECT_FALSE (page.getKnob().isVisible());
        EXPECT_FALSE (page.graph.isVisible());
        page.buttonClicked (page.activeToggle.get());
        EXPECT_TRUE (anyPixelNear (uitest::paintComponent (page), { 18, 71, 195, 205 }, 0xff707070)) << "DEACTIVATED";
    }
    // Records 0 and 6 are the ones the other tests switch, so a click that fell through to one of
    // them would show here.
    EXPECT_FALSE (console.channelRecord (0).pan.on.get() || console.channelRecord (6).pan.on.get()) << "clicks changed nothing";

    // The USB input with a device that offers no panning.
    console.useInput (channel, usbInput);
    // The input has a record, but this attached product makes panning unavailable. Record and
    // availability are separate: the switch needs only the first, the knob and its writes need
    // both.
    console.attachedProductId.set (88);
    PanningProcessingPanel page (console.pageIndex, console.processingEnabled, channel, console.session, console.attachedProductId);
    page.setSize (pageWidth, pageHeight);
    page.shown.set (true);
    auto& pan = console.channelRecord (6).pan;
    EXPECT_FALSE (page.isAvailable());
    EXPECT_FALSE (page.getKnob().isVisible());
    page.buttonClicked (page.activeToggle.get());
    EXPECT_TRUE (pan.on.get()) << "the switch still flips the record";
    EXPECT_FALSE (page.graph.isVisible());
    EXPECT_FALSE (anyPixelNear (uitest::paintComponent (page), { 18, 71, 195, 205 }, 0xff707070)) << "no text";
    // The knob is hidden but still there and can be turned; the 0.9 it now holds must neither be
    // written nor survive the binding below, which loads the record's 0.5.
    turn (page.getKnob(), 0.9);
    page.applyToDevice();
    EXPECT_EQ (pan.pan.get(), 0.5f) << "nothing written while unavailable";

    console.attachedProductId.set (26);
    EXPECT_TRUE (page.isAvailable());
    EXPECT_TRUE (page.getKnob().isVisible()) << "bound at once";
    EXPECT_TRUE (page.graph.isVisible());
    EXPECT_EQ (page.getKnob().value.get(), 0.5f) << "the record's pan";
}

//==============================================================================
TEST_F (FreshConsolePages, EqualiserBandSwitchesEnableTheirOwnKnobsAndTheMasterAll)
{
    console.useInput (channel, 1);
    EqProcessingPanel page (console.pageIndex, console.processingEnabled, channel, console.session, console.attachedProductId);
    page.setSize (pageWidth, pageHeight);
    auto& eq = console.channelRecord (0).eq;
    eq.on.set (true);
    eq.lowOn.set (true);
    eq.midOn.set (true);
    eq.highOn.set (true);
    eq.highGain.set (4.0f);

    page.shown.set (true);
    using K = EqProcessingPanel::Knob;
    EXPECT_EQ (page.getKnob (K::highGain).value.get(), 4.0f);
    EXPECT_EQ (page.graph.highGain.get(), 4.0f);
    EXPECT_TRUE (page.graph.isVisible());
    EXPECT_EQ (page.getKnob (K::highQ).getBounds(), page.getKnob (K::highGain).getBounds()) << "Q lies on its gain knob";
    // The switches stand 52 px apart in the order low, mid, high, and the high label begins where
    // its switch ends, at 282 + 28 = 310.
    EXPECT_EQ (page.lowToggle->getBounds(), juce::Rectangle<int> (46, 282, 28, 28));
    EXPECT_EQ (page.midToggle->getBounds(), juce::Rectangle<int> (98, 282, 28, 28));
    EXPECT_EQ (page.highToggle->getBounds(), juce::Rectangle<int> (150, 282, 28, 28));
    EXPECT_EQ (page.highLabel.getBounds(), juce::Rectangle<int> (150, 310, 28, 25));
    EXPECT_EQ (page.highLabel.getText(), "H");

    // One character for each knob in the order of the enum, 1 for enabled; the mid band's three
    // are the middle ones.
    const auto enabledKnobs = [&] {
        std::string s;
        for (int k = 0; k < K::numKnobs; ++k)
            s += page.getKnob (static_cast<K> (k)).isEnabled() ? '1' : '0';
        return s;
    };
    EXPECT_EQ (enabledKnobs(), "111111111");

    page.buttonClicked (page.midToggle.get());
    EXPECT_FALSE (eq.midOn.get());
    EXPECT_FALSE (page.midToggle->getToggleState());
    EXPECT_FALSE (page.graph.midOn.get());
    EXPECT_EQ (enabledKnobs(), "111000111") << "exactly the mid band's three";

    // The master switch disables the knobs without clearing the band switches: mid stays off and
    // the other two stay on in the record, as the last pattern, 111000111, shows.
    page.buttonClicked (page.activeToggle.get());
    EXPECT_FALSE (eq.on.get());
    EXPECT_EQ (enabledKnobs(), "000000000");
    for (auto* t : { page.highToggle.get(), page.midToggle.get(), page.lowToggle.get() })
    {
        EXPECT_FALSE (t->isEnabled());
        EXPECT_NEAR (t->getAlpha(), 0.5f, 0.01f);   // kept as a byte
    }
    EXPECT_FALSE (page.graph.isVisible());

    console.processingEnabled.set (false);
    // This click turns the equaliser's own switch back on, yet the knobs stay disabled until
    // processing is on too. A knob needs all three: processing, the master and its band.
    page.buttonClicked (page.activeToggle.get());
    EXPECT_EQ (enabledKnobs(), "000000000") << "processing off keeps the page inactive";
    console.processingEnabled.set (true);
    EXPECT_EQ (enabledKnobs(), "111000111");

    // Turned knobs reach the bands only when applied; a record change moves the knob at once.
    turn (page.getKnob (K::lowGain), 0.75);
    // The turned value waits in the knob until the next applyToDevice, so dragging does not reach
    // the record by itself.
    EXPECT_EQ (eq.lowGain.get(), 0.0f);
    page.applyToDevice();
    EXPECT_EQ (eq.lowGain.get(), 6.0f);
    eq.midFrequency.set (1000.0f);
    EXPECT_EQ (page.getKnob (K::midBell).value.get(), 1000.0f);
    EXPECT_EQ (page.graph.midFrequency.get(), 1000.0f);
}

TEST_F (FreshConsolePages, EqualiserStateTextStandsInForTheGraphOnTheUsbInput)
{
    console.useInput (channel, usbInput);
    // On this input the attached product decides what the page offers: 26 gives the high boost, 42
    // keeps the bands bound but puts text in the graph's place.
    console.attachedProductId.set (42);
    EqProcessingPanel page (console.pageIndex, console.processingEnabled, channel, console.session, console.attachedProductId);
    page.setSize (pageWidth, pageHeight);
    console.channelRecord (6).eq.on.set (true);
    page.shown.set (true);

    EXPECT_EQ (page.navigation.getTitle(), "EQUALIZER");
    EXPECT_FALSE (page.isHighBoost());
    EXPECT_TRUE (page.showsTextInsteadOfGraph());
    EXPECT_TRUE (page.highToggle->isVisible()) << "the bands stay bound";
    EXPECT_FALSE (page.graph.isVisible());
    EXPECT_TRUE (anyPixelNear (uitest::paintComponent (page), { 18, 71, 195, 205 }, 0xffbdff00)) << "ACTIVATED";
}

//==============================================================================
TEST_F (FreshConsolePages, HighPassFullModeMakesItsTwoKnobsPerBindingAndANonConsoleNone)
{
    console.useInput (channel, 1);
    HighPassProcessingPanel page (console.pageIndex, console.processingEnabled, channel, console.session,
                                  console.attachedProductId, console.fixed60HzMode);
    page.setSize (pageWidth, pageHeight);
    auto& hpf = console.channelRecord (0).highPass;
    hpf.on.set (true);

    // Knobs are made by binding and removed by unbinding. Two rounds show that a second binding
    // does not add its pair to an old one.
    EXPECT_TRUE (page.rotaries.empty()) << "no knobs until bound";
    for (int i = 0; i < 2; ++i)
    {
        page.shown.set (true);
        ASSERT_EQ (page.rotaries.size(), 2u);
        page.shown.set (false);
        EXPECT_TRUE (page.rotaries.empty());
    }
    page.shown.set (true);
    ASSERT_EQ (page.rotaries.size(), 2u);
    console.attachedProductId.set (21);   // a new attached device on another input: the same mode
    ASSERT_EQ (page.rotaries.size(), 2u);

    // Taken only after the product change above, since a new binding may replace the knobs and
    // leave earlier references dangling.
    auto& frequency = *page.rotaries[0];
    auto& slope = *page.rotaries[1];
    EXPECT_EQ (frequency.value.get(), 70.0f);
    EXPECT_EQ (slope.valueLabel.getText(), "12dB/Oct");
    EXPECT_TRUE (page.graph.isVisible());
    EXPECT_EQ (page.graph.frequency.get(), 70.0f);

    turn (frequency, 0.5);   // square law over 20..200: 65 Hz
    page.applyToDevice();
    EXPECT_FLOAT_EQ (hpf.frequency.get(), 65.0f);
    EXPECT_EQ (hpf.slope.get(), 12.0f);
    hpf.slope.set (18.0f);
    EXPECT_EQ (slope.value.get(), 18.0f);
    EXPECT_EQ (page.graph.slope.get(), 18.0f);

    MixoraSession::AudioDeviceChannel other;
    other.uid.set ({ { 5, 23 }, 1 });
    HighPassProcessingPanel notConsole (console.pageIndex, console.processingEnabled, other, console.session,
                                        console.attachedProductId, console.fixed60HzMode);
    notConsole.setSize (pageWidth, pageHeight);
    notConsole.shown.set (true);
    EXPECT_TRUE (notConsole.rotaries.empty());
    notConsole.buttonClicked (notConsole.activeToggle.get());
    EXPECT_FALSE (notConsole.graph.isVisible());
}

TEST_F (FreshConsolePages, HighPassSimpleModeFixesTheFrequencyFromItsSwitches)
{
    console.useInput (channel, usbInput);
    // Simple mode appears with this product on the USB input; the 60 Hz flag then chooses between
    // the one switch and the pair for 75 and 150 Hz.
    console.attachedProductId.set (51);
    console.fixed60HzMode.set (true);
    HighPassProcessingPanel page (console.pageIndex, console.processingEnabled, channel, console.session,
                                  console.attachedProductId, console.fixed60HzMode);
    page.setSize (pageWidth, pageHeight);
    auto& hpf = console.channelRecord (6).highPass;
    ChangeCounter frequencyWrites;
    // Watched before binding, so that writes made by showing the page are included in the single
    // one expected below.
    frequencyWrites.watch (hpf.frequency);

    page.shown.set (true);
    EXPECT_TRUE (page.isSimpleMode());
    EXPECT_TRUE (page.rotaries.empty());
    EXPECT_TRUE (page.switch60Hz->isVisible());
    EXPECT_FALSE (page.switch75Hz->isVisible() || page.switch150Hz->isVisible());
    // The switches are 43 px squares at the two column starts. The caption begins 10 px after the
    // first, at 241 + 43 + 10 = 294, and runs to the second at 451.
    EXPECT_EQ (page.switch60Hz->getBounds(), juce::Rectangle<int> (241, 78, 43, 43));
    EXPECT_EQ (page.switch150Hz->getBounds(), juce::Rectangle<int> (451, 78, 43, 43));
    EXPECT_EQ (page.getCaptionArea60And75(), juce::Rectangle<int> (294, 78, 157, 43));
    EXPECT_EQ (page.navigation.getBounds(), juce::Rectangle<int> (185, 14, 312, 28));

    // The 60 Hz switch works on the filter's own on flag, as the active switch does, and 60 is
    // written as the fixed frequency.
    page.buttonClicked (page.switch60Hz.get());
    EXPECT_TRUE (hpf.on.get());
    EXPECT_TRUE (page.switch60Hz->getToggleState());
    EXPECT_EQ (hpf.frequency.get(), 60.0f);
    page.buttonClicked (page.activeToggle.get());
    page.buttonClicked (page.activeToggle.get());
    EXPECT_EQ (frequencyWrites.count, 1) << "60 Hz once; an equal value is not written again";
    EXPECT_FALSE (page.graph.isVisible()) << "no graph in simple mode";
    EXPECT_TRUE (anyPixelNear (uitest::paintComponent (page), { 18, 71, 195, 205 }, 0xffbdff00)) << "ACTIVATED";
    page.applyToDevice();
    EXPECT_EQ (frequencyWrites.count, 1);

    // The page does not listen to the 60 Hz flag: the next binding follows it.
    console.fixed60HzMode.set (false);
    EXPECT_TRUE (page.switch60Hz->isVisible());
    page.shown.set (false);
    page.shown.set (true);
    EXPECT_FALSE (page.switch60Hz->isVisible());
    EXPECT_TRUE (page.switch75Hz->isVisible() && page.switch150Hz->isVisible());
    // The frequency follows the lower switch alone: 75 while it is on, otherwise 150, whatever the
    // higher one says. That is why it is 150 here before either has been pressed.
    EXPECT_EQ (hpf.frequency.get(), 150.0f) << "the lower switch is off";

    page.buttonClicked (page.switch75Hz.get());
    EXPECT_TRUE (hpf.lowerOn.get());
    EXPECT_EQ (hpf.frequency.get(), 75.0f);
    page.buttonClicked (page.switch150Hz.get());
    EXPECT_TRUE (hpf.higherOn.get());
    EXPECT_TRUE (hpf.lowerOn.get()) << "neither switch clears the other";
    EXPECT_EQ (hpf.frequency.get(), 75.0f) << "the lower one first";
    // Changed in the record and not by a click: the page has to follow it, move the switch and
    // write the frequency that now applies.
    hpf.lowerOn.set (false);
    EXPECT_EQ (hpf.frequency.get(), 150.0f);
    EXPECT_FALSE (page.switch75Hz->getToggleState());
    EXPECT_TRUE (page.switch150Hz->getToggleState());

    // Leaving simple mode: the switches go, the knobs come.
    console.attachedProductId.set (0xFFFF);
    EXPECT_FALSE (page.isSimpleMode());
    EXPECT_FALSE (page.switch75Hz->isVisible() || page.switch150Hz->isVisible() || page.switch60Hz->isVisible());
    EXPECT_EQ (page.rotaries.size(), 2u);
}

//==============================================================================
// Round trips through the console link.

class ConsolePages : public testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the round trips can take a live
    // link for granted.
    void SetUp() override { ASSERT_TRUE (rig.isLinked()); }

    uitest::ConsolePageRig rig;
    MixoraSession::AudioDeviceChannel channel;
};

TEST_F (ConsolePages, DeesserLoadsTheRecordAndSendsOnlyTheTurnedThreshold)
{
    rig.useInput (channel, 1);
    DeesserProcessingPanel page (rig.pageIndex, rig.processingEnabled, channel, rig.devices());
    page.setSize (pageWidth, pageHeight);
    page.shown.set (true);

    using K = DeesserProcessingPanel::Knob;
    EXPECT_EQ (page.getKnob (K::release).valueLabel.getText(), "210.00ms");
    EXPECT_EQ (page.getKnob (K::threshold).value.get(), testsupport::fixture::deesserThresholdDb) << "the console's value";
    EXPECT_EQ (page.graph.threshold.get(), testsupport::fixture::deesserThresholdDb);
    EXPECT_TRUE (page.graph.isVisible());

    // Both recorders start after the page is shown and before the turn, so they see what the tick
    // sends and nothing from loading.
    testsupport::ConsoleChanges changes (rig.console->state);
    const auto mark = rig.messages();
    turn (page.getKnob (K::threshold), 0.5);
    ASSERT_EQ (page.getKnob (K::threshold).value.get(), -30.0f);
    EXPECT_EQ (rig.channelRecord (0).deesser.threshold.get(), testsupport::fixture::deesserThresholdDb) << "not before the tick";
    page.applyToDevice();
    EXPECT_EQ (rig.messagesAfter (mark), 1u);
    // The names are kept in a multiset, so a property changed twice would appear twice and fail
    // the comparison.
    EXPECT_EQ (changes.names, (std::multiset<std::string> { "CHANNEL.deesserThreshold" }));
    const auto oracle = consoleStoredValue ("deesserThreshold", -30.0);
    EXPECT_NEAR ((double) rig.consoleChannel (0)[IDs::deesserThreshold], oracle, 1.0e-6);

    page.applyToDevice();
    EXPECT_EQ (rig.messagesAfter (rig.messages(), 500), 0u) << "a second tick sends nothing";

    // The console's change moves the knob and the graph; hidden, the page no longer follows.
    rig.consoleChannel (0).setProperty (IDs::deesserThreshold, consoleStoredValue ("deesserThreshold", -15.0), nullptr);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return page.getKnob (K::threshold).value.get() == -15.0f; }, 5000));
    EXPECT_EQ (page.graph.threshold.get(), -15.0f);
    page.shown.set (false);
    rig.consoleChannel (0).setProperty (IDs::deesserThreshold, consoleStoredValue ("deesserThreshold", -45.0), nullptr);
    // Waiting for the record first proves the value has arrived; otherwise the unchanged knob
    // below would show only that it was still on its way.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return rig.channelRecord (0).deesser.threshold.get() == -45.0f; }, 5000));
    EXPECT_EQ (page.getKnob (K::threshold).value.get(), -15.0f);
}

TEST_F (ConsolePages, PanningAtTheCentreSendsNothingUntilTurnedAndThenAllThree)
{
    // Left 0, right 1 and pan 0.5 is a centre whose three numbers differ, so a page that evened
    // them out on showing would be noticed.
    for (const auto& [id, v] : { std::pair { IDs::channelPan, 0.5 }, { IDs::channelPanL, 0.0 }, { IDs::channelPanR, 1.0 } })
        rig.consoleChannel (0).setProperty (id, v, nullptr);
    rig.consoleChannel (0).setProperty (IDs::channelPanOn, true, nullptr);
    auto& pan = rig.channelRecord (0).pan;
    // The page must bind to a record that already holds these values, or their late arrival would
    // be mixed up with the page's own effects.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return pan.pan.get() == 0.5f && pan.right.get() == 1.0f && pan.on.get(); }, 5000));

    rig.useInput (channel, 1);
    PanningProcessingPanel page (rig.pageIndex, rig.processingEnabled, channel, rig.devices(), rig.attachedProductId);
    page.setSize (pageWidth, pageHeight);
    page.shown.set (true);
    EXPECT_EQ (page.getKnob().valueLabel.getText(), "C");

    const auto mark = rig.messages();
    for (int i = 0; i < 100; ++i)
        page.applyToDevice();
    EXPECT_EQ (rig.messagesAfter (mark, 500), 0u);
    EXPECT_EQ ((double) rig.consoleChannel (0)[IDs::channelPanL], 0.0);
    EXPECT_EQ ((double) rig.consoleChannel (0)[IDs::channelPanR], 1.0);

    turn (page.getKnob(), 0.75);
    page.applyToDevice();
    // The node is fetched on every pass, and all three properties must hold 0.75 at the same
    // moment, not one after another.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] {
        const auto node = rig.consoleChannel (0);
        return (double) node[IDs::channelPan] == 0.75 && (double) node[IDs::channelPanL] == 0.75 && (double) node[IDs::channelPanR] == 0.75;
    }, 5000));
    const auto after = rig.messages();
    page.applyToDevice();
    EXPECT_EQ (rig.messagesAfter (after, 500), 0u);
}

TEST_F (ConsolePages, HighBoostWritesNoBandAndLeavingItBindsTheBands)
{
    rig.useInput (channel, usbInput);
    rig.attachedProductId.set (26);
    EqProcessingPanel page (rig.pageIndex, rig.processingEnabled, channel, rig.devices(), rig.attachedProductId);
    page.setSize (pageWidth, pageHeight);
    auto& eq = rig.channelRecord (6).eq;
    eq.on.set (true);
    page.shown.set (true);

    EXPECT_EQ (page.navigation.getTitle(), "High Boost");
    EXPECT_TRUE (page.isHighBoost());
    EXPECT_FALSE (page.highToggle->isVisible() || page.midToggle->isVisible() || page.lowToggle->isVisible());
    EXPECT_FALSE (page.highLabel.isVisible());
    EXPECT_FALSE (page.graph.isVisible());
    using K = EqProcessingPanel::Knob;
    EXPECT_TRUE (page.getKnob (K::highGain).isVisible()) << "the knobs stay";
    const auto shot = uitest::paintComponent (page);
    EXPECT_TRUE (anyPixelNear (shot, { 18, 71, 195, 205 }, 0xffbdff00)) << "ACTIVATED";
    EXPECT_FALSE (anyPixelNear (shot, { 18, 71, 195, 205 }, 0xff707070));

    // All nine values and three switches are watched, so a change to any band counts, even one
    // that sent no message.
    ChangeCounter bandWrites;
    for (auto* f : { &eq.lowFrequency, &eq.lowGain, &eq.lowQ, &eq.midFrequency, &eq.midGain, &eq.midQ, &eq.highFrequency,
                     &eq.highGain, &eq.highQ })
        bandWrites.watch (*f);
    for (auto* b : { &eq.lowOn, &eq.midOn, &eq.highOn })
        bandWrites.watch (*b);

    // Ticks with a knob equal to the record would send nothing in either mode; the turn gives them
    // something to hold back.
    turn (page.getKnob (K::highGain), 0.9);   // a value the bands do not hold
    const auto mark = rig.messages();
    for (int i = 0; i < 100; ++i)
        page.applyToDevice();
    EXPECT_EQ (bandWrites.count, 0);
    EXPECT_EQ (rig.messagesAfter (mark, 500), 0u);

    // The master switch still works.
    page.buttonClicked (page.activeToggle.get());
    EXPECT_FALSE (eq.on.get());
    EXPECT_TRUE (anyPixelNear (uitest::paintComponent (page), { 18, 71, 195, 205 }, 0xff707070)) << "DEACTIVATED";
    page.buttonClicked (page.activeToggle.get());

    rig.attachedProductId.set (0xFFFF);
    EXPECT_EQ (page.navigation.getTitle(), "EQUALIZER");
    EXPECT_TRUE (page.highToggle->isVisible() && page.midToggle->isVisible() && page.lowToggle->isVisible());
    EXPECT_EQ (page.getKnob (K::highGain).value.get(), eq.highGain.get()) << "bound: the record's value";
    eq.highGain.set (-3.0f);
    EXPECT_EQ (page.getKnob (K::highGain).value.get(), -3.0f);
}

TEST_F (ConsolePages, SimpleHighPassSwitchesOnTheUsbInputReachTheConsole)
{
    rig.useInput (channel, usbInput);
    rig.attachedProductId.set (51);
    HighPassProcessingPanel page (rig.pageIndex, rig.processingEnabled, channel, rig.devices(), rig.attachedProductId,
                                  rig.fixed60HzMode);
    page.setSize (pageWidth, pageHeight);
    page.shown.set (true);
    // Stops here when the page does not show the pair of switches, since both clicks below need
    // them.
    ASSERT_TRUE (page.switch75Hz->isVisible());

    page.switch75Hz->triggerClick();
    // If the script fails this is NaN, the comparison below is never true and the wait ends in a
    // failure.
    const auto stored75 = consoleStoredValue ("hpfFrequency", 75.0);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] {
        const auto node = rig.consoleChannel (6);
        return (bool) node[IDs::hpfLowerOn] && std::abs ((double) node[IDs::hpfFrequency] - stored75) < 1.0e-6;
    }, 5000)) << "the USB input's lower switch and frequency on the console";

    page.switch150Hz->triggerClick();
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return (bool) rig.consoleChannel (6)[IDs::hpfHigherOn]; }, 5000));
}

TEST_F (ConsolePages, BadValuesFromTheConsoleLeaveKnobsAndGraphsFiniteAndAreNotSentBack)
{
    rig.useInput (channel, 1);
    rig.consoleChannel (0).setProperty (IDs::channelPanOn, true, nullptr);
    DeesserProcessingPanel deesser (rig.pageIndex, rig.processingEnabled, channel, rig.devices());
    EqProcessingPanel eq (rig.pageIndex, rig.processingEnabled, channel, rig.devices(), rig.attachedProductId);
    PanningProcessingPanel panning (rig.pageIndex, rig.processingEnabled, channel, rig.devices(), rig.attachedProductId);
    const std::vector<MixoraInputProcessingPanel*> pages { &deesser, &eq, &panning };
    for (auto* p : pages)
        p->setSize (pageWidth, pageHeight);
    // All three are bound to the same channel at once, so an answer from a page that the bad value
    // does not concern is caught too.
    deesser.shown.set (true);
    eq.shown.set (true);
    panning.shown.set (true);

    using DK = DeesserProcessingPanel::Knob;
    using EK = EqProcessingPanel::Knob;
    struct Case
    {
        const char* label;
        juce::Identifier property;
        double sent;
        ParameterRotary* knob;
        // Differs between the cases of one property, so each turn gives a value the console does
        // not hold yet; the state is not reset between cases.
        double turnTo;
    };
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    const Case cases[] {
        { "NaN threshold", IDs::deesserThreshold, nan, &deesser.getKnob (DK::threshold), 0.25 },
        { "infinite threshold", IDs::deesserThreshold, inf, &deesser.getKnob (DK::threshold), 0.5 },
        { "threshold above its range", IDs::deesserThreshold, 7.5, &deesser.getKnob (DK::threshold), 0.75 },
        { "NaN frequency", IDs::eqHighBell, nan, &eq.getKnob (EK::highBell), 0.25 },
        { "infinite frequency", IDs::eqHighBell, -inf, &eq.getKnob (EK::highBell), 0.5 },
        { "frequency below its range", IDs::eqHighBell, -3.0, &eq.getKnob (EK::highBell), 0.75 },
        { "NaN pan", IDs::channelPan, nan, &panning.getKnob(), 0.8 },   // the console's pan was 0.25
        { "infinite pan", IDs::channelPan, inf, &panning.getKnob(), 0.6 },
        { "pan beyond its range", IDs::channelPan, 5.0, &panning.getKnob(), 0.9 },
    };

    // Checks the numbers behind the drawing, not pixels: the knobs' values and sliders, graph
    // inputs and the points of two curves. The pan limit of 1000 leaves room for a pan of 5, which
    // is (5 - 0.5) * 200 = 900 percent.
    const auto everythingFinite = [&] {
        for (auto* p : pages)
            for (auto& k : p->rotaries)
                if (! std::isfinite (k->value.get()) || ! std::isfinite (k->getValue()))
                    return false;
        for (auto v : { deesser.graph.threshold.get(), deesser.graph.ratio.get(), deesser.graph.frequency.get(),
                        eq.graph.highFrequency.get(), eq.graph.highGain.get(), eq.graph.highQ.get(), panning.graph.pan.get() })
            if (! std::isfinite (v))
                return false;
        return uitest::undrawablePoints (deesser.graph.getCurve()) == 0 && uitest::undrawablePoints (eq.graph.createCurve()) == 0
               && std::abs (panning.graph.getPanPercent()) <= 1000;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Counted before the value is set, so a message sent in reply while the loop runs is
        // caught.
        const auto before = rig.messages();
        rig.consoleChannel (0).setProperty (c.property, c.sent, nullptr);
        testsupport::runMessageLoopFor (300);
        EXPECT_TRUE (everythingFinite());
        EXPECT_EQ (rig.messages(), before) << "nothing answered the console's value";

        const auto mark = rig.messages();
        // A page that compared its knob with a NaN in the record would see a difference on every
        // tick, as NaN is not equal even to itself, and would keep sending.
        for (int i = 0; i < 100; ++i)
        {
            deesser.applyToDevice();
            eq.applyToDevice();
            panning.applyToDevice();
        }
        EXPECT_EQ (rig.messagesAfter (mark, 500), 0u) << "idle ticks send nothing back";

        // The turned knob's value, once; the pan knob moves left and right with it.
        std::vector<std::string> expected { "CHANNEL." + c.property.toString().toStdString() };
        if (c.property == IDs::channelPan)
            expected.insert (expected.end(), { "CHANNEL.channelPanL", "CHANNEL.channelPanR" });
        testsupport::ConsoleChanges changes (rig.console->state);
        turn (*c.knob, c.turnTo);
        deesser.applyToDevice();
        eq.applyToDevice();
        panning.applyToDevice();
        const auto allArrived = [&] {
            return std::all_of (expected.begin(), expected.end(), [&] (const auto& name) { return changes.names.count (name) > 0; });
        };
        EXPECT_TRUE (testsupport::runMessageLoopUntil (allArrived, 5000));
        // All names being there is not enough: the loop runs on so that a second, late change
        // could still arrive and spoil the exact match.
        testsupport::runMessageLoopFor (200);
        EXPECT_EQ (changes.names, (std::multiset<std::string> (expected.begin(), expected.end()))) << "one value each";
        // The turned value has taken the place of the bad one, so the parameter can be recovered
        // from the page.
        const auto stored = (double) rig.consoleChannel (0)[c.property];
        EXPECT_TRUE (std::isfinite (stored)) << stored;
        EXPECT_TRUE (everythingFinite());
    }
}
