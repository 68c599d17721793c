// The on-board processing panel at its size in the details view (609 x 342), ticked as the mixer
// page's 50 ms timer ticks it and repainted into an image every frame, with the channel's level fed
// every frame: on the gate page (its graph scrolling its history) and on the compressor page (its
// operating point moving). Each runs against a plain component that draws the same shapes (the page's
// background, header, six knobs with their texts, the graph box with its trace, the lower strip) with
// the framework's own calls in the same run; "vs_reference" is our mean over the reference's,
// "share_60Hz_percent" the share of one core that 60 frames a second would take.

#include "BenchSupport.h"

#include <devices/session/DeviceKinds.h>
#include <devices/session/Session.h>
#include <engine/PeakMeterCell.h>
#include <firmware/catalogue/FirmwareUpdater.h>
#include <ui/processing/OstrelPanel.h>

#include <support/IdleFirmwareUpdater.h>
#include <support/ScriptedHidRig.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr int panelWidth = 609;
constexpr int panelHeight = 342;
const juce::Colour accent (0xffbdff00);

/** A level that wanders between -40 and -4 dB, as a meter's does with speech. */
float levelAt (int frame)
{
    const auto db = -22.0f + 18.0f * std::sin ((float) frame * 0.21f) * std::cos ((float) frame * 0.053f);
    return std::pow (10.0f, db / 20.0f);
}

/** Paints component into a cleared image once per iteration after step moved its inputs. */
template <typename Step>
void repaintEveryFrame (benchmark::State& state, juce::Component& component, const char* comparison,
                        benchsupport::Side side, Step&& step)
{
    juce::Image image (juce::Image::ARGB, panelWidth, panelHeight, true);
    int frame = 0;

    benchsupport::timeBlocks (state, comparison, side, [&]
    {
        step (frame++);
        image.clear (image.getBounds());
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
    });

    state.counters["share_60Hz_percent"] = state.counters["mean_ns"] * 60.0 / 1.0e9 * 100.0;
}

/** A microphone with on-board processing and advanced mode (product 51), its panel in advanced mode
    on page, its level readout fed from two cells this object writes. */
struct PanelWorld
{
    explicit PanelWorld (OstrelProcessingPage page)
    {
        channel.product.set (51);
        channel.uid.set ({ makeDeviceUid (51, 3), 1 });
        channel.onBoardProcessing.set (true);
        channel.noiseGate.set ({ true, -20.0f, 5.0f, 0.1f, 0.2f, -40.0f, 0.5f });
        CompressorParams c;
        c.generation = 2;
        c.v2ThresholdDb = -30.0f;
        c.v2Ratio = 4.0f;
        c.v2AttackMs = 2.0f;
        c.v2ReleaseMs = 50.0f;
        c.v2GainDb = 0.0f;
        c.enabled = true;
        channel.compressor.set (c);

        panel = std::make_unique<OstrelPanel> (session, channel, levels, modalPrompt, attachedProductId, fixed60HzMode);
        panel->setSize (panelWidth, panelHeight);
        panel->shownPage.set (true);
        panel->advancedOn.set (true);
        panel->pageIndex.set (static_cast<int> (page));
        panel->gatePage->graph.stopTimer();   // the benchmark ticks it
    }

    void feed (float level)
    {
        cells[0].fastPeak.store (level, std::memory_order_relaxed);
        cells[1].fastPeak.store (level, std::memory_order_relaxed);
    }

    testsupport::ScriptedHidRig hid;
    testsupport::IdleFirmwareUpdater updater;
    LocalProperty<bool> suspended { false };
    Session session { hid.registry(), updater, suspended };
    std::array<PeakMeterCell, 2> cells;
    MeterLevels levels { &cells };
    LocalProperty<bool> modalPrompt { false };
    LocalProperty<int> attachedProductId { 0xFFFF };
    LocalProperty<bool> fixed60HzMode { false };
    MixoraSession::AudioDeviceChannel channel;
    std::unique_ptr<OstrelPanel> panel;
};

