#pragma once

#include "UsbMicrophone.h"

#include <devices/HighPassFiltrable.h>
#include <devices/LevelSetting.h>

/** The device object of the small microphone (product 21) whose identify light and level control
    are short status commands on report 2; its input mute is polled every 500 ms. */
class LornicMini : public UsbMicrophone
{
public:
    static constexpr int tickIntervalMs = 500;
    static constexpr std::uint32_t statusReplyBudgetMs = 250;
    /** The level a refresh stores; the microphone does not report it. */
    static constexpr std::uint8_t refreshedLevel = 91;

    /** pollMode -1: no timer and no keep-alive. */
    LornicMini (HidDevices& hub, int processingActive, int pollMode);
    ~LornicMini() override;

    LocalProperty<bool> identify { false };
    LocalProperty<bool> inputMute { false };
    LocalProperty<HighPassFiltrable> highPass {};
    LevelSetting levelSetting;

    bool sendIdentify (bool on);
    bool sendLevelEnabled (bool on);
    bool sendLevel (std::uint8_t level);
    /** The level switch as the microphone reports it. */
    bool queryLevelEnabled (bool& on);
    /** The level-switch query with its answer dropped. */
    bool sendKeepAlive();
    void refresh();
    bool pollDevice (bool applyNow);

private:
    bool attachesTo (std::uint16_t productId) const override { return productId == 21; }
    void attach() override;
    void tick() override { pollDevice (false); }
    /** One status command: payload zero-padded to 9 bytes; the answer's byte 2 into answer. */
    bool sendStatus (std::initializer_list<std::uint8_t> payload, std::uint8_t* answer);

    const int pollMode;
};
