#pragma once

#include "HidConnection.h"
#include "HidInterfaceInfo.h"

#include <memory>
#include <vector>

namespace platform::hid
{
/** The operating system's HID interfaces: list them, open one. */
class HidSystem
{
public:
    virtual ~HidSystem() = default;

    /** The HID interfaces present now, in the system's order. Opens nothing. */
    virtual std::vector<HidInterfaceInfo> enumerate() = 0;

    /** Opens the interface with this path for reading and writing; nullptr on failure. */
    virtual std::unique_ptr<HidConnection> open (const juce::String& path) = 0;
};
} // namespace platform::hid
