// The views that repaint continuously, painted into a juce::Image as the window's peer would paint
// their dirty area, each against a plain juce::Component that fills the same rectangles in the same
// colours (the tracks flat, the lit parts and the markers with the same gradient) in the same run:
//   - a 14 x 206 stereo level meter fed moving levels (setLevels, setPeaks, paint);
//   - one channel strip on the view rig's engine: its meter cells move as the audio thread would move
//     them, pollLevels feeds the meter, and the meter's area of the strip is painted;
//   - a selected system strip the same way: its tick feeds the strip's meter (under the details panel)
//     and the details' input meter, and both meters' areas are painted;
//   - the live page at 1200 x 443 with thirteen strips (one selected system strip): every channel's
//     cells move, the page's tick runs and the whole page is painted.
// Reported per frame: mean, p99 and worst in nanoseconds, "vs_reference" (our mean over the plain
// component's) and "core_percent_60Hz", the share of one core that one view's refresh takes at 60 Hz.
#include <ui/ViewRig.h>
#include <ui/main/MeterComponent.h>
#include <ui/main/RecordPanel.h>
#include <ui/main/MeterLevels.h>
#include <ui/main/Strip.h>
#include <ui/main/SystemStrip.h>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
/** Two channels' levels and holds that move like speech: a few dB each frame, now and then a jump. */
struct MovingLevels
{
    void next() noexcept
    {
        ++frame;
        for (int c = 0; c < 2; ++c)
        {
            const auto t = (double) frame;
            const auto dB = -30.0 + 20.0 * std::sin (0.21 * t + c) + 6.0 * std::sin (1.7 * t * (c + 1));
            level[c] = (float) std::pow (10.0, dB / 20.0);
            hold[c] = std::max (hold[c] * 0.97f, level[c]);
        }
    }

    long frame = 0;
    float level[2] {}, hold[2] {};
};

/** The plain reference: stores the values and repaints, then fills the tracks and the lit parts. */
class PlainMeter final : public juce::Component
{
public:
    PlainMeter()
    {
        const MeterComponent::ColoursInfo defaults;
        off = defaults.off;
        gradient = juce::ColourGradient (defaults.high, 0.0f, 0.0f, defaults.low, 0.0f, 206.0f, false);
        for (const auto& stop : defaults.stops)
            gradient.addColour (1.0 - stop.position, stop.colour);
    }

    static float proportion (float amplitude)
    {
        const auto dB = 20.0f * std::log10 (std::max (amplitude, 1.0e-5f));
        return juce::jlimit (0.0f, 1.0f, (dB + 60.0f) / 60.0f);
    }

    void setValues (const MovingLevels& m)
    {
        for (int c = 0; c < 2; ++c)
        {
            bars[c] = proportion (m.level[c]);
            markers[c] = proportion (m.hold[c]);
        }
        repaint();
    }

    void paint (juce::Graphics& g) override
    {
        const int w = (getWidth() - 5) / 2, h = getHeight();
        for (int c = 0; c < 2; ++c)
        {
            const int x = c == 0 ? 0 : getWidth() - w;
            g.setColour (off);
            g.fillRect (x, 0, w, h);
            g.setGradientFill (gradient);
            const int lit = juce::roundToInt ((float) h * bars[c]);
            g.fillRect (x, h - lit, w, lit);
            g.fillRect (x, h - (int) ((float) h * markers[c]), w, 2);
        }
    }

private:
    juce::Colour off;
    juce::ColourGradient gradient;
    float bars[2] {}, markers[2] {};
};

void paintInto (juce::Image& image, juce::Component& c, const juce::RectangleList<int>& area)
{
    juce::Graphics g (image);
    g.reduceClipRegion (area);
    c.paintEntireComponent (g, true);
}

double corePercentAt60Hz (benchmark::State& state)
{
    return state.counters["mean_ns"].value * 60.0 / 1.0e7;
}

void meterPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    MeterComponent meter (MeterComponent::vertical);
    meter.setSize (14, 206);
    meter.stereo.set (true);
    juce::Image image (juce::Image::ARGB, 14, 206, true);
    MovingLevels levels;

    benchsupport::timeBlocks (state, "MeterPaint", benchsupport::Side::ours, [&] {
        levels.next();
        meter.setLevels (levels.level[0], levels.level[1]);
        meter.setPeaks (levels.hold[0], levels.hold[1]);
        paintInto (image, meter, meter.getLocalBounds());
    });
    state.counters["core_percent_60Hz"] = corePercentAt60Hz (state);
}

void plainMeterPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PlainMeter meter;
    meter.setSize (14, 206);
    juce::Image image (juce::Image::ARGB, 14, 206, true);
    MovingLevels levels;

    benchsupport::timeBlocks (state, "MeterPaint", benchsupport::Side::reference, [&] {
        levels.next();
        meter.setValues (levels);
        paintInto (image, meter, meter.getLocalBounds());
    });
    state.counters["core_percent_60Hz"] = corePercentAt60Hz (state);
}

/** The audio thread's side: the channel's cells take the next values. */
void moveCells (std::array<PeakMeterCell, 2>& cells, const MovingLevels& m)
{
    for (size_t c = 0; c < 2; ++c)
    {
        cells[c].fastPeak.store (m.level[c], std::memory_order_relaxed);
        cells[c].slowPeak.store (m.hold[c], std::memory_order_relaxed);
    }
}

void stripPollAndPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    uitest::ViewRig rig;   // last to go: its end runs out the strip's deferred work
    auto& channel = rig.addVirtualChannel (MixerChannelTypeMixora::music);
    auto* cells = rig.getMixer().getInputMeters (MixerChannelTypeMixora::music);
    Strip strip (channel, MeterLevels (cells), rig.getMixer(), rig.getRecorder(), rig.getSession(), 9, nullptr);
    strip.setSize (Strip::stripWidth, 420);
    juce::Image image (juce::Image::RGB, Strip::stripWidth, 420, true);
    const juce::Rectangle<int> meterArea (55, 146, 14, 206);   // the strip's meter
    MovingLevels levels;

    benchsupport::timeBlocks (state, "StripPoll", benchsupport::Side::ours, [&] {
        levels.next();
        moveCells (*cells, levels);
        strip.pollLevels();
        paintInto (image, strip, meterArea);
    });
    state.counters["core_percent_60Hz"] = corePercentAt60Hz (state);
}

/** The plain reference strip: the strip's background around a plain meter at the same place. */
class PlainStrip final : public juce::Component
{
public:
    explicit PlainStrip (std::array<PeakMeterCell, 2>& c) : cells (c)
    {
        addAndMakeVisible (meter);
        meter.setBounds (55, 146, 14, 206);
    }

    void poll()
    {
        MovingLevels read;
        for (size_t c = 0; c < 2; ++c)
        {
            read.level[c] = cells[c].fastPeak.load (std::memory_order_relaxed);
            read.hold[c] = cells[c].slowPeak.load (std::memory_order_relaxed);
        }
        meter.setValues (read);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (Strip::backgroundColour)); }

private:
    std::array<PeakMeterCell, 2>& cells;
    PlainMeter meter;
};

void plainStripPollAndPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::array<PeakMeterCell, 2> cells;
    PlainStrip strip (cells);
    strip.setSize (Strip::stripWidth, 420);
    juce::Image image (juce::Image::RGB, Strip::stripWidth, 420, true);
    const juce::Rectangle<int> meterArea (55, 146, 14, 206);
    MovingLevels levels;

    benchsupport::timeBlocks (state, "StripPoll", benchsupport::Side::reference, [&] {
        levels.next();
        moveCells (cells, levels);
        strip.poll();
        paintInto (image, strip, meterArea);
    });
    state.counters["core_percent_60Hz"] = corePercentAt60Hz (state);
}
/** The plain reference of an input meter: the panel's background, two thin tracks with their lit
    parts, and the legend's five rectangles. */
class PlainInputMeter final : public juce::Component
{
public:
    PlainInputMeter()
    {
        gradient = juce::ColourGradient (juce::Colour (0xffbdff00), 0.0f, 0.0f, juce::Colour (0xffff0000), 110.0f, 0.0f, false);
        gradient.addColour (0.59, juce::Colour (0xffffe600));
    }

