/*
 * Runs one aggregate device against fake cards, a recording mixer and a scripted driver, and
 * checks its clock, its device map and the sound it routes. Rig holds the surroundings: a test
 * fills its session and HID table first and then calls start, which builds the device from them.
 * Time is injected: clockPass takes the current time as an argument, so a test plays seconds of
 * audio in a loop, while the hold after a reconfiguration runs in real time and has to be slept
 * through. The exchange rings are reached through AudioExchangeBuffers::get() and not through the
 * device, so tests can look at or drain them directly.
 */
#include <engine/AggregateDevice.h>
#include <engine/AggregateDeviceFifo.h>
#include <engine/AudioExchangeBuffers.h>
#include <engine/AudioIODevices.h>
#include <engine/VirtualDriverClient.h>

#include <support/FakeAudioSystem.h>
#include <support/FakeSessionChannels.h>
#include <support/NullPcms.h>
#include <support/RecordingMixer.h>
#include <support/SimulatedVirtualDriver.h>
#include <support/TemporaryHome.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

using Latency = ApplicationSettings::LatencyType;
using testsupport::FakeSessionChannels;

namespace
{
// A key is what ties a card in the fake system to a HID entry and to the PCM chosen in start. A
// card added here needs the same key in each of those places to be found.
const juce::String keyA = "/sys/devices/usb1/1-1", keyB = "/sys/devices/usb1/1-2", keyC = "/sys/devices/usb1/1-3",
                   keyConsole = "/sys/devices/usb1/1-4", keyOther = "/sys/devices/usb1/1-5", keyPhones = "/sys/devices/usb1/1-6",
                   keyBroken = "/sys/devices/usb1/1-7", keyMono = "/sys/devices/usb1/1-8", keyWide = "/sys/devices/usb1/1-9";

/** The cards, the session, the HID registry and the settings around one aggregate device. */
struct Rig
{
    // The last two arguments of addCard are capture and render channels: the headphones have 0 and
    // 2, the console 2 and 4, the wide card 1 and 3. The card numbers are what masterLevel and
    // unmuted take.
    Rig()
    {
        cards.addCard (0, "Mic A", keyA, 2, 2);
        cards.addCard (1, "Mic B", keyB, 1, 2);
        cards.addCard (2, "Mic C", keyC, 1, 2);
        cards.addCard (3, "Console", keyConsole, 2, 4);
        cards.addCard (4, "Interface", keyOther, 2, 2);
        cards.addCard (5, "Headphones", keyPhones, 0, 2);
        cards.addCard (6, "Broken", keyBroken, 1, 2);
        cards.addCard (7, "Mono speaker mic", keyMono, 1, 1);
        cards.addCard (8, "Wide", keyWide, 1, 3);
        // These ids are what session.makerDevice names. Several tests point an entry at another
        // card before start, as the device asks for it through the lookup handed over there.
        hid[0xa] = info (0x10, keyA);
        hid[0xb] = info (0x10, keyB);
        hid[0xc] = info (0x10, keyC);
        hid[0x55] = info (0x55, keyConsole);
        hid[0xd] = info (0x10, keyMono);
        hid[0xe] = info (0x10, keyWide);
        hid[0xf] = info (0x10, keyBroken);
    }

    static HidDeviceInfo info (std::uint16_t product, const juce::String& key)
    {
        HidDeviceInfo i;
        i.productId = product;
        i.usbInterfaceId = key;
        return i;
    }

    // Builds the device from what the test has put into session, hid and settings so far, so slots
    // must be set up before the call. Latency is always set to low here; a test that wants another
    // one changes it afterwards. The driver's grant is in samples and gives a quarter as many
    // frames: 1920 becomes a 480-frame block.
    void start (bool withDriver, std::uint32_t granted = 1920)
    {
        settings.latency.set (Latency::low);
        ioDevices = std::make_unique<AudioIODevices> (cards);
        std::unique_ptr<platform::audio::VirtualDriver> virtualDriver;
        if (withDriver)
        {
            auto simulated = std::make_unique<testsupport::SimulatedVirtualDriver>();
            simulated->setGrantedSize (granted);
            // The device takes ownership below, so the raw pointer is kept first. It is good only
            // while that device lives.
            driver = simulated.get();
            virtualDriver = std::move (simulated);
        }
        device = std::make_unique<AggregateDevice> (AggregateDevice::Services {
            params, settings, mixer,
            [this] (int id) -> std::optional<HidDeviceInfo> {
                // A find and not operator[], so that asking for an unknown id does not add an
                // empty entry to the table.
                const auto it = hid.find (id);
                return it != hid.end() ? std::optional (it->second) : std::nullopt;
            },
            *ioDevices, session, cards, std::move (virtualDriver),
            [this] (const platform::audio::AudioEndpointInfo& e) -> std::string {
                // Only the capture side of the broken card gets a PCM name that does not open; its
                // render side gets an ordinary one. This gives a slot whose card is listed but
                // whose capture fails.
                if (e.key == keyBroken && e.flow == platform::audio::DataFlow::capture)
                    return "mixora_undefined";
                return e.key == renderToFile && e.flow == platform::audio::DataFlow::render ? "mixora_render" : "mixora_sink";
            },
            false });
        stopCards();
    }

