#pragma once

#include "UsbMicrophone.h"

#include <devices/HighPassFiltrable.h>
#include <devices/LevelSetting.h>

/** The device object of the microphone with a pad (product 28): its timer only keeps it alive, once a
    second, and only while polling. */
class Sobrin : public UsbMicrophone
{
public:
    static constexpr int tickIntervalMs = 1000;

    /** pollMode -1: no timer and no keep-alive; otherwise its low byte is the keep-alive value. */
    Sobrin (HidDevices& hub, int processingActive, int pollMode);
    ~Sobrin() override;

    LocalProperty<bool> pad { false };
    LocalProperty<HighPassFiltrable> highPass {};
    LocalProperty<bool> hfBoost { false };
    LevelSetting levelSetting;
    LocalProperty<bool> param5Switch { false }; // the identify switch of the device tile

    bool sendKeepAlive();
    /** All six settings or none. */
    void refresh();

private:
    bool attachesTo (std::uint16_t productId) const override { return productId == 28; }
    void attach() override;
    void tick() override { sendKeepAlive(); }

    const int pollMode;
};
