#pragma once

#include "DepthSparklePunch.h"
#include "UsbMicrophone.h"

#include <devices/HighPassFiltrable.h>

/** The device object of the microphone with the enhancer knobs and a flag it reports (products 76
    and 84): its high-pass, the flag polled every 100 ms on report 2, the processing block and the
    enhancer worker. */
class Ombril : public UsbMicrophone
{
public:
    static constexpr int tickIntervalMs = 100;

    Ombril (HidDevices& hub, int processingActive);
    ~Ombril() override;

    LocalProperty<HighPassFiltrable> highPass {};
    LocalProperty<bool> param78Flag { false }; // polled; a change made here is not sent
    DepthSparklePunch enhancers;                // active while attached

    /** Parameter 78 on report 2; the answer byte when acknowledged. */
    bool queryParam78 (std::uint8_t& value);
    void refresh();

private:
    bool attachesTo (std::uint16_t productId) const override { return productId == 76 || productId == 84; }
    void attach() override;
    void detach() override;
    void tick() override;
};
