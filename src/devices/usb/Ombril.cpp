/*
 * Writes the high-pass as parameter 1 and polls parameter 78 into a flag. Attaching activates the
 * enhancers before polling starts and the high-pass is read; detaching deactivates them. The
 * high-pass handler stays quiet while refresh() holds the echo guard.
 */
#include "Ombril.h"

#include "EchoGuard.h"
#include "UsbMicParameters.h"

#include <devices/SendHidCommand.h>

#include <array>

namespace
{
constexpr std::uint8_t highPassParameter = 1;
constexpr std::uint8_t flagParameter = 78;
constexpr std::uint8_t flagReport = 2;
} // namespace

Ombril::Ombril (HidDevices& hub, int processingActive)
    : UsbMicrophone (hub), enhancers (hub, &targetDeviceId, &ostrelFxSettings, &ostrelFx, 0)
{
    highPass.changed.connect ([this] (const HighPassFiltrable& v)
    {
        if (! refreshing)
            setParameter (highPassParameter, static_cast<std::uint8_t> (v));
    });
    finishConstruction (processingActive);
}

Ombril::~Ombril()
{
    stopPolling();
}

bool Ombril::queryParam78 (std::uint8_t& value)
{
    constexpr auto size = static_cast<std::uint8_t> (UsbMicParameters::payloadSize);
    // Byte 0 repeats the parameter number that is also passed as an argument, byte 1 is 1, and the
    // rest is zero.
    std::array<std::uint8_t, UsbMicParameters::payloadSize> request { flagParameter, 1 }, reply {};
    if (sendHidCommand (flagReport, flagParameter, request.data(), size, reply.data(), size, attachedDevice(), hidDevices,
                        true, UsbMicParameters::replyBudgetMs)
        != HidCommandResult::success)
        return false;
    const auto answer = acknowledgedParameterValue (reply.data(), reply.size());
    if (! answer)
        return false;
    // Reached only with an acknowledged answer, so a caller's value survives a failure.
    value = *answer;
    return true;
}

void Ombril::attach()
{
    enhancers.active.set (true);
    startPolling (tickIntervalMs);
    refresh();
}

void Ombril::detach()
{
    enhancers.active.set (false);
}

void Ombril::refresh()
{
    const EchoGuard guard (refreshing);
    std::uint8_t value = 0;
    if (getParameter (highPassParameter, value))
        highPass.set (static_cast<HighPassFiltrable> (value));
}

void Ombril::tick()
{
    std::uint8_t value = 0;
    const bool answered = queryParam78 (value);
    // A missing answer clears the flag just as any value other than 1 does. The outcome is
    // captured by value because the lambda may run after tick() has returned.
    applyOnMessageThread<Ombril> (getWeakReference(), false,
                                  [set = answered && value == 1] (Ombril& self) { self.param78Flag.set (set); });
}
