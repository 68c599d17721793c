#pragma once

#include "AudioEngineParams.h"
#include "BlockClock.h"
#include "KsDeviceSet.h"
#include "MixerInterface.h"
#include "SampleRing.h"
#include "SessionChannelSource.h"

#include <app/settings/ApplicationSettings.h>
#include <hid/HidDeviceInfo.h>
#include <platform/audio/AudioSystem.h>
#include <platform/audio/VirtualDriver.h>
#include <platform/pipewire/AudioServerChoice.h>

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class AudioIODevices;
class VirtualDriverClient;

/** Joins every audio device into one that runs at 48000 Hz with a fixed block size, and owns the
    audio clock: the "AggregateDevice" thread paces blocks of 240 or 480 frames; for each it runs drift
    control, takes a block from every mapped capture ring and virtual endpoint, has the mixer render it
    and writes the results to the render rings and virtual endpoints. The cards (streaming devices of
    the device set), the virtual driver's endpoints and the monitor output run on threads of their own
    and only touch rings.

    The device set (which card serves which slot, the id-to-mixer-channel map, the monitor output) is
    rebuilt when the block size, the output device or the session's channels change. While it runs it
    takes over the master volume of every card it renders to (0 dB) and gives the first level it read
    back when it is destroyed.

    Threads: construction, destruction, setBlockSize and rebuildDeviceSet run on the message thread,
    each rebuild and block-size change under deviceSetLock; the clock only try-enters that lock and
    skips the block while it is held, so a tick never sees a half-built set and buffers reallocated by
    the block-size signal are never in use. activeMask, blockSize and reconfiguring are atomics. */
class AggregateDevice : public juce::Thread
{
public:
    class Fifo;
    class ServerWatch;
    class SingleDeviceCallback;

    /** The mixer channels of one id (a MixerChannelTypeMixora value 0 to 15). */
    struct IOEntry
    {
        int tag = -1;               // the slot's headphone index; -1 for every other entry
        std::vector<int> inputs;    // mixer input channels, consecutive
        std::vector<int> outputs;   // mixer output channels, consecutive
    };

    /** The HID registry's record of a device id; none when the device is not present. */
    using DeviceInfoLookup = std::function<std::optional<HidDeviceInfo> (int deviceId)>;

    static constexpr int numDeviceSlots = 7;
    static constexpr int numPointers = 60;
    static constexpr int inputPointerOffset = 30;
    /** The streaming console, whose render card carries a second stereo output pair. */
    static constexpr std::uint16_t streamingConsoleProductId = 0x55;
    static constexpr int reconfigureHoldMs = 1000;

    /** What the aggregate device works with; all but the driver are owned elsewhere and outlive it. */
    struct Services
    {
        AudioEngineParams& params;
        ApplicationSettings& settings;
        MixerInterface& mixer;
        DeviceInfoLookup deviceInfo;
        AudioIODevices& audioIODevices;
        SessionChannelSource& session;
        platform::audio::AudioSystem& audioSystem;
        /** The companion driver; null for none. */
        std::unique_ptr<platform::audio::VirtualDriver> virtualDriver;
        /** The ALSA name of a card's PCM; the hardware name when empty. */
        KsDeviceSet::PcmNamer pcmNamer = {};
        /** False: no clock thread; the owner drives clockPass (tests, benchmarks). */
        bool startClock = true;
        /** The sound server's cards, streamed through it; null when no server runs. */
        std::shared_ptr<platform::audio::PipeWireCards> serverCards = {};
        /** Without a server: asked every few seconds, off the message and audio threads, for one
            that started since; null: none is looked for. */
        std::function<platform::audio::AudioServerChoice()> findServer = {};
        /** Told on the message thread of a server findServer found, before the endpoints and cards
            come up on it: takes what the aggregate device does not use (the defaults, the
            connections). */
        std::function<void (platform::audio::AudioServerChoice&)> serverFound = {};
    };

