// Every processing knob and graph in a real window on an X server of this test's own (the pointer is
// moved for real): a knob pressed, dragged and released through the X server, and the window as the
// server shows it, its colours checked where the layout puts the arcs, curves and discs.
#include "ProcessingViewTest.h"
#include "UiImages.h"

#include <support/MessageLoop.h>
#include <support/PrivateXServer.h>
#include <ui/processing/AttackRotary.h>
#include <ui/processing/CompressorGraph.h>
#include <ui/processing/DeesserGraph.h>
#include <ui/processing/EqGraph.h>
#include <ui/processing/FrequencyRotary.h>
#include <ui/processing/GateRangeRotary.h>
#include <ui/processing/HighPassGraph.h>
#include <ui/processing/HysteresisRotary.h>
#include <ui/processing/NoiseGateGraph.h>
#include <ui/processing/OstrelExciterGraph.h>
#include <ui/processing/PanRotary.h>
#include <ui/processing/PanningGraph.h>
#include <ui/processing/ParameterRotary.h>
#include <ui/processing/RatioRotary.h>
#include <ui/processing/SlopeRotary.h>

#include <memory>
#include <vector>

// It moves the pointer and captures the screen: on a display of its own.
MIXORA_OWN_X_SERVER ("ProcessingWindowTest");

namespace
{
constexpr int graphWidth = 195;
constexpr int graphHeight = 205;

/** Runs xdotool with args; its output, or an empty string when it failed. */
juce::String xdotool (const juce::StringArray& args)
{
    juce::ChildProcess process;
    juce::StringArray command { "/usr/bin/xdotool" };
    command.addArray (args);
    if (! process.start (command))
        return {};

    const auto output = process.readAllProcessOutput();
    return process.waitForProcessToFinish (5000) && process.getExitCode() == 0 ? output + " " : juce::String();
}

/** The pointer's position on the X screen, from `xdotool getmouselocation`. */
juce::Point<int> pointerOnScreen()
{
    const auto words = juce::StringArray::fromTokens (xdotool ({ "getmouselocation" }), " ", "");
    juce::Point<int> p { -1, -1 };
    for (const auto& w : words)
    {
        if (w.startsWith ("x:"))
            p.x = w.substring (2).getIntValue();
        else if (w.startsWith ("y:"))
            p.y = w.substring (2).getIntValue();
    }
    return p;
}

/** One knob of each class and every graph, as a page colours and feeds them. */
class ProcessingGallery : public juce::Component
{
public:
    ProcessingGallery()
    {
        add (std::make_unique<ParameterRotary> ("THRESHOLD", -60.0f, 0.0f, "dB", 0), -15.0f);   // three quarters
        add (std::make_unique<RatioRotary> ("RATIO", 1.0f, 10.0f, ":1", 0), 3.0f);
        add (std::make_unique<AttackRotary> ("ATTACK", 0.1f, 10.0f, "ms", 0), 0.7f);
        add (std::make_unique<HysteresisRotary> ("HYSTERESYS", 0.0f, 1.0f, "", 0), 0.3f);
        add (std::make_unique<FrequencyRotary> ("Frequency", 60.0f, 312.0f, "Hz", 0), 100.0f);
        add (std::make_unique<SlopeRotary> ("SLOPE", 6.0f, 24.0f, "dB/Oct", 0), 12.0f);
        add (std::make_unique<GateRangeRotary> ("RANGE", 0.0f, 100.0f, "dB", 0, false), 40.0f);
        add (std::make_unique<PanRotary> ("Pan", 0.0f, 1.0f, "", 1), 0.75f);

        eq.midFrequency.set (1000.0f);
        eq.midQ.set (1.0f);
        eq.midGain.set (12.0f);
        eq.midOn.set (true);
        highPass.frequency.set (100.0f);
        highPass.slope.set (12.0f);
        compressor.threshold.set (-30.0f);
        compressor.ratio.set (4.0f);
        compressor.level.set (0.01f);   // -40 dB, below the threshold
        exciter.inputGain.set (0.5f);
        panning.pan.set (0.25f);
        gate.threshold.set (-20.0f);

        for (auto* g : graphs())
            addAndMakeVisible (g);

        setSize (8 + 7 * (graphWidth + 10), 400);
        deesser.active.set (true);   // once it has its size
        deesser.threshold.set (-20.0f);
        deesser.ratio.set (6.0f);
        deesser.frequency.set (5000.0f);
        gate.active.set (true);
    }