    /** The null PCMs run unpaced: their threads stop once the set is built, and tests that need a
        card's side call its callbacks themselves. */
    void stopCards()
    {
        for (size_t i = 0; i < device->getKsDevices().size(); ++i)
            device->getKsDevices().getDevice (i)->stop();
    }

    // Null for an id that is not mapped, which several tests expect. The pointer leads into the
    // device's own map, so it must be fetched again after the device set changes.
    const AggregateDevice::IOEntry* entry (int id) const
    {
        const auto& map = device->getIOMap();
        const auto it = map.find (id);
        return it != map.end() ? &it->second : nullptr;
    }

    // Compares the whole recorded text, arguments included, and tells nothing about order or how
    // often the call came.
    bool hasCall (const std::string& call) const { return std::find (mixer.calls.begin(), mixer.calls.end(), call) != mixer.calls.end(); }

    // The fake mixer counts in hundredths of a dB: the -600 seen here is the -6.0 that
    // getSavedVolumes reports for the same card.
    long masterLevel (int card) const { return cards.mixers.getElement (card, 0).playbackLevels[0]; }
    bool unmuted (int card) const { return cards.mixers.getElement (card, 0).playbackOn[0]; }

    // Declared first so that it is built before the settings and destroyed after them and the
    // device.
    testsupport::TemporaryHome home;
    testsupport::NullPcms pcms;
    ApplicationSettings settings;
    testsupport::FakeAudioSystem cards;
    std::unique_ptr<AudioIODevices> ioDevices;
    FakeSessionChannels session;
    testsupport::RecordingMixer mixer;
    AudioEngineParams params;
    std::map<int, HidDeviceInfo> hid;
    // Null unless start was called with a driver. The device owns the object.
    testsupport::SimulatedVirtualDriver* driver = nullptr;
    juce::String renderToFile;
    // Declared last so that it is destroyed first: the device works with the settings, mixer,
    // session and cards above, and its callbacks capture this rig.
    std::unique_ptr<AggregateDevice> device;
};

/** Ticks the clock through blocks of its own period from a simulated start. */
int tickBlocks (AggregateDevice& device, int blocks, std::int64_t& now)
{
    // Time counts 10,000,000 units a second, so 240 frames at 48 kHz last 50,000 units and 480
    // last 100,000. Multiplying before dividing keeps both exact in integers.
    const auto period = static_cast<std::int64_t> (device.getBlockSize()) * 10'000'000 / 48000;
    int ticked = 0;
    for (int i = 0; i < blocks; ++i)
    {
        now += period;
        // Skipped, waiting and resynchronised passes do not count, so a result below the number of
        // blocks shows that the pacing slipped. The caller's time moves on with each step, and the
        // next call continues from there.
        ticked += device.clockPass (now) == BlockClock::Pass::ticked ? 1 : 0;
    }
    return ticked;
}

// Sleeps in real time because the hold is not measured on the injected clock, then ticks two
// blocks, since the flag falls on a tick and not when the hold runs out. The assertion ends only
// this helper; the calling test goes on.
void waitOutReconfiguring (AggregateDevice& device)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (AggregateDevice::reconfigureHoldMs + 20));
    // Callers go on from a later time of their own, 2,000,000,000 or 3,000,000,000, so the
    // device's clock does not see time run backwards.
    std::int64_t now = 1'000'000'000;
    device.clockPass (now); // a new clock pass clears the flag on its next tick
    tickBlocks (device, 2, now);
    ASSERT_FALSE (device.isReconfiguring());
}
} // namespace

//==============================================================================
// The clock's pacing against injected time.

