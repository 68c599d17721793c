/*
 * Turns a block's codes and data into exchanges through the owner, and brings read values back
 * into the block's properties. Exchanges run at once on the calling thread; applies may be posted.
 */
#include "WirelessFeatureBlock.h"

#include <juce_events/juce_events.h>

WirelessFeatureBlock::WirelessFeatureBlock (WirelessDevice& o, Form f)
    : owner (o), guard (&o.refreshGuard), form (f), ownerRef (o.getWeakReference())
{
}

bool WirelessFeatureBlock::sendData (std::uint8_t code, const std::uint8_t* data, int count)
{
    // The first code leads the packet, so a relayed block swaps the two: code 23 behind relay code
    // 14 goes out as [14, 23, data...].
    return form.relayed ? owner.sendSetCommand (form.relayCode, data, count, code)
                        : owner.sendSetCommand (code, data, count, form.relayCode);
}

bool WirelessFeatureBlock::readData (std::uint8_t code, std::uint8_t* out, int count)
{
    return owner.sendGetCommand (code, out, count, form.relayCode);
}

void WirelessFeatureBlock::applyNowOrLater (bool synchronous, std::function<void()> apply)
{
    if (synchronous)
    {
        apply();
        return;
    }
    juce::MessageManager::callAsync ([ref = ownerRef, task = std::move (apply)]
    {
        // Tested when the task runs, not when it is posted: the block dies with its owner, and the
        // task may hold a pointer to the block.
        if (ref.get() != nullptr)
            task();
    });
}

void WirelessFeatureBlock::applyRead (bool synchronous, std::atomic<bool>& pendingChange, std::function<void()> setValues)
{
    applyNowOrLater (synchronous, [this, &pendingChange, set = std::move (setValues)]
    {
        // Testing also clears the flag, so a local change costs one read and the following one is
        // applied.
        if (pendingChange.exchange (false))
            return;
        const WirelessDevice::GuardScope scope (*guard);
        set();
    });
}
