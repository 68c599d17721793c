#pragma once

#include "UsbMicrophone.h"

#include <devices/HighPassFiltrable.h>
#include <devices/LevelSetting.h>

/** The device object of the larger microphone of the pair (product 53): its level is polled every
    100 ms and applied without an echo guard, and its level is written only when the host may. */
class LornicPlus : public UsbMicrophone
{
public:
    static constexpr int tickIntervalMs = 100;

    /** pollMode -1: no timer; otherwise its low byte is the keep-alive value. levelWritable: the level
        (parameter 4) is written. */
    LornicPlus (HidDevices& hub, int processingActive, int pollMode, bool levelWritable);
    ~LornicPlus() override;

    LocalProperty<bool> hfBoost { false };
    LocalProperty<bool> param5Switch { false };
    LocalProperty<HighPassFiltrable> highPass {};
    LevelSetting levelSetting;
    sigslot::signal_base<sigslot::detail::null_mutex> param10Trigger; // each emission sends parameter 10

    bool sendKeepAlive();
    void refresh();
    bool pollDevice (bool applyNow);

private:
    bool attachesTo (std::uint16_t productId) const override { return productId == 53; }
    void attach() override;
    void tick() override { pollDevice (false); }

    const int pollMode;
    const bool levelWritable;
};
