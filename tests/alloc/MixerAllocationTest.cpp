// Counts operator new while the mixer renders 1000 whole blocks (some 17 ms each under the sanitizers) through a device map, with every voice
// effect of the two microphones on, the censor sounding, a fade running and the ducker engaged.
#include "AllocationCounter.h"

#include "../engine/MixerFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace mixer_test;

TEST (MixerAllocation, RenderAllocatesNothing)
{
    MixerFixture rig;
    for (int slot : { 0, 1 })
    {
        auto& fx = rig.effectsPads.getSlot (slot);
        fx.echo.enabled = true;
        fx.reverb.enabled = true;
        fx.pitchShift.enabled = true;
        fx.distortion.enabled = true;
        fx.voiceDisguise.enabled = true;
        fx.robot.enabled = true;
    }
    const auto engage = [&rig] (int index, SmartPad::MixerActionType action)
    {
        auto& pad = rig.pads.getPad (index);
        pad.mode = SmartPad::ModeType::mixerAction;
        pad.mixerAction = action;
        pad.fadeOutSeconds = 1.0f;
        pad.active = true;
    };
    engage (0, SmartPad::MixerActionType::censor);
    engage (1, SmartPad::MixerActionType::fadeInOut);
    engage (2, SmartPad::MixerActionType::ducking);
    rig.mixer->getStreamMix().getStrip (MixerChannelTypeMixora::music)->listen = true;
    rig.mixer->playbackMode = true;
    rig.renderBlocks (20);   // the effects' first blocks prepare outside the count

    long counted = 0;
    rig.beforeRender = [&] { counted -= allocationcounter::onThisThread(); };
    for (int b = 0; b < 1000; ++b)
    {
        rig.renderBlock();
        counted += allocationcounter::onThisThread();
        if (b % 100 == 0)
            rig.mixer->headphone1Mute = ! rig.mixer->headphone1Mute.get();   // message-thread work, counted out
    }
    EXPECT_EQ (counted, 0);
    EXPECT_EQ (rig.mixer->fadeEnvelope.getSample (0, rig.block - 1), 0.0f);
}

// Every pad playing a sound through the mixer, with every voice effect of the two microphones on:
// nothing allocates on the audio thread. Between the counted blocks (outside the count) a player that
// reached its end starts over and the read-ahead gets up to 2 ms to catch up.
TEST (MixerAllocation, SixtyFourPlayingPadsAllocateNothing)
{
    MixerFixture rig;
    std::vector<juce::File> files;
    for (int i = 0; i < SmartPads::numPads; ++i)
    {
        files.push_back (rig.home.getHome().getChildFile ("pad-" + juce::String (i) + ".wav"));
        juce::AudioBuffer<float> samples (2, 48000);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 48000; ++n)
                samples.setSample (ch, n, 0.01f * std::sin ((float) n * 0.001f * (float) (i + 1)));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (files.back()), 48000.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (samples, 0, 48000);
    }
    for (int slot : { 0, 1 })
    {
        auto& fx = rig.effectsPads.getSlot (slot);
        fx.echo.enabled = true;
        fx.reverb.enabled = true;
        fx.pitchShift.enabled = true;
        fx.distortion.enabled = true;
        fx.voiceDisguise.enabled = true;
        fx.robot.enabled = true;
    }
    rig.soundPads.enabled = true;
    for (int i = 0; i < SmartPads::numPads; ++i)
    {
        auto& pad = rig.pads.getPad (i);
        pad.mode = SmartPad::ModeType::sound;
        pad.soundPath = files[(size_t) i].getFullPathName();
        pad.active = true;
        ASSERT_TRUE (rig.soundPads.getPlayer (i).isPlaying()) << i;
    }
    rig.renderBlocks (20);

    const auto prepareBlock = [&rig]
    {
        for (int i = 0; i < SmartPads::numPads; ++i)
        {
            auto& player = rig.soundPads.getPlayer (i);
            if (player.getPosition() + (juce::uint64) rig.block > (juce::uint64) player.getLengthInSamples())
            {
                player.stop();
                player.play();
            }
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (2);
        for (int i = 0; i < SmartPads::numPads; ++i)
            while (! AudioStream::hasReady (rig.soundPads.getPlayer (i).getStream().getNumReady(), rig.block)
                   && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
    };

    long counted = 0;
    double padsLevel = 0.0;
    rig.beforeRender = [&] { counted -= allocationcounter::onThisThread(); };
    for (int b = 0; b < 1000; ++b)
    {
        prepareBlock();
        rig.renderBlock();
        counted += allocationcounter::onThisThread();
        padsLevel = std::max (padsLevel, (double) rig.mixer->soundPadsBuffer.getMagnitude (0, 0, rig.block));
    }
    EXPECT_EQ (counted, 0);
    EXPECT_GT (padsLevel, 0.005) << "the pads were heard";
    for (int i = 0; i < SmartPads::numPads; ++i)
        EXPECT_TRUE (rig.soundPads.getPlayer (i).isPlaying()) << i;
}
