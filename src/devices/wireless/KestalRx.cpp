/*
 * Keeps a receiver's settings and the object's properties in step. Handlers connected in the
 * constructor turn property changes into commands, while refresh reads the device and stores the
 * answers under refreshGuard, which sendSetting and sendCurrentFrame check so that a value just
 * read is not sent back. A second flag, routingApplying, breaks the loop between routing, the
 * safety channel and command 6, which are linked in both directions. Frame rate, flag and value
 * share one five-byte command, so a change of one sends all three.
 */
#include "KestalRx.h"

namespace
{
constexpr std::uint8_t command6 = 6;
constexpr std::uint8_t buttonCodeA = 10;
constexpr std::uint8_t buttonCodeB = 19;
constexpr std::uint8_t command36 = 36;
constexpr std::uint8_t highPassCode = 37;
constexpr std::uint8_t command39 = 39;
constexpr std::uint8_t frameCommand = 40;
constexpr std::uint8_t enableBit = 0x80;

// The index is the FrameRate and the entry its device code, so the order matters: rate 3 is sent
// as 12, and a 12 read back is rate 3. The codes stay below 0x80, which leaves bit 7 free for the
// frame flag.
constexpr std::uint8_t frameCodes[] { 8, 0, 2, 12, 14, 6 };

constexpr int safetyRouting = 2;
constexpr int firstBitRouting = 3;
constexpr int lastBitRouting = 10;
} // namespace

KestalRx::KestalRx (HidDevices& registry, bool hc, bool v)
    : WirelessRxDevice (registry, hc),
      WirelessPairing (this),
      WirelessBackLight (this),
      WirelessGainAssist (this, 21),
      WirelessSafetyChannel (this),
      WirelessChargeCase (this),
      variant (v)
{
    WirelessGainMode::convertOnModeChange = false;

    buttonConnection = buttonMode.changed.connect ([this] (WirelessDevice::ButtonModeType m)
    {
        // Mode 1 sends 1 and 0, mode 3 sends 0 and 1, and other modes send 0 to both codes, so the
        // codes are never both set from here.
        const int chosen = static_cast<int> (m);
        sendSetting (buttonCodeA, chosen == 1 ? 1 : 0);
        sendSetting (buttonCodeB, chosen == 3 ? 1 : 0);
    });
    routingConnection = routing.changed.connect ([this] (RoutingType r) { routingChanged (r); });
    enableConnection = command39Enabled.changed.connect ([this] (bool on) { command39EnabledChanged (on); });
    frameRateConnection = frameRate.changed.connect ([this] (FrameRate) { sendCurrentFrame(); });
    frameFlagConnection = frameFlag.changed.connect ([this] (bool) { sendCurrentFrame(); });
    frameValueConnection = frameValue.changed.connect ([this] (std::uint32_t) { sendCurrentFrame(); });
    command36Connection = command36Flag.changed.connect ([this] (bool on) { sendSetting (command36, on ? 1 : 0); });
    highPassConnection = highPass.changed.connect ([this] (HighPassFiltrable h) { sendSetting (highPassCode, static_cast<std::uint8_t> (h)); });
    zeroFrameConnection = zeroFrameRequested.connect ([this] { sendFrame (frameRate.get(), false, 0); });
    command39Connection = command39Value.changed.connect ([this] (std::uint8_t value)
    {
        // The enable bit is added only on the way out: a stored 0x04 is sent as 0x84, while 0
        // stays 0 and so goes out disabled.
        sendSetting (command39, value == 0 ? 0 : static_cast<std::uint8_t> (value | enableBit));
    });

    // A change of command 6 or of the safety channel from outside moves the routing with it.
    command6Connection = command6Value.changed.connect ([this] (unsigned char value)
    {
        // With the safety channel off, command 6 changing to 4 gives routing 4; with it on,
        // routing is 2 whatever command 6 says.
        if (! routingApplying)
            routing = RoutingType { WirelessSafetyChannel::value.get() == 1 ? safetyRouting : value };
    });
    safetyConnection = WirelessSafetyChannel::value.changed.connect ([this] (std::uint8_t value)
    {
        if (! routingApplying)
            routing = RoutingType { value == 1 ? safetyRouting : command6Value.get() };
    });
    chargeCaseConnection = present.changed.connect ([this] (bool isPresent) { transmittersSuspended = isPresent; });
}