    void setValues (const MovingLevels& m)
    {
        for (int c = 0; c < 2; ++c)
        {
            bars[c] = PlainMeter::proportion (m.level[c]);
            markers[c] = PlainMeter::proportion (m.hold[c]);
        }
        repaint (0, 0, getWidth(), 6);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff262626));
        const auto w = (float) getWidth();
        for (int c = 0; c < 2; ++c)
        {
            const auto y = c == 0 ? 0.0f : 4.0f;
            g.setColour (juce::Colour (0xff3f4245));
            g.fillRect (0.0f, y, w, 2.0f);
            g.setGradientFill (gradient);
            g.fillRect (0.0f, y, w * bars[c], 2.0f);
            g.fillRect (w * markers[c], y, 2.0f, 2.0f);
        }
        g.setColour (juce::Colour (0xff3a3a3a));
        g.fillRect (1.0f, 10.0f, 54.0f, 2.0f);
        g.setColour (juce::Colour (0xffbdff00));
        g.fillRect (57.0f, 10.0f, 2.0f, 5.0f);
        g.fillRect (88.6f, 10.0f, 2.0f, 5.0f);
        g.fillRect (59.0f, 10.0f, 29.6f, 2.0f);
        g.setColour (juce::Colour (0xffcd2323));
        g.fillRect (92.6f, 10.0f, 16.4f, 2.0f);
    }

private:
    juce::ColourGradient gradient;
    float bars[2] {}, markers[2] {};
};

/** The areas a selected system strip's tick repaints: the strip's meter and the input meter. */
juce::RectangleList<int> systemStripTickArea()
{
    juce::RectangleList<int> area;
    area.add (55, 146, 14, 206);
    area.add (19, 140, 110, 6);
    return area;
}

void systemStripPollAndPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    uitest::ViewRig rig;   // last to go: its end runs out the strip's deferred work
    auto& channel = rig.addVirtualChannel (MixerChannelTypeMixora::music);
    auto* cells = rig.getMixer().getInputMeters (MixerChannelTypeMixora::music);
    SystemStrip strip (channel, MeterLevels (cells), rig.getMixer(), rig.getRecorder(), rig.getSession(), 9);
    strip.setSize (Strip::stripWidth, 420);
    strip.selected.set (true);
    juce::Image image (juce::Image::RGB, Strip::stripWidth, 420, true);
    const auto area = systemStripTickArea();
    MovingLevels levels;

    benchsupport::timeBlocks (state, "SystemStripPoll", benchsupport::Side::ours, [&] {
        levels.next();
        moveCells (*cells, levels);
        strip.pollLevels();
        paintInto (image, strip, area);
    });
    state.counters["core_percent_60Hz"] = corePercentAt60Hz (state);
}

/** The plain reference: a strip's background with a plain meter at the strip meter's place, the
    details panel over it, and the plain input meter at the input meter's place. */
class PlainSystemStrip final : public juce::Component
{
public:
    explicit PlainSystemStrip (std::array<PeakMeterCell, 2>& c) : cells (c)
    {
        addAndMakeVisible (meter);
        meter.setBounds (55, 146, 14, 206);
        addAndMakeVisible (details);
        details.setBounds (0, 140, Strip::stripWidth, 280);
        details.addAndMakeVisible (inputMeter);
        inputMeter.setBounds (19, 0, 110, 15);
    }

    void poll()
    {
        MovingLevels read;
        for (size_t c = 0; c < 2; ++c)
        {
            read.level[c] = cells[c].fastPeak.load (std::memory_order_relaxed);
            read.hold[c] = cells[c].slowPeak.load (std::memory_order_relaxed);
        }
        meter.setValues (read);
        inputMeter.setValues (read);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (Strip::selectedColour)); }

private:
    struct Details final : juce::Component
    {
        Details() { setOpaque (true); }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (SystemStrip::detailsColour)); }
    };

    std::array<PeakMeterCell, 2>& cells;
    PlainMeter meter;
    Details details;
    PlainInputMeter inputMeter;
};

void plainSystemStripPollAndPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::array<PeakMeterCell, 2> cells;
    PlainSystemStrip strip (cells);
    strip.setSize (Strip::stripWidth, 420);
    juce::Image image (juce::Image::RGB, Strip::stripWidth, 420, true);
    const auto area = systemStripTickArea();
    MovingLevels levels;

    benchsupport::timeBlocks (state, "SystemStripPoll", benchsupport::Side::reference, [&] {
        levels.next();
        moveCells (cells, levels);
        strip.poll();
        paintInto (image, strip, area);
    });
    state.counters["core_percent_60Hz"] = corePercentAt60Hz (state);
}
/** The live page at 1200 x 443 with thirteen strips: the four other-maker slots, three microphone
    slots and the six virtual channels, the first virtual channel's strip selected. */
