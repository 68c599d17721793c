#pragma once

#include <devices/records/WirelessDeviceTypes.h>

#include <devices/records/CommsTargeteable.h>
#include <devices/WirelessPackets.h>
#include <firmware/catalogue/FirmwareVersion.h>
#include <hid/HidDevices.h>

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

/** The common base of the wireless transmitter and receiver objects. The device session points it at a
    HID device (targetDeviceId) and sets `active`; it then reads the device once (its refresh), polls it
    every 500 ms on its own timer thread while active, and sends every local change of its observables
    as one wireless command. Values read from the device are written under the refresh guard, which keeps
    them from being sent back.

    Threads: observables, the guard, the target and activity changes and the senders belong to the
    message thread; the poll runs its exchanges on the timer thread and posts the values back. The poll
    reads the target only through an atomic snapshot, written while the timer is stopped. Derived
    classes stop the timer first in their destructors (stopPolling), before any of their members go. */
class WirelessDevice : public CommsTargeteable, public WirelessDeviceTypes, private juce::HighResolutionTimer
{
public:
    enum class Role
    {
        Receiver = 0,
        Transmitter = 1,
        None = 2
    };

    static constexpr int pollIntervalMs = 500;
    /** Until the first target chooses it, the packet size is the long one. */
    static constexpr int initialPacketSize = WirelessPackets::longPacketSize;

    explicit WirelessDevice (HidDevices& registry);
    ~WirelessDevice() override;

    LocalProperty<bool> active { false };                 // polling wanted
    LocalProperty<juce::String> name;                     // command 3
    LocalProperty<unsigned char> batteryLevel { 0 };      // command 0; reported only
    LocalProperty<std::uint32_t> command1Value { 0 };     // command 1, 32 bits
    LocalProperty<bool> modeFlag { false };               // read with 'B', written with 'Y' / 'N'

    /** Reads battery level and command-1 value; synchronous applies them now, otherwise on the message
        thread. False when the device is absent or neither read succeeded. */
    virtual bool poll (bool synchronous);
    /** Full read of the device under the guard. */
    virtual void refresh();
    /** 27 when shortPackets, else 36; stored and returned. */
    virtual int setShortPackets (bool shortPackets);
    /** Whether a device with this firmware speaks 27-byte packets; models with older firmware override. */
    virtual bool usesShortPackets (FirmwareVersion firmware) const;
    virtual void sendName (const juce::String& newName);
    virtual void sendCommand1Value (std::uint32_t value);
    virtual void sendModeFlag (bool on);

    /** Receiver or Transmitter for the maker's (or the second vendor's) wireless products; None for
        anything else and for an absent device. */
    static Role deviceRole (HidDevices& registry, int deviceId);

    // The packet senders with this object's registry, target and packet size; any thread.
    bool sendSetCommand (std::uint8_t command, const std::uint8_t* data, int count, std::uint8_t sub);
    bool sendGetCommand (std::uint8_t command, std::uint8_t* out, int count, std::uint8_t sub);
    bool writeName (const juce::String& newName, std::uint8_t command);
    bool readName (juce::String& nameRead, std::uint8_t command);
    bool exchangeRaw (const std::uint8_t* payload, std::uint32_t timeoutMs, std::uint8_t* reply);
    bool exchangeReport1 (const WirelessPackets::ControlPayload& payload, WirelessPackets::ControlPayload& reply);

    /** The device the exchanges go to; any thread. */
    int getExchangeTarget() const { return exchangeTarget.load(); }
    /** 27 or 36; any thread. */
    int getPacketSize() const { return packetSize.load(); }
    Role getRole() const { return role; }
    HidDevices& getRegistry() const { return hidDevices; }
    bool isPolling() const { return isTimerRunning(); }

    /** The refresh guard: while set, observable changes are not sent. Message thread; feature blocks
        hold a pointer to it. */
    bool refreshGuard = false;

    /** Sets a guard flag for its life and restores the previous state, so guarded sections nest. */
    class GuardScope
    {
    public:
        explicit GuardScope (bool& g) : guard (g), saved (g) { guard = true; }
        ~GuardScope() { guard = saved; }

    private:
        bool& guard;
        const bool saved;
        JUCE_DECLARE_NON_COPYABLE (GuardScope)
    };

    /** Copied by the closures that polls post; they do nothing once the object is gone. Taken on the
        message thread in the constructor; other threads only copy it. */
    const juce::WeakReference<WirelessDevice>& getWeakReference() const { return weakThis; }

protected:
    /** Stops the timer and waits for a running poll; the first step of every destructor. */
    void stopPolling() { stopTimer(); }

    /** Whether the object has refreshed since its last target change. Message thread. */
    bool hasRefreshed() const { return refreshed; }

    /** Runs task on the message thread once delayMs have passed on the steady clock, unless this object
        is gone by then. Message thread. */
    void runAfter (int delayMs, std::function<void()> task);

private:
    void hiResTimerCallback() override;
    void targetChanged (int deviceId);
    void activityChanged (bool isActive);

    // Message thread.
    Role role = Role::None;
    bool refreshed = false;
    HidDevices::DeviceHandle handle;

    // Written on the message thread while the timer is stopped; read by the poll and the senders.
    std::atomic<int> exchangeTarget { -1 };
    std::atomic<int> packetSize { initialPacketSize };

    sigslot::scoped_connection targetConnection, activeConnection, nameConnection, command1Connection,
        modeFlagConnection;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WirelessDevice)
    const juce::WeakReference<WirelessDevice> weakThis { this };

    JUCE_DECLARE_NON_COPYABLE (WirelessDevice)
};
