#pragma once

#include "HidSystem.h"

#include <filesystem>

namespace platform::hid
{
/** HID interfaces through the kernel's hidraw nodes, described by sysfs. The roots can point at a
    captured copy of sysfs and at another device folder, so the parser can be checked without
    hardware. */
class LinuxHidSystem final : public HidSystem
{
public:
    explicit LinuxHidSystem (std::filesystem::path sysfsRoot = "/sys", std::filesystem::path devRoot = "/dev");

    std::vector<HidInterfaceInfo> enumerate() override;
    std::unique_ptr<HidConnection> open (const juce::String& path) override;

    /** Describes the hidraw node whose sysfs folder is given (canonical path); nullopt when it is not a
        readable hidraw node. */
    std::optional<HidInterfaceInfo> describe (const std::filesystem::path& hidrawSysfsDir) const;

private:
    std::filesystem::path sysfsRoot, devRoot;
};
} // namespace platform::hid