TEST (BlockClock, PacesDropsStallsAndKeepsABusyBlockDue)
{
    for (const auto& [frames, period] : { std::pair { 240u, 50'000 }, std::pair { 480u, 100'000 } })
    {
        SCOPED_TRACE (frames);
        using Pass = BlockClock::Pass;
        BlockClock clock (10'000'000, 0);
        int ticks = 0;
        bool busy = false;
        // Returning false stands for a block that could not run because the lock was held. The
        // clock must then leave its deadline where it was.
        auto tick = [&] (std::uint32_t b) {
            EXPECT_EQ (b, frames);
            if (busy)
                return false;
            ++ticks;
            return true;
        };

        // With 240 frames the first pass at 7,000 only sets the deadline to 57,000. The pass at
        // 56,999 waits, the one at 57,000 ticks, and the deadline moves to 107,000. An uneven
        // start shows that deadlines count from the first pass and not from multiples of the
        // period.
        const std::int64_t start = 7'000;
        EXPECT_EQ (clock.pass (frames, start, tick), Pass::restarted);
        EXPECT_EQ (clock.getPeriod(), period);
        EXPECT_EQ (clock.pass (frames, start + period - 1, tick), Pass::waiting);
        EXPECT_EQ (clock.pass (frames, start + period, tick), Pass::ticked);
        EXPECT_EQ (clock.getDeadline(), start + 2 * period);

        // A busy lock: due, not run, still due.
        busy = true;
        // With 240 frames this pass comes at 107,005 and the deadline stays at 107,000, so the
        // retry at 107,010 runs the same block instead of losing it.
        EXPECT_EQ (clock.pass (frames, start + 2 * period + 5, tick), Pass::skipped);
        EXPECT_EQ (clock.getDeadline(), start + 2 * period);
        busy = false;
        EXPECT_EQ (clock.pass (frames, start + 2 * period + 10, tick), Pass::ticked);
        EXPECT_EQ (ticks, 2);

        // A stall of four periods: one resynchronisation, no burst of late blocks.
        const auto late = start + 3 * period + 4 * period;
        // With 240 frames late is 357,000. The late blocks are dropped and the next deadline
        // becomes 407,000, one full period on, which is why a second pass at the same time waits.
        EXPECT_EQ (clock.pass (frames, late, tick), Pass::resynchronised);
        EXPECT_EQ (clock.pass (frames, late, tick), Pass::waiting);
        EXPECT_EQ (clock.pass (frames, late + period - 1, tick), Pass::waiting);
        EXPECT_EQ (clock.pass (frames, late + period, tick), Pass::ticked);
        EXPECT_EQ (ticks, 3);

        // Block size 0 pauses.
        EXPECT_EQ (clock.pass (0, late + 2 * period, tick), Pass::restarted);
        // The change to block size 0 reported a restart once; further passes report a
        // resynchronisation and do not call tick, so the count stays at 3.
        for (int i = 1; i < 5; ++i)
            EXPECT_EQ (clock.pass (0, late + 2 * period + i * period, tick), Pass::resynchronised);
        EXPECT_EQ (ticks, 3);
    }
}

namespace
{
/** A sound server's driver: it runs the endpoints' cycles on its own clock; the test plays that clock
    and calls the cycle handler itself. Grants a 240-frame block. */
class ServerClockDriver final : public platform::audio::VirtualDriver
{
public:
    bool open() override { return true; }
    void close() override {}
    bool openEndpoint (int, platform::audio::EndpointOpenBlock& block) override
    {
        // 960 samples give the 240-frame block that the test asserts before it uses that number
        // for its ring limits.
        block.bufferSize = 960;
        return true;
    }
    bool closeEndpoint (int) override { return true; }
    bool startStream (platform::audio::DriverStartBlock&) override { return true; }
    bool stopStream() override { return true; }
    juce::String getEndpointIdentifier (int index) override { return "node_" + juce::String (index); }
    int waitForEndpointOrCycle (int) override { return -1; }
    bool waitForTick (int) override { return false; }
    bool runsEndpointThreads() const override { return true; }
    // The device hands over its handler here. The test calls it in place of the server's thread
    // and stops doing so before it destroys the device.
    void setCycleHandler (platform::audio::EndpointCycleHandler* h) override { handler = h; }

    platform::audio::EndpointCycleHandler* handler = nullptr;
};
} // namespace