    /** Builds the device set for the current settings and starts the clock. */
    explicit AggregateDevice (Services services);
    /** Stops the clock, the monitor output and the cards; gives the taken-over volumes back. */
    ~AggregateDevice() override;

    /** The clock loop. */
    void run() override;

    /** A new block size from the latency setting: the virtual endpoints reopened, the rings' periods
        and the published block size set, the device set rebuilt. */
    void setBlockSize (ApplicationSettings::LatencyType latency);
    /** The device set rebuilt for the named monitor output (empty: none). */
    void rebuildDeviceSet (const juce::String& outputDeviceName);

    /** One pass of the clock loop at time now (PerformanceCounter ticks). */
    BlockClock::Pass clockPass (std::int64_t now);

    /** The key by which the slot's device is found among the cards; empty for none. */
    juce::String deviceKeyForSlot (int slot) const;
    /** The key of the output device list's entry of exactly that name; empty for none. */
    juce::String outputEndpointKey (const juce::String& outputDeviceName) const;

    /** Read by the mixer: in its render (audio thread) or under the device-set lock. */
    const std::map<int, IOEntry>& getIOMap() const noexcept { return ioMap; }
    const std::map<int, std::vector<int>>& getSlotDuplicates() const noexcept { return slotDuplicates; }

    std::uint32_t getActiveMask() const noexcept { return activeMask.load(); }
    std::uint32_t getBlockSize() const noexcept { return blockSize.load(); }
    bool isReconfiguring() const noexcept { return reconfiguring.load(); }
    int getOpenDeviceCount() const noexcept { return openDeviceCount; }
    bool isUsb2OutPresent() const noexcept { return usb2OutPresent; }
    /** The slot whose own render card plays the monitor mix; -1 for none. */
    int getMonitorHereSlot() const noexcept { return monitorHereSlot; }
    const std::map<juce::String, float>& getSavedVolumes() const noexcept { return savedVolumes; }

    Fifo& getCaptureFifo (int slot) { return *captureFifos[static_cast<size_t> (slot)]; }
    Fifo& getRenderFifo (int slot) { return *renderFifos[static_cast<size_t> (slot)]; }
    KsDeviceSet& getKsDevices() noexcept { return *ksDevices; }
    VirtualDriverClient& getVirtualDriver() noexcept { return *virtualDriver; }
    juce::AudioDeviceManager& getAudioDeviceManager() noexcept { return *audioDeviceManager; }
    /** Rebuilds made because the sound server came back (message thread). */
    int getServerRebuilds() const noexcept;
    /** Whether the virtual endpoints opened with the current block size. */
    bool hasVirtualEndpoints() const noexcept { return virtualEndpointsOpen; }
    /** Blocks the mixer skipped since construction; each left silence on every output. Any thread. */
    std::uint32_t getSkippedRenders() const noexcept { return skippedRenders.load (std::memory_order_relaxed); }

    /** Held by every rebuild and by the clock around each tick: what a tick reads (the mixer's and
        the recorder's channel layout) changes only while it is held. Message thread. */
    juce::CriticalSection& getDeviceSetLock() noexcept { return deviceSetLock; }

    /** The virtual driver client's data callback (endpoint, channels, interleaved samples, count). */
    static void virtualEndpointCallback (void* context, int index, int channels, float* samples, int count);

private:
    /** A server that started after us: the owner hears of it, then the virtual endpoints, the cards
        and the monitor output move onto it, as after a server restart. */
    void adoptSoundServer (platform::audio::AudioServerChoice choice);
    void makeMonitorDeviceManager (std::shared_ptr<platform::audio::PipeWireCards> cards);

    void addIODevice (int id, int inputs, int outputs, std::uint32_t& mask, int tag);
    void rescanDevices (const juce::String& outputDeviceName, bool& monitorHandled);
    void addVirtualEndpoints();
    bool openMonitorDevice (const juce::String& outputDeviceName, int frames);
    void closeMonitorDevice();
    void takeOverVolume (const juce::String& key);
    std::optional<std::uint16_t> productIdOfSlot (int slot) const;
    int renderChannelsOf (const juce::String& key) const;

