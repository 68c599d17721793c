/*
 * Runs the audio clock that joins the slots' cards, the virtual endpoints and the monitor output
 * around one mixer. The clock thread waits for each block's deadline, then reads the input rings
 * into planes, lets the mixer render and writes the results to the output rings, which device
 * callbacks fill and drain at their own pace. ioMap gives each id its mixer channels and
 * activeMask tells which ids take part. Rebuilds hold deviceSetLock, which the clock merely tries,
 * so it skips a pass instead of waiting. A new block size reopens the endpoints first and then
 * rebuilds the device set.
 */
#include "AggregateDevice.h"

#include "AggregateDeviceFifo.h"
#include "AggregateDeviceServerWatch.h"
#include "AggregateDeviceSingleDeviceCallback.h"
#include "AudioExchangeBuffers.h"
#include "AudioIODevices.h"
#include "MonitorDeviceType.h"
#include "PerformanceCounter.h"
#include "VirtualDriverClient.h"

#include <platform/audio/AudioEndpoints.h>
#include <platform/audio/RealtimeScope.h>
#include <platform/realtime/RealtimeKit.h>
#include <sync/ThreadStop.h>

#include <algorithm>
#include <bit>
#include <time.h>

namespace
{
// The id must lie in 0 to 31; a shift beyond the 32 bits is undefined.
constexpr std::uint32_t bit (int id) noexcept { return 1u << static_cast<unsigned> (id); }

// The driver's endpoint for each virtual input id, and back.
constexpr int endpointOfInput (int id) noexcept { return id - 5; } // ids 7 to 12 are endpoints 2 to 7
constexpr int virtualInputIds[] = { 7, 9, 10, 11, 12, 8 };

// Ids 0 to 6, the device slots.
constexpr std::uint32_t deviceSlotBits = 0x7f;
constexpr std::uint32_t virtualBits = 0x3f80; // ids 7 to 13

// A tick is 100 ns, so a block of 480 frames at 48 kHz lasts 100000 ticks, or 10 ms.
std::int64_t ticksToNanoseconds (std::int64_t ticks) noexcept { return ticks * 100; }

// The deadline is absolute: after a signal the loop sleeps on to the same moment instead of
// starting the wait over, and a deadline already past returns at once.
void sleepUntil (std::int64_t deadlineTicks) noexcept
{
    const auto ns = ticksToNanoseconds (deadlineTicks);
    timespec t { static_cast<time_t> (ns / 1'000'000'000), static_cast<long> (ns % 1'000'000'000) };
    while (clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR)
    {
    }
}

void sleepFor (long nanoseconds) noexcept
{
    // The field takes less than one second, so the argument must stay below 1'000'000'000.
    timespec t { 0, nanoseconds };
    nanosleep (&t, nullptr);
}
} // namespace

// Builds the parts in the order they need each other: driver and card set, rings, monitor manager,
// then the first device set through setBlockSize. The server watch and the clock thread come last
// because they work on all of it.
AggregateDevice::AggregateDevice (Services services)
    : juce::Thread ("AggregateDevice"),
      params (services.params),
      settings (services.settings),
      mixer (services.mixer),
      deviceInfo (std::move (services.deviceInfo)),
      audioIODevices (services.audioIODevices),
      session (services.session),
      audioSystem (services.audioSystem),
      pcmNamer (services.pcmNamer),
      serverFound (std::move (services.serverFound)),
      clock (PerformanceCounter::frequency, PerformanceCounter::now())
{
    reconfigureTime = juce::Time::getMillisecondCounter();

    auto driver = std::move (services.virtualDriver);
    if (driver == nullptr)
        driver = std::make_unique<platform::audio::NoVirtualDriver>();
    virtualDriver = std::make_unique<VirtualDriverClient> (std::move (driver));
    virtualDriver->setDataCallback (&AggregateDevice::virtualEndpointCallback);

    ksDevices = std::make_unique<KsDeviceSet> (audioSystem, &Fifo::renderCallback, &Fifo::captureCallback, services.pcmNamer, services.serverCards);

    // The fifos are made once and kept for the object's life; rebuilds reset them in place, so the
    // addresses handed to the cards hold.
    for (int i = 0; i < numDeviceSlots; ++i)
    {
        captureFifos.push_back (std::make_unique<Fifo>());
        renderFifos.push_back (std::make_unique<Fifo>());
    }

    mixer.setAggregateDevice (this);

    {
        const juce::ScopedLock sl (deviceSetLock);

        // Without a sound server the defaults cannot be read or set; the layer answers so, and
        // nothing is remembered or changed.
        using platform::audio::DataFlow;
        using platform::audio::EndpointRole;
        // Read before the endpoints below become the defaults. The order matters to the
        // destructor: the first two are restored as console defaults, the last two as
        // communications defaults.
        savedDefaultEndpoints = { platform::audio::getDefaultEndpoint (audioSystem, DataFlow::capture, EndpointRole::console),
                                  platform::audio::getDefaultEndpoint (audioSystem, DataFlow::render, EndpointRole::console),
                                  platform::audio::getDefaultEndpoint (audioSystem, DataFlow::capture, EndpointRole::communications),
                                  platform::audio::getDefaultEndpoint (audioSystem, DataFlow::render, EndpointRole::communications) };

        auto& buffers = AudioExchangeBuffers::get();
        buffers.zeroPlanes();
        for (auto& ring : buffers.endpointRings)
            ring.reset();
        buffers.monitorInput.reset();
        buffers.monitorOutput.reset();
        buffers.secondOutput.reset (48000.0);

        makeMonitorDeviceManager (services.serverCards);
        singleDeviceCallback = std::make_unique<SingleDeviceCallback> (this, &buffers.monitorInput, &buffers.monitorOutput);

        // Needed before setBlockSize, which works out the block's period from this rate.
        params.sampleRate.set (48000.0);

        latencyConnection = settings.latency.changed.connect ([this] (const ApplicationSettings::LatencyType& l) { setBlockSize (l); });

        if (virtualDriver->openDevice())
        {
            // Endpoints 1 and 2 become the console defaults, 0 and 3 the communications defaults.
            for (const auto& [index, role] : { std::pair { 1, EndpointRole::console }, std::pair { 2, EndpointRole::console },
                                               std::pair { 0, EndpointRole::communications }, std::pair { 3, EndpointRole::communications } })
                platform::audio::setDefaultEndpoint (virtualDriver->getEndpointName (index), role);
        }

        // Takes deviceSetLock a second time on this thread, which JUCE's re-entrant critical
        // section allows.
        setBlockSize (settings.latency.get());
    }

    if (services.serverCards != nullptr)
        serverWatch = std::make_unique<ServerWatch> (*this, services.serverCards->getConnections());
    else if (services.findServer)
        serverWatch = std::make_unique<ServerWatch> (*this, std::move (services.findServer));

    if (services.startClock)
    {
        // Real-time where the process may raise its own priority; else the thread starts at the
        // highest ordinary priority and asks RealtimeKit from inside (said once).
        juce::Thread::RealtimeOptions options;
        options.priority = realtimePriority;
        if (! startRealtimeThread (options))
        {
            // Set before the thread starts, since run looks at it once, at its beginning.
            askRealtimeKit = true;
            startThread (juce::Thread::Priority::highest);
        }
        clockStarted = true;
    }
}

