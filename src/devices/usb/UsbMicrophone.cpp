#include "UsbMicrophone.h"

#include "UsbMicParameters.h"

UsbMicrophone::UsbMicrophone (HidDevices& hub) : CommsTargeteable (hub), ostrelFx (hub, 0)
{
    targetDeviceId.changed.connect ([this] (const int& id) { onTargetChanged (id); });
}

UsbMicrophone::~UsbMicrophone()
{
    stopPolling();
    unbindBothWays (ostrelFxSettings.compressor, ostrelFx.compressor);
    unbindBothWays (ostrelFxSettings.noiseGate, ostrelFx.noiseGate);
    unbindBothWays (ostrelFxSettings.veylaExciter, ostrelFx.veylaExciter);
    unbindBothWays (ostrelFxSettings.dunmor, ostrelFx.dunmor);
    masterReference.clear();
    deviceHandle.reset();
}

void UsbMicrophone::finishConstruction (int processingActive)
{
    bindBothWays (ostrelFxSettings.compressor, ostrelFx.compressor);
    bindBothWays (ostrelFxSettings.noiseGate, ostrelFx.noiseGate);
    bindBothWays (ostrelFxSettings.veylaExciter, ostrelFx.veylaExciter);
    bindBothWays (ostrelFxSettings.dunmor, ostrelFx.dunmor);
    ostrelFx.active.set (processingActive == 1);
}

bool UsbMicrophone::setParameter (std::uint8_t id, std::uint8_t value)
{
    return setUsbMicParameter (hidDevices, exchangeTarget.load(), id, value);
}

bool UsbMicrophone::getParameter (std::uint8_t id, std::uint8_t& value)
{
    return getUsbMicParameter (hidDevices, exchangeTarget.load(), id, value);
}

void UsbMicrophone::onTargetChanged (int id)
{
    stopPolling();
    ostrelFx.targetDeviceId.assign (id);
    deviceHandle.reset();

    const auto info = hidDevices.getDeviceInfo (id);
    if (info && attachesTo (info->productId))
    {
        exchangeTarget = id;
        deviceHandle = HidDevices::acquire (hidDevices, id);
        attach();
    }
    else
    {
        exchangeTarget = -1;
        detach();
    }
}
