/*
 * Runs the sound pads and the mixer pads from two threads at once: a loop on a second thread
 * renders both engines while the test body flips pad properties and pumps the message loop. The
 * threads share the pads model, the engines built on it and two atomics that stop and count the
 * render loop. The file assertions come before the thread starts, because returning from the test
 * with it still joinable would end the process.
 */
#include "AudioTestFiles.h"

#include <session/MixerPads.h>
#include <session/SoundPads.h>

#include <support/MessageLoop.h>

#include <gtest/gtest.h>

#include <thread>

using namespace testsupport;

// An audio thread renders the sound pads' bus, the censor and the fade every 5 ms while the message
// thread engages and releases sound, censor and fade pads; the sanitizers watch for races.
TEST (PadEngineThreads, EngagingAndReleasingWhileTheAudioThreadRenders)
{
    TemporaryFolder folder;
    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    AudioEngineParams params;
    params.sampleRate = 48000.0;
    params.blockSize = 480;

    const auto a = folder.file ("a.wav"), b = folder.file ("b.wav");
    ASSERT_TRUE (writeWav (a, rampBuffer (2, 9600), 48000.0));
    ASSERT_TRUE (writeWav (b, rampBuffer (1, 12000), 44100.0));

    SmartPads pads;
    SoundPads sounds (pads, formats, params);
    MixerPads mixer (pads, formats, params);
    sounds.enabled = true;

    // Press modes 0, 1 and 2 come round twice, once on a looping pad and once on a one-shot: mode
    // 0 falls on pads 0 and 3.
    for (int i = 0; i < 6; ++i)
    {
        auto& pad = pads.getPad (i);
        pad.mode = SmartPad::ModeType::sound;
        pad.pressMode = static_cast<SmartPad::PressModeType> (i % 3);
        pad.loop = i % 2 == 0;
        pad.soundPath = (i % 2 == 0 ? a : b).getFullPathName();
    }

    for (int i = 6; i < 10; ++i)
    {
        auto& pad = pads.getPad (i);
        pad.mode = SmartPad::ModeType::mixerAction;
        pad.mixerAction = i < 8 ? SmartPad::MixerActionType::censor : SmartPad::MixerActionType::fadeInOut;
        pad.fadeInSeconds = pad.fadeOutSeconds = 0.05f;
        pad.censorCustom = i == 7;
        pad.censorPath = b.getFullPathName();
    }

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> bus (2, 480), censor (2, 480), gains (1, 480);
        while (running.load())
        {
            sounds.renderNextBlock (bus);
            mixer.renderCensor (censor);
            mixer.processFade (gains);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });

    // The fixed seed repeats the same choice of pads and waits on every run.
    juce::Random random (11);
    for (int i = 0; i < 300; ++i)
    {
        auto& pad = pads.getPad (random.nextInt (10));
        if (random.nextInt (4) == 0)
            pad.active = ! pad.active.get();
        else
            pad.pressed = ! pad.pressed.get();

        runMessageLoopFor (random.nextInt (8));
    }

    // Sound pads are switched off while the other thread still renders, so that change is
    // exercised too. The join must precede the end of the scope, as the thread uses these locals
    // by reference.
    sounds.enabled = false;
    running = false;
    audio.join();
    EXPECT_GT (blocks.load(), 50);
}
