// The pad bank as it repaints continuously, painted into a juce::Image, each against a plain
// juce::Component that fills the same rectangles in the same colours in the same run:
//   - the 196 x 430 bank with its eight pads playing: every frame moves each pad's play position, so
//     every pad's pie grows and every pad is painted anew;
//   - the busy face while a console syncs: the status text and the animated busy bar.
// Reported per frame: mean, p99 and worst in nanoseconds, "vs_reference" (our mean over the plain
// component's) and "core_percent_60Hz", the share of one core the refresh takes at 60 Hz.
#include <ui/ViewRig.h>
#include <ui/pads/SmartPadsBank.h>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

namespace
{
constexpr int bankWidth = 196, bankHeight = 430;

void paintInto (juce::Image& image, juce::Component& c)
{
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
}

double corePercentAt60Hz (benchmark::State& state)
{
    return state.counters["mean_ns"].value * 60.0 / 1.0e7;
}

/** Each pad's play position, moving on by a different step every frame. */
struct Positions
{
    void next() noexcept
    {
        ++frame;
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = (float) std::fmod (0.003 * (double) frame * (1.0 + 0.1 * (double) i), 1.0);
    }

    long frame = 0;
    std::array<float, 8> values {};
};

std::unique_ptr<SmartPadsBank> makeBank (uitest::ViewRig& rig)
{
    auto& e = rig.getEngine();
    auto bank = std::make_unique<SmartPadsBank> (e.getSession(), e.getSmartPads(), e.getSoundPadAssigner(), e.getFormatManager(),
                                                 e.getDeviceSession());
    bank->setSize (bankWidth, bankHeight);
    bank->backgroundColour.set (juce::Colour (0xff171717));
    return bank;
}

void bankPlaying (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    uitest::ViewRig rig;
    testsupport::runMessageLoopUntil ([&rig] { return ! rig.getEngine().getDefaultSoundsAssigner().busy.get(); }, 30000);
    auto& pads = rig.getEngine().getSmartPads();
    for (int i = 0; i < 8; ++i)
    {
        pads.getPad (i).mode.set (SmartPad::ModeType::sound);
        pads.getPad (i).active.set (true);
    }
    auto bank = makeBank (rig);
    juce::Image image (juce::Image::ARGB, bankWidth, bankHeight, true);
    Positions positions;

    benchsupport::timeBlocks (state, "PadBankPlaying", benchsupport::Side::ours, [&] {
        positions.next();
        for (int i = 0; i < 8; ++i)
            pads.getPad (i).progress.set (positions.values[(size_t) i]);
        paintInto (image, *bank);
    });
    state.counters["core_percent_60Hz"] = corePercentAt60Hz (state);
    for (int i = 0; i < 8; ++i)
        pads.getPad (i).active.set (false);
}

/** The plain reference: the bank's fill, each pad's body, ring and pie at the bank's places. */
class PlainBank final : public juce::Component
{
public:
    void setPositions (const Positions& p)
    {
        positions = p;
        repaint();
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff171717));
        for (int i = 0; i < 8; ++i)
        {
            const auto pad = juce::Rectangle<float> ((float) (i % 2) * 102.0f, 4.0f + (float) (i / 2) * 102.0f, 94.0f, 94.0f);
            g.setColour (juce::Colour (0xff1e1e1e));
            g.fillRoundedRectangle (pad, 2.0f);
            const auto area = juce::Rectangle<float> (pad.getX(), pad.getY() + 5.0f, 94.0f, 71.0f);
            g.setColour (juce::Colour (0x80dfdfdf));
            g.drawEllipse (area.withSizeKeepingCentre (53.0f, 53.0f), 3.0f);
            juce::Path pie;
            pie.addPieSegment (area.withSizeKeepingCentre (43.0f, 43.0f), 0.0f,
                               positions.values[(size_t) i] * juce::MathConstants<float>::twoPi, 0.0f);
            g.fillPath (pie);
        }
    }

private:
    Positions positions;
};

void plainBankPlaying (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PlainBank bank;
    bank.setSize (bankWidth, bankHeight);
    juce::Image image (juce::Image::ARGB, bankWidth, bankHeight, true);
    Positions positions;

    benchsupport::timeBlocks (state, "PadBankPlaying", benchsupport::Side::reference, [&] {
        positions.next();
        bank.setPositions (positions);
        paintInto (image, bank);
    });
    state.counters["core_percent_60Hz"] = corePercentAt60Hz (state);
}

void bankBusy (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    uitest::ViewRig rig;
    testsupport::runMessageLoopUntil ([&rig] { return ! rig.getEngine().getDefaultSoundsAssigner().busy.get(); }, 30000);
    auto& pads = rig.getEngine().getSmartPads();
    pads.state.set (SmartPads::StateType::syncing);
    auto bank = makeBank (rig);
    juce::Image image (juce::Image::ARGB, bankWidth, bankHeight, true);

    benchsupport::timeBlocks (state, "PadBankBusy", benchsupport::Side::ours, [&] {
        bank->getBusyBar().repaint();
        paintInto (image, *bank);
    });
    state.counters["core_percent_60Hz"] = corePercentAt60Hz (state);
    pads.state.set (SmartPads::StateType::ready);
}

/** The plain reference: the bank's fill, a text line and the bar's track and moving band. */
class PlainBusyFace final : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff171717));
        g.setColour (juce::Colours::white);
        g.drawText ("Syncing with device", getLocalBounds(), juce::Justification::centred);
        const juce::Rectangle<float> bar (48.0f, 229.0f, 100.0f, 12.0f);
        g.setColour (juce::Colour (0xff808080));
        g.fillRoundedRectangle (bar, 6.0f);
        const auto phase = (float) (juce::Time::getMillisecondCounter() % 1000) / 1000.0f;
        g.setColour (juce::Colour (0xffdfdfdf));
        g.fillRect (bar.withWidth (20.0f).translated (phase * 80.0f, 0.0f));
    }
};

void plainBankBusy (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PlainBusyFace face;
    face.setSize (bankWidth, bankHeight);
    juce::Image image (juce::Image::ARGB, bankWidth, bankHeight, true);

    benchsupport::timeBlocks (state, "PadBankBusy", benchsupport::Side::reference, [&] {
        face.repaint();
        paintInto (image, face);
    });
    state.counters["core_percent_60Hz"] = corePercentAt60Hz (state);
}
} // namespace

BENCHMARK (plainBankPlaying)->Name ("PadBankPlaying/PlainComponent");
BENCHMARK (bankPlaying)->Name ("PadBankPlaying/Ours");
BENCHMARK (plainBankBusy)->Name ("PadBankBusy/PlainComponent");
BENCHMARK (bankBusy)->Name ("PadBankBusy/Ours");
