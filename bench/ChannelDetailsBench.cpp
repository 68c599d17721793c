// The channel-details overlay over the whole main window (1200 x 595), repainted into an image every
// frame with a microphone's page shown: its input meter moving and its advanced page on the noise
// gate (the graph scrolling its history), the channel's levels fed every frame and the live page's
// tick run as its timer runs it. Against it, in the same run, a plain component that fills the same
// rectangles (every visible part of the overlay at its place, the meter bar at its level and the
// gate's trace) with the framework's own calls; "vs_reference" is our mean over the reference's,
// "share_60Hz_percent" the share of one core that 60 frames a second would take.

#include "BenchSupport.h"

#include <devices/session/DeviceKinds.h>
#include <engine/PeakMeterCell.h>
#include <ui/settings/ShowDetailsOverlay.h>

#include <ui/ViewRig.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr int width = 1200;
constexpr int height = 595;

float levelAt (int frame)
{
    const auto db = -22.0f + 18.0f * std::sin ((float) frame * 0.21f) * std::cos ((float) frame * 0.053f);
    return std::pow (10.0f, db / 20.0f);
}

template <typename Step>
void repaintEveryFrame (benchmark::State& state, juce::Component& component, benchsupport::Side side, Step&& step)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    int frame = 0;
    benchsupport::timeBlocks (state, "details_overlay", side, [&] {
        step (frame++);
        image.clear (image.getBounds());
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
    });
    state.counters["share_60Hz_percent"] = state.counters["mean_ns"] * 60.0 / 1.0e9 * 100.0;
}

/** The rig's engine with a product-51 microphone present on the first channel, the overlay open on it
    in advanced mode on the gate page. */
struct OverlayWorld
{
    OverlayWorld()
    {
        auto& c = rig.getSession().deviceChannels[0];
        c.uid.set ({ makeDeviceUid (51, 3), 1 });
        c.product.set (51);
        c.name.set ("Microphone");
        c.position.set (0);
        c.connected.set (true);
        c.noiseGate.set ({ true, -20.0f, 5.0f, 0.1f, 0.2f, -40.0f, 0.5f });
        c.onBoardProcessing.set (true);

        overlay.setSize (width, height);
        overlay.channel.set (MixerChannelTypeMixora::mic1);
        page = overlay.content.getPage (0);
        auto& advanced = page->advancedPage;
        advanced.advancedOn.set (true);
        advanced.pageIndex.set (static_cast<int> (OstrelProcessingPage::noiseGate));
        advanced.gatePage->graph.stopTimer();   // the benchmark ticks it
        cells = rig.getMixer().getInputMeters (MixerChannelTypeMixora::mic1);
    }

    void feed (float level)
    {
        for (auto& cell : *cells)
        {
            cell.fastPeak.store (level, std::memory_order_relaxed);
            cell.slowPeak.store (level, std::memory_order_relaxed);
        }
    }

    uitest::ViewRig rig;
    ShowDetailsOverlay overlay { rig.getSession(), rig.getEngine().getDeviceSession(), rig.getMixer(), rig.getEngine().usbHostOnUsb2,
                                 rig.getEngine().usbHostOnUsb2Is74 };
    PanelPages* page = nullptr;
    std::array<PeakMeterCell, 2>* cells = nullptr;
};

/** The same rectangles drawn directly: each visible part of the overlay filled at its place, the
    meter bar at the level, the gate's 65-point trace. */
class PlainOverlay : public juce::Component
{
public:
    PlainOverlay (juce::Component& overlay, juce::Rectangle<int> meterArea, juce::Rectangle<int> graphArea)
        : meter (meterArea), graph (graphArea), history (65, (float) graphArea.getCentreY())
    {
        collect (overlay, overlay);
    }

    void push (float level)
    {
        proportion = juce::jlimit (0.0f, 1.0f, (20.0f * std::log10 (level) + 60.0f) / 60.0f);
        history.erase (history.begin());
        history.push_back ((float) graph.getBottom() - proportion * (float) graph.getHeight());
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0xe6));
        for (std::size_t i = 0; i < areas.size(); ++i)
        {
            g.setColour (juce::Colour (0xff171717).withMultipliedBrightness (1.0f + 0.05f * (float) (i % 4)));
            g.fillRect (areas[i]);
        }
        g.setColour (juce::Colour (0xff00ef18));
        g.fillRect (meter.withWidth (juce::roundToInt (proportion * (float) meter.getWidth())));
        juce::Path trace;
        for (std::size_t i = 0; i < history.size(); ++i)
            i == 0 ? trace.startNewSubPath ((float) graph.getX(), history[i]) : trace.lineTo ((float) graph.getX() + 3.0f * (float) i, history[i]);
        g.setColour (juce::Colour (0xffbdff00));
        g.strokePath (trace, juce::PathStrokeType (4.0f));
    }

private:
    void collect (juce::Component& root, juce::Component& c)
    {
        for (auto* child : c.getChildren())
            if (child->isVisible())
            {
                areas.push_back (root.getLocalArea (child, child->getLocalBounds()));
                collect (root, *child);
            }
    }

    std::vector<juce::Rectangle<int>> areas;
    juce::Rectangle<int> meter, graph;
    std::vector<float> history;
    float proportion = 0.0f;
};

void DetailsOverlay_MicrophonePage (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;   // this thread is the message thread
    OverlayWorld world;
    repaintEveryFrame (state, world.overlay, benchsupport::Side::ours, [&] (int frame) {
        world.feed (levelAt (frame));
        world.overlay.refreshMeters();
        world.page->advancedPage.gatePage->graph.timerCallback();
    });
}

void DetailsOverlay_PlainComponent (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;
    OverlayWorld world;   // only for the places of the parts
    auto& simple = world.page->simplePage;
    auto& graph = world.page->advancedPage.gatePage->graph;
    PlainOverlay plain (world.overlay, world.overlay.getLocalArea (&simple.meterPanel, simple.meterPanel.getLocalBounds()),
                        world.overlay.getLocalArea (&graph, graph.getLocalBounds()));
    plain.setSize (width, height);
    repaintEveryFrame (state, plain, benchsupport::Side::reference, [&] (int frame) { plain.push (levelAt (frame)); });
}
} // namespace

BENCHMARK (DetailsOverlay_PlainComponent);
BENCHMARK (DetailsOverlay_MicrophonePage);
