// Counts operator new while effect processors and the voice-effect
// chain process after their preparation.
#include "AllocationCounter.h"

#include <engine/CReverb.h>
#include <engine/SendEffects.h>
#include <engine/StereoDucker.h>
#include <platform/audio/RealtimeScope.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <random>

namespace
{
constexpr int block = 240;
constexpr int blocks = 10000;

/** Cycles through a few blocks of noise made in advance. */
struct NoiseBlock
{
    // The noise is made up front because next() is called inside the counted part. The fixed seed
    // gives the same samples on every run.
    NoiseBlock()
    {
        std::mt19937 engine (8);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        for (auto& b : source)
        {
            b.setSize (2, block);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    b.setSample (c, i, dist (engine));
        }
    }

    // Hands out a copy because the processors work in place and would otherwise alter the source
    // blocks. The buffer already has the right size, so copying allocates nothing. With 16 source
    // blocks, the 17th call starts again at the first.
    juce::AudioBuffer<float>& next()
    {
        const auto& from = source[(size_t) (index++ % (int) source.size())];
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, from, c, 0, block);
        return buffer;
    }

    std::array<juce::AudioBuffer<float>, 16> source;
    juce::AudioBuffer<float> buffer { 2, block };
    int index = 0;
};

/** Allocations inside `process` over `blocks` blocks; `change` (the message thread's part, not
    counted) may change settings before block k. */
long countWhile (const std::function<void (int)>& change, const std::function<void()>& process)
{
    long count = 0;
    for (int k = 0; k < blocks; ++k)
    {
        change (k);
        // Read after change() has returned, which keeps the allocations of the settings out of the
        // count.
        const long start = allocationcounter::onThisThread();
        {
            // The inner braces end the scope before the second reading, so the scope's own work is
            // counted as well.
            const platform::audio::RealtimeScope realtime;   // as on the audio thread
            process();
        }
        count += allocationcounter::onThisThread() - start;
    }
    return count;
}
} // namespace

TEST (EffectsAllocation, EveryProcessorAloneAllocatesNothingOnceItIsPrepared)
{
    // Declared before the processors built on them, so the settings are destroyed after the
    // processors.
    VoiceEffectSettings s;
    GateSettings gateSettings;
    gateSettings.on.set (true);

    std::vector<std::pair<const char*, std::unique_ptr<FxBase>>> processors;
    processors.emplace_back ("echo", std::make_unique<DelayAudioProcessor> (s.echo));
    processors.emplace_back ("reverb", std::make_unique<CReverb> (s.reverb));
    processors.emplace_back ("pitch shift", std::make_unique<PitchShiftAudioProcessor> (s.pitchShift));
    processors.emplace_back ("megaphone", std::make_unique<MegaphoneAudioProcessor> (s.megaphone));
    processors.emplace_back ("voice disguise", std::make_unique<VoiceDisguiseAudioProcessor> (s.voiceDisguise));
    processors.emplace_back ("robot", std::make_unique<VocoderStereo> (s.robot));
    processors.emplace_back ("low-pass", std::make_unique<StereoLowpass>());
    processors.emplace_back ("gate", std::make_unique<GateStereoDspProcess> (gateSettings));
    processors.emplace_back ("ducker", std::make_unique<StereoDucker> (gateSettings));

    // Prepared with the same 240 samples that each noise block holds; whatever this allocates
    // comes before the first reading.
    for (auto& [name, p] : processors)
        p->prepareToPlay (48000.0, block);

    // No warm-up block follows: the first processBlock of each processor is already counted.
    for (auto* on : { &s.echo.enabled, &s.reverb.enabled, &s.pitchShift.enabled, &s.megaphone.enabled, &s.voiceDisguise.enabled, &s.robot.enabled })
        on->set (true);

    NoiseBlock noise;
    juce::MidiBuffer midi;
    for (auto& [name, p] : processors)
    {
        SCOPED_TRACE (name);
        FxBase& fx = *p;
        const long count = countWhile ([&] (int k) {
            // settings move on the way, and the switch goes off and on again, as pads do
            if (k % 500 == 250)
            {
                // These changes come at blocks 250, 750 and so on up to 9750, so k / 500 runs from
                // 0 to 19 and the pitch from -12 to 7 semitones. The settings are shared, so all
                // five values move whichever processor is being tested.
                s.pitchShift.semitones.set ((float) (k / 500 % 25 - 12));
                s.reverb.model.set ((float) (k / 500 % 5) * 0.2f);
                s.megaphone.intensity.set ((float) (k / 500 % 11) * 0.1f);
                s.echo.delay.set ((float) (k / 500 % 11) * 0.1f);
                s.robot.mix.set ((float) (k / 500 % 3) / 3.0f);
            }
            // Flips at blocks 1000, 3000, 5000, 7000 and 9000, so each state lasts long enough to
            // be processed for many blocks, and the changeovers fall inside the count in both
            // directions.
            if (k % 2000 == 1000)
                fx.bypassed.set (! fx.bypassed.value);
        }, [&] { fx.processBlock (noise.next(), midi); });
        EXPECT_EQ (count, 0);
    }
}

TEST (EffectsAllocation, ChainWithEveryEffectOnAllocatesNothing)
{
    AudioEngineParams params;
    // Rate and block size are stored before the chain is constructed, so both the constructor and
    // buildChain find 48000 and 240 in place.
    params.sampleRate.set (48000.0);
    params.blockSize.set ((std::uint64_t) block);
    VoiceEffectSettings settings;
    SendEffects chain (params, settings);
    chain.buildChain();

    for (auto* on : { &settings.echo.enabled, &settings.reverb.enabled, &settings.pitchShift.enabled, &settings.megaphone.enabled, &settings.voiceDisguise.enabled, &settings.robot.enabled })
        on->set (true);

    NoiseBlock noise;
    const long count = countWhile ([&] (int k) {
        // The bypass covers blocks 5000 to 5099, which is 100 * 240 = 24,000 samples or half a
        // second, and leaves 4900 blocks to run after the effects return.
        if (k == blocks / 2)
            chain.bypassAll.set (true);
        if (k == blocks / 2 + 100)
            chain.bypassAll.set (false);
    }, [&] { chain.process (noise.next(), false); });
    EXPECT_EQ (count, 0);
}
