// The four console pages in a real window on an X server of this test's own, over the view rig's
// engine and a scripted console: the equaliser's press-and-hold through the window's peer (the pointer
// moves for real), and the window as the server shows it, switches, curves and state texts checked
// where the pages' layout puts them.
#include "ConsolePageRig.h"
#include "UiImages.h"

#include <ui/processing/DeesserProcessingPanel.h>
#include <ui/processing/EqProcessingPanel.h>
#include <ui/processing/GraphMaths.h>
#include <ui/processing/HighPassProcessingPanel.h>
#include <ui/processing/PanningProcessingPanel.h>

#include <gtest/gtest.h>

namespace
{
constexpr int pageWidth = 609;
constexpr int pageHeight = 342;
constexpr juce::uint32 accent = 0xffbdff00;
constexpr juce::uint32 switchOff = 0xff202020;
constexpr juce::uint32 stateText = 0xff707070;

class ProcessingPagesWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        if (! uitest::hasDisplay())
            GTEST_SKIP() << "needs an X display";
        ASSERT_TRUE (rig.isLinked());
        rig.useInput (channel, 1);
    }

    uitest::ConsolePageRig rig;
    MixoraSession::AudioDeviceChannel channel;
};

/** The screen's colour at p in c's coordinates; c lies inside the window's content. */
juce::uint32 at (const juce::Image& screen, juce::Component& window, juce::Component& c, juce::Point<int> p)
{
    const auto q = window.getLocalPoint (&c, p);
    return uitest::pixel (screen, q.x, q.y);
}

/** Whether some pixel of area (in c's coordinates) is near colour. */
bool anyNear (const juce::Image& screen, juce::Component& window, juce::Component& c, juce::Rectangle<int> area,
              juce::uint32 colour, int tolerance = 6)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (uitest::colourNear (at (screen, window, c, { x, y }), colour, tolerance))
                return true;
    return false;
}

/** Four pages, two by two, as big as a processing panel each. */
struct FourPages : juce::Component
{
    FourPages (uitest::ConsolePageRig& rig, MixoraSession::AudioDeviceChannel& channel)
        : highPass (rig.pageIndex, rig.processingEnabled, channel, rig.devices(), rig.attachedProductId, rig.fixed60HzMode),
          eq (rig.pageIndex, rig.processingEnabled, channel, rig.devices(), rig.attachedProductId),
          deesser (rig.pageIndex, rig.processingEnabled, channel, rig.devices()),
          panning (rig.pageIndex, rig.processingEnabled, channel, rig.devices(), rig.attachedProductId)
    {
        for (auto* p : pages())
            addAndMakeVisible (p);
        setSize (2 * pageWidth, 2 * pageHeight);
    }

    std::vector<MixoraInputProcessingPanel*> pages() { return { &highPass, &eq, &deesser, &panning }; }

    void resized() override
    {
        int i = 0;
        for (auto* p : pages())
        {
            p->setBounds ((i % 2) * pageWidth, (i / 2) * pageHeight, pageWidth, pageHeight);
            ++i;
        }
    }

    HighPassProcessingPanel highPass;
    EqProcessingPanel eq;
    DeesserProcessingPanel deesser;
    PanningProcessingPanel panning;
};
} // namespace

TEST_F (ProcessingPagesWindow, HoldingAGainOrQKnobStillSwapsThemAndMovingCancels)
{
    auto& eq = rig.channelRecord (0).eq;
    for (auto* flag : { &eq.on, &eq.lowOn, &eq.midOn, &eq.highOn })
        flag->set (true);

    EqProcessingPanel page (rig.pageIndex, rig.processingEnabled, channel, rig.devices(), rig.attachedProductId);
    page.setSize (pageWidth, pageHeight);
    page.shown.set (true);
    uitest::ViewRig::TestWindow window (page);
    ASSERT_TRUE (window.waitUntilShown());

    using K = EqProcessingPanel::Knob;
    auto& highGain = page.getKnob (K::highGain);
    auto& highQ = page.getKnob (K::highQ);
    const auto slot = highGain.getBounds();
    const juce::Point<float> onKnob { 20.0f, 20.0f };

    // A knob's release puts the pointer back where its press began, and the X server reports that
    // move a little later: let it arrive before the next press, or it reads as a drag of that press.
    const auto release = [&] (juce::Component& knob, juce::Point<float> p) {
        window.sendMouseUp (knob, p);
        testsupport::runMessageLoopFor (400);
    };

    // Still for 500 ms on "High Gain": "High Q" in its place; and back.
    window.sendMouseDown (highGain, onKnob);
    EXPECT_TRUE (page.isHoldPending());
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return highQ.isVisible(); }, 5000));
    EXPECT_FALSE (highGain.isVisible());
    EXPECT_EQ (highQ.getBounds(), slot);
    release (highGain, onKnob);

    window.sendMouseDown (highQ, onKnob);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return highGain.isVisible(); }, 5000));
    EXPECT_FALSE (highQ.isVisible());
    release (highQ, onKnob);

    // Moving more than 5 px turns the knob instead; 5 px still holds.
    auto& midGain = page.getKnob (K::midGain);
    auto& midQ = page.getKnob (K::midQ);
    window.sendMouseDown (midGain, onKnob);
    window.sendMouseDrag (midGain, onKnob + juce::Point<float> (6.0f, 0.0f));
    EXPECT_FALSE (page.isHoldPending());
    testsupport::runMessageLoopFor (EqProcessingPanel::holdMs + 200);   // the cancelled hold never comes
    EXPECT_FALSE (midQ.isVisible());
    release (midGain, onKnob + juce::Point<float> (6.0f, 0.0f));

    window.sendMouseDown (midGain, onKnob);
    window.sendMouseDrag (midGain, onKnob + juce::Point<float> (5.0f, 0.0f));
    EXPECT_TRUE (page.isHoldPending());
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return midQ.isVisible(); }, 5000));
    release (midGain, onKnob + juce::Point<float> (5.0f, 0.0f));

    // A frequency knob takes no hold.
    auto& lowBell = page.getKnob (K::lowBell);
    window.sendMouseDown (lowBell, onKnob);
    EXPECT_FALSE (page.isHoldPending());
    release (lowBell, onKnob);
    EXPECT_FALSE (page.getKnob (K::lowQ).isVisible());
}