const juce::PathStrokeType stroke (4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

/** A processing page's shapes drawn directly: background, header bar and title, six knobs (track,
    arc, disc, name and value), the graph box with a 65-point trace or a curve and a disc, and the
    lower strip's two switches and labels. */
class PlainPanel : public juce::Component
{
public:
    explicit PlainPanel (bool scrolling) : scrollingTrace (scrolling), history (65, (float) panelHeight / 2.0f) {}

    void push (float level)
    {
        const auto y = 71.0f + 205.0f * (1.0f - juce::jlimit (0.0f, 1.0f, (20.0f * std::log10 (level) + 60.0f) / 66.0f));
        if (scrollingTrace)
        {
            history.erase (history.begin());
            history.push_back (y);
        }
        else
        {
            disc = { 18.0f + 195.0f * (1.0f - (y - 71.0f) / 205.0f), y };
        }
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff171717));
        g.setColour (juce::Colour (0xff262813));
        g.fillRoundedRectangle (12.0f, 10.0f, 165.0f, 34.0f, 8.0f);
        g.setColour (juce::Colours::black);
        g.fillRect (185, 13, 312, 29);
        g.setColour (juce::Colours::white);
        g.setFont (16.0f);
        g.drawText ("Noise Gate", juce::Rectangle<int> (185, 13, 312, 29), juce::Justification::centred);

        for (int k = 0; k < 6; ++k)
        {
            const auto x = (float) (241 + (k % 2) * 196);
            const auto y = (float) (78 + (k / 2) * 69);
            juce::Path arc;
            arc.addCentredArc (x + 21.0f, y + 21.0f, 19.0f, 19.0f, 0.0f, -2.4f, -2.4f + 0.5f * (float) (k + 1), true);
            g.setColour (juce::Colours::black);
            g.fillEllipse (x, y, 43.0f, 43.0f);
            g.setColour (juce::Colour (0xffc5d612));
            g.strokePath (arc, stroke);
            g.setColour (juce::Colour (0xff262626));
            g.fillEllipse (x + 5.0f, y + 5.0f, 33.0f, 33.0f);
            g.setColour (juce::Colours::white);
            g.drawText ("Threshold", juce::Rectangle<float> (x + 53.0f, y, 110.0f, 20.0f), juce::Justification::centredLeft);
            g.setColour (juce::Colour (0xff9e9e9e));
            g.drawText ("-20.0dB", juce::Rectangle<float> (x + 53.0f, y + 22.0f, 110.0f, 20.0f), juce::Justification::centredLeft);
        }

        g.setColour (juce::Colours::black);
        g.fillRoundedRectangle (18.0f, 71.0f, 195.0f, 205.0f, 4.0f);
        g.setColour (accent);
        if (scrollingTrace)
        {
            juce::Path trace;
            for (std::size_t i = 0; i < history.size(); ++i)
                i == 0 ? trace.startNewSubPath (18.0f, history[i]) : trace.lineTo (18.0f + 3.0f * (float) i, history[i]);
            g.strokePath (trace, stroke);
        }
        else
        {
            juce::Path curve;
            curve.startNewSubPath (28.0f, 266.0f);
            curve.cubicTo (90.0f, 170.0f, 130.0f, 150.0f, 203.0f, 120.0f);
            g.strokePath (curve, stroke);
            g.fillEllipse (juce::Rectangle<float> (20.0f, 20.0f).withCentre (disc));
        }

        for (const auto x : { 428.0f, 571.0f })
        {
            g.setColour (accent);
            g.drawEllipse (x, 309.0f, 23.0f, 23.0f, 3.0f);
            g.setColour (juce::Colours::white);
            g.drawText ("Advanced", juce::Rectangle<float> (x - 120.0f, 307.0f, 115.0f, 23.0f), juce::Justification::centredRight);
        }
    }

private:
    bool scrollingTrace;
    std::vector<float> history;
    juce::Point<float> disc;
};

void OstrelPanel_GatePage (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;   // this thread is the message thread
    PanelWorld world (OstrelProcessingPage::noiseGate);
    repaintEveryFrame (state, *world.panel, "panel_gate", benchsupport::Side::ours, [&] (int frame)
    {
        world.feed (levelAt (frame));
        world.panel->applyPageToDevice();
        world.panel->gatePage->graph.timerCallback();
    });
}

void OstrelPanel_GatePlainComponent (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;   // this thread is the message thread
    PlainPanel plain (true);
    plain.setSize (panelWidth, panelHeight);
    repaintEveryFrame (state, plain, "panel_gate", benchsupport::Side::reference, [&] (int frame) { plain.push (levelAt (frame)); });
}

void OstrelPanel_CompressorPage (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;   // this thread is the message thread
    PanelWorld world (OstrelProcessingPage::compressor);
    repaintEveryFrame (state, *world.panel, "panel_compressor", benchsupport::Side::ours, [&] (int frame)
    {
        world.feed (levelAt (frame));
        world.panel->applyPageToDevice();
    });
}

void OstrelPanel_CompressorPlainComponent (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;   // this thread is the message thread
    PlainPanel plain (false);
    plain.setSize (panelWidth, panelHeight);
    repaintEveryFrame (state, plain, "panel_compressor", benchsupport::Side::reference, [&] (int frame) { plain.push (levelAt (frame)); });
}
} // namespace

BENCHMARK (OstrelPanel_GatePlainComponent);
BENCHMARK (OstrelPanel_GatePage);
BENCHMARK (OstrelPanel_CompressorPlainComponent);
BENCHMARK (OstrelPanel_CompressorPage);
