// The small setting panels of the channel-details page in a real window on an X server of this
// test's own, each at the size and place the simple page gives it: clicks through the window's peer
// (the pointer moves for real) store the devices' values, and the window as the server shows it has
// the panels' fill, the on switches' accent and the dimmed "P48" text where their layouts put them.
#include "UiImages.h"
#include "ViewRig.h"

#include <devices/session/BrozelSettingsState.h>
#include <session/MixoraSession.h>
#include <ui/processing/GainAssistPanel.h>
#include <ui/processing/HfBoostPanel.h>
#include <ui/processing/HpfPanel.h>
#include <ui/processing/MicInstrumentPanel.h>
#include <ui/processing/NoiseReductionPanel.h>
#include <ui/processing/TogglePropertyPanel.h>

#include <support/PrivateXServer.h>

#include <gtest/gtest.h>

// It clicks through the X server and captures the screen: on a display of its own.
MIXORA_OWN_X_SERVER ("MicrophoneSubPanelsWindow");

namespace
{
constexpr juce::uint32 fill = 0xff171717;
constexpr juce::uint32 accent = 0xffbdff00;
constexpr juce::uint32 switchOff = 0xff202020;

// The simple page beside an advanced page: 248 x 342.
constexpr int pageWidth = 248;
constexpr int pageHeight = 342;

/** Four simple pages side by side, with the panels a microphone (high-pass, boost, pad), the
    console's first input (P48, Instrument) and two transmitters (gain assist; noise reduction) are
    given, at the places the page puts them. */
struct FourPages : juce::Component
{
    FourPages (MixoraSession::AudioDeviceChannel& mic, MixoraSession::AudioDeviceChannel& tx, BrozelSettingsState& console)
        : hpf (mic), boost (mic), pad (mic.pad, "Pad"), p48 (console.sources[0].power, "P48"),
          instrument (console.sources[0].microphoneType, p48.toggleEnabled), gain (tx.gainAssist, true),
          noise (tx.noiseReduction)
    {
        for (juce::Component* c : std::initializer_list<juce::Component*> { &hpf, &boost, &pad, &p48, &instrument, &gain, &noise })
            addAndMakeVisible (c);
        setSize (4 * pageWidth, pageHeight);
        for (auto* a : { &hpf.active, &boost.active, &pad.active, &p48.active })
            a->set (true);
    }

    void resized() override
    {
        const auto h = pageHeight;
        const auto w = pageWidth;
        hpf.setBounds (19, h - 96, w - 38, 96);
        pad.setBounds (37, 176, 80, 28);
        boost.setBounds (143, 176, 80, 28);
        p48.setBounds (w + 60, 274, 28, 50);
        instrument.setBounds (w + 130, 274, 80, 50);
        gain.setBounds (2 * w + (w - 238) / 2 + 19, h - 96, 200, 96);
        noise.setBounds (3 * w + (w - 238) / 2 + 19, h - 96, 200, 96);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (fill)); }

    HpfPanel hpf;
    HfBoostPanel boost;
    TogglePropertyPanel pad, p48;
    MicInstrumentPanel instrument;
    GainAssistPanel gain;
    NoiseReductionPanel noise;
};

class MicrophoneSubPanelsWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        if (! uitest::hasDisplay())
            GTEST_SKIP() << "needs an X display";
        mic.product.set (26);
        tx.product.set (86);
    }

    /** The screen's colour at p in c's coordinates. */
    juce::uint32 at (const juce::Image& screen, juce::Component& c, juce::Point<int> p)
    {
        const auto q = pages->getLocalPoint (&c, p);
        return uitest::pixel (screen, q.x, q.y);
    }

    /** The screen after every pending repaint has reached the server. */
    juce::Image capture (uitest::ViewRig::TestWindow& window, const juce::String& name)
    {
        testsupport::runMessageLoopFor (200);
        window.getWindowPeer()->performAnyPendingRepaintsNow();
        testsupport::runMessageLoopFor (200);
        return window.captureScreen (name);
    }

    uitest::ViewRig rig;
    MixoraSession::AudioDeviceChannel mic, tx;
    BrozelSettingsState console;
    std::unique_ptr<FourPages> pages;
};
} // namespace

