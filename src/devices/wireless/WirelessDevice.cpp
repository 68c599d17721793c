/*
 * Keeps a set of observables in step with one wireless HID device. Choosing a target stops the
 * timer, works out the role, acquires a handle and picks the packet size; the activity step then
 * refreshes once and starts or stops the periodic poll. Values read are written to the observables
 * under the refresh guard, while local changes outside it go out as commands. Exchanges take the
 * target and packet size from atomics shared by both threads, so these must be set before the
 * refresh.
 */
#include "WirelessDevice.h"

#include <firmware/catalogue/WirelessControlCommands.h>
#include <hid/HidProductFamily.h>

#include <BuildSettings.h>

#include <juce_events/juce_events.h>

#include <chrono>

namespace
{
constexpr std::uint8_t batteryCommand = 0;
constexpr std::uint8_t command1 = 1;
constexpr std::uint8_t nameCommand = 3;

// The three tests build on this one: products 105 and 106 read nothing, 125 and 129 only the
// battery, and 112 the battery, name and mode but not the command-1 value.
bool readsBattery (std::uint16_t productId)
{
    return isWirelessProductId (productId) && productId != 105 && productId != 106;
}

bool readsCommand1 (std::uint16_t productId)
{
    return readsBattery (productId) && productId != 112 && productId != 125 && productId != 129;
}

bool readsNameAndMode (std::uint16_t productId)
{
    return readsBattery (productId) && productId != 125 && productId != 129;
}

using Clock = std::chrono::steady_clock;

// The message loop's timers may fire a little early: the steady clock decides when the time is up.
void runWhenDue (juce::WeakReference<WirelessDevice> weak, Clock::time_point due, std::function<void()> task)
{
    if (weak.get() == nullptr)
        return;
    // Rounded up so that 0.4 ms still to go counts as 1 and is waited for again; rounding down
    // would give 0 and run the task early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds> (due - Clock::now()).count();
    if (left > 0)
    {
        juce::Timer::callAfterDelay (static_cast<int> (left), [weak, due, t = std::move (task)]() mutable
        {
            runWhenDue (weak, due, std::move (t));
        });
        return;
    }
    task();
}
} // namespace

WirelessDevice::WirelessDevice (HidDevices& registry) : CommsTargeteable (registry)
{
    targetConnection = targetDeviceId.changed.connect ([this] (int id) { targetChanged (id); });
    activeConnection = active.changed.connect ([this] (bool isActive) { activityChanged (isActive); });
    nameConnection = name.changed.connect ([this] (const juce::String& text) { sendName (text); });
    command1Connection = command1Value.changed.connect ([this] (std::uint32_t value) { sendCommand1Value (value); });
    modeFlagConnection = modeFlag.changed.connect ([this] (bool on) { sendModeFlag (on); });
}

WirelessDevice::~WirelessDevice()
{
    // No poll may be running when the handle is released.
    stopPolling();
    handle.reset();
}

WirelessDevice::Role WirelessDevice::deviceRole (HidDevices& registry, int deviceId)
{
    const auto info = registry.getDeviceInfo (deviceId);
    if (! info || (info->vendorId != BuildSettings::makerVendorId && info->vendorId != BuildSettings::secondVendorId))
        return Role::None;
    if (isWirelessRxProductId (info->productId))
        return Role::Receiver;
    if (isWirelessTxProductId (info->productId))
        return Role::Transmitter;
    return Role::None;
}

void WirelessDevice::targetChanged (int deviceId)
{
    // The poll thread must not run while the target, the handle and the packet size change.
    stopPolling();

    role = deviceRole (hidDevices, deviceId);
    // The old handle is given up even when the new target has no role, so the previous device is
    // not held on to.
    handle.reset();
    exchangeTarget = deviceId;

    if (role != Role::None)
    {
        handle = HidDevices::acquire (hidDevices, deviceId);
        if (const auto info = hidDevices.getDeviceInfo (deviceId))
        {
            const auto& v = info->firmwareVersion;
            // This choice must precede activityChanged, whose refresh already exchanges packets of
            // this size.
            setShortPackets (usesShortPackets ({ v[0], v[1], v[2] }));
        }
    }

    // Clearing this makes activityChanged read a new target that has a role once, even while
    // inactive.
    refreshed = false;
    activityChanged (active.get());
}

void WirelessDevice::activityChanged (bool isActive)
{
    if (role != Role::None && ! refreshed)
    {
        refresh();
        // Set whatever the refresh achieved: toggling active does not repeat a failed read, only a
        // target change does.
        refreshed = true;
    }

    if (isActive && role != Role::None)
        startTimer (pollIntervalMs);
    else
        stopPolling();
}

void WirelessDevice::runAfter (int delayMs, std::function<void()> task)
{
    // The due time is fixed once, so a re-armed timer waits only for the remainder: with 100 ms
    // asked and a timer firing at 98, the next wait is about 2 ms.
    runWhenDue (weakThis, Clock::now() + std::chrono::milliseconds (delayMs), std::move (task));
}

void WirelessDevice::hiResTimerCallback()
{
    poll (false);
}

