// The top bar repainted as its 50 ms tick leaves it, into a juce::Image at 1200 x 76: the master meter
// moving (its cells written as the audio thread writes them) and the take's time ticking (a WAV take
// runs; one block is rendered between frames, untimed). Against a plain juce::Component that fills the
// same rectangles (the bar's gradient, the meter's tracks and lit parts, the record disc, the time's
// text, the mix selector's tab, the page switch's pill) in the same run. Reported per frame: mean, p99
// and worst in nanoseconds, "vs_reference" and "core_percent_60Hz".
#include <ui/ViewRig.h>

#include <app/settings/TextFormatting.h>
#include <app/shell/InterfaceFonts.h>
#include <app/shell/MixoraKeyListener.h>
#include <ui/main/Top.h>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// Both benchmarks build their component and their image at this size, and the plain bar derives
// its gradient's end and its centred or right-aligned rectangles from it. Its remaining
// coordinates are literals for a bar 76 high, so a change here means checking those too.
constexpr int barWidth = 1200, barHeight = 76;

/** Levels that move like speech on both channels. */
struct MovingLevels
{
    // The level swings around -30 dB by at most 26 dB, so it stays between -56 and -4 dB. Frame 1
    // on channel 0 gives about -30 + 4.2 + 6.0 = -19.9 dB, an amplitude near 0.10. There is no
    // randomness, so both benchmarks see the same sequence.
    void next() noexcept
    {
        ++frame;
        for (int c = 0; c < 2; ++c)
        {
            const auto t = (double) frame;
            const auto dB = -30.0 + 20.0 * std::sin (0.21 * t + c) + 6.0 * std::sin (1.7 * t * (c + 1));
            level[c] = (float) std::pow (10.0, dB / 20.0);
            // The hold jumps up with the level at once, then falls by 3 % a frame, about 0.26 dB.
            hold[c] = std::max (hold[c] * 0.97f, level[c]);
        }
    }

    long frame = 0;
    float level[2] {}, hold[2] {};
};

void paintInto (juce::Image& image, juce::Component& c)
{
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
}

// Nanoseconds per frame times 60 frames, over 10^9, times 100: a mean of 100000 ns gives 0.6 %.
// The "mean_ns" counter has to be filled first, otherwise the result is 0.
double corePercentAt60Hz (benchmark::State& state)
{
    return state.counters["mean_ns"].value * 60.0 / 1.0e7;
}

void topBarTickAndPaint (benchmark::State& state)
{
    uitest::ViewRig::Options options;
    options.prepare = [] (uitest::ViewRig& r) { r.getSettings().recording.set (ApplicationSettings::RecordingType::multiTrack); };
    juce::ScopedJuceInitialiser_GUI gui;
    uitest::ViewRig rig (std::move (options));   // last to go but for the initialiser
    rig.addVirtualChannel (MixerChannelTypeMixora::music);
    sigslot::signal_base<sigslot::detail::null_mutex> deleteRequest;
    MixoraKeyListener keys (&rig.getEngine().getFilePlayer(), &rig.getEngine().getSmartPads(), &rig.getSession().soundsChannel,
                            &rig.getEngine().uiMode, &deleteRequest);
    Top::MenuSignal menu;
    LocalProperty<bool> assignmentShown { false }, windowActive { true };
    Top bar (rig.getMixer(), rig.getRecorder(), rig.getEngine().getHidDevices(), rig.getEngine().getFirmwareUpdater(), rig.getSession(),
             keys, menu, rig.getEngine().uiMode, rig.getSession().selectedMix, assignmentShown, windowActive);
    // A constant 2^40 bytes keeps the machine's real disk out of the result. The shift needs the
    // 64-bit type, as 40 exceeds the width of an int.
    bar.setFreeSpaceSource ([] { return juce::int64 (1) << 40; });
    bar.setBounds (0, 0, barWidth, barHeight);
    // The levels tick is called by hand in the timed part, so the timers must not add ticks of
    // their own.
    bar.stopTimer (Top::levelsTimer);
    bar.stopTimer (Top::availabilityTimer);
    rig.getRecorder().start();
    juce::Image image (juce::Image::RGB, barWidth, barHeight, true);
    MovingLevels levels;
    auto& cells = rig.getMixer().masterMeters;

    // The first lambda is the untimed wait, the second the timed frame. The cells are stored after
    // the block is rendered, so the tick reads these levels whatever the block left there.
    auto times = benchsupport::timeBlocksAfterWait (
        state, [&] { rig.renderBlocks (1); },
        [&] {
            levels.next();
            for (size_t c = 0; c < 2; ++c)
            {
                cells[c].fastPeak.store (levels.level[c], std::memory_order_relaxed);
                cells[c].slowPeak.store (levels.hold[c], std::memory_order_relaxed);
            }
            bar.timerCallback (Top::levelsTimer);
            paintInto (image, bar);
        });
    // The report comes before the core percentage, which reads the mean from the counters.
    times.report (state);
    benchsupport::compare (state, "TopBar", benchsupport::Side::ours, times.mean());
    state.counters["core_percent_60Hz"] = corePercentAt60Hz (state);
    rig.getRecorder().requestStop();
    rig.getRecorder().stop();
}

