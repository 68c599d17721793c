/*
 * Drives the small microphone by two routes: high-pass and input mute are numbered parameters
 * handled through the base class, while the identify light, level switch and level go out through
 * sendStatus() as 9-byte commands on report 2. The constructor ties each property to its send, and
 * attach() starts polling, sends a keep-alive and calls refresh(). That refresh fills the
 * properties with the echo guard raised, so the identify handler does not send what was only
 * stored.
 */
#include "LornicMini.h"

#include "EchoGuard.h"

#include <devices/SendHidCommand.h>
#include <hid/HidDevices.h>

#include <algorithm>
#include <array>

namespace
{
constexpr std::uint8_t highPassParameter = 1, inputMuteParameter = 8;
constexpr std::uint8_t statusReport = 2;
constexpr std::uint8_t identifyCommand = 0x4C, levelEnabledCommand = 0x44, levelCommand = 0x4D; // 'L', 'D', 'M'
constexpr std::uint8_t acknowledged = 0x41;
constexpr std::size_t statusSize = 9;
} // namespace

LornicMini::LornicMini (HidDevices& hub, int processingActive, int keepAliveMode)
    : UsbMicrophone (hub), pollMode (keepAliveMode)
{
    sendChanges (highPass, highPassParameter);
    identify.changed.connect ([this] (const bool& v)
    {
        if (! refreshing)
            sendIdentify (v);
    });
    sendInputMuteChanges (inputMute, inputMuteParameter);
    sendChanges (levelSetting, [this] (bool on) { sendLevelEnabled (on); }, [this] (std::uint8_t level) { sendLevel (level); });
    finishConstruction (processingActive);
}

LornicMini::~LornicMini()
{
    stopPolling();
}

bool LornicMini::sendStatus (std::initializer_list<std::uint8_t> payload, std::uint8_t* answer)
{
    const int deviceId = attachedDevice();
    const auto info = hidDevices.getDeviceInfo (deviceId);
    if (! info || info->productId != 21)
        return false;

    std::array<std::uint8_t, statusSize> request {}, reply {};
    // The command letter lands in byte 0 and unused bytes stay zero: the level query goes out as
    // 0x44 and eight zeros. A payload may hold at most 9 bytes, since the copy has no bound of its
    // own.
    std::copy (payload.begin(), payload.end(), request.begin());
    constexpr auto size = static_cast<std::uint8_t> (statusSize);
    if (sendHidCommand (statusReport, request[0], request.data(), size, reply.data(), size, deviceId, hidDevices, true,
                        statusReplyBudgetMs)
        != HidCommandResult::success)
        return false;
    // A completed exchange is not enough: byte 1 of the reply must also carry the acknowledgement,
    // otherwise answer stays untouched.
    if (reply[1] != acknowledged)
        return false;
    if (answer != nullptr)
        *answer = reply[2];
    return true;
}

bool LornicMini::sendIdentify (bool on) { return sendStatus ({ identifyCommand, static_cast<std::uint8_t> (on ? 1 : 0) }, nullptr); }

bool LornicMini::sendLevelEnabled (bool on)
{
    // Byte 1 tells a write from the query, which has 0 there: on goes out as 0x44, 1, 1, 1 and off
    // as 0x44, 1, 0, 0.
    const std::uint8_t v = on ? 1 : 0;
    return sendStatus ({ levelEnabledCommand, 1, v, v }, nullptr);
}

bool LornicMini::sendLevel (std::uint8_t level) { return sendStatus ({ levelCommand, level }, nullptr); }

bool LornicMini::queryLevelEnabled (bool& on)
{
    std::uint8_t answer = 0;
    if (! sendStatus ({ levelEnabledCommand, 0 }, &answer))
        return false;
    on = answer != 0;
    return true;
}

bool LornicMini::sendKeepAlive()
{
    bool ignored = false;
    return queryLevelEnabled (ignored);
}

void LornicMini::attach()
{
    if (pollMode != -1)
    {
        startPolling (tickIntervalMs);
        sendKeepAlive();
    }
    refresh();
}

void LornicMini::refresh()
{
    const EchoGuard guard (refreshing);
    std::uint8_t highPassByte = 0;
    bool on = false;
    // Both reads must succeed before a property is touched, so a failed one leaves all four as
    // they were.
    if (! getParameter (highPassParameter, highPassByte) || ! queryLevelEnabled (on))
        return;
    highPass.set (static_cast<HighPassFiltrable> (highPassByte));
    levelSetting.enabled.set (on);
    levelSetting.level.set (refreshedLevel);
    identify.set (false);
}

bool LornicMini::pollDevice (bool applyNow)
{
    // A failed keep-alive does not stop the poll; the mute read alone decides the result.
    if (pollMode != -1)
        sendKeepAlive();
    return pollInputMute (inputMute, inputMuteParameter, applyNow);
}