AggregateDevice::~AggregateDevice()
{
    // A latency change would start a rebuild and the watch holds a reference to this object, so
    // both go before the parts they reach. Then the clock stops, and only after that are the
    // devices taken down.
    latencyConnection.disconnect();
    serverWatch.reset();
    stopThreadAndWait (*this);
    reportSkippedRenders();

    closeMonitorDevice();

    // An entry without a value was not known at the start and is left alone.
    for (size_t i = 0; i < savedDefaultEndpoints.size(); ++i)
        if (savedDefaultEndpoints[i].has_value())
            platform::audio::setDefaultEndpointForDevice (*savedDefaultEndpoints[i], i < 2 ? platform::audio::EndpointRole::console
                                                                                             : platform::audio::EndpointRole::communications);

    // Undoes takeOverVolume, which set these cards' level to 0.
    for (const auto& [key, level] : savedVolumes)
        platform::audio::setEndpointVolume (audioSystem, key, level);

    // The devices go here while the fifos still exist; those are members and outlive this body.
    ksDevices.reset();
    virtualDriver.reset();
    singleDeviceCallback.reset();
    audioDeviceManager.reset();
    mixer.setAggregateDevice (nullptr);
}

//==============================================================================
// The clock

void AggregateDevice::run()
{
    // Asked from inside because the request raises the thread that makes it.
    if (askRealtimeKit)
        platform::realtime::RealtimeKit::ensureCurrentThreadRealtime (realtimePriority, "The audio clock");

    // Started afresh from the monotonic time, the same clock that the passes below are given and
    // that sleepUntil measures its deadline by.
    clock = BlockClock (PerformanceCounter::frequency, PerformanceCounter::monotonic());

    while (! threadShouldExit())
    {
        switch (clockPass (PerformanceCounter::monotonic()))
        {
            case BlockClock::Pass::waiting:
                sleepUntil (clock.getDeadline());
                break;
            case BlockClock::Pass::skipped:
                sleepFor (200'000); // the device set is being rebuilt
                break;
            case BlockClock::Pass::resynchronised:
                if (clock.getBlockSize() == 0)
                    wait (10); // paused until setBlockSize wakes us
                break;
            case BlockClock::Pass::restarted:
            // No sleep after a tick: the next pass finds out whether there is time to wait.
            case BlockClock::Pass::ticked:
                break;
        }
    }
}

BlockClock::Pass AggregateDevice::clockPass (std::int64_t now)
{
    const platform::audio::RealtimeScope realtime;
    const auto pass = clock.pass (blockSize.load(), now, [this] (std::uint32_t frames) { return tryTick (frames); });
    // paceByServer leaves its shift here during the tick. It is applied after the pass has
    // returned, because the clock is still in the middle of its own work while tryTick runs.
    if (pass == BlockClock::Pass::ticked && pendingShift != 0)
    {
        clock.shift (pendingShift);
        pendingShift = 0;
    }
    return pass;
}

// Handles one block, or returns false at once when another thread holds the lock; waiting here
// would make the clock late by a whole rebuild.
bool AggregateDevice::tryTick (std::uint32_t frames)
{
    if (! deviceSetLock.tryEnter())
        return false;

    const auto mask = activeMask.load();
    // With no active id there is nothing to mix, yet the tick counts as done and the clock keeps
    // its time.
    if (mask != 0)
    {
        driftControl (frames, mask);
        mixTick (frames, mask);
    }
    {
        // Released by the thread that try-entered it: the release never waits (it may wake a
        // rebuild that waits for the lock).
        const platform::audio::RealtimeAllowance releaseNeverWaits;
        deviceSetLock.exit();
    }
    return true;
}

void AggregateDevice::driftControl (std::uint32_t frames, std::uint32_t mask)
{
    // The hold after a reconfiguration ends here, on the clock, once it has lasted longer than
    // reconfigureHoldMs. As this runs within a tick, it does not end while no id is active.
    if (reconfiguring.load() && juce::Time::getMillisecondCounter() - reconfigureTime.load() > static_cast<std::uint32_t> (reconfigureHoldMs))
        reconfiguring.store (false);

    bool anyDevice = false;
    // The array holds mixer channel numbers, which may be negative; the range test keeps bit()
    // within its 32 bits.
    for (auto channel : slotMixerChannels)
        if (channel >= 0 && channel < 32 && (mask & bit (channel)) != 0)
            anyDevice = true;
    if (! anyDevice)
        return;

    const auto b = static_cast<int> (frames);
    const bool reconfig = reconfiguring.load();
    for (int k = 0; k < numDeviceSlots; ++k)
    {
        if ((mask & bit (k)) == 0)
            continue;
        // Each active slot's capture ring is corrected on its own, since each card runs on its own
        // clock.
        captureFifos[static_cast<size_t> (k)]->driftStep (b, reconfig);
    }
}

// Handles one block under deviceSetLock, which keeps ioMap and the fifos still. The pointers array
// holds output planes from index 0 and input planes from inputPointerOffset, both placed by the
// channel numbers in ioMap; inputs are read first, the mixer fills the outputs, and the outputs
// then go to the rings.
void AggregateDevice::mixTick (std::uint32_t frames, std::uint32_t mask)
{
    auto& buffers = AudioExchangeBuffers::get();
    const auto b = static_cast<int> (std::min<std::uint32_t> (frames, SampleRing::capacity));
    // Cleared for each block, so an id that has left the mask leaves null behind and not a pointer
    // from the last block.
    pointers.fill (nullptr);

    // A mono entry uses the first plane alone.
    auto setInputs = [this] (const IOEntry& e, float* first, float* second)
    {
        if (e.inputs.size() >= 1)
            pointers[static_cast<size_t> (inputPointerOffset + e.inputs[0])] = first;
        if (e.inputs.size() >= 2)
            pointers[static_cast<size_t> (inputPointerOffset + e.inputs[1])] = second;
    };
    // Outputs come in pairs; an entry without a full pair gets no pointers.
    auto setOutputs = [this] (const IOEntry& e, float* first, float* second)
    {
        if (e.outputs.size() >= 2)
        {
            pointers[static_cast<size_t> (e.outputs[0])] = first;
            pointers[static_cast<size_t> (e.outputs[1])] = second;
        }
    };
    // Null for an id that is in the mask but not in the map, which the callers treat like an
    // inactive one.
    auto entryOf = [this] (int id) -> const IOEntry* {
        const auto it = ioMap.find (id);
        return it != ioMap.end() ? &it->second : nullptr;
    };

    for (int s = 0; s < numDeviceSlots; ++s)
    {
        const auto* e = (mask & bit (s)) != 0 ? entryOf (s) : nullptr;
        if (e == nullptr)
            continue;
        auto& c = *captureFifos[static_cast<size_t> (s)];
        // A fifo with no channels matches neither branch; its inputs are given the silence plane
        // further down.
        if (c.channels == 1)
        {
            c.readInterleaved (c.scratch[0].data(), b, b);
            setInputs (*e, c.scratch[0].data(), nullptr);
        }
        else if (c.channels == 2)
        {
            c.readStereo (c.scratch[0].data(), c.scratch[1].data(), b, b);
            setInputs (*e, c.scratch[0].data(), c.scratch[1].data());
        }

        auto& r = *renderFifos[static_cast<size_t> (s)];
        // The fifo has two channels only after its card was opened for playing, so other slots
        // offer no output plane.
        if (r.channels == 2)
            setOutputs (*e, r.scratch[0].data(), r.scratch[1].data());
    }

    const bool reconfig = reconfiguring.load();
    for (auto id : virtualInputIds)
    {
        const auto* e = (mask & bit (id)) != 0 ? entryOf (id) : nullptr;
        if (e == nullptr)
            continue;
        auto& ring = buffers.endpointRings[static_cast<size_t> (endpointOfInput (id))];
        auto& planes = buffers.inputPlanes[static_cast<size_t> (id)];
        // Trimmed before the read, so that samples which have piled up do not turn into lasting
        // delay.
        ring.trim (b, reconfig);
        // On the server's clock the ring fills in the server's cycles, which come late and in bursts
        // under load: a read that came up short leaves a cycle of silence pending, so the ring keeps
        // a cycle in hand from then on.
        ring.readStereo (planes[0].data(), planes[1].data(), b, pacedByServer ? streamCycleFrames.load (std::memory_order_relaxed) : 0);
        setInputs (*e, planes[0].data(), planes[1].data());
        // Id 8 works both ways: input from endpoint 3, and an output pair that goes to endpoint
        // ring 0 below.
        if (id == 8)
            setOutputs (*e, buffers.outputPlanes[8][0].data(), buffers.outputPlanes[8][1].data());
    }
    if (const auto* e = (mask & bit (13)) != 0 ? entryOf (13) : nullptr)
        setOutputs (*e, buffers.outputPlanes[13][0].data(), buffers.outputPlanes[13][1].data());
    if (const auto* e = (mask & bit (14)) != 0 ? entryOf (14) : nullptr)
        setOutputs (*e, buffers.secondOutput.scratch[0].data(), buffers.secondOutput.scratch[1].data());
    if (const auto* e = (mask & bit (15)) != 0 ? entryOf (15) : nullptr)
    {
        // No mixer input uses these samples; they are read and thrown away so that the ring does
        // not fill up.
        buffers.monitorInput.readInterleaved (discard.data(), b, 0);
        setOutputs (*e, buffers.outputPlanes[15][0].data(), buffers.outputPlanes[15][1].data());
    }

    // Every input the map names reads something: one whose ring carries no channels reads silence.
    for (const auto& [id, e] : ioMap)
        for (int c : e.inputs)
            if (c >= 0 && inputPointerOffset + c < numPointers && pointers[static_cast<size_t> (inputPointerOffset + c)] == nullptr)
                pointers[static_cast<size_t> (inputPointerOffset + c)] = silence.data();

    // The mixer counts its inputs from 0, so it gets the array from the offset on: its input c is
    // the entry at inputPointerOffset + c.
    if (! mixer.render (pointers.data() + inputPointerOffset, pointers.data(), b))
    {
        // A skipped block leaves silence on every output, never the planes' last block.
        for (int c = 0; c < inputPointerOffset; ++c)
            if (auto* plane = pointers[static_cast<size_t> (c)])
                std::fill (plane, plane + b, 0.0f);
        skippedRenders.fetch_add (1, std::memory_order_relaxed);
    }

    for (int s = 0; s < numDeviceSlots; ++s)
    {
        auto& r = *renderFifos[static_cast<size_t> (s)];
        const auto* e = (mask & bit (s)) != 0 ? entryOf (s) : nullptr;
        // A slot whose card serves as the monitor output has a render ring but no outputs in its
        // own entry. It is passed over here and filled by id 15 below.
        if (r.channels == 0 || e == nullptr || e->outputs.size() < 2 || reconfig)
            continue;
        r.writeStereo (pointers[static_cast<size_t> (e->outputs[0])], pointers[static_cast<size_t> (e->outputs[1])], b);
    }

    // Writes the id's output pair to the ring, or nothing when the id is inactive or has no pair.
    auto writeOut = [&] (int id, SampleRing& ring)
    {
        const auto* e = (mask & bit (id)) != 0 ? entryOf (id) : nullptr;
        if (e != nullptr && e->outputs.size() >= 2)
            ring.writeStereo (pointers[static_cast<size_t> (e->outputs[0])], pointers[static_cast<size_t> (e->outputs[1])], b);
    };
    writeOut (8, buffers.endpointRings[0]);
    writeOut (13, buffers.endpointRings[1]);
    // Has to come right after the write to ring 1, whose fill it measures.
    if (pacedByServer)
        paceByServer (frames, reconfig);
    writeOut (14, buffers.secondOutput);
    if (monitorHereSlot >= 0)
    {
        // The chosen monitor output is a slot's own card: the monitor mix goes to its render ring.
        if (! reconfig)
            writeOut (15, *renderFifos[static_cast<size_t> (monitorHereSlot)]);
    }
    else
        writeOut (15, buffers.monitorOutput);
}

void AggregateDevice::paceByServer (std::uint32_t frames, bool reconfig)
{
    // The server's cycles may be longer than the block: pacing holds while one came within 32 blocks.
    const auto cycles = streamCycles.load (std::memory_order_relaxed);
    // Counts the blocks since the server last took a cycle; 32 blocks of 480 frames are 320 ms.
    pacedIdleBlocks = cycles != pacedCycles ? 0 : pacedIdleBlocks + 1;
    pacedCycles = cycles;
    const auto cycle = streamCycleFrames.load (std::memory_order_relaxed);
    if (reconfig || pacedIdleBlocks >= 32 || cycle <= 0 || frames == 0)
    {
        // A negative fill marks the average as empty, so the next measurement starts it instead of
        // being mixed with one from before the pause.
        pacedFill = -1.0;
        pacedIntegral = 0.0;
        return;
    }

    // Just after the block went in the ring holds the block (the server takes it in cycles until the
    // next one) and a cycle to spare for the two threads' lateness: more would cost latency.
    const auto b = static_cast<double> (frames);
    // The ring counts samples, two to a stereo frame; everything from here on is in frames.
    const auto fill = AudioExchangeBuffers::get().endpointRings[1].getFill() / 2.0;
    // Moves a tenth of the way to each new measurement, so one late cycle hardly shows: an average
    // of 700 and a fill of 800 give 710.
    pacedFill = pacedFill < 0.0 ? fill : pacedFill + 0.1 * (fill - pacedFill);
    // A block of 480 and a cycle of 256 aim at 736 frames. The upper bound leaves room for one
    // more block and cycle below the ring's capacity, also counted in frames.
    const auto target = std::min (b + cycle, SampleRing::capacity / 2.0 - b - cycle);

    // Above the target the clock runs ahead of the server: the next block comes later. Proportional
    // and integral, in frames of this block, bounded to a tenth of it.
    const auto error = pacedFill - target;
    // The integral removes the steady error that a constant difference between the two clocks
    // would leave. Its bound, 24 frames for a block of 480, keeps a long disturbance from building
    // up a correction that takes as long to undo.
    pacedIntegral = std::clamp (pacedIntegral + error / 2048.0, -0.05 * b, 0.05 * b);
    const auto correction = std::clamp (error / 32.0 + pacedIntegral, -0.1 * b, 0.1 * b);
    // Turns frames into ticks. With a block of 480, a period of 100000 ticks and an empty
    // integral, an error of 64 gives 2 + 0.03 frames, so the next block moves by 423 ticks, about
    // 42 microseconds.
    pendingShift = static_cast<std::int64_t> (correction * static_cast<double> (clock.getPeriod()) / b);
}

//==============================================================================
// Block size

void AggregateDevice::setBlockSize (ApplicationSettings::LatencyType latency)
{
    // Opens the endpoints for the new latency and builds the device set anew, all under the lock,
    // so no tick sees a half-changed state.
    const juce::ScopedLock sl (deviceSetLock);
    // A size of 0 pauses the clock; the new one is stored once the driver has answered and the
    // fifos know their period.
    blockSize.store (0);

    // At 48 kHz these are 10 ms and 5 ms.
    const std::uint32_t frames = latency != ApplicationSettings::LatencyType::ultraLow ? 480 : 240;
    std::uint32_t newBlockSize = frames;
    // Both fall back to false first, so a driver that does not open leaves no trace of the last
    // one.
    virtualEndpointsOpen = false;
    pacedByServer = false;

    if (virtualDriver->openDevice())
    {
        // Endpoint by endpoint: closing all of them at once would close the driver too.
        for (int i = 0; i < VirtualDriverClient::numEndpoints; ++i)
            virtualDriver->closeEndpoint (i);

        // The driver is given whole milliseconds: 480 frames make 10, 240 make 5.
        virtualDriver->restart (static_cast<int> (frames * 1000 / 48000.0));

        std::uint32_t lastGranted = 0;
        for (int i = 0; i < VirtualDriverClient::numEndpoints; ++i)
        {
            std::uint32_t granted = 0;
            // An endpoint that fails to open does not stop the others; the last grant received
            // sets the block size.
            if (virtualDriver->openEndpoint (i, granted, this))
                lastGranted = granted;
        }

        // When no endpoint opens the clock keeps its own block size and the virtual ids stay unmapped.
        if (lastGranted / 4 > 0)
        {
            // The driver's answer has precedence over the requested size: a grant of 1920 gives a
            // block of 480. The cap keeps a block within half of a ring's capacity.
            newBlockSize = std::min<std::uint32_t> (lastGranted / 4, SampleRing::capacity / 2);
            virtualEndpointsOpen = true;
            pacedByServer = virtualDriver->runsOnDriverClock();
        }
    }

    const auto rate = static_cast<std::int64_t> (params.sampleRate.get());
    // In ticks of 100 ns; a rate of 0 gives a period of 0 instead of a division by zero.
    const auto period = rate > 0 ? static_cast<std::int64_t> (newBlockSize) * 10'000'000 / rate : 0;
    for (auto* fifos : { &captureFifos, &renderFifos })
        for (auto& fifo : *fifos)
            fifo->setPeriod (period, static_cast<int> (newBlockSize) * fifo->getRingChannels());

    params.blockSize.set (newBlockSize);
    // Stored before the rebuild, because rescanDevices reads it to open the cards. The clock still
    // cannot tick, as the lock is held.
    blockSize.store (newBlockSize);
    pacedBlockFrames.store (static_cast<int> (newBlockSize));

    rebuildDeviceSet (settings.outputDevice.get());

    // Flag and time change under the lock that driftControl runs under, so it never pairs the new
    // flag with the old time and ends the hold too early.
    reconfiguring.store (true);
    reconfigureTime.store (juce::Time::getMillisecondCounter());
    // Wakes the clock from its pause, so it need not sit out the rest of its wait.
    notify();
}

//==============================================================================
// The device set

void AggregateDevice::addIODevice (int id, int inputs, int outputs, std::uint32_t& mask, int tag)
{
    IOEntry entry;
    entry.tag = tag;
    // Channels are numbered in the order of the calls: if the first slot has two inputs it gets 0
    // and 1, and a mono slot after it gets 2. Inputs and outputs are counted apart.
    for (int i = 0; i < inputs; ++i)
        entry.inputs.push_back (nextInputChannel++);
    for (int i = 0; i < outputs; ++i)
        entry.outputs.push_back (nextOutputChannel++);
    ioMap[id] = std::move (entry);
    mask |= bit (id);
}

// Numbers all channels afresh: slots first, then the virtual endpoints, the second output and the
// monitor. Each step stores its own share of activeMask, and the lock hides the stages in between
// from the clock.
void AggregateDevice::rebuildDeviceSet (const juce::String& outputDeviceName)
{
    const juce::ScopedLock sl (deviceSetLock);
    reportSkippedRenders();

    ioMap.clear();
    nextInputChannel = nextOutputChannel = 0;
    bool monitorHandled = false;

    closeMonitorDevice();
    // Sets monitorHandled when the monitor output is a slot's own card; id 15 then already exists
    // and no separate monitor device is opened.
    rescanDevices (outputDeviceName, monitorHandled);
    addVirtualEndpoints();

    // Loaded again at this point because both steps above have stored a new mask.
    auto mask = activeMask.load() & ~bit (14);
    if (usb2OutPresent)
        addIODevice (14, 0, 2, mask, -1);

    if (! monitorHandled)
    {
        mask &= ~bit (15);
        // Id 15 joins only when the device has really opened; otherwise its bit stays clear and
        // the monitor mix is not written anywhere.
        if (outputDeviceName.isNotEmpty() && openMonitorDevice (outputDeviceName, static_cast<int> (params.blockSize.get())))
            addIODevice (15, 0, 2, mask, -1);
    }
    activeMask.store (mask);
    notify();

    // An empty key finds no card, so without a monitor output nothing is unmuted.
    platform::audio::unmuteEndpoint (audioSystem, outputEndpointKey (outputDeviceName));
}

// Closes the slots' cards and opens them again from the session, linking each to its fifos, and
// then tells the mixer what depends on the slots. The caller holds deviceSetLock and has cleared
// ioMap.
void AggregateDevice::rescanDevices (const juce::String& outputDeviceName, bool& monitorHandled)
{
    auto mask = activeMask.load() & ~(deviceSlotBits | bit (15));

    // The old devices go before the fifos they use are reset below.
    ksDevices->removeAll();
    ksDevices->enumerateFiltersIfEmpty();

    openDeviceCount = 0;
    const auto outputKey = outputEndpointKey (outputDeviceName);
    const auto rate = static_cast<unsigned> (params.sampleRate.get());
    const auto frames = blockSize.load();

    std::array<SessionChannelSource::DeviceChannel, numDeviceSlots> channels;
    std::array<juce::String, numDeviceSlots> keys;
    // Collected for all slots up front, since the steps below compare slots with each other.
    for (int j = 0; j < numDeviceSlots; ++j)
    {
        channels[static_cast<size_t> (j)] = session.getDeviceChannel (j);
        keys[static_cast<size_t> (j)] = deviceKeyForSlot (j);
        slotMixerChannels[static_cast<size_t> (j)] = toIndex (channels[static_cast<size_t> (j)].mixerChannel);
    }

    // Later slots that hold the same maker's device as an earlier one with a render card.
    slotDuplicates.clear();
    std::vector<bool> listed (numDeviceSlots, false);
    for (int j = 0; j < numDeviceSlots; ++j)
    {
        const auto& k = keys[static_cast<size_t> (j)];
        if (channels[static_cast<size_t> (j)].isNonTalmirDevice || k.isEmpty() || renderChannelsOf (k) < 1)
            continue;
        // With the same device in slots 0, 2 and 5, slot 0 gets the list 2, 5. The `listed` marks
        // keep slot 2 from starting a list of its own.
        std::vector<int> later;
        for (int l = j + 1; l < numDeviceSlots; ++l)
            if (keys[static_cast<size_t> (l)] == k && ! listed[static_cast<size_t> (l)])
            {
                later.push_back (l);
                listed[static_cast<size_t> (l)] = true;
            }
        if (! later.empty())
            slotDuplicates[j] = std::move (later);
    }

    auto& secondOutput = AudioExchangeBuffers::get().secondOutput;
    secondOutput.reset (rate);
    usb2OutPresent = false;
    monitorHereSlot = -1;

    // Gathered here and started together at the end, when the fifos, the map and the mixer are
    // ready for them.
    std::vector<std::unique_ptr<KsDevice>> newDevices;
    for (int j = 0; j < numDeviceSlots; ++j)
    {
        auto& c = *captureFifos[static_cast<size_t> (j)];
        auto& r = *renderFifos[static_cast<size_t> (j)];
        c.reset (rate);
        r.reset (rate);

        const auto& ch = channels[static_cast<size_t> (j)];
        const auto& k = keys[static_cast<size_t> (j)];
        const auto other = ch.isNonTalmirDevice;
        const auto bitmap = ch.inputChannelBitmap;
        // A slot carries one or two capture channels, whatever a session file's bitmap says.
        const auto n = std::min (std::popcount (bitmap), 2);
        const auto q = ch.numDeviceChannels;
        // Such a slot keeps its two fifos reset and gets no entry in the map.
        if (k.isEmpty() || n == 0 || q <= 0)
            continue;

        bool duplicate = false;
        if (! other)
            for (const auto& [slot, list] : slotDuplicates)
                duplicate = duplicate || std::find (list.begin(), list.end(), j) != list.end();

        // The first earlier slot that already reads part of the same card. The card is opened
        // once, and later slots hang their fifos on that slot's chain.
        Fifo* leader = nullptr;
        for (int i = 0; i < j && leader == nullptr; ++i)
            if (captureFifos[static_cast<size_t> (i)]->deviceName == k && captureFifos[static_cast<size_t> (i)]->mapped)
                leader = captureFifos[static_cast<size_t> (i)].get();

        c.deviceChannels = q;
        c.channels = n;
        // A bitmap of 0b0110 gives two channels starting at 1. The bitmap is not 0 here, so the
        // lowest set bit exists.
        const auto lowestBit = std::countr_zero (bitmap);
        if (leader != nullptr)
        {
            c.firstChannel = lowestBit;
            c.mapped = true;
            auto* last = leader;
            // Appended at the end of the chain, so slots linked earlier keep their place.
            while (last->next != nullptr)
                last = last->next;
            last->next = &c;
        }
        else
        {
            auto capture = ksDevices->createCaptureDevice (k, rate, static_cast<unsigned> (q), frames, &c);
            if (capture == nullptr)
            {
                // Takes back the channel counts just set; the slot then looks empty to the mixer
                // and to the slots after it.
                c.reset (rate);
                continue;
            }
            newDevices.push_back (std::move (capture));
            // A slot that takes all of the card's channels needs no map. One that takes fewer
            // reads from its first channel on and can lead a chain.
            if (n < q)
            {
                c.firstChannel = lowestBit;
                c.mapped = true;
            }
        }
        c.deviceName = k;
        ++openDeviceCount;

        bool renderCreated = false;
        // Only the first matching slot takes over the monitor, because monitorHandled is set
        // below.
        const bool monitorHere = other && k == outputKey && ! monitorHandled;
        if (leader == nullptr)
        {
            const auto t = renderChannelsOf (k);
            // A maker's device plays through its first slot alone; another maker's card is opened
            // for playing only when it is the chosen monitor output.
            if (((! other && ! duplicate) || monitorHere) && t > 0)
            {
                auto render = ksDevices->createRenderDevice (k, rate, static_cast<unsigned> (t), frames, &r);
                takeOverVolume (k);
                if (render != nullptr)
                {
                    newDevices.push_back (std::move (render));
                    r.deviceChannels = t;
                    r.channels = 2;
                    // A card with exactly two channels takes the pair as it is; others need it
                    // placed among their channels.
                    r.mapped = t != 2;
                    renderCreated = true;
                    // The console's second output pair: card channels 3 and 4, when the card has them.
                    if (productIdOfSlot (j) == streamingConsoleProductId && t >= 4)
                    {
                        secondOutput.deviceChannels = t;
                        secondOutput.channels = 2;
                        secondOutput.mapped = true;
                        // Counted from 0, so 2 is the card's third channel.
                        secondOutput.firstChannel = 2;
                        // The card was opened with r alone, so the second pair is reached through
                        // r's chain.
                        r.next = &secondOutput;
                        usb2OutPresent = true;
                    }
                }
            }
        }

        mixer.setInputStereo (static_cast<MixerChannelTypeMixora> (j), n == 2);

        if (monitorHere && renderCreated)
        {
            // The slot keeps its inputs while its playing side belongs to id 15, so the card gets
            // the monitor mix and not a mix of the slot's own.
            addIODevice (j, n, 0, mask, -1);
            addIODevice (15, 0, 2, mask, -1);
            monitorHandled = true;
            monitorHereSlot = j;
        }
        else
            addIODevice (j, n, renderCreated ? 2 : 0, mask, ch.headphoneIndex);
    }

    // Entry h is the input of the first slot that plays headphone h; later slots of the same device
    // reach the mix-minus through the duplicate lists.
    MixerInterface::ExcludedInputs excluded;
    // A headphone that no slot plays keeps this value.
    excluded.fill (MixerChannelTypeMixora::stream);
    for (int h = 0; h < 4; ++h)
        for (const auto& ch : channels)
            if (ch.headphoneIndex == h)
            {
                excluded[static_cast<size_t> (h)] = ch.mixerChannel;
                break;
            }
    mixer.setExcludedInputs (excluded);
    mixer.refreshMixMinusLists();

    int duckingSource = -1;
    // The first occupied slot is the source; -1 tells the mixer there is none.
    for (int j = 0; j < numDeviceSlots && duckingSource < 0; ++j)
        if (channels[static_cast<size_t> (j)].isOccupied())
            duckingSource = j;
    mixer.setDuckingSource (duckingSource);

    int exempt = -1;
    for (int j = 0; j < numDeviceSlots; ++j)
        if (productIdOfSlot (j) == streamingConsoleProductId)
        {
            // The console's own headphone output is the exempt one; without a console it stays -1.
            exempt = channels[static_cast<size_t> (j)].headphoneIndex;
            break;
        }
    mixer.setCensorExemptOutput (exempt);

    // From here on the cards' callbacks may run, so nothing above this line has to expect them.
    ksDevices->addAndStart (std::move (newDevices));
    activeMask.store (mask);
    notify();
}

// Maps the virtual ids that the session uses. With no endpoint open their bits are simply cleared.
void AggregateDevice::addVirtualEndpoints()
{
    auto mask = activeMask.load() & ~virtualBits;
    if (virtualEndpointsOpen)
    {
        for (int id = 7; id <= 12; ++id)
        {
            const auto used = session.hasVirtualChannel (id);
            // Id 8 is mapped even when the session has no such channel, because its output pair
            // feeds endpoint ring 0; its input is then disabled in the mixer.
            if (used || id == 8)
                addIODevice (id, 2, id == 8 ? 2 : 0, mask, -1);
            mixer.setInputEnabled (static_cast<MixerChannelTypeMixora> (id), used);
        }
        addIODevice (13, 0, 2, mask, -1);
    }
    activeMask.store (mask);
    notify();
}

bool AggregateDevice::openMonitorDevice (const juce::String& name, int frames)
{
    auto setup = audioDeviceManager->getAudioDeviceSetup();
    // A device that already plays under this name and block size, without an input, is kept, since
    // reopening it would interrupt the sound. An empty name accepts whichever is open.
    if (auto* current = audioDeviceManager->getCurrentAudioDevice())
        if ((name.isEmpty() || current->getName() == name) && current->getCurrentBufferSizeSamples() == frames && setup.inputDeviceName.isEmpty())
            return true;

    closeMonitorDevice();
    setup.outputDeviceName = name;
    setup.inputDeviceName = {};
    setup.sampleRate = 48000.0;
    setup.bufferSize = frames;
    setup.useDefaultInputChannels = true;
    setup.useDefaultOutputChannels = true;
    // JUCE returns an error text, empty on success, and may still end up without a device, so both
    // are tested.
    if (audioDeviceManager->setAudioDeviceSetup (setup, false).isNotEmpty() || audioDeviceManager->getCurrentAudioDevice() == nullptr)
        return false;

    // Added after the device is known to be open, so a failed attempt leaves no callback behind.
    audioDeviceManager->addAudioCallback (singleDeviceCallback.get());
    return true;
}

void AggregateDevice::closeMonitorDevice()
{
    // The callback goes first, so it is no longer called while the device closes.
    audioDeviceManager->removeAudioCallback (singleDeviceCallback.get());
    audioDeviceManager->closeAudioDevice();
}

void AggregateDevice::takeOverVolume (const juce::String& key)
{
    platform::audio::unmuteEndpoint (audioSystem, key);
    float level = 0.0f;
    // Saved the first time only: at a later rebuild the card already stands at 0, and saving that
    // would lose the level the destructor is to restore.
    if (platform::audio::getEndpointVolume (audioSystem, key, level) && savedVolumes.find (key) == savedVolumes.end())
        savedVolumes[key] = level;
    platform::audio::setEndpointVolume (audioSystem, key, 0.0f);
}

void AggregateDevice::makeMonitorDeviceManager (std::shared_ptr<platform::audio::PipeWireCards> cards)
{
    audioDeviceManager = std::make_unique<juce::AudioDeviceManager>();
    audioDeviceManager->addAudioDeviceType (std::make_unique<MonitorDeviceType> (audioSystem, pcmNamer, std::move (cards)));
    // The false keeps JUCE from treating this type as the user's own choice.
    audioDeviceManager->setCurrentAudioDeviceType (MonitorDeviceType::typeName, false);
}

// Replaces the driver, the card set and the monitor manager with ones that work through the
// server, then builds everything again through setBlockSize.
void AggregateDevice::adoptSoundServer (platform::audio::AudioServerChoice choice)
{
    juce::Logger::writeToLog ("Audio: a PipeWire server started; the virtual endpoints are its nodes from now on");

    // Called while the choice is still whole; its driver is moved out further down.
    if (serverFound)
        serverFound (choice);

    {
        const juce::ScopedLock sl (deviceSetLock);

        // What ran without the server goes first: the cards it had open directly would stand in the
        // way of the server's own streams on them.
        closeMonitorDevice();
        // The lock is released before setBlockSize takes it again. With an empty mask a tick in
        // between touches no device.
        activeMask.store (0);
        ksDevices->removeAll();
        virtualDriver->closeAllEndpoints();

        auto driver = std::move (choice.driver);
        if (driver == nullptr)
            driver = std::make_unique<platform::audio::NoVirtualDriver>();
        virtualDriver = std::make_unique<VirtualDriverClient> (std::move (driver));
        // The callback belongs to the client object, so the new one has to be given it again.
        virtualDriver->setDataCallback (&AggregateDevice::virtualEndpointCallback);
        ksDevices = std::make_unique<KsDeviceSet> (audioSystem, &Fifo::renderCallback, &Fifo::captureCallback, pcmNamer, choice.cards);
        makeMonitorDeviceManager (choice.cards);
    }

    // The endpoints open on the server and the device set is built anew, as after a restart.
    setBlockSize (settings.latency.get());
}

void AggregateDevice::reportSkippedRenders()
{
    // Said once for each stretch of skipped blocks, from here rather than from the clock.
    const auto skipped = skippedRenders.load (std::memory_order_relaxed);
    // Comparing with the count already reported makes each message cover just the blocks skipped
    // since the last one.
    if (skipped == reportedSkips)
        return;
    juce::Logger::writeToLog ("Audio: the mixer skipped " + juce::String (skipped - reportedSkips)
                              + " blocks; every output was silent for them");
    reportedSkips = skipped;
}

int AggregateDevice::getServerRebuilds() const noexcept
{
    return serverWatch != nullptr ? serverWatch->getRebuilds() : 0;
}

// Names the card a slot uses: another maker's by the id stored in the session, the maker's own
// through a lookup of the connected device. An empty result means the slot opens no card.
juce::String AggregateDevice::deviceKeyForSlot (int slot) const
{
    if (slot < 0 || slot >= numDeviceSlots)
        return {};
    const auto ch = session.getDeviceChannel (slot);
    if (ch.isNonTalmirDevice)
        return ch.nonTalmirDeviceUID;
    if (! ch.isOccupied() || deviceInfo == nullptr)
        return {};
    const auto info = deviceInfo (ch.deviceId());
    return info.has_value() ? info->usbInterfaceId : juce::String();
}

// Without a known product the result is empty, which equals no product id, so callers can compare
// it directly.
std::optional<std::uint16_t> AggregateDevice::productIdOfSlot (int slot) const
{
    const auto ch = session.getDeviceChannel (slot);
    if (ch.isNonTalmirDevice || ! ch.isOccupied() || deviceInfo == nullptr)
        return std::nullopt;
    if (const auto info = deviceInfo (ch.deviceId()))
        return info->productId;
    return std::nullopt;
}

int AggregateDevice::renderChannelsOf (const juce::String& key) const
{
    return platform::audio::endpointChannelCountByKey (audioSystem, key, false);
}

juce::String AggregateDevice::outputEndpointKey (const juce::String& name) const
{
    // A name not in the list gives an empty key. That matches no slot in rescanDevices, which
    // passes over slots with empty keys first.
    for (const auto& entry : audioIODevices.outputDevices)
        if (entry.name == name)
            return entry.key;
    return {};
}

//==============================================================================
// Virtual endpoints

void AggregateDevice::virtualEndpointCallback (void* context, int index, int channels, float* samples, int count)
{
    // The context is the object that setBlockSize passed when it opened the endpoint.
    if (auto* device = static_cast<AggregateDevice*> (context))
        device->onVirtualEndpoint (index, channels, samples, count);
}

// Runs without deviceSetLock; it shares just rings and atomics with the clock. The index is
// checked because it picks one of eight rings.
void AggregateDevice::onVirtualEndpoint (int index, int channels, float* samples, int count)
{
    if (index < 0 || index >= 8 || samples == nullptr || count <= 0)
        return;
    auto& ring = AudioExchangeBuffers::get().endpointRings[static_cast<size_t> (index)];

    if (index == 1)
    {
        // The count is in samples: 512 in two channels are a cycle of 256 frames. The max keeps a
        // channel count of 0 from dividing by zero. Endpoint 1 alone is measured, since its ring
        // is the one paceByServer looks at.
        streamCycleFrames.store (count / std::max (channels, 1), std::memory_order_relaxed);
        streamCycles.fetch_add (1, std::memory_order_relaxed);
    }
    // Endpoints 0 and 1 take their samples from the mixer's output; the others deliver input.
    // Input that does not fit in the ring is dropped whole, never cut in the middle of a frame.
    if (index < 2)
    {
        // The ring gains a whole block at a time: a cycle shorter than the block trims to two blocks,
        // never to two of its own cycles, which the next block's wait would drain.
        ring.trim (std::max (count / std::max (channels, 1), pacedBlockFrames.load (std::memory_order_relaxed)), reconfiguring.load());
        ring.readInterleaved (samples, count, count);
    }
    else if (! reconfiguring.load() && ring.getFree() >= count)
        ring.writeInterleaved (samples, count);
}