/** The plain reference: keeps the values, then fills the same rectangles. */
class PlainTopBar final : public juce::Component
{
public:
    // The decibel conversion and the text formatting happen here, so they count in the timed frame
    // as the real bar's tick does. The actual drawing comes from paintInto.
    void setValues (const MovingLevels& m, float seconds)
    {
        for (int c = 0; c < 2; ++c)
        {
            bars[c] = proportion (m.level[c]);
            markers[c] = proportion (m.hold[c]);
        }
        time = formatDuration (seconds, false, true);
        repaint();
    }

    void paint (juce::Graphics& g) override
    {
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff3e3e3e), 0.0f, juce::Colour (0xff262626), (float) barHeight));
        g.fillAll();
        const juce::Rectangle<int> meter (barWidth / 2 - 143, 8, 287, 21);
        // Two tracks with a gap of 5 in a height of 21: each is 8 high, at y 8 and y 21.
        const int h = (meter.getHeight() - 5) / 2;
        for (int c = 0; c < 2; ++c)
        {
            const auto track = juce::Rectangle<int> (meter.getX(), meter.getY() + c * (h + 5), meter.getWidth(), h);
            g.setColour (juce::Colour (0xff545454));
            g.fillRect (track);
            // The gradient spans the whole track, not the lit part, so a given position keeps its
            // colour as the level moves.
            g.setGradientFill (juce::ColourGradient::horizontal (juce::Colour (0xffbdff00), (float) track.getX(), juce::Colour (0xffff0000),
                                                                  (float) track.getRight()));
            // At -30 dB the proportion is 0.5, which lights 144 of the 287 pixels.
            g.fillRect (track.withWidth (juce::roundToInt ((float) track.getWidth() * bars[c])));
            g.fillRect (track.getX() + (int) ((float) track.getWidth() * markers[c]), track.getY(), 2, h);
        }
        g.setColour (juce::Colour (0xff24ff00));
        g.fillEllipse (19.0f, 13.0f, 50.0f, 50.0f);
        g.setColour (juce::Colour (0xfff9f9f9));
        g.setFont (font);
        g.drawText (time, juce::Rectangle<int> (80, 15, 160, 40), juce::Justification::centredRight, false);
        g.setColour (juce::Colour (0xff000000));
        g.fillRoundedRectangle ((float) (barWidth - 318) / 2.0f, 39.0f, 318.0f, 37.0f, 12.0f);
        // The half-pixel offset puts the one-pixel outline on whole pixels, and a radius of half
        // the height makes the ends round.
        g.drawRoundedRectangle ((float) (barWidth - 252) + 0.5f, 9.5f, 118.0f, 57.0f, 28.5f, 1.0f);
    }

private:
    // Maps -60 dB to 0 and 0 dB to 1, clamped outside. The floor of 1.0e-5 is -100 dB, so silence
    // gives 0 instead of the logarithm of zero.
    static float proportion (float amplitude)
    {
        const auto dB = 20.0f * std::log10 (std::max (amplitude, 1.0e-5f));
        return juce::jlimit (0.0f, 1.0f, (dB + 60.0f) / 60.0f);
    }

    // Made once with the component, so the paint doesn't pay for looking up the font.
    juce::Font font { getUIFontForPointHeight (42.0f, 1) };
    float bars[2] {}, markers[2] {};
    juce::String time;
};

void plainTopBarTickAndPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PlainTopBar bar;
    bar.setBounds (0, 0, barWidth, barHeight);
    juce::Image image (juce::Image::RGB, barWidth, barHeight, true);
    MovingLevels levels;
    float seconds = 0.0f;

    benchsupport::timeBlocks (state, "TopBar", benchsupport::Side::reference, [&] {
        levels.next();
        // A made-up clock: no recorder runs here, and the step only keeps the time's text
        // changing.
        seconds += 0.01f;
        bar.setValues (levels, seconds);
        paintInto (image, bar);
    });
    state.counters["core_percent_60Hz"] = corePercentAt60Hz (state);
}
} // namespace

BENCHMARK (topBarTickAndPaint)->Name ("TopBar/Ours");
BENCHMARK (plainTopBarTickAndPaint)->Name ("TopBar/PlainComponent");
