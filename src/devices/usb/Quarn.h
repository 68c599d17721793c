#pragma once

#include "UsbMicrophone.h"

#include <devices/HighPassFiltrable.h>
#include <devices/LevelSetting.h>

/** The device object of the microphone whose switches can all be changed on the microphone itself
    (product 26): they are polled every 500 ms. Any local change drops the next poll's values, since
    that poll may have read the device before the change reached it. */
class Quarn : public UsbMicrophone
{
public:
    static constexpr int tickIntervalMs = 500;

    /** pollMode -1: no keep-alive; otherwise its low byte is the keep-alive value. */
    Quarn (HidDevices& hub, int processingActive, int pollMode);
    ~Quarn() override;

    LocalProperty<bool> pad { false };
    LocalProperty<HighPassFiltrable> highPass {};
    LocalProperty<bool> hfBoost { false };
    LocalProperty<bool> param6Switch { false };
    LevelSetting levelSetting;
    LocalProperty<bool> param5Switch { false }; // the identify switch of the device tile

    /** A set of anything but the keep-alive marks the next poll as stale. */
    bool setParameter (std::uint8_t id, std::uint8_t value) override;
    bool sendKeepAlive();
    void refresh();
    bool pollDevice (bool applyNow);

private:
    bool attachesTo (std::uint16_t productId) const override { return productId == 26; }
    void attach() override;
    void tick() override { pollDevice (false); }
    void applyPolledValues (std::uint8_t padByte, std::uint8_t highPassByte, std::uint8_t switchByte, std::uint8_t boostByte);

    const int pollMode;
    std::atomic<bool> localChangePending { false }; // set by a local change on any thread; drop the next poll
};
