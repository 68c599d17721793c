// A real virtual HID device made through the kernel's uhid interface: the registry must find it
// through sysfs, write to it through hidraw and read what it sends.

#include <hid/HidDevices.h>
#include <hid/HidReports.h>
#include <platform/hid/LinuxHidSystem.h>
#include <support/MessageLoop.h>

#include <BuildSettings.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <unistd.h>

namespace
{
// Vendor page, output report 3 and input report 4 of 255 bytes each, as the console uses.
const std::uint8_t consoleDescriptor[] {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
    0x85, 0x03, 0x09, 0x02, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0xFF, 0x91, 0x02,
    0x85, 0x04, 0x09, 0x03, 0x95, 0xFF, 0x81, 0x02, 0xC0
};

// The kernel takes one event per write, so anything but the full size counts as failure.
bool sendEvent (int fd, const uhid_event& event)
{
    return ::write (fd, &event, sizeof (event)) == static_cast<ssize_t> (sizeof (event));
}
} // namespace

TEST (UhidDevice, RegistryFindsWritesAndReadsIt)
{
    // Needs a kernel module and access rights, so a machine without them skips the test instead of
    // failing it.
    if (! juce::File ("/dev/uhid").exists())
        GTEST_SKIP() << "/dev/uhid does not exist on this machine (the uhid module is not loaded)";

    const int fd = ::open ("/dev/uhid", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        GTEST_SKIP() << "/dev/uhid cannot be opened: " << std::strerror (errno);

    constexpr std::uint16_t productId = 56;
    // A random serial keeps this device apart from one that another run has on the same machine.
    const juce::String serial = "UHID-" + juce::String (juce::Random::getSystemRandom().nextInt (1 << 30));

    // Starts zeroed, and each copy below stops one byte short of its field, so the strings stay
    // terminated.
    uhid_event create {};
    create.type = UHID_CREATE2;
    std::strncpy (reinterpret_cast<char*> (create.u.create2.name), "Mixora test console", sizeof (create.u.create2.name) - 1);
    std::strncpy (reinterpret_cast<char*> (create.u.create2.uniq), serial.toRawUTF8(), sizeof (create.u.create2.uniq) - 1);
    // Tells the kernel how much of the fixed-size rd_data is descriptor.
    create.u.create2.rd_size = sizeof (consoleDescriptor);
    create.u.create2.bus = 0x03; // USB
    create.u.create2.vendor = BuildSettings::makerVendorId;
    create.u.create2.product = productId;
    std::memcpy (create.u.create2.rd_data, consoleDescriptor, sizeof (consoleDescriptor));
    ASSERT_TRUE (sendEvent (fd, create));

    platform::hid::LinuxHidSystem system;
    HidDevices registry (system);
    const auto id = makeHidDeviceId (BuildSettings::makerVendorId, productId, serial);
    // The kernel creates the hidraw node in its own time after the event, so the registry gets up
    // to ten seconds to notice it.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return registry.getDeviceInfo (id).has_value(); }, 10000))
        << "the registry did not find the virtual device; is the hidraw node accessible?";

    auto handle = HidDevices::acquire (registry, id);
    ASSERT_NE (handle->generation, 0u);

    const std::uint8_t payload[] { 0xAD, 0x10, 0xA7, 0xB0 };
    ASSERT_TRUE (registry.writeReport (id, 3, payload, sizeof (payload)));

    // The kernel hands the written report to the device side as an output event.
    bool sawOutput = false;
    // At most 50 waits of 200 ms, ten seconds in all. Other events arrive on the same descriptor,
    // such as the one for the node being opened, and are read past.
    for (int i = 0; i < 50 && ! sawOutput; ++i)
    {
        pollfd pfd { fd, POLLIN, 0 };
        if (::poll (&pfd, 1, 200) <= 0)
            continue;
        uhid_event event {};
        if (::read (fd, &event, sizeof (event)) <= 0)
            break;
        if (event.type == UHID_OUTPUT)
        {
            sawOutput = true;
            // Byte 0 is the report id and the payload starts at byte 1. Only four bytes were
            // written, yet the size is 256: the report is filled up to its id plus 255 data bytes.
            EXPECT_EQ (event.u.output.data[0], 3);
            EXPECT_EQ (std::memcmp (event.u.output.data + 1, payload, sizeof (payload)), 0);
            EXPECT_EQ (event.u.output.size, 256u);
        }
    }
    EXPECT_TRUE (sawOutput);

    uhid_event input {};
    input.type = UHID_INPUT2;
    input.u.input2.size = 256;
    // Byte 0 is the input report's id and every later byte holds its own index, so a shift by one
    // would show.
    input.u.input2.data[0] = 4;
    for (int i = 1; i < 256; ++i)
        input.u.input2.data[i] = static_cast<std::uint8_t> (i);
    ASSERT_TRUE (sendEvent (fd, input));

    std::uint8_t packet[255] {};
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return readConsoleReport (packet, id, registry); }, 10000));
    // The id has been taken off: packet[0] is byte 1 of the report and packet[254] is byte 255.
    EXPECT_EQ (packet[0], 1);
    EXPECT_EQ (packet[254], 255);

    // Released while the device still exists, so that it is not pulled away from an open handle.
    handle.reset();
    uhid_event destroy {};
    destroy.type = UHID_DESTROY;
    sendEvent (fd, destroy);
    ::close (fd);
}