    std::vector<juce::Component*> graphs() { return { &eq, &highPass, &deesser, &compressor, &gate, &exciter, &panning }; }

    void resized() override
    {
        auto x = 8;
        for (auto& k : knobs)
        {
            const auto pan = dynamic_cast<PanRotary*> (k.get()) != nullptr;
            k->setBounds (x, 10, pan ? 70 : 150, pan ? 110 : 50);
            x += pan ? 80 : 160;
        }

        x = 8;
        for (auto* g : graphs())
        {
            g->setBounds (x, 170, graphWidth, graphHeight);
            x += graphWidth + 10;
        }
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff171717)); }

    std::vector<std::unique_ptr<ParameterRotary>> knobs;
    EqGraph eq { uitest::accent };
    HighPassGraph highPass { uitest::accent };
    DeesserGraph deesser { uitest::accent };
    CompressorGraph compressor { uitest::accent };
    NoiseGateGraph gate { uitest::accent };
    OstrelExciterGraph exciter { uitest::accent };
    PanningGraph panning { uitest::accent };

private:
    void add (std::unique_ptr<ParameterRotary> k, float value)
    {
        k->initialise();
        k->value.set (value);
        k->trackColour = juce::Colour (0xff000000);
        k->arcColour = uitest::accent;
        k->setKnobColour (juce::Colour (0xff262626));
        k->nameLabel.setColour (juce::Label::textColourId, juce::Colours::white);
        k->valueLabel.setColour (juce::Label::textColourId, juce::Colour (0xff9e9e9e));
        addAndMakeVisible (*k);
        knobs.push_back (std::move (k));
    }
};

class ProcessingWindowTest : public uitest::ProcessingViewTest
{
protected:
    void SetUp() override
    {
        if (! uitest::hasDisplay())
            GTEST_SKIP() << "needs an X display";

        uitest::ProcessingViewTest::SetUp();
        window = std::make_unique<juce::DocumentWindow> ("Processing", juce::Colours::black, 0, false);
        window->setUsingNativeTitleBar (false);
        window->setTitleBarHeight (0);
        gallery = new ProcessingGallery();
        window->setContentOwned (gallery, true);
        window->setTopLeftPosition (20, 200);   // room above the knobs for the drag
        window->addToDesktop();
        window->setVisible (true);
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return window->isShowing(); }));
        testsupport::runMessageLoopFor (300);
    }

    void TearDown() override
    {
        window.reset();
        testsupport::runMessageLoopFor (50);
        uitest::ProcessingViewTest::TearDown();
    }

    /** The window as the X server shows it once the server holds the gallery's picture (a loaded
        machine maps and paints it late), kept in the build folder. */
    juce::Image screenshot (const juce::String& name)
    {
        juce::Image shot;
        testsupport::runMessageLoopUntil ([&] {
            if (auto* peer = window->getPeer())
                peer->performAnyPendingRepaintsNow();
            shot = capture (name);
            return shot.isValid() && at (shot, gallery->panning, { 150.0f, 100.0f }) == 0xff171717u;
        }, 20000);
        return shot;
    }

    juce::Image capture (const juce::String& name)
    {
        const auto shot = juce::File (MIXORA_UI_IMAGE_DIR).getChildFile (name + ".png");
        shot.getParentDirectory().createDirectory();
        shot.deleteFile();

        juce::ChildProcess import;
        const auto id = juce::String ((juce::uint64) (juce::pointer_sized_uint) window->getPeer()->getNativeHandle());
        if (! import.start (juce::StringArray { "/usr/bin/import", "-window", id, shot.getFullPathName() })
            || ! import.waitForProcessToFinish (20000))
            return {};

        return juce::ImageFileFormat::loadFrom (shot);
    }

    /** The colour of the screenshot at a point of a child of the gallery. */
    static juce::uint32 at (const juce::Image& screen, juce::Component& c, juce::Point<float> p)
    {
        const auto inWindow = c.getPosition().toFloat() + p;   // the gallery fills the window
        return screen.getPixelAt ((int) inWindow.x, (int) inWindow.y).getARGB();
    }

    std::unique_ptr<juce::DocumentWindow> window;
    ProcessingGallery* gallery = nullptr;
};