TEST_F (ProcessingPagesWindow, SwitchesCurvesAndStateTextsOnTheScreen)
{
    auto& record = rig.channelRecord (0);
    record.highPass.on.set (true);
    record.highPass.frequency.set (100.0f);
    record.highPass.slope.set (12.0f);
    for (auto* flag : { &record.eq.on, &record.eq.lowOn, &record.eq.midOn, &record.eq.highOn, &record.deesser.on, &record.pan.on })
        flag->set (true);
    record.eq.midFrequency.set (1000.0f);
    record.eq.midGain.set (9.0f);
    record.eq.midQ.set (1.0f);
    record.pan.pan.set (0.75f);

    FourPages four (rig, channel);
    four.highPass.shown.set (true);
    four.eq.shown.set (true);
    four.deesser.shown.set (true);
    four.panning.shown.set (true);
    uitest::ViewRig::TestWindow window (four);
    ASSERT_TRUE (window.waitUntilShown());

    const auto on = window.captureScreen ("processing_pages_on");
    ASSERT_TRUE (on.isValid());

    const std::pair<MixoraInputProcessingPanel*, ToggleButton*> switches[] { { &four.highPass, four.highPass.activeToggle.get() },
                                                                           { &four.eq, four.eq.activeToggle.get() },
                                                                           { &four.deesser, four.deesser.activeToggle.get() },
                                                                           { &four.panning, four.panning.activeToggle.get() } };
    for (const auto& [page, toggle] : switches)
        EXPECT_TRUE (uitest::colourNear (at (on, window, *toggle, { 14, 1 }), accent, 6)) << page->navigation.getTitle();

    // The curves where their own maths puts them: a column of the equaliser and of the high-pass curve,
    // the de-esser's disc, the middle of the pan bar.
    {
        auto& g = four.eq.graph;
        const int x = 97;
        const auto y = g.yOfResponse (g.responseAt (GraphMaths::frequencyAtColumn ((float) x, (float) g.getWidth())));
        EXPECT_TRUE (uitest::colourNear (at (on, window, g, { x, juce::roundToInt (y) }), accent, 12)) << "equaliser at " << y;
    }
    {
        auto& g = four.highPass.graph;
        const int x = 99;   // a point of the curve, which has one every third column
        const auto y = g.yOfResponse (g.responseAt (GraphMaths::frequencyAtColumn ((float) x, (float) g.getWidth())));
        EXPECT_TRUE (uitest::colourNear (at (on, window, g, { x, juce::roundToInt (y) }), accent, 12)) << "high-pass at " << y;
    }
    {
        auto& g = four.deesser.graph;
        EXPECT_TRUE (uitest::colourNear (at (on, window, g, g.getMarker().roundToInt()), accent, 6)) << "de-esser disc";
    }
    {
        auto& g = four.panning.graph;
        const auto inner = g.getLocalBounds().reduced (15);
        const auto bar = PanningGraph::panBar ({ inner.getX(), inner.getY() + (inner.getHeight() - 35) / 2, inner.getWidth(), 35 },
                                               g.getPanPercent());
        ASSERT_FALSE (bar.isEmpty());
        EXPECT_TRUE (uitest::colourNear (at (on, window, g, bar.getCentre()), accent, 6)) << "pan bar";
    }

    // Every page switched off: grey switches, no curve, "DEACTIVATED" in each graph's place.
    for (auto* flag : { &record.highPass.on, &record.eq.on, &record.deesser.on, &record.pan.on })
        flag->set (false);
    testsupport::runMessageLoopFor (200);
    window.getWindowPeer()->performAnyPendingRepaintsNow();
    testsupport::runMessageLoopFor (200);
    const auto off = window.captureScreen ("processing_pages_off");
    ASSERT_TRUE (off.isValid());

    const juce::Rectangle<int> graphArea { 18, 71, 195, 205 };
    for (const auto& [page, toggle] : switches)
    {
        SCOPED_TRACE (page->navigation.getTitle().toStdString());
        EXPECT_TRUE (uitest::colourNear (at (off, window, *toggle, { 14, 1 }), switchOff, 6));
        EXPECT_FALSE (anyNear (off, window, *page, graphArea, accent, 40)) << "no curve";
        EXPECT_TRUE (anyNear (off, window, *page, graphArea, stateText, 4)) << "DEACTIVATED";
    }
}