TEST_F (MicrophoneSubPanelsWindow, ClicksStoreValuesAndTheScreenShowsFillAccentAndTheDimmedP48)
{
    console.sources[0].power.set (true);
    console.sources[0].microphoneType.set (3);
    pages = std::make_unique<FourPages> (mic, tx, console);
    uitest::ViewRig::TestWindow window (*pages);
    ASSERT_TRUE (window.waitUntilShown());

    const juce::Point<float> centre { 14.0f, 14.0f };
    struct Click
    {
        const char* name;
        juce::Component* toggle;
        std::function<int()> stored;
        int expected;
    };
    const Click clicks[] {
        { "noise reduction Low", pages->noise.toggles[1].get(), [&] { return (int) tx.noiseReduction.get(); }, 3 },
        { "gain assist Off (extended)", pages->gain.toggles[0].get(), [&] { return (int) tx.gainAssist.get(); }, 22 },
        { "high-pass 150Hz", pages->hpf.toggles[2].get(), [&] { return (int) mic.hpf.get(); }, 2 },
        { "HF boost", pages->boost.toggle.get(), [&] { return mic.hfBoost.get() ? 1 : 0; }, 1 },
        { "Instrument", pages->instrument.toggle.get(), [&] { return console.sources[0].microphoneType.get(); }, 1 },
    };
    for (const auto& c : clicks)
    {
        window.sendClick (*c.toggle, centre);
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return c.stored() == c.expected; }, 5000)) << c.name;
    }
    EXPECT_TRUE (console.sources[0].power.get()) << "Instrument leaves phantom power as it was";

    // The disabled "P48" switch takes no click.
    window.sendClick (*pages->p48.toggle, centre);
    testsupport::runMessageLoopFor (200);
    EXPECT_TRUE (console.sources[0].power.get());

    const auto screen = capture (window, "microphone_sub_panels");
    ASSERT_TRUE (screen.isValid());

    // Every panel fills its area: its bottom-right pixel, where no child reaches.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &pages->hpf, &pages->boost, &pages->pad, &pages->p48,
                                                                        &pages->instrument, &pages->gain, &pages->noise })
        EXPECT_EQ (at (screen, *c, { c->getWidth() - 1, c->getHeight() - 1 }), fill) << c->getName();

    // On switches show the accent on their rims, off ones the off colour.
    const std::pair<ToggleButton*, juce::uint32> rims[] {
        { pages->noise.toggles[1].get(), accent }, { pages->noise.toggles[0].get(), switchOff },
        { pages->gain.toggles[0].get(), accent },  { pages->gain.toggles[2].get(), switchOff },
        { pages->hpf.toggles[2].get(), accent },   { pages->hpf.toggles[0].get(), switchOff },
        { pages->boost.toggle.get(), accent },     { pages->pad.toggle.get(), switchOff },
        { pages->instrument.toggle.get(), accent },
    };
    for (const auto& [toggle, colour] : rims)
        EXPECT_TRUE (uitest::colourNear (at (screen, *toggle, { 14, 1 }), colour, 6))
            << juce::String::toHexString ((int) at (screen, *toggle, { 14, 1 }));

    // The dimmed "P48": its brightest pixel is white at half alpha over the fill, and the disabled
    // switch is drawn at half opacity over it too.
    const auto area = pages->p48.getTextArea();
    juce::uint8 brightest = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            brightest = std::max (brightest, juce::Colour (at (screen, pages->p48, { x, y })).getRed());
    const auto halfWhite = juce::Colour (fill).overlaidWith (juce::Colour (0x80ffffff)).getRed();
    EXPECT_NEAR (brightest, halfWhite, 8);
    EXPECT_TRUE (uitest::colourNear (at (screen, *pages->p48.toggle, { 14, 1 }),
                                     juce::Colour (fill).overlaidWith (juce::Colour (accent).withAlpha (0.5f)).getARGB(), 8))
        << "the on, disabled P48 switch at half opacity";

    // Instrument off again: "P48" is white and usable.
    window.sendClick (*pages->instrument.toggle, centre);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return console.sources[0].microphoneType.get() == 3; }, 5000));
    const auto after = capture (window, "microphone_sub_panels_instrument_off");
    ASSERT_TRUE (after.isValid());
    brightest = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            brightest = std::max (brightest, juce::Colour (at (after, pages->p48, { x, y })).getRed());
    EXPECT_GT (brightest, 0xf0);
    EXPECT_TRUE (uitest::colourNear (at (after, *pages->p48.toggle, { 14, 1 }), accent, 6));
    window.sendClick (*pages->p48.toggle, centre);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! console.sources[0].power.get(); }, 5000));
    pages.reset();
}