// On a sound server the Stream endpoint's ring is filled by the clock's 240-frame blocks and emptied by
// the server's 128-frame cycles on the server's own clock, which runs a little apart from ours: the
// clock follows the server, so past the first second no cycle finds the ring short and it never fills
// up to a trim.
TEST (AggregateDeviceClock, FollowsTheServersClockOnItsEndpoints)
{
    // One server slower and one faster than our clock. Without correction a 1 % difference adds up
    // to 14,400 frames in 30 s, far more than the ring may hold here, so the slow server would
    // fill it and the fast one would drain it.
    for (const double serverSpeed : { 0.99, 1.01 })
    {
        SCOPED_TRACE (serverSpeed);
        Rig rig;
        auto owned = std::make_unique<ServerClockDriver>();
        auto* server = owned.get();
        rig.settings.latency.set (Latency::ultraLow);
        rig.ioDevices = std::make_unique<AudioIODevices> (rig.cards);
        rig.device = std::make_unique<AggregateDevice> (AggregateDevice::Services {
            rig.params, rig.settings, rig.mixer, [] (int) { return std::optional<HidDeviceInfo>(); },
            *rig.ioDevices, rig.session, rig.cards, std::move (owned), {}, false });
        ASSERT_EQ (rig.device->getBlockSize(), 240u);
        ASSERT_NE (server->handler, nullptr);
        // The block-size change holds the rings' trims tighter for a second of real time.
        std::this_thread::sleep_for (std::chrono::milliseconds (AggregateDevice::reconfigureHoldMs + 100));

        // Index 1 is the Stream endpoint, the same number that endpointCycle gets below. The fill
        // counts interleaved samples, so a 128-frame stereo cycle takes 256.
        auto& ring = AudioExchangeBuffers::get().endpointRings[1];
        std::vector<float> cycle (2 * 128);
        // The length of a server cycle in our time units: about 26,936 at speed 0.99 and 26,403 at
        // 1.01, against 26,667 for equal clocks. It stays a double because rounding each cycle
        // would add a drift of its own.
        const auto cycleTicks = 128.0 * 10'000'000 / 48000 / serverSpeed;
        std::int64_t now = 5'000'000;
        rig.device->clockPass (now); // takes the block size
        double nextCycle = static_cast<double> (now);
        int shortCycles = 0, fullRings = 0;
        for (int step = 0; step < 300'000; ++step) // 30 s in 100 us steps
        {
            now += 1000;
            // Our clock passes before the server's cycle of the same step, so a block that falls
            // due at that moment is already in the ring.
            rig.device->clockPass (now);
            if (static_cast<double> (now) < nextCycle)
                continue;
            nextCycle += cycleTicks;
            // The first 10,000 steps are one second, which the clock may use to settle on the
            // server's speed.
            const bool counted = step > 10'000;
            // The fill is read before the cycle takes its share: under 256 samples the server
            // would run short. The upper limit is five stereo blocks of 240 frames, 2400 samples.
            shortCycles += counted && ring.getFill() < static_cast<int> (cycle.size()) ? 1 : 0;
            fullRings += counted && ring.getFill() >= 2 * 5 * 240 ? 1 : 0;
            server->handler->endpointCycle (1, cycle.data(), 128);
        }
        EXPECT_EQ (shortCycles, 0);
        EXPECT_EQ (fullRings, 0);
        rig.device.reset();
    }
}

// Clock ticks and mixer renders are counted apart: with nothing mapped the clock still ticks 20
// times, but the mixer is not called.
TEST (AggregateDeviceClock, TicksRenderOncePerPeriodAndNotWithoutMappedIds)
{
    struct Case
    {
        const char* name;
        bool driver;
        Latency latency;
        std::uint32_t granted, frames;
        int renders;
    };
    const Case cases[] = {
        { "driver at 960 samples", true, Latency::ultraLow, 960, 240, 20 },
        { "driver at 1920 samples", true, Latency::low, 1920, 480, 20 },
        { "nothing mapped paces only", false, Latency::ultraLow, 0, 240, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        rig.start (c.driver, c.granted);
        // Set after start, so the cases that ask for ultra low go through a change on a running
        // device. With a driver the grant decides the size (960 / 4 = 240, 1920 / 4 = 480);
        // without one the latency alone gives 240.
        rig.settings.latency.set (c.latency);
        ASSERT_EQ (rig.device->getBlockSize(), c.frames);
        EXPECT_EQ (rig.params.blockSize.get(), c.frames);
        EXPECT_EQ (rig.device->getActiveMask() != 0, c.driver);

        std::int64_t now = 5'000'000;
        rig.device->clockPass (now); // takes the block size
        EXPECT_EQ (tickBlocks (*rig.device, 20, now), 20);
        EXPECT_EQ (rig.mixer.renders.load(), c.renders);
        if (c.renders > 0)
        {
            EXPECT_EQ (rig.mixer.lastFrames, static_cast<int> (c.frames));
        }
    }
}

//==============================================================================
// Device set cases.

TEST (AggregateDeviceSet, SlotsCardsAndTheDeviceMap)
{
    {
        SCOPED_TRACE ("one device in two slots: the second follows the first's card, no render of its own");
        Rig rig;
        // The arguments are slot, HID id, card channels, input bitmap and headphone index. Both
        // slots name the same card; bitmap 1 picks its first channel and bitmap 2 its second,
        // which is why the second slot's fifo starts at channel 1.
        rig.session.makerDevice (0, 0xa, 2, 1, 0);
        rig.session.makerDevice (1, 0xa, 2, 2, 0);
        rig.start (false);
        EXPECT_EQ (rig.device->getSlotDuplicates(), (std::map<int, std::vector<int>> { { 0, { 1 } } }));
        auto& first = rig.device->getCaptureFifo (0);
        auto& second = rig.device->getCaptureFifo (1);
        EXPECT_TRUE (first.mapped);
        // The fifos form a chain from the slot that owns the card, so the one capture card serves
        // both slots.
        EXPECT_EQ (first.next, &second);
        EXPECT_EQ (second.firstChannel, 1);
        EXPECT_EQ (rig.device->getRenderFifo (1).channels, 0);
        EXPECT_EQ (rig.entry (0)->outputs.size(), 2u);
        EXPECT_TRUE (rig.entry (1)->outputs.empty());
        EXPECT_EQ (rig.device->getKsDevices().size(), 2u) << "one capture and one render card";
        EXPECT_EQ (rig.device->getOpenDeviceCount(), 2);
    }
    {
        SCOPED_TRACE ("the console's four-channel card: own pair and the second-output ring, id 14 mapped");
        Rig rig;
        rig.session.makerDevice (0, 0x55, 2, 1, 1);
        rig.start (false);
        auto& render = rig.device->getRenderFifo (0);
        auto& second = AudioExchangeBuffers::get().secondOutput;
        EXPECT_EQ (render.deviceChannels, 4);
        EXPECT_TRUE (render.mapped);
        EXPECT_EQ (render.next, &second);
        // The slot's own pair takes channels 0 and 1 of the four, and the second output takes 2
        // and 3 of the same card.
        EXPECT_EQ (second.firstChannel, 2);
        EXPECT_TRUE (rig.device->isUsb2OutPresent());
        ASSERT_NE (rig.entry (14), nullptr);
        EXPECT_EQ (rig.entry (14)->outputs.size(), 2u);
        EXPECT_EQ (rig.entry (0)->tag, 1);
        EXPECT_TRUE (rig.hasCall ("exempt 1")) << "the console's headphone escapes the censor";
    }
    {
        SCOPED_TRACE ("a console whose card has only two channels gets no second output");
        Rig rig;
        rig.hid[0x55].usbInterfaceId = keyA;
        rig.session.makerDevice (0, 0x55, 2, 1);
        rig.start (false);
        EXPECT_EQ (rig.device->getRenderFifo (0).next, nullptr);
        EXPECT_FALSE (rig.device->isUsb2OutPresent());
        EXPECT_EQ (rig.entry (14), nullptr);
    }
    {
        SCOPED_TRACE ("a capture card that does not open leaves its slot out of the map");
        Rig rig;
        rig.session.makerDevice (0, 0xa, 2, 3);
        rig.session.makerDevice (2, 0xf, 1);
        rig.start (false);
        EXPECT_NE (rig.entry (0), nullptr);
        EXPECT_EQ (rig.entry (2), nullptr);
        // Only the bits of the slots count here. Slot 0 leaves 0x1; had slot 2 stayed active as
        // well, this would read 0x5.
        EXPECT_EQ (rig.device->getActiveMask() & 0x7fu, 0x1u);
        EXPECT_EQ (rig.device->getCaptureFifo (2).channels, 0);
        EXPECT_EQ (rig.device->getOpenDeviceCount(), 1);
        EXPECT_TRUE (rig.hasCall ("stereo 0 1"));
    }
    {
        SCOPED_TRACE ("no driver: no virtual id is mapped");
        Rig rig;
        rig.session.virtualIds = { 7, 9 };
        rig.start (false);
        for (int id = 7; id <= 13; ++id)
            EXPECT_EQ (rig.entry (id), nullptr) << id;
        EXPECT_FALSE (rig.device->hasVirtualEndpoints());
    }
    {
        SCOPED_TRACE ("the driver: chat and stream always, the others when a channel uses them");
        Rig rig;
        rig.session.virtualIds = { 9 };
        rig.start (true);
        EXPECT_EQ (rig.entry (8)->inputs.size(), 2u);
        EXPECT_EQ (rig.entry (8)->outputs.size(), 2u);
        EXPECT_EQ (rig.entry (9)->inputs.size(), 2u);
        EXPECT_EQ (rig.entry (13)->outputs.size(), 2u);
        EXPECT_EQ (rig.entry (7), nullptr);
        EXPECT_TRUE (rig.hasCall ("enabled 9 1"));
        EXPECT_TRUE (rig.hasCall ("enabled 7 0"));
    }
    {
        SCOPED_TRACE ("another maker's card that is also the monitor output plays the monitor mix itself");
        Rig rig;
        rig.session.otherDevice (3, keyOther, 2, 3);
        rig.settings.outputDevice.set ("Interface, USB Audio");
        rig.start (false);
        EXPECT_EQ (rig.device->getMonitorHereSlot(), 3);
        EXPECT_TRUE (rig.entry (3)->outputs.empty());
        EXPECT_EQ (rig.entry (15)->outputs.size(), 2u);
        // The slot has no outputs of its own in the map, yet its render fifo keeps both channels,
        // because they now carry the mix of id 15.
        EXPECT_EQ (rig.device->getRenderFifo (3).channels, 2);
        EXPECT_EQ (rig.device->getAudioDeviceManager().getCurrentAudioDevice(), nullptr) << "no second opening of the card";
    }
}

// A channel whose input bitmap names more than two channels, or channels its card lacks, still feeds
// the mix: the slot takes at most two capture channels, and every input the map names reads a plane
// (silence where the card has nothing), so the mixer never meets a missing input.
TEST (AggregateDeviceSet, InputBitmapsBeyondTwoChannelsOrTheCardStillFeedTheMixer)
{
    struct Case { const char* what; int cardChannels; std::uint32_t bitmap; size_t inputs; };
    // The last case asks for channel 2 of a card that has only 0 and 1: the slot keeps its one
    // input, and that input must point at silence and not be null.
    const Case cases[] = { { "three bits", 4, 0b111, 2 }, { "four bits", 4, 0b1111, 2 }, { "a bit past the card", 2, 0b100, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        const juce::String keyQuad = "/sys/devices/usb1/1-10";
        rig.cards.addCard (9, "Quad", keyQuad, c.cardChannels, 2);
        rig.hid[0x11] = Rig::info (0x10, keyQuad);
        rig.session.makerDevice (0, 0x11, c.cardChannels, c.bitmap);
        rig.start (false);

        const auto* e = rig.entry (0);
        ASSERT_NE (e, nullptr);
        EXPECT_EQ (e->inputs.size(), c.inputs);
        EXPECT_LE (rig.device->getCaptureFifo (0).channels, 2);

        std::int64_t now = 5'000'000;
        rig.device->clockPass (now);
        ASSERT_EQ (tickBlocks (*rig.device, 2, now), 2);
        for (int input : e->inputs)
            EXPECT_NE (rig.mixer.lastInputs[static_cast<size_t> (input)], nullptr) << input;
    }
}

// Exclusion entry h is the input of the first slot with headphone h, wherever the slots lie.
TEST (AggregateDeviceSet, ExcludedInputsFollowHeadphoneIndexesNotSlotOrder)
{
    // Headphones 0, 1 and 2 belong to slots 2, 1 and 0, so the expected entries run 2, 1, 0 and
    // the rest hold 13. Slot 4 also has headphone 1, but slot 1 comes first and keeps the entry.
    // Slots 1 and 4 share a card, hence the duplicate.
    Rig rig;
    rig.session.makerDevice (0, 0xc, 1, 1, 2).mixerChannel = MixerChannelTypeMixora::mic1;
    rig.session.makerDevice (1, 0xa, 2, 1, 1).mixerChannel = MixerChannelTypeMixora::mic2;
    rig.session.makerDevice (2, 0xb, 1, 1, 0).mixerChannel = MixerChannelTypeMixora::mic3;
    rig.session.makerDevice (4, 0xa, 2, 2, 1).mixerChannel = MixerChannelTypeMixora::hdmi;
    rig.start (false);
    EXPECT_TRUE (rig.hasCall ("excluded 2 1 0 13 13 13 13"));
    EXPECT_EQ (rig.device->getSlotDuplicates(), (std::map<int, std::vector<int>> { { 1, { 4 } } }));
    EXPECT_TRUE (rig.hasCall ("ducking 0"));

    // The mixer hears the order of the calls.
    const auto at = [&] (const std::string& call) { return std::find (rig.mixer.calls.begin(), rig.mixer.calls.end(), call) - rig.mixer.calls.begin(); };
    EXPECT_LT (at ("excluded 2 1 0 13 13 13 13"), at ("duplicates"));
    EXPECT_LT (at ("duplicates"), at ("ducking 0"));
    EXPECT_LT (at ("ducking 0"), at ("exempt -1"));
}

// A card starts at -6 dB and is set to 0 dB when it is taken over. The old level must be saved at
// the first takeover only, as any later read would find 0 and the user's level would be lost.
TEST (AggregateDeviceSet, VolumesTakenOverOnceAndGivenBackAndNoMonitorUnmutesNothing)
{
    {
        Rig rig;
        rig.session.makerDevice (0, 0xb, 1);
        rig.start (false);
        EXPECT_EQ (rig.masterLevel (1), 0) << "taken over at 0 dB";
        EXPECT_TRUE (rig.unmuted (1));
        // Two rebuilds with the card already at 0 dB: if either saved the level anew, the saved
        // value would be 0 and not -6. The cards' threads have to be stopped again afterwards.
        rig.device->rebuildDeviceSet ({});
        rig.device->rebuildDeviceSet ({});
        rig.stopCards();
        EXPECT_EQ (rig.device->getSavedVolumes().size(), 1u);
        EXPECT_FLOAT_EQ (rig.device->getSavedVolumes().at (keyB), -6.0f);
        EXPECT_FALSE (rig.unmuted (5)) << "no monitor output: the headphones stay muted";
        // Destroying the device is what gives the levels back, so the check has to follow it.
        rig.device.reset();
        EXPECT_EQ (rig.masterLevel (1), -600) << "the first level read comes back";
    }
    {
        Rig rig;
        rig.settings.outputDevice.set ("Headphones, USB Audio");
        rig.start (false);
        EXPECT_TRUE (rig.unmuted (5));
        ASSERT_NE (rig.entry (15), nullptr);
        // These headphones are no slot, so the device manager opens them as a device of their own,
        // unlike the interface that is both slot and monitor output.
        EXPECT_NE (rig.device->getAudioDeviceManager().getCurrentAudioDevice(), nullptr);
    }
}

//==============================================================================
// With the simulated driver: the block size follows the driver's grant, and the endpoints meet the
// mixer's channels.

TEST (AggregateDeviceDriver, LatencyReopensEndpointsAndTheTickRoutesThem)
{
    Rig rig;
    rig.start (true, 960);
    EXPECT_EQ (rig.device->getBlockSize(), 240u) << "the grant of 960 samples / 4";
    rig.driver->clearRequests();
    // The new grant must be in place before the latency changes, because that change reopens the
    // endpoints at once and the requests are read right after it. The device asks for 960 samples,
    // is granted 1920, and must follow the grant with a 480-frame block.
    rig.driver->setGrantedSize (1920);
    rig.settings.latency.set (Latency::ultraLow);
    const auto requests = rig.driver->getRequests();
    ASSERT_FALSE (requests.empty());
    EXPECT_NE (std::find (requests.begin(), requests.end(), "start 960"), requests.end()) << "a 5 ms period";
    EXPECT_EQ (requests.back(), "open 7");
    EXPECT_EQ (rig.device->getBlockSize(), 480u);
    EXPECT_TRUE (rig.device->isReconfiguring());

    waitOutReconfiguring (*rig.device);
    for (int e : { 0, 1 })
        AudioExchangeBuffers::get().endpointRings[static_cast<size_t> (e)].skip (SampleRing::capacity); // the blocks before the hook

    // Endpoint 3 (chat playback) in; what the mixer writes to chat and stream out to endpoints 0 and 1.
    std::vector<float> chat (960);
    // Opposite signs on left and right make swapped channels show. 960 samples are 480 stereo
    // frames, exactly one block.
    for (size_t i = 0; i < chat.size(); ++i)
        chat[i] = i % 2 == 0 ? 0.25f : -0.25f;
    AggregateDevice::virtualEndpointCallback (rig.device.get(), 3, 2, chat.data(), 960);

    // Looked up after the endpoints were reopened and copied, so the hook uses the channels of the
    // present map.
    const auto chatIn = rig.entry (8)->inputs;
    const auto chatOut = rig.entry (8)->outputs;
    const auto streamOut = rig.entry (13)->outputs;
    rig.mixer.hook = [&] (float* const* in, float* const* out, int n) {
        for (int i = 0; i < n; ++i)
        {
            out[chatOut[0]][i] = in[chatIn[0]][i] * 2.0f;
            out[chatOut[1]][i] = in[chatIn[1]][i] * 2.0f;
            out[streamOut[0]][i] = out[streamOut[1]][i] = 0.125f;
        }
    };
    std::int64_t now = 2'000'000'000;
    rig.device->clockPass (now);
    ASSERT_EQ (tickBlocks (*rig.device, 1, now), 1);

    // Filled with 9 beforehand, so a sample the callback does not write fails the comparison. That
    // comparison can be exact: 0.25 doubled and 0.125 have no rounding error in a float.
    std::vector<float> toChat (960, 9.0f), toStream (960, 9.0f);
    AggregateDevice::virtualEndpointCallback (rig.device.get(), 0, 2, toChat.data(), 960);
    AggregateDevice::virtualEndpointCallback (rig.device.get(), 1, 2, toStream.data(), 960);
    for (size_t i = 0; i < 960; ++i)
    {
        ASSERT_EQ (toChat[i], i % 2 == 0 ? 0.5f : -0.5f) << i;
        ASSERT_EQ (toStream[i], 0.125f) << i;
    }
}

// Many blocks through every kind of slot under the sanitizers: a one- and a three-channel render
// card, the console on a two-channel card, and a card that is both a slot and the monitor output,
// which receives the monitor mix. The test thread plays the cards' part, on buffers of exactly each
// card's size.
TEST (AggregateDeviceDriver, TenThousandBlocksThroughEveryKindOfSlot)
{
    Rig rig;
    rig.hid[0x55].usbInterfaceId = keyA;
    rig.session.makerDevice (0, 0xd, 1);             // one-channel render card
    rig.session.makerDevice (1, 0xe, 1, 1, 0);       // three-channel render card
    rig.session.makerDevice (2, 0x55, 2, 3, 1);      // the console on a two-channel card
    rig.session.otherDevice (3, keyOther, 2, 3);     // another maker's card, also the monitor output
    rig.session.virtualIds = { 7, 9, 10, 11, 12 };
    rig.settings.outputDevice.set ("Interface, USB Audio");
    rig.start (true, 960);
    ASSERT_EQ (rig.device->getMonitorHereSlot(), 3);
    // Four slots on four different cards, each with a capture and a render side.
    ASSERT_EQ (rig.device->getKsDevices().size(), 8u);
    waitOutReconfiguring (*rig.device);

    const auto monitorOut = rig.entry (15)->outputs;
    rig.mixer.hook = [&] (float* const* in, float* const* out, int n) {
        // Outputs that are not mapped are null and skipped. The monitor pair gets 0.5 while the
        // other channels only pass their input on, which is at most 0.25 here, so a peak of 0.5 on
        // slot 3 can only come from the monitor mix.
        for (int c = 0; c < 30; ++c)
            if (out[c] != nullptr)
                for (int i = 0; i < n; ++i)
                    out[c][i] = c == monitorOut[0] || c == monitorOut[1] ? 0.5f : (in[c] != nullptr ? in[c][i] : 0.0f);
    };

    struct Card
    {
        int slot, capture, render;
        std::vector<float> in, out;
    };
    // Slot, capture channels and render channels, as the cards were added in Rig. The buffers are
    // sized from these, 720 samples for the three-channel side, so a write past a card's block
    // leaves the vector and the sanitizer reports it.
    std::vector<Card> slots { { 0, 1, 1, {}, {} }, { 1, 1, 3, {}, {} }, { 2, 2, 2, {}, {} }, { 3, 2, 2, {}, {} } };
    for (auto& c : slots)
    {
        c.in.assign (static_cast<size_t> (240 * c.capture), 0.25f);
        c.out.assign (static_cast<size_t> (240 * c.render), 0.0f);
    }

    std::int64_t now = 3'000'000'000;
    rig.device->clockPass (now);
    std::vector<float> endpoint (480, 0.1f);
    int ticked = 0;
    float monitorPeak = 0.0f;
    // Each round keeps the order of a real block: the cards and endpoints 2 to 7 deliver, the
    // clock ticks once and mixes, then the cards and endpoints 0 and 1 collect.
    for (int block = 0; block < 10'000; ++block)
    {
        for (auto& c : slots)
            AggregateDevice::Fifo::captureCallback (c.in.data(), static_cast<unsigned> (c.in.size()), 1.0, &rig.device->getCaptureFifo (c.slot));
        for (int e = 2; e < 8; ++e)
            AggregateDevice::virtualEndpointCallback (rig.device.get(), e, 2, endpoint.data(), 480);

        ticked += tickBlocks (*rig.device, 1, now);

        for (auto& c : slots)
        {
            AggregateDevice::Fifo::renderCallback (c.out.data(), static_cast<unsigned> (c.out.size()), 1.0, &rig.device->getRenderFifo (c.slot));
            if (c.slot == 3)
                monitorPeak = std::max (monitorPeak, *std::max_element (c.out.begin(), c.out.end()));
        }
        // Endpoints 0 and 1 write into the buffer that feeds endpoints 2 to 7 in the next round,
        // so from the second block on their input is what endpoint 1 received last.
        for (int e = 0; e < 2; ++e)
            AggregateDevice::virtualEndpointCallback (rig.device.get(), e, 2, endpoint.data(), 480);
    }
    // One tick for each block: a skipped or resynchronised pass anywhere in the run would leave
    // the count short.
    EXPECT_EQ (ticked, 10'000);
    EXPECT_FLOAT_EQ (monitorPeak, 0.5f) << "the monitor mix reaches the card that is also a slot";
}