KestalRx::~KestalRx()
{
    stopPolling();
}

std::optional<std::uint8_t> KestalRx::frameCode (FrameRate rate)
{
    // The enum can hold any 32-bit integer, so the index is checked against both ends of the table
    // before it is used.
    const auto index = static_cast<int> (rate);
    if (index < 0 || index >= static_cast<int> (std::size (frameCodes)))
        return std::nullopt;
    return frameCodes[index];
}

std::optional<KestalRx::FrameRate> KestalRx::frameRateOfCode (std::uint8_t deviceCode)
{
    for (int i = 0; i < static_cast<int> (std::size (frameCodes)); ++i)
        if (frameCodes[i] == deviceCode)
            return FrameRate { i };
    return std::nullopt;
}

bool KestalRx::sendFrame (FrameRate rate, bool flag, std::uint32_t value)
{
    const auto deviceCode = frameCode (rate);
    if (! deviceCode)
        return false;
    // Rate 3 with the flag set and value 0x01020304 becomes 8C 04 03 02 01: code 12 with bit 7
    // added, then the value, lowest byte first.
    const std::uint8_t data[] { static_cast<std::uint8_t> (*deviceCode | (flag ? enableBit : 0)), static_cast<std::uint8_t> (value),
                                static_cast<std::uint8_t> (value >> 8), static_cast<std::uint8_t> (value >> 16),
                                static_cast<std::uint8_t> (value >> 24) };
    return sendSetCommand (frameCommand, data, 5, 0);
}

void KestalRx::sendCurrentFrame()
{
    // The guard is checked here and not in sendFrame, so that a zero frame request still goes out
    // during a refresh.
    if (! refreshGuard)
        sendFrame (frameRate.get(), frameFlag.get(), frameValue.get());
}

void KestalRx::sendSetting (std::uint8_t command, std::uint8_t value)
{
    if (! refreshGuard)
        sendSetCommand (command, &value, 1, 0);
}

void KestalRx::routingChanged (RoutingType r)
{
    if (refreshGuard)
        return;

    const int value = static_cast<int> (r);
    // Routing 5 adds bit 2 (0x04). Bits set by earlier routings remain, because the new one is
    // ORed in. The range check keeps the shift within 0 to 7, the width of the byte.
    if (value >= firstBitRouting && value <= lastBitRouting)
        command39Value = static_cast<std::uint8_t> (command39Value.get() | (1u << (value - firstBitRouting)));

    // The two assignments below run handlers that would set the routing again. Going from 2 to 5,
    // the safety channel drops to 0 while command 6 still holds 1, so without this flag the
    // routing would fall back to 1 halfway through.
    const GuardScope applying (routingApplying);
    WirelessSafetyChannel::value = value == safetyRouting ? 1 : 0;
    command6Value = static_cast<unsigned char> (value == safetyRouting ? 1 : value);
}

void KestalRx::command39EnabledChanged (bool enabled)
{
    // Runs under the refresh guard too: the byte is read again, and only the sends below look at it.
    std::uint8_t byte = 0;
    // Starting from the device's byte keeps the routing bits it already has when only the enable
    // bit is added. If the read fails, command39Value is left alone.
    if (sendGetCommand (command39, &byte, 1, 0))
    {
        if (enabled)
        {
            byte = static_cast<std::uint8_t> (byte | enableBit);
            // refresh sets command39Enabled before it stores the frame settings it has read, and
            // sendFrame ignores the guard, so sending at that point would write the old frame back
            // to the device.
            if (! refreshInProgress)
                sendFrame (frameRate.get(), frameFlag.get(), frameValue.get());
        }
        else
        {
            byte = 0;
        }
        command39Value = byte;
    }

    // Routings 3 to 10 depend on the byte just disabled, so they fall back to 1; routings 0 to 2
    // do not use it and stay.
    if (! enabled && static_cast<int> (routing.get()) >= firstBitRouting)
        routing = RoutingType { 1 };
}

