#include "AllocationCounter.h"

#include <session/MixerPads.h>
#include <session/SoundPads.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
juce::File oneSecondWav (int index)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("mixora-alloc-pad-" + juce::String (index) + ".wav");
    juce::AudioBuffer<float> samples (2, 48000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 48000; ++i)
            samples.setSample (ch, i, 0.25f * std::sin ((float) i * 0.001f * (float) (index + 1)));

    juce::WavAudioFormat wav;
    file.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (samples, 0, 48000);
    return file;
}
} // namespace

// The pad engines' audio side, 10,000 blocks with 64 sound pads, the beep and a fade running: no
// allocation on this thread. Blocks of 64 samples let the read-ahead run unpaced.
TEST (PadEnginesAllocation, RenderCensorAndFadeAllocateNothing)
{
    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    AudioEngineParams params;
    params.sampleRate = 48000.0;
    params.blockSize = 64;

    std::vector<juce::File> files;
    for (int i = 0; i < SmartPads::numPads; ++i)
        files.push_back (oneSecondWav (i));

    {
        SmartPads pads;
        SoundPads sounds (pads, formats, params);
        MixerPads mixer (pads, formats, params);
        sounds.enabled = true;

        for (int i = 0; i < SmartPads::numPads; ++i)
        {
            auto& pad = pads.getPad (i);
            pad.mode = SmartPad::ModeType::sound;
            pad.soundPath = files[(size_t) i].getFullPathName();
            pad.active = true;
            ASSERT_TRUE (sounds.getPlayer (i).isPlaying()) << i;
        }

        // Two more pads of the 64 become the censor and the fade: their players stop, the rest play.
        auto& censor = pads.getPad (62);
        censor.mode = SmartPad::ModeType::mixerAction;
        censor.active = true;
        auto& fade = pads.getPad (63);
        fade.mode = SmartPad::ModeType::mixerAction;
        fade.mixerAction = SmartPad::MixerActionType::fadeInOut;
        fade.fadeOutSeconds = 0.5f;
        fade.active = true;
        ASSERT_TRUE (mixer.getBeepPlayer().isPlaying());

        juce::AudioBuffer<float> bus (2, 64), censorBus (2, 64), gains (1, 64);
        long counted = 0;
        juce::uint64 rendered = 0;   // samples the sound pads' players delivered
        const auto positionSum = [&sounds]
        {
            juce::uint64 sum = 0;
            for (int i = 0; i < 62; ++i)
                sum += sounds.getPlayer (i).getPosition();
            return sum;
        };

        for (int n = 0; n < 10000; ++n)
        {
            // Outside the counted part: start over at the end, give the read-ahead up to 2 ms. A player
            // that is not ready yet renders its starved path, which must not allocate either.
            for (int i = 0; i < 62; ++i)
            {
                auto& player = sounds.getPlayer (i);
                if (player.getPosition() + 64 > (juce::uint64) player.getLengthInSamples())
                {
                    player.stop();
                    player.play();
                }
            }

            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (2);
            for (int i = 0; i < 62; ++i)
                while (! AudioStream::hasReady (sounds.getPlayer (i).getStream().getNumReady(), 64) && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::yield();

            const auto positionsBefore = positionSum();
            const long before = allocationcounter::onThisThread();
            sounds.renderNextBlock (bus);
            mixer.renderCensor (censorBus);
            mixer.processFade (gains);
            counted += allocationcounter::onThisThread() - before;
            rendered += positionSum() - positionsBefore;
        }

        EXPECT_EQ (counted, 0);
        EXPECT_GT (rendered, 62u * 64u * 10000u / 2u);   // most blocks went through every player
        EXPECT_EQ (gains.getSample (0, 63), 0.0f);   // the half-second fade has ended
    }

    for (const auto& f : files)
        f.deleteFile();
}
