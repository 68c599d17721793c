#pragma once

#include "DepthSparklePunch.h"
#include "UsbMicrophone.h"

#include <devices/HighPassFiltrable.h>
#include <devices/LevelSetting.h>

/** The device object of the microphone with the enhancer knobs and an input mute (product 74). Its
    high-pass knows only off and on. Polls the input mute every 500 ms and sends the keep-alive every
    tick. */
class ZelbinUsb : public UsbMicrophone
{
public:
    static constexpr int tickIntervalMs = 500;

    /** pollMode -1: no keep-alive; otherwise its low byte is the keep-alive value. */
    ZelbinUsb (HidDevices& hub, int processingActive, int pollMode);
    ~ZelbinUsb() override;

    LocalProperty<HighPassFiltrable> highPass {}; // 0 or 1
    LocalProperty<bool> param5Switch { false };
    LocalProperty<bool> inputMute { false };
    LevelSetting levelSetting;
    DepthSparklePunch enhancers; // active while attached

    bool sendKeepAlive();
    /** Reads in two stages: the level pair, then the high-pass. */
    void refresh();
    /** Reads the input mute; applies it now or on the message thread. */
    bool pollDevice (bool applyNow);

private:
    bool attachesTo (std::uint16_t productId) const override { return productId == 74; }
    void attach() override;
    void detach() override;
    void tick() override;

    const int pollMode;
};