struct LivePageWorld
{
    LivePageWorld()
        : overlay (rig.getSession(), rig.getEngine().getDeviceSession(), rig.getMixer(), rig.getEngine().usbHostOnUsb2, rig.getEngine().usbHostOnUsb2Is74)
    {
        auto& session = rig.getSession();
        for (int slot = 0; slot < 7; ++slot)
        {
            auto& channel = session.deviceChannels[(size_t) slot];
            channel.uid.set (slot < 4 ? MixoraSession::genericUid (slot) : ChannelUID { { 0x40 + slot, 25 }, 1 });
            channel.position.set (slot);
        }
        for (int type = 7; type <= 12; ++type)
            rig.addVirtualChannel (static_cast<MixerChannelTypeMixora> (type)).position.set (type);
        page = std::make_unique<RecordPanel> (rig.getMixer(), rig.getEngine().getHidDevices(), session, rig.getEngine().getSmartPads(),
                                              rig.getRecorder(), rig.getEngine().getSoundPadAssigner(), rig.getEngine().getFormatManager(),
                                              overlay, rig.getEngine().getAudioIODevices(), menu, rig.getEngine().usbHostOnUsb2,
                                              rig.getEngine().usbHostOnUsb2Is74, rig.getEngine().getDeviceSession());
        session.removeChannel (MixoraSession::soundsUid());
        session.channelsChanged();
        page->setBounds (0, 0, 1200, 443);
        for (auto& strip : page->getMixerPanel().getStrips())
            if (strip->getChannelType() == 7)
                strip->selected.set (true);
        for (int type = 0; type <= 12; ++type)
            cells.push_back (rig.getMixer().getInputMeters (static_cast<MixerChannelTypeMixora> (type)));
    }

    void move (const MovingLevels& m)
    {
        for (auto* c : cells)
            if (c != nullptr)
                moveCells (*c, m);
    }

    uitest::ViewRig rig;   // first made, last to go
    MixerPanel::MenuSignal menu;
    ShowDetailsOverlay overlay;
    std::unique_ptr<RecordPanel> page;
    std::vector<std::array<PeakMeterCell, 2>*> cells;
};

void livePageTickAndPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    LivePageWorld world;
    juce::Image image (juce::Image::RGB, 1200, 443, true);
    MovingLevels levels;

    benchsupport::timeBlocks (state, "LivePage", benchsupport::Side::ours, [&] {
        levels.next();
        world.move (levels);
        world.page->refreshLevels();
        paintInto (image, *world.page, world.page->getLocalBounds());
    });
    state.counters["core_percent_60Hz"] = corePercentAt60Hz (state);
}

/** The plain reference page: thirteen plain strips at the row's places on black. */
class PlainPage final : public juce::Component
{
public:
    explicit PlainPage (std::vector<std::array<PeakMeterCell, 2>*>& cells)
    {
        for (size_t i = 0; i < cells.size(); ++i)
        {
            auto& strip = *strips.emplace_back (std::make_unique<PlainStrip> (*cells[i]));
            addAndMakeVisible (strip);
            strip.setBounds (8 + 156 * (int) i, 9, Strip::stripWidth, 425);
        }
    }

    void poll()
    {
        for (auto& s : strips)
            s->poll();
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

private:
    std::vector<std::unique_ptr<PlainStrip>> strips;
};

void plainLivePageTickAndPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::vector<std::array<PeakMeterCell, 2>> storage (13);
    std::vector<std::array<PeakMeterCell, 2>*> cells;
    for (auto& c : storage)
        cells.push_back (&c);
    PlainPage page (cells);
    page.setBounds (0, 0, 1200, 443);
    juce::Image image (juce::Image::RGB, 1200, 443, true);
    MovingLevels levels;

    benchsupport::timeBlocks (state, "LivePage", benchsupport::Side::reference, [&] {
        levels.next();
        for (auto* c : cells)
            moveCells (*c, levels);
        page.poll();
        paintInto (image, page, page.getLocalBounds());
    });
    state.counters["core_percent_60Hz"] = corePercentAt60Hz (state);
}
} // namespace

BENCHMARK (meterPaint)->Name ("MeterPaint/Ours");
BENCHMARK (plainMeterPaint)->Name ("MeterPaint/PlainComponent");
BENCHMARK (stripPollAndPaint)->Name ("StripPoll/Ours");
BENCHMARK (plainStripPollAndPaint)->Name ("StripPoll/PlainComponent");
BENCHMARK (systemStripPollAndPaint)->Name ("SystemStripPoll/Ours");
BENCHMARK (plainSystemStripPollAndPaint)->Name ("SystemStripPoll/PlainComponent");
BENCHMARK (livePageTickAndPaint)->Name ("LivePage/Ours");
BENCHMARK (plainLivePageTickAndPaint)->Name ("LivePage/PlainComponent");
