#pragma once

#include <firmware/catalogue/SupportedDevice.h>

#include <functional>
#include <list>

/** The 31 products the program supports, in the order start-up merges them into the device catalogue.
    latestVersionOf is asked for each product's newest firmware, in table order. */
std::list<SupportedDevice> buildStartupDeviceTable (const std::function<FirmwareVersion (std::uint16_t productId)>& latestVersionOf);