bool WirelessDevice::poll (bool synchronous)
{
    const auto info = hidDevices.getDeviceInfo (getExchangeTarget());
    if (! info)
        return false;

    std::uint8_t battery = 0;
    std::uint8_t value[4] {};
    const bool batteryRead = readsBattery (info->productId) && sendGetCommand (batteryCommand, &battery, 1, 0);
    const bool valueRead = readsCommand1 (info->productId) && sendGetCommand (command1, value, 4, 0);
    // One successful read is enough, so a product without command 1 still polls successfully on
    // its battery alone.
    if (! batteryRead && ! valueRead)
        return false;

    const auto word = static_cast<std::uint32_t> (value[0]) | static_cast<std::uint32_t> (value[1]) << 8
                      | static_cast<std::uint32_t> (value[2]) << 16 | static_cast<std::uint32_t> (value[3]) << 24;
    auto apply = [weak = weakThis, batteryRead, valueRead, battery, word]
    {
        auto* self = weak.get();
        if (self == nullptr)
            return;
        // Raised inside the closure rather than around the poll, because a posted closure runs
        // later on the message thread, where setting command1Value would otherwise send it back.
        const GuardScope guard (self->refreshGuard);
        // A value whose read failed keeps its previous content; the zeros in the locals are not
        // applied.
        if (batteryRead)
            self->batteryLevel.set (battery);
        if (valueRead)
            self->command1Value.set (word);
    };

    if (synchronous)
        apply();
    else
        juce::MessageManager::callAsync (std::move (apply));
    return true;
}

void WirelessDevice::refresh()
{
    if (role == Role::None)
        return;

    const GuardScope guard (refreshGuard);
    // The result is ignored, so name and mode are still tried when neither value could be read.
    // The call is virtual: a derived poll's extra reads happen here too.
    poll (true);

    const auto info = hidDevices.getDeviceInfo (getExchangeTarget());
    if (! info || ! readsNameAndMode (info->productId))
        return;

    juce::String nameRead;
    if (readName (nameRead, nameCommand))
        name.set (nameRead);

    std::uint8_t mode = 0;
    // Asked for even when the name read failed; a failure here keeps the old flag, and a reply
    // other than 1 counts as off.
    if (sendWirelessQueryB (getExchangeTarget(), mode, hidDevices))
        modeFlag.set (mode == 1);
}

int WirelessDevice::setShortPackets (bool shortPackets)
{
    packetSize = shortPackets ? WirelessPackets::shortPacketSize : WirelessPackets::longPacketSize;
    return packetSize.load();
}

bool WirelessDevice::usesShortPackets (FirmwareVersion) const
{
    return false;
}

void WirelessDevice::sendName (const juce::String& newName)
{
    if (! refreshGuard)
        writeName (newName, nameCommand);
}

void WirelessDevice::sendCommand1Value (std::uint32_t value)
{
    if (refreshGuard)
        return;
    // Lowest byte first, matching how poll reassembles the word: 0x01020304 goes out as 04 03 02
    // 01.
    const std::uint8_t bytes[4] { static_cast<std::uint8_t> (value), static_cast<std::uint8_t> (value >> 8),
                                  static_cast<std::uint8_t> (value >> 16), static_cast<std::uint8_t> (value >> 24) };
    sendSetCommand (command1, bytes, 4, 0);
}

void WirelessDevice::sendModeFlag (bool on)
{
    // Byte 1 = 1: a change made through this object.
    if (! refreshGuard)
        sendWirelessModeCommand (getExchangeTarget(), hidDevices, on, false);
}

// The refresh guard is not consulted here; handlers that react to an observable must test it
// before calling.
bool WirelessDevice::sendSetCommand (std::uint8_t command, const std::uint8_t* data, int count, std::uint8_t sub)
{
    return sendWirelessSetCommand (hidDevices, getExchangeTarget(), getPacketSize(), command, data, count, sub);
}

bool WirelessDevice::sendGetCommand (std::uint8_t command, std::uint8_t* out, int count, std::uint8_t sub)
{
    return sendWirelessGetCommand (hidDevices, getExchangeTarget(), getPacketSize(), command, out, count, sub);
}

bool WirelessDevice::writeName (const juce::String& newName, std::uint8_t command)
{
    return writeWirelessName (hidDevices, getExchangeTarget(), getPacketSize(), newName, command);
}

bool WirelessDevice::readName (juce::String& nameRead, std::uint8_t command)
{
    return readWirelessName (hidDevices, getExchangeTarget(), getPacketSize(), nameRead, command);
}

bool WirelessDevice::exchangeRaw (const std::uint8_t* payload, std::uint32_t timeoutMs, std::uint8_t* reply)
{
    return exchangeWirelessRaw (hidDevices, getExchangeTarget(), getPacketSize(), payload, timeoutMs, reply);
}

// Passes no packet size, so the choice between 27 and 36 bytes plays no part in this exchange.
bool WirelessDevice::exchangeReport1 (const WirelessPackets::ControlPayload& payload,
                                      WirelessPackets::ControlPayload& reply)
{
    return exchangeWirelessReport1 (hidDevices, getExchangeTarget(), payload, reply);
}