bool KestalRx::poll (bool synchronous)
{
    return WirelessRxDevice::poll (synchronous) && WirelessSafetyChannel::poll (synchronous) && WirelessPairing::poll (synchronous)
           && WirelessBackLight::poll (synchronous) && WirelessGainAssist::poll (synchronous)
           && WirelessChargeCase::poll (synchronous);
}

void KestalRx::refresh()
{
    if (getRole() == Role::None)
        return;

    refreshInProgress = true;
    WirelessRxDevice::refresh();
    WirelessSafetyChannel::refresh();

    if (hostControlled)
    {
        // The host takes the routing over: with the guard down, so each of these reaches the device.
        WirelessSafetyChannel::value = 0;
        const std::uint8_t zero = 0;
        sendSetCommand (command6, &zero, 1, 0);
        outputGainMode = WirelessDevice::OutputGainMode { 3 };
    }

    // From here on the properties are filled from the device, and the guard keeps their handlers
    // from sending the same values back. It has to come after the host-controlled block, whose
    // changes must be sent.
    const GuardScope scope (refreshGuard);
    if (! hostControlled)
        routing = RoutingType { WirelessSafetyChannel::value.get() == 1 ? safetyRouting : command6Value.get() };

    // All four replies are collected before the properties below are set, so one failed read
    // leaves those as they were.
    std::uint8_t a = 0, b = 0, flag36 = 0, hpf = 0;
    if (! sendGetCommand (buttonCodeA, &a, 1, 0) || ! sendGetCommand (buttonCodeB, &b, 1, 0)
        || ! sendGetCommand (command36, &flag36, 1, 0) || ! sendGetCommand (highPassCode, &hpf, 1, 0))
        return;

    // Without a usable reply the frame settings stay as they are.
    auto rate = frameRate.get();
    auto flag = frameFlag.get();
    auto value = frameValue.get();
    std::uint8_t frame[5] {};
    if (sendGetCommand (frameCommand, frame, 5, 0))
    {
        // Bit 7 is the flag and has to be masked off before the lookup: 0x8C gives code 12, so
        // rate 3 with the flag set. An unknown code keeps rate, flag and value together as they
        // were.
        if (const auto known = frameRateOfCode (static_cast<std::uint8_t> (frame[0] & 0x7F)))
        {
            rate = *known;
            flag = (frame[0] & enableBit) != 0;
            value = static_cast<std::uint32_t> (frame[1]) | static_cast<std::uint32_t> (frame[2]) << 8
                    | static_cast<std::uint32_t> (frame[3]) << 16 | static_cast<std::uint32_t> (frame[4]) << 24;
        }
    }
    else if (! variant)
    {
        return;
    }

    std::uint8_t byte39 = 0;
    if (! sendGetCommand (command39, &byte39, 1, 0) && ! variant)
        return;

    // Code 19 is looked at first, so mode 3 wins should the device report 1 for both codes.
    buttonMode.set (WirelessDevice::ButtonModeType { b == 1 ? 3 : a == 1 ? 1 : 0 });
    command39Enabled.set ((byte39 & enableBit) != 0);
    frameRate.set (rate);
    frameFlag.set (flag);
    frameValue.set (value);
    // This follows command39Enabled because that property's handler writes command39Value too; set
    // last, the byte read above is the one that stays.
    command39Value.set (byte39);
    command36Flag.set (flag36 == 1);
    highPass.set (HighPassFiltrable { hpf });
    refreshInProgress = false;
}