    bool tryTick (std::uint32_t frames);
    void driftControl (std::uint32_t frames, std::uint32_t mask);
    void mixTick (std::uint32_t frames, std::uint32_t mask);
    void onVirtualEndpoint (int index, int channels, float* samples, int count);
    void reportSkippedRenders();
    void paceByServer (std::uint32_t frames, bool reconfig);

    std::map<int, std::vector<int>> slotDuplicates;
    std::map<int, IOEntry> ioMap;
    int nextInputChannel = 0, nextOutputChannel = 0;

    AudioEngineParams& params;
    ApplicationSettings& settings;
    MixerInterface& mixer;
    DeviceInfoLookup deviceInfo;
    AudioIODevices& audioIODevices;
    SessionChannelSource& session;
    platform::audio::AudioSystem& audioSystem;
    KsDeviceSet::PcmNamer pcmNamer;
    std::function<void (platform::audio::AudioServerChoice&)> serverFound;

    std::vector<std::unique_ptr<Fifo>> captureFifos, renderFifos;
    int openDeviceCount = numDeviceSlots;
    std::atomic<std::uint32_t> activeMask { 0 };
    std::atomic<std::uint32_t> blockSize { 0 };
    std::atomic<bool> reconfiguring { false };     // set by setBlockSize, cleared by the clock
    std::atomic<std::uint32_t> reconfigureTime { 0 }; // juce::Time::getMillisecondCounter
    bool usb2OutPresent = false;
    int monitorHereSlot = -1;
    bool virtualEndpointsOpen = false;
    // The device channels' mixer inputs as the last rebuild saw them, for drift control on the clock.
    std::array<int, numDeviceSlots> slotMixerChannels {};

    juce::CriticalSection deviceSetLock;
    std::unique_ptr<juce::AudioDeviceManager> audioDeviceManager;
    std::unique_ptr<SingleDeviceCallback> singleDeviceCallback;
    std::unique_ptr<VirtualDriverClient> virtualDriver;
    /** The system's default endpoints at start: capture and render for the console role, then for
        the communications role; none where the audio system keeps no defaults. */
    std::array<std::optional<platform::audio::AudioEndpointInfo>, 4> savedDefaultEndpoints;
    std::map<juce::String, float> savedVolumes;
    std::unique_ptr<KsDeviceSet> ksDevices;
    std::unique_ptr<ServerWatch> serverWatch; // with server cards, or looking for a server

    // On a sound server the endpoints run on its graph clock: the clock's deadlines move so that the
    // Stream endpoint's ring (filled by each block, emptied by the server's cycles) stays at a fill
    // target, and the blocks keep the server's pace instead of drifting against it.
    bool pacedByServer = false;                        // under deviceSetLock
    std::atomic<std::uint32_t> streamCycles { 0 };     // the server's cycles of the Stream endpoint
    std::atomic<int> streamCycleFrames { 0 };          // frames of its last cycle
    std::atomic<int> pacedBlockFrames { 0 };           // the block, for the server's trims

    // The clock thread's own state.
    BlockClock clock;
    std::uint32_t pacedCycles = 0;
    int pacedIdleBlocks = 0;
    double pacedFill = -1.0, pacedIntegral = 0.0;
    std::int64_t pendingShift = 0;
    std::array<float*, numPointers> pointers {};
    std::array<float, SampleRing::capacity> discard {};
    std::array<float, SampleRing::capacity> silence {};   // what an input without samples reads; never written

    std::atomic<std::uint32_t> skippedRenders { 0 };   // counted by the clock
    std::uint32_t reportedSkips = 0;                   // message thread: the count last logged

    sigslot::scoped_connection latencyConnection;
    bool clockStarted = false;
    static constexpr int realtimePriority = 10;
    bool askRealtimeKit = false;   // written before the clock thread starts, read by it

    JUCE_DECLARE_NON_COPYABLE (AggregateDevice)
};
