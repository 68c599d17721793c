/*
 * Builds an AggregateDevice over fake cards, null PCMs and a simulated driver, then drives its
 * clock and callbacks by hand from the test thread. Time is a number the loop advances, so nothing
 * waits for real hardware. The device, rings and buffers are all made before the first reading of
 * the thread's allocation counter, and the loop runs between that reading and a second one. The
 * tick and render totals checked at the end show that the counted blocks did real work.
 */
#include "AllocationCounter.h"

#include <engine/AggregateDevice.h>
#include <engine/AggregateDeviceFifo.h>
#include <engine/AggregateDeviceSingleDeviceCallback.h>
#include <platform/audio/RealtimeScope.h>
#include <engine/AudioIODevices.h>

#include <support/FakeAudioSystem.h>
#include <support/FakeSessionChannels.h>
#include <support/NullPcms.h>
#include <support/RecordingMixer.h>
#include <support/SimulatedVirtualDriver.h>
#include <support/TemporaryHome.h>

#include <gtest/gtest.h>

#include <thread>

// The clock's tick with cards in four slots, the virtual endpoints and the monitor output mapped,
// every ring operation and the device-side callbacks: 10,000 blocks, no allocation on the thread that
// runs them.
TEST (AggregateDeviceAllocation, TickRingsAndDeviceCallbacksAllocateNothing)
{
    testsupport::TemporaryHome home;
    testsupport::NullPcms pcms;
    ApplicationSettings settings;
    settings.latency.set (ApplicationSettings::LatencyType::ultraLow);
    settings.outputDevice.set ("Phones, USB Audio");
    testsupport::FakeAudioSystem cards;
    cards.addCard (0, "Mic", "/k/0", 2, 2);
    cards.addCard (1, "Console", "/k/1", 2, 4);
    cards.addCard (2, "Other", "/k/2", 1, 2);
    cards.addCard (3, "Phones", "/k/3", 0, 2);
    AudioIODevices ioDevices (cards);
    testsupport::FakeSessionChannels session;
    session.makerDevice (0, 10, 2, 3, 0);
    session.makerDevice (1, 11, 2, 1, 1);
    session.makerDevice (2, 11, 2, 2, 1);
    session.otherDevice (3, "/k/2", 1);
    session.virtualIds = { 7, 9, 10, 11, 12 };
    testsupport::RecordingMixer mixer;
    // Writes a constant into each non-null output among the first 30, so what follows the mixer
    // carries a signal other than silence.
    mixer.hook = [] (float* const*, float* const* out, int n) {
        for (int c = 0; c < 30; ++c)
            if (out[c] != nullptr)
                juce::FloatVectorOperations::fill (out[c], 0.25f, n);
    };
    AudioEngineParams params;
    auto driver = std::make_unique<testsupport::SimulatedVirtualDriver>();
    driver->setGrantedSize (960);

    AggregateDevice device (AggregateDevice::Services {
        params, settings, mixer,
        [] (int id) -> std::optional<HidDeviceInfo> {
            // Id 11 resolves to the path of the Console card and any other id to that of the Mic
            // card, matching the paths given to addCard above.
            HidDeviceInfo info;
            info.productId = id == 11 ? 0x55 : 0x10;
            info.usbInterfaceId = id == 11 ? "/k/1" : "/k/0";
            return info;
        },
        ioDevices, session, cards, std::move (driver), [] (const auto&) { return std::string ("mixora_sink"); }, false });
    for (size_t i = 0; i < device.getKsDevices().size(); ++i)
        device.getKsDevices().getDevice (i)->stop(); // unpaced null PCMs; this thread plays the cards
    // Ends the test here if these outputs did not come up; a count taken without them would say
    // nothing about their paths.
    ASSERT_NE (device.getActiveMask() & (1u << 15), 0u);
    ASSERT_TRUE (device.isUsb2OutPresent());

    SampleRing monitorIn (1), monitorOut (2);
    AggregateDevice::SingleDeviceCallback monitor (&device, &monitorIn, &monitorOut);
    AggregateDevice::Fifo capture, render;
    for (auto* f : { &capture, &render })
    {
        f->reset (48000.0);
        f->deviceChannels = 4;
        f->channels = 2;
        f->mapped = true;
        f->setPeriod (50'000, 480);
    }
    // The callbacks take sample counts, not frames: card is 240 frames of four channels, 960
    // samples, in line with deviceChannels, and endpoint is 240 stereo frames, 480 samples.
    std::vector<float> card (240 * 4, 0.5f), endpoint (480, 0.5f), left (240, 0.5f), right (240, -0.5f);
    std::vector<float> outLeft (240), outRight (240);
    const float* inputs[] = { left.data() };
    float* outputs[] = { outLeft.data(), outRight.data() };
    const juce::AudioIODeviceCallbackContext context {};

    std::int64_t now = 1'000'000'000;
    // Made at the start time and outside the count; each counted pass then comes one period later.
    device.clockPass (now);
    // One block in units of 100 ns: 240 frames would give 240 * 10,000,000 / 48000 = 50,000. The
    // division is done in integers, so a fraction is dropped.
    const auto period = static_cast<std::int64_t> (device.getBlockSize()) * 10'000'000 / 48000;
    int ticked = 0;

    const long start = allocationcounter::onThisThread();
    for (int block = 0; block < 10'000; ++block)
    {
        const platform::audio::RealtimeScope realtime;   // the clock, the cards, the endpoints and the monitor
        now += period;
        ticked += device.clockPass (now) == BlockClock::Pass::ticked ? 1 : 0;
        for (int e = 0; e < 8; ++e)
            AggregateDevice::virtualEndpointCallback (&device, e, 2, endpoint.data(), 480);

        // The card side delivers 240 frames and the reader asks for 240, so the loop itself does
        // not push the capture ring steadily towards full or empty.
        AggregateDevice::Fifo::captureCallback (card.data(), static_cast<unsigned> (card.size()), 1.0, &capture);
        capture.driftStep (240, false);
        capture.readStereo (outLeft.data(), outRight.data(), 240, 240);
        render.writeStereo (left.data(), right.data(), 240);
        AggregateDevice::Fifo::renderCallback (card.data(), static_cast<unsigned> (card.size()), 1.0, &render);
        render.writeInterleaved (endpoint.data(), 480);
        render.readInterleaved (endpoint.data(), 480, 480);
        render.trim (240, false);

        // The output ring gets its 240 frames before the callback runs. The input ring is drawn
        // down afterwards, since nothing else in the loop reads it.
        monitorOut.writeStereo (left.data(), right.data(), 240);
        monitor.audioDeviceIOCallbackWithContext (inputs, 1, outputs, 2, 240, context);
        monitorIn.skip (480);
    }
    // Read before the expectations, so that nothing they allocate can enter the count.
    const long allocations = allocationcounter::onThisThread() - start;

    // Time moves by one block per pass, so every pass has to tick. A render made by the pass
    // before the loop would push the mixer's total above 10,000.
    EXPECT_EQ (ticked, 10'000);
    EXPECT_EQ (mixer.renders.load(), 10'000);
    EXPECT_EQ (allocations, 0);
}