TEST_F (ProcessingWindowTest, ArcsCurvesAndDiscsOnTheScreen)
{
    const auto screen = screenshot ("ProcessingWindow-Screen");
    ASSERT_TRUE (screen.isValid());
    ASSERT_EQ (screen.getWidth(), window->getWidth());
    const auto lit = uitest::accent.getARGB();

    // The threshold knob at three quarters: its arc covers nine o'clock, the track shows at half past four.
    auto& knob = *gallery->knobs.front();
    EXPECT_EQ (at (screen, knob, { 2.5f, 25.0f }), lit);
    EXPECT_EQ (at (screen, knob, { 25.0f + 16.0f, 25.0f + 16.0f }), 0xff000000u);
    EXPECT_EQ (at (screen, knob, { 25.0f, 25.0f }), 0xff262626u);

    // The pan knob at 0.75: the arc from twelve o'clock to three.
    auto& pan = *gallery->knobs.back();
    EXPECT_EQ (at (screen, pan, { 35.0f + 17.0f, 35.0f - 17.0f }), lit);
    EXPECT_EQ (at (screen, pan, { 35.0f - 17.0f, 35.0f - 17.0f }), 0xff000000u);

    // Discs where the graphs put them.
    const auto eqDiscs = gallery->eq.getDiscCentres();
    ASSERT_EQ (eqDiscs.size(), 1u);
    EXPECT_EQ (at (screen, gallery->eq, eqDiscs[0] + juce::Point<float> (0.0f, 4.0f)), lit);
    EXPECT_EQ (at (screen, gallery->deesser, gallery->deesser.getMarker()), lit);
    EXPECT_EQ (at (screen, gallery->compressor, gallery->compressor.getOperatingPoint()), lit);

    // Curves at computed points: the high-pass flat above its corner, the exciter's flat line, the pan bar.
    EXPECT_EQ (at (screen, gallery->highPass, { graphWidth - 20.0f, graphHeight / 2.0f }), lit);
    EXPECT_EQ (at (screen, gallery->exciter, { 100.0f, graphHeight / 2.0f }), lit);
    const auto bar = PanningGraph::panBar ({ 15, 85, 165, 35 }, gallery->panning.getPanPercent());
    EXPECT_EQ (at (screen, gallery->panning, bar.getCentre().toFloat()), lit);
    EXPECT_EQ (at (screen, gallery->panning, { 150.0f, 100.0f }), 0xff171717u);
}

TEST_F (ProcessingWindowTest, PointerComesBackWhereThePressBegan)
{
    auto& knob = *gallery->knobs[1];   // the ratio knob, at 0.47
    const auto before = knob.value.get();
    const auto startPosition = knob.getValue();
    const auto press = knob.localPointToGlobal (juce::Point<int> (25, 25));

    ASSERT_FALSE (xdotool ({ "mousemove", juce::String (press.x), juce::String (press.y), "mousedown", "1" }).isEmpty());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return knob.isMouseButtonDown(); }, 5000));
    EXPECT_EQ (knob.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NoCursor));
    EXPECT_EQ (knob.pressPosition, press);

    EXPECT_FALSE (xdotool ({ "mousemove", juce::String (press.x), juce::String (press.y - 80) }).isEmpty());
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return knob.value.get() != before; }, 5000));
    EXPECT_FALSE (xdotool ({ "mouseup", "1" }).isEmpty());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! knob.isMouseButtonDown(); }, 5000));

    // 80 px up of the framework's 250 px for the whole turn; the value follows the knob's law.
    EXPECT_NEAR (knob.getValue(), startPosition + 0.32, 0.011);
    EXPECT_EQ (knob.value.get(), knob.proportionToValue ((float) knob.getValue()));
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return pointerOnScreen() == press; }, 5000))
        << pointerOnScreen().toString() << " after a press at " << press.toString();
    EXPECT_EQ (knob.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    screenshot ("ProcessingWindow-AfterDrag");
}
} // namespace
