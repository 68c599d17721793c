// The mixer renders on an audio thread of its own while this (message) thread changes what the user
// changes: input and send levels, mutes, listens, the mix-minus subtraction, the recordings' playback
// and the mix selections. ThreadSanitizer runs this program (scripts/tsan): any state the render
// reads and the message thread writes without a relay or an atomic is a report.
#include "MixerFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace mixer_test;

TEST (MixerThreads, RenderWhileTheMessageThreadChangesLevelsMutesListensAndMixes)
{
    MixerFixture rig;
    rig.renderBlocks (4);

    std::atomic<bool> done { false };
    std::atomic<int> rendered { 0 };
    std::thread audio ([&] {
        while (! done.load())
        {
            rig.renderBlock();
            rendered.fetch_add (1);
        }
    });

    auto& mixer = *rig.mixer;
    const MixTypeMixora mixes[] = { MixTypeMixora::stream, MixTypeMixora::headphone1, MixTypeMixora::headphone2, MixTypeMixora::monitor };
    auto* music = mixer.getStreamMix().getStrip (MixerChannelTypeMixora::music);
    auto* mic = mixer.getMix (MixTypeMixora::headphone2)->getStrip (MixerChannelTypeMixora::mic1);
    auto* streamMic = mixer.getStreamMix().getStrip (MixerChannelTypeMixora::mic1);
    auto* headphoneMic = mixer.getMix (MixTypeMixora::headphone1)->getStrip (MixerChannelTypeMixora::mic1);
    ASSERT_NE (headphoneMic, nullptr);
    ASSERT_NE (music, nullptr);
    ASSERT_NE (mic, nullptr);
    ASSERT_NE (streamMic, nullptr);
    auto& mic1 = *mixer.getInputs().at (MixerChannelTypeMixora::mic1);
    auto& mic2 = *mixer.getInputs().at (MixerChannelTypeMixora::mic2);

    for (int i = 0; i < 300; ++i)
    {
        const bool odd = i % 2 == 1;
        mixer.setInputLevel (MixerChannelTypeMixora::mic1, odd ? 0.5f : 1.0f);
        mixer.setInputLevel (MixerChannelTypeMixora::chat, odd ? 1.0f : 0.25f);
        mixer.setMeterSource (MixerChannelTypeMixora::mic2, i % 3 == 0 ? 1 : 0);
        mic->level = odd ? 0.1f : 0.9f;
        mic->mute = i % 5 == 0;
        music->listen = i % 4 < 2;
        // The headphone mix-minus outputs read these (mic1 listens on headphone 1, mic2 on 2).
        mic1.subtractInMixMinus = i % 4 == 1 || i % 4 == 2;
        mic2.subtractInMixMinus = i % 3 != 0;
        streamMic->listen = i % 5 < 2;
        headphoneMic->level = odd ? 0.3f : 0.8f;
        headphoneMic->mute = i % 7 == 3;
        mixer.playbackMode = i % 8 < 4;
        mixer.headphone1Mute = i % 6 == 0;
        mixer.monitorMute = i % 7 == 0;
        mixer.muteAllInputs = i % 9 == 0;
        mixer.meteredMix = mixes[static_cast<size_t> (i % 4)];
        mixer.headphone1Mix = odd ? MixTypeMixora::stream : MixTypeMixora::headphone1;
        mixer.monitorMix = i % 3 == 0 ? MixTypeMixora::headphone1 : MixTypeMixora::monitor;

        // Let the render see each state at least once.
        const auto seen = rendered.load();
        while (rendered.load() == seen)
            std::this_thread::yield();
    }
    done.store (true);
    audio.join();
    EXPECT_GE (rendered.load(), 300);
}
