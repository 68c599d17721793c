#include "MixerFixture.h"

#include <engine/AudioExchangeBuffers.h>

#include <support/LogCapture.h>

#include <gtest/gtest.h>

using namespace mixer_test;
using testsupport::LogCapture;

// The map of a device set with two headphone microphones and three virtual inputs, the mixer's
// outputs through it: headphone 1 loses the microphone that listens on it when it subtracts in the
// mix-minus, headphone 2 keeps it; CHAT loses the chat input; STREAM carries both.
TEST (MixerRender, MixMinusOutputsThroughTheDeviceMap)
{
    MixerFixture rig;
    ASSERT_EQ (rig.block, 480);
    ASSERT_EQ (rig.mixer->getExcludedInputs()[0], MixerChannelTypeMixora::mic1);
    ASSERT_EQ (rig.mixer->getExcludedInputs()[1], MixerChannelTypeMixora::mic2);
    rig.mixer->getInputs().at (MixerChannelTypeMixora::mic1)->subtractInMixMinus = true;

    rig.renderBlocks (30);   // past the 0.02 s level ramps
    const int n = rig.block;   // 480 samples: whole periods of 1 kHz and 300 Hz

    const auto level = [&] (int id, double f) {
        const auto* out = rig.outputOf (id, 0);
        EXPECT_NE (out, nullptr) << id;
        return out != nullptr ? toneLevel (out, n, f) : 0.0;
    };
    EXPECT_NEAR (level (13, 1000.0), 0.25, 0.01) << "STREAM: the microphone";
    EXPECT_NEAR (level (13, 300.0), 0.25, 0.01) << "STREAM: chat";
    EXPECT_LT (level (0, 1000.0), 0.25 * 0.001) << "headphone 1 lacks its own microphone by 60 dB";
    EXPECT_NEAR (level (0, 300.0), 0.25, 0.01) << "headphone 1 keeps chat";
    EXPECT_NEAR (level (1, 1000.0), 0.25, 0.01) << "headphone 2 carries the first microphone";
    EXPECT_LT (level (8, 300.0), 0.25 * 0.001) << "CHAT lacks the chat input";
    EXPECT_NEAR (level (8, 1000.0), 0.25, 0.01) << "CHAT carries the microphone";
}

