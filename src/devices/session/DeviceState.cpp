#include "DeviceState.h"

DeviceState::~DeviceState()
{
    // The endpoint controllers and the device object go before any observable they may be bound to.
    input2.reset();
    input.reset();
    device.reset();
}
