#pragma once

#include "WirelessDevice.h"

#include <functional>

/** What every feature block of a wireless object shares: the owner whose HID channel carries its
    commands, the owner's refresh guard, the owner's weak reference for deferred applies, and the
    block's packet forms. A block is a base of its owner's class and lives exactly as long as it.

    Forms: direct [code, relayCode, data...]; relayed [relayCode, code, data...] (a transmitter reached
    through its receiver, relayCode = 13 + index); read [code, 1, relayCode], the value from reply byte 2. */
class WirelessFeatureBlock
{
public:
    struct Form
    {
        std::uint8_t code = 0;
        std::uint8_t relayCode = 0;
        bool relayed = false;
    };

protected:
    WirelessFeatureBlock (WirelessDevice& owner, Form form);
    ~WirelessFeatureBlock() = default;

    /** True while the owner writes values read from the device; senders then do nothing. */
    bool isGuarded() const { return *guard; }

    /** data in the block's form, with code in place of the configured one. */
    bool sendData (std::uint8_t code, const std::uint8_t* data, int count);
    bool sendByte (std::uint8_t value) { return sendData (form.code, &value, 1); }
    /** The read form with this code; count bytes into out. */
    bool readData (std::uint8_t code, std::uint8_t* out, int count);

    /** Runs apply now when synchronous; otherwise posts it to the message thread, where it runs only
        while the owner lives. */
    void applyNowOrLater (bool synchronous, std::function<void()> apply);

    /** The apply of a value read from the device: dropped whole when pendingChange was set (a local
        change went out after the read), else setValues runs under the guard. Now or posted, as above. */
    void applyRead (bool synchronous, std::atomic<bool>& pendingChange, std::function<void()> setValues);

    WirelessDevice& owner;
    bool* const guard;
    const Form form;
    const juce::WeakReference<WirelessDevice> ownerRef;

private:
    JUCE_DECLARE_NON_COPYABLE (WirelessFeatureBlock)
};