// A needed pointer missing fails the gather: the render answers that it skipped the block, and it
// wrote no meter and nothing to the recorder; the next whole block renders again. (What the outputs
// then carry is the tick's business: silence, below.)
TEST (MixerRender, FailedGatherSkipsTheWholeBlock)
{
    MixerFixture rig;
    rig.renderBlocks (3);
    const int recorded = rig.recordedBlocks();
    ASSERT_EQ (recorded, 3);
    ASSERT_TRUE (rig.rendered);
    const float meter = (*rig.mixer->getInputMeters (MixerChannelTypeMixora::mic1))[0].fastPeak.load();
    ASSERT_GT (meter, 0.1f);

    struct Case
    {
        const char* what;
        std::function<void (MixerFixture&)> breakIt;
    };
    const Case cases[] = {
        { "a device capture channel", [] (MixerFixture& r) { r.inputs[(size_t) r.entry (0)->inputs[1]] = nullptr; } },
        { "a headphone render channel", [] (MixerFixture& r) { r.outputs[(size_t) r.entry (1)->outputs[0]] = nullptr; } },
        { "the STREAM output", [] (MixerFixture& r) { r.outputs[(size_t) r.entry (13)->outputs[1]] = nullptr; } },
        { "a virtual input", [] (MixerFixture& r) { r.inputs[(size_t) r.entry (9)->inputs[0]] = nullptr; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Silence from now on, so a rendered block would lower the held meter.
        rig.signal = [] (int, int) { return 0.0f; };
        const float before = (*rig.mixer->getInputMeters (MixerChannelTypeMixora::mic1))[0].fastPeak.load();
        rig.beforeRender = [&] { c.breakIt (rig); };
        rig.renderBlock();
        EXPECT_FALSE (rig.rendered);
        EXPECT_EQ (rig.recordedBlocks(), recorded);
        EXPECT_EQ ((*rig.mixer->getInputMeters (MixerChannelTypeMixora::mic1))[0].fastPeak.load(), before);
    }
    rig.beforeRender = nullptr;
    rig.renderBlock();
    EXPECT_TRUE (rig.rendered);
    EXPECT_EQ (rig.recordedBlocks(), recorded + 1);
}

// Through the clock: a block the mixer skips (here its buffers are of another length) leaves silence
// on every output, never the planes' last block, which every output would loop at full level (a
// 100 Hz buzz at 480 frames); the recorder gets nothing. The skips are counted and said once.
TEST (MixerRender, ASkippedBlockIsSilenceOnEveryOutputOfTheTick)
{
    MixerFixture rig;
    auto& rings = AudioExchangeBuffers::get().endpointRings;
    const int n = rig.block;
    const auto period = static_cast<std::int64_t> (n) * 10'000'000 / 48000;
    std::int64_t now = 1'000'000'000;
    rig.device->clockPass (now);   // takes the block size

    std::vector<float> card (static_cast<size_t> (2 * n)), left (static_cast<size_t> (n)), right (static_cast<size_t> (n));
    int position = 0;
    // One block: the first microphone's card delivers a 1 kHz tone, then the clock ticks; the peak of
    // what STREAM and CHAT (the virtual endpoints' rings) received.
    auto tick = [&] {
        for (int i = 0; i < n; ++i)
            card[static_cast<size_t> (2 * i)] = card[static_cast<size_t> (2 * i + 1)] = 0.25f * (float) std::sin (2.0 * pi * 1000.0 * (position + i) / 48000.0);
        position += n;
        AggregateDevice::Fifo::captureCallback (card.data(), static_cast<unsigned> (card.size()), 1.0, &rig.device->getCaptureFifo (0));
        now += period;
        EXPECT_EQ (rig.device->clockPass (now), BlockClock::Pass::ticked);
        float peak = 0.0f;
        for (auto* ring : { &rings[1], &rings[0] })
        {
            ring->readStereo (left.data(), right.data(), n, 0);
            for (int i = 0; i < n; ++i)
                peak = std::max ({ peak, std::abs (left[static_cast<size_t> (i)]), std::abs (right[static_cast<size_t> (i)]) });
        }
        return peak;
    };

    for (int k = 0; k < 30; ++k)
        tick();
    ASSERT_GT (tick(), 0.1f) << "the tone reaches STREAM and CHAT";
    const int recorded = rig.recordedBlocks();

    rig.mixer->setBlockSize (static_cast<std::uint64_t> (n / 2));
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (tick(), 0.0f) << "skipped block " << k;
    EXPECT_EQ (rig.recordedBlocks(), recorded);
    EXPECT_EQ (rig.device->getSkippedRenders(), 5u);

    rig.mixer->setBlockSize (static_cast<std::uint64_t> (n));
    for (int k = 0; k < 5; ++k)
        tick();
    EXPECT_GT (tick(), 0.1f) << "whole blocks render again";

    LogCapture log;
    rig.device->rebuildDeviceSet (rig.settings.outputDevice.get());
    rig.device->rebuildDeviceSet (rig.settings.outputDevice.get());
    EXPECT_EQ (log.lines, juce::StringArray { "Audio: the mixer skipped 5 blocks; every output was silent for them" });
}

// The recorder gets each input pair by its track's channel count (0, 1 or 2), then the recording mix:
// the take's files hold exactly those channels.
TEST (MixerRender, RecorderTracksFollowTheirChannelCounts)
{
    MixerFixture rig;
    rig.signal = [] (int id, int i) { return id == 0 ? (i % 2 == 0 ? 0.5f : 0.25f) : id == 9 ? 0.125f : 0.0f; };
    rig.recorder.stop();

    struct Recorded { int track; int channels; const char* name; float first; };
    const Recorded recorded[] = { { 0, 2, "slot0", 0.5f }, { 9, 1, "music", 0.125f } };
    for (const auto& r : recorded)
    {
        auto& track = rig.recorder.getTrack (r.track);
        track.numChannels = (juce::uint64) r.channels;
        track.sampleRate = 48000.0;
        track.blockSize = (juce::uint64) rig.block;
        track.name = r.name;
        track.enabled = true;
    }
    auto& mixTrack = rig.recorder.getTrack (14);
    mixTrack.numChannels = 2;
    mixTrack.sampleRate = 48000.0;
    mixTrack.blockSize = (juce::uint64) rig.block;
    rig.recorder.extension = ".wav";
    rig.recorder.start();
    rig.renderBlock();
    rig.recorder.stop();

    const juce::File take (rig.recorder.getTakeFolder());
    for (const auto& r : recorded)
    {
        SCOPED_TRACE (r.name);
        std::unique_ptr<juce::AudioFormatReader> reader (rig.formats.createReaderFor (take.getChildFile (juce::String (r.name) + ".wav")));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ ((int) reader->numChannels, r.channels);
        EXPECT_EQ ((int) reader->lengthInSamples, rig.block);
        juce::AudioBuffer<float> samples ((int) reader->numChannels, rig.block);
        reader->read (&samples, 0, rig.block, 0, true, true);
        for (int c = 0; c < r.channels; ++c)
            EXPECT_EQ (samples.getSample (c, 0), r.first) << c;
    }
}

// A censor pad: every output but the exempt headphone carries the beep 13 dB down within 10
// samples, and the master meter shows it.
TEST (MixerRender, CensorSwitchesEveryOutputButTheExemptHeadphone)
{
    MixerFixture rig;
    rig.signal = [] (int, int) { return 0.0f; };
    rig.mixer->setCensorExemptOutput (1);
    rig.renderBlocks (2);

    auto& pad = rig.pads.getPad (0);
    pad.mode = SmartPad::ModeType::mixerAction;
    pad.mixerAction = SmartPad::MixerActionType::censor;
    pad.active = true;
    ASSERT_TRUE (rig.mixerPads.censorActive.get());
    rig.renderBlocks (2);

    const double expected = rms (MixerPads::beepTable().data(), 48) * std::pow (10.0, -0.65);
    const int n = rig.block - 48;   // whole beep periods after the first 48 samples
    struct Case
    {
        const char* what;
        int id;
        bool censored;
    };
    const Case cases[] = { { "headphone 1", 0, true }, { "headphone 2 (exempt)", 1, false }, { "CHAT", 8, true }, { "STREAM", 13, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto* out = rig.outputOf (c.id, 0);
        ASSERT_NE (out, nullptr);
        const double level = rms (out + 48, n);
        if (c.censored)
            EXPECT_NEAR (20.0 * std::log10 (level / expected), 0.0, 0.1);
        else
            EXPECT_LT (level, 1.0e-6);
    }
    float beepPeak = 0.0f;
    for (float v : MixerPads::beepTable())
        beepPeak = std::max (beepPeak, std::abs (v));
    EXPECT_NEAR (rig.mixer->masterMeters[0].slowPeak.load(), beepPeak * std::pow (10.0, -0.65), 0.01);
}

// Block size 0 releases the work buffers and a block is skipped; the next size reallocates them.
// At 96 kHz the meters still fall 60 dB in 2 s (fast) and 3 s (slow).
TEST (MixerRender, BlockSizeAndSampleRateChanges)
{
    MixerFixture rig;
    rig.params.blockSize = 0;
    EXPECT_EQ (rig.mixer->silenceBuffer.getNumSamples(), 0);
    EXPECT_EQ (rig.mixer->fadeEnvelope.getNumChannels(), 0);
    const int recorded = rig.recordedBlocks();
    rig.renderBlock();
    EXPECT_EQ (rig.recordedBlocks(), recorded);

    rig.params.blockSize = (std::uint64_t) rig.block;
    EXPECT_EQ (rig.mixer->censorBuffer.getNumSamples(), rig.block);
    EXPECT_EQ (rig.mixer->fadeEnvelope.getNumChannels(), 1);
    rig.renderBlock();
    EXPECT_EQ (rig.recordedBlocks(), recorded + 1);

    rig.params.sampleRate = 96000.0;
    PeakMeterCell cell;
    std::vector<float> one (1, 1.0f), quiet (96000, 0.0f);
    cell.accumulate (one.data(), 1);
    cell.accumulate (quiet.data(), 96000);
    cell.accumulate (quiet.data(), 96000);
    EXPECT_NEAR (20.0 * std::log10 (cell.fastPeak.load()), -60.0, 0.1);
    cell.accumulate (quiet.data(), 96000);
    EXPECT_NEAR (20.0 * std::log10 (cell.slowPeak.load()), -60.0, 0.1);
    rig.params.sampleRate = 48000.0;
}

// Playback mode crossfades the headphones to the file player within 20 ms while STREAM and CHAT keep
// the live mixes; listening to a channel moves headphone 1 to the listen mix-minus.
TEST (MixerRender, PlaybackModeAndListenRouting)
{
    MixerFixture rig;
    rig.signal = [] (int id, int i) -> float {
        if (id == 0)
            return 0.25f * (float) std::sin (2.0 * pi * 1000.0 * i / 48000.0);
        if (id == 8)
            return 0.25f * (float) std::sin (2.0 * pi * 300.0 * i / 48000.0);
        if (id == 9)
            return 0.25f * (float) std::sin (2.0 * pi * 500.0 * i / 48000.0);
        return 0.0f;
    };

    const auto file = juce::File::createTempFile (".wav");
    {
        juce::AudioBuffer<float> take (2, 96000);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (take.getWritePointer (c), 0.3f, 96000);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (take, 0, 96000);
    }
    rig.playerThread.startThread();
    rig.filePlayer.sampleRate = 48000.0;
    rig.filePlayer.blockSize = (juce::uint64) rig.block;
    rig.filePlayer.fileName = file.getFullPathName();
    rig.filePlayer.play();
    rig.beforeRender = [&] {
        testsupport::runMessageLoopUntil ([&] { return AudioStream::hasReady (rig.filePlayer.getStream().getNumReady(), rig.block); }, 2000);
    };
    rig.renderBlocks (30);
    const int n = rig.block;

    // Live: the file player's signal reaches nothing.
    EXPECT_NEAR (rig.outputOf (0, 0)[n - 1], rig.outputOf (0, 1)[n - 1], 1.0e-6);
    EXPECT_GT (toneLevel (rig.outputOf (1, 0), n, 1000.0), 0.2);

    rig.mixer->playbackMode = true;
    // Within 0.1 % of the swing between the live mix (peaks up to 0.5) and the file's 0.3 after 20 ms.
    const float tolerance = 0.001f * (0.3f + 0.5f);
    rig.renderBlocks (2);   // 20 ms at 480 frames
    for (int id : { 0, 1 })
        EXPECT_NEAR (rig.outputOf (id, 0)[n - 1], 0.3f, tolerance) << "after 20 ms, slot " << id;
    rig.mixer->masterMeters[0].fastPeak.store (0.0f);   // the live mix's peak held over
    rig.renderBlock();
    for (int id : { 0, 1 })
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (rig.outputOf (id, 0)[i], 0.3f, tolerance) << "headphone of slot " << id << " at " << i;
    EXPECT_NEAR (toneLevel (rig.outputOf (13, 0), n, 1000.0), 0.25, 0.01) << "STREAM stays live";
    EXPECT_NEAR (toneLevel (rig.outputOf (8, 0), n, 1000.0), 0.25, 0.01) << "CHAT stays live";
    EXPECT_NEAR (rig.mixer->masterMeters[0].fastPeak.load(), 0.3f, 0.001f) << "the master meter shows the playback";

    rig.mixer->playbackMode = false;
    rig.filePlayer.stop();
    rig.beforeRender = nullptr;
    rig.renderBlocks (3);

    // Listening to music in the stream mix: headphone 1 hears the listen bus (music), not its mix.
    rig.mixer->getStreamMix().getStrip (MixerChannelTypeMixora::music)->listen = true;
    ASSERT_TRUE (rig.mixer->getStreamMix().anyListen.get());
    rig.renderBlocks (3);
    EXPECT_NEAR (toneLevel (rig.outputOf (0, 0), n, 500.0), 0.25, 0.01);
    EXPECT_LT (toneLevel (rig.outputOf (0, 0), n, 300.0), 0.001) << "chat is not listened to";
    EXPECT_NEAR (toneLevel (rig.outputOf (1, 0), n, 300.0), 0.25, 0.01) << "headphone 2 keeps its mix";
    file.deleteFile();
}

// A fade pad drives the envelope from 1 to 0 along (level - 1)^2 and every input follows, except the
// ducker's key (slot 0, the first occupied slot) while the pad excludes the host; a ducking pad ducks
// every input but the key.
TEST (MixerRender, FadesAndDuckingSpareTheKey)
{
    for (bool excludeHost : { false, true })
    {
        SCOPED_TRACE (excludeHost ? "fade excludes the host" : "fade takes every input");
        MixerFixture rig;
        rig.renderBlocks (30);
        auto& pad = rig.pads.getPad (0);
        pad.mode = SmartPad::ModeType::mixerAction;
        pad.mixerAction = SmartPad::MixerActionType::fadeInOut;
        pad.fadeOutSeconds = 0.1f;
        pad.fadeInSeconds = 0.1f;
        pad.fadeExcludeHost = excludeHost;
        pad.active = true;

        for (int b = 0; b < 20; ++b)
        {
            rig.renderBlock();
            const double level = rig.mixerPads.getFadeLevel();
            ASSERT_NEAR (rig.mixer->fadeEnvelope.getSample (0, rig.block - 1), (level - 1.0) * (level - 1.0), 1.0e-5) << b;
        }
        EXPECT_EQ (rig.mixer->fadeEnvelope.getSample (0, rig.block - 1), 0.0f);
        const int n = rig.block;
        EXPECT_LT (toneLevel (rig.outputOf (13, 0), n, 300.0), 1.0e-4) << "chat faded out";
        EXPECT_NEAR (toneLevel (rig.outputOf (13, 0), n, 1000.0), excludeHost ? 0.25 : 0.0, 0.01) << "the host";

        pad.active = false;
        rig.renderBlocks (20);
        EXPECT_EQ (rig.mixer->fadeEnvelope.getSample (0, rig.block - 1), 1.0f);
        EXPECT_NEAR (toneLevel (rig.outputOf (13, 0), n, 300.0), 0.25, 0.01) << "chat back";
    }

    MixerFixture rig;
    rig.renderBlocks (30);
    const int n = rig.block;
    const double chatBefore = toneLevel (rig.outputOf (13, 0), n, 300.0);
    auto& pad = rig.pads.getPad (1);
    pad.mode = SmartPad::ModeType::mixerAction;
    pad.mixerAction = SmartPad::MixerActionType::ducking;
    pad.active = true;
    ASSERT_FALSE (rig.mixer->getDucker().bypassed.get());
    rig.renderBlocks (50);
    EXPECT_LT (toneLevel (rig.outputOf (13, 0), n, 300.0), chatBefore * 0.5) << "chat ducked under the key";
    EXPECT_NEAR (toneLevel (rig.outputOf (13, 0), n, 1000.0), 0.25, 0.01) << "the key is not ducked";
    pad.active = false;
    EXPECT_TRUE (rig.mixer->getDucker().bypassed.get());
}

// muteAllInputs takes every input out of every output along the input strips' gain ramps, and gives
// them back.
TEST (MixerRender, MuteAllInputsSilencesEveryOutputAndGivesItBack)
{
    MixerFixture rig;
    rig.renderBlocks (30);
    const int n = rig.block;
    const int outputs[] = { 0, 1, 8, 13 };

    rig.mixer->muteAllInputs = true;
    rig.renderBlocks (20);   // 200 ms: well past the ramps
    for (int id : outputs)
        for (int c : { 0, 1 })
            EXPECT_LT (rms (rig.outputOf (id, c), n), 0.25 * 1.0e-3) << "60 dB down: output " << id << " channel " << c;

    rig.mixer->muteAllInputs = false;
    rig.renderBlocks (20);
    EXPECT_NEAR (toneLevel (rig.outputOf (13, 0), n, 1000.0), 0.25, 0.01);
    EXPECT_NEAR (toneLevel (rig.outputOf (13, 1), n, 300.0), 0.25, 0.01);
    EXPECT_NEAR (toneLevel (rig.outputOf (1, 0), n, 1000.0), 0.25, 0.01);
}

// A back-channel pad crossfades STREAM to the voice-free sum (the virtual playback channels and the
// pads): the microphones and chat leave it, music stays; the other outputs keep their mixes.
TEST (MixerRender, BackChannelPadSendsTheVoiceFreeSumToTheStream)
{
    MixerFixture rig;
    rig.signal = [] (int id, int i) -> float {
        const double f = id == 0 ? 1000.0 : id == 8 ? 300.0 : id == 9 ? 500.0 : 0.0;
        return f > 0.0 ? 0.25f * (float) std::sin (2.0 * pi * f * i / 48000.0) : 0.0f;
    };
    rig.renderBlocks (30);
    const int n = rig.block;

    auto& pad = rig.pads.getPad (5);
    pad.mode = SmartPad::ModeType::mixerAction;
    pad.mixerAction = SmartPad::MixerActionType::backChannel;
    pad.active = true;
    ASSERT_TRUE (rig.mixerPads.backChannelActive.get());
    rig.renderBlocks (10);
    EXPECT_NEAR (toneLevel (rig.outputOf (13, 0), n, 500.0), 0.25, 0.01) << "music stays on the stream";
    EXPECT_LT (toneLevel (rig.outputOf (13, 0), n, 1000.0), 1.0e-4) << "the microphone leaves it";
    EXPECT_LT (toneLevel (rig.outputOf (13, 1), n, 300.0), 1.0e-4) << "chat leaves it";
    EXPECT_NEAR (toneLevel (rig.outputOf (1, 0), n, 1000.0), 0.25, 0.01) << "headphone 2 keeps its mix";

    pad.active = false;
    ASSERT_FALSE (rig.mixerPads.backChannelActive.get());
    rig.renderBlocks (10);
    EXPECT_NEAR (toneLevel (rig.outputOf (13, 0), n, 1000.0), 0.25, 0.01) << "the microphone is back";
}

// MONITOR, on an output card of its own: the monitor mix, its mute, another mix selected for it, and
// the listen bus only while it hears headphone 1's mix.
TEST (MixerRender, MonitorOutputFollowsItsMixMuteAndListen)
{
    MixerFixture rig (true);
    ASSERT_NE (rig.entry (15), nullptr) << "the monitor output is mapped";
    rig.signal = [] (int id, int i) -> float {
        const double f = id == 0 ? 1000.0 : id == 8 ? 300.0 : id == 9 ? 500.0 : 0.0;
        return f > 0.0 ? 0.25f * (float) std::sin (2.0 * pi * f * i / 48000.0) : 0.0f;
    };
    rig.mixer->getInputs().at (MixerChannelTypeMixora::mic1)->subtractInMixMinus = true;
    rig.mixer->getMix (MixTypeMixora::monitor)->getStrip (MixerChannelTypeMixora::chat)->level = 0.5f;
    rig.renderBlocks (30);
    const int n = rig.block;
    const auto monitor = [&] (double f) { return toneLevel (rig.outputOf (15, 0), n, f); };

    EXPECT_NEAR (monitor (1000.0), 0.25, 0.01) << "the monitor mix: the microphone";
    EXPECT_NEAR (monitor (300.0), 0.125, 0.01) << "chat at the monitor mix's level";

    rig.mixer->monitorMute = true;
    rig.renderBlocks (10);
    EXPECT_LT (rms (rig.outputOf (15, 0), n), 1.0e-6);
    rig.mixer->monitorMute = false;

    // Headphone 1's mix, and with it the listen bus while a channel is listened to.
    rig.mixer->monitorMix = MixTypeMixora::headphone1;
    rig.renderBlocks (3);
    EXPECT_NEAR (monitor (300.0), 0.25, 0.01) << "headphone 1's mix hears chat at unity";
    rig.mixer->getStreamMix().getStrip (MixerChannelTypeMixora::music)->listen = true;
    rig.renderBlocks (3);
    EXPECT_NEAR (monitor (500.0), 0.25, 0.01) << "MONITOR follows the listen";
    EXPECT_LT (monitor (300.0), 0.001);

    rig.mixer->monitorMix = MixTypeMixora::monitor;
    rig.renderBlocks (3);
    EXPECT_NEAR (monitor (300.0), 0.125, 0.01) << "its own mix again, listen or not";
    EXPECT_NEAR (monitor (1000.0), 0.25, 0.01);
}

// CHAT carries the chat mix's own sends: music at the chat mix's level, not the stream mix's, and a
// chat mix that leaves music out leaves it off CHAT while STREAM keeps it.
TEST (MixerRender, ChatOutputFollowsTheChatMixSends)
{
    MixerFixture rig;
    rig.signal = [] (int id, int i) -> float {
        return id == 9 ? 0.25f * (float) std::sin (2.0 * pi * 500.0 * i / 48000.0) : 0.0f;
    };
    auto& streamMusic = *rig.mixer->getMix (MixTypeMixora::stream)->getStrip (MixerChannelTypeMixora::music);
    auto& chatMusic = *rig.mixer->getMix (MixTypeMixora::chat)->getStrip (MixerChannelTypeMixora::music);
    const int n = rig.block;

    struct Case { const char* name; float stream, chat; };
    for (const Case c : { Case { "stream half, chat unity", 0.5f, 1.0f },
                          Case { "stream unity, chat quarter", 1.0f, 0.25f },
                          Case { "chat leaves music out", 1.0f, 0.0f } })
    {
        SCOPED_TRACE (c.name);
        streamMusic.level = c.stream;
        chatMusic.level = c.chat;
        rig.renderBlocks (30);   // past the 0.02 s level ramps
        EXPECT_NEAR (toneLevel (rig.outputOf (13, 0), n, 500.0), 0.25 * c.stream, 0.005) << "STREAM";
        EXPECT_NEAR (toneLevel (rig.outputOf (8, 0), n, 500.0), 0.25 * c.chat, 0.005) << "CHAT";
        EXPECT_NEAR (toneLevel (rig.outputOf (8, 1), n, 500.0), 0.25 * c.chat, 0.005) << "CHAT, right";
    }
}
