/*
 * Feeds the effect chain out-of-range and NaN settings and checks that the audio stays finite,
 * then switches a ducker on one thread while another processes with it. The first part is a table
 * test: badSettings gives each case a name and a function that spoils the settings, and the one
 * test body runs once per entry. The second part checks the modes the ducker settles in after the
 * two threads have finished.
 */
#include "EffectTestSupport.h"

#include <engine/SendEffects.h>
#include <engine/StereoDucker.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <string>
#include <limits>
#include <thread>

using namespace effects_test;

namespace
{
struct BadSettings
{
    const char* name;
    // Takes the gate settings separately, because the test passes the chain's own gateSettings and
    // not the gate values inside VoiceEffectSettings.
    std::function<void (VoiceEffectSettings&, GateSettings&)> apply;
};

const float nan = std::numeric_limits<float>::quiet_NaN();

const BadSettings badSettings[] = {
    { "cut-offs 0.5 Hz", [] (VoiceEffectSettings& s, GateSettings&) { s.echo.lowCut.set (0.5f); s.echo.highCut.set (0.5f); s.reverb.lowCut.set (0.5f); s.reverb.highCut.set (0.5f); } },
    { "intensity 1.5", [] (VoiceEffectSettings& s, GateSettings&) { s.megaphone.intensity.set (1.5f); } },
    { "model 1.2", [] (VoiceEffectSettings& s, GateSettings&) { s.reverb.model.set (1.2f); } },
    { "attack 0 ms", [] (VoiceEffectSettings&, GateSettings& g) { g.attack.set (0.0f); } },
    { "delay 2, decay 3", [] (VoiceEffectSettings& s, GateSettings&) { s.echo.delay.set (2.0f); s.echo.decay.set (3.0f); } },
    { "mixes beyond 1", [] (VoiceEffectSettings& s, GateSettings&) { s.echo.mix.set (40.0f); s.reverb.mix.set (7.0f); s.robot.mix.set (9.0f); s.pitchShift.semitones.set (100.0f); } },
    { "NaN everywhere", [] (VoiceEffectSettings& s, GateSettings& g) {
          // Gathered by address, so one loop can spoil the numeric settings; the on/off switches
          // are left alone.
          for (auto* p : { &s.echo.lowCut, &s.echo.highCut, &s.echo.delay, &s.echo.mix, &s.echo.decay, &s.reverb.mix, &s.reverb.lowCut,
                           &s.reverb.highCut, &s.reverb.model, &s.pitchShift.semitones, &s.megaphone.intensity, &s.robot.mix,
                           &g.threshold, &g.attack, &g.hold, &g.release, &g.range, &g.hysteresis })
              p->set (nan);
      } },
};

class SettingsMendsTable : public testing::TestWithParam<BadSettings>
{
};
} // namespace

// Settings from a pads file reach the processors as written: every value the mappings cannot take
// must leave the outputs finite, over 10 s of noise with every effect on.
TEST_P (SettingsMendsTable, KeepEveryOutputFinite)
{
    AudioEngineParams params;
    params.sampleRate.set (rate);
    params.blockSize.set ((std::uint64_t) block);
    VoiceEffectSettings settings;
    auto chain = std::make_unique<SendEffects> (params, settings);
    chain->buildChain();
    // The bad values go in before the switches, so the effects are enabled with them already in
    // place.
    GetParam().apply (settings, chain->gateSettings);
    for (auto* on : { &settings.echo.enabled, &settings.reverb.enabled, &settings.pitchShift.enabled, &settings.megaphone.enabled, &settings.voiceDisguise.enabled, &settings.robot.enabled })
        on->set (true);

    Noise noise;
    noise.amplitude = 0.9f;
    for (int k = 0; k < 1000; ++k)
    {
        auto b = makeBlock (block, [&] (int, int) { return noise(); });
        chain->process (b, false);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                ASSERT_TRUE (std::isfinite (b.getSample (ch, i))) << "block " << k;
    }
}

// GoogleTest wants unique names made of letters, digits and underscores, so the generator keeps
// only the alphanumeric characters: "cut-offs 0.5 Hz" becomes cutoffs05Hz. Two labels must not
// shrink to the same text.
INSTANTIATE_TEST_SUITE_P (OutOfRangeAndNaN, SettingsMendsTable, testing::ValuesIn (badSettings),
                          [] (const testing::TestParamInfo<BadSettings>& caseInfo) {
                              std::string n;
                              for (const char* c = caseInfo.param.name; *c != 0; ++c)
                                  if (std::isalnum ((unsigned char) *c))
                                      n += *c;
                              return n;
                          });

// A ducking pad switches the ducker on the message thread while the audio thread computes its curve.
TEST (SettingsMends, DuckerSwitchedFromAnotherThreadEndsInTheLastSwitchsMode)
{
    GateSettings s;
    StereoDucker ducker (s);
    ducker.setParameters (0.12f, 0.8f, 0.1f, 0.4f, 0.7f, 0.4f);
    ducker.prepareToPlay (rate, block);

    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        auto side = makeBlock (block, [] (int, int) { return 0.01f; });
        juce::MidiBuffer midi;
        while (! stop.load())
            ducker.processBlock (side, midi);
    });

    for (int i = 0; i < 10000; ++i)
        ducker.bypassed.set (i % 2 == 0);
    // The loop's last pass, i = 9999, is odd and has set false already; this call fixes the final
    // mode whatever the loop count.
    ducker.bypassed.set (false);
    stop.store (true);
    // After the join only this thread uses the ducker, so it can be settled from here.
    audio.join();

    ASSERT_TRUE (settleTo (ducker, Bypassable::Processing));

    ducker.bypassed.set (true);
    ASSERT_TRUE (settleTo (ducker, Bypassable::Bypassed));
    EXPECT_EQ (ducker.gains().front(), 1.0f);
}
