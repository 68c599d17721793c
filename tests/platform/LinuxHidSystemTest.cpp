/*
 * Checks the Linux HID backend without hardware: LinuxHidSystem is given a recorded sysfs tree and
 * a folder for the device nodes, both through its constructor. The enumeration tests compare the
 * interfaces it lists with the recorded values, first on the tree as it stands, then on a
 * temporary copy whose uevent and serial files are rewritten. The connection tests share a fixture
 * class that puts FIFOs where the hidraw nodes would be: a path from enumerate() goes to open(),
 * and bytes fed into the FIFO come back from read().
 */
#include <platform/hid/LinuxHidSystem.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::hid::HidConnection;
using platform::hid::HidInterfaceInfo;
using platform::hid::LinuxHidSystem;

namespace
{
const fs::path fixture = fs::path (MIXORA_PLATFORM_FIXTURES) / "sysfs";

// canonical() gives an absolute path with links resolved and throws when nothing is there, so an
// entry missing from the fixture shows up here and not as a puzzling mismatch later.
juce::String fixturePath (const fs::path& p)
{
    return juce::String (fs::canonical (fixture / p).string());
}
} // namespace

TEST (LinuxHidSystem, ParsesACapturedSysfsTree)
{
    // The node folder does not exist, yet three devices are expected: listing needs sysfs alone,
    // and the nodes matter only to open().
    LinuxHidSystem system (fixture, "/nonexistent");
    const auto found = system.enumerate();
    ASSERT_EQ (found.size(), 3u) << "the dangling node is skipped";

    const auto usb = fs::path ("devices/pci0000:00/0000:00:14.0/usb1/1-2");

    HidInterfaceInfo console;
    console.vendorId = 0x7A11;
    console.productId = 0x38;
    console.usagePage = 0xFF00;
    console.path = fixturePath (usb / "1-2:1.3/0003:7A11:0038.0004/hidraw/hidraw0");
    console.serialNumber = "BRZ-0001";
    console.versionNumber = 0x0102;
    console.outputReportLength = 256;
    console.inputReportLength = 256;   // 255 data bytes after the report id
    console.usesReportIds = true;
    console.usbInterface = { fixturePath (usb / "1-2:1.3"), 3 };
    // The numbers are those of the interfaces, not positions in the list: there is no interface 2
    // here, so the third entry carries 3.
    console.usbDeviceInterfaces = { { fixturePath (usb / "1-2:1.0"), 0 }, { fixturePath (usb / "1-2:1.1"), 1 },
                                    { fixturePath (usb / "1-2:1.3"), 3 } };
    EXPECT_EQ (found[0], console);

    // hidraw2 before hidraw10: the kernel's numbering, not text order. A device outside USB has no
    // version and no interface nodes.
    EXPECT_EQ (found[1].productId, 0x0008);
    EXPECT_EQ (found[1].serialNumber, "VIRT-9");
    EXPECT_EQ (found[1].usagePage, 0xFF00);
    EXPECT_FALSE (found[1].versionNumber.has_value());
    EXPECT_TRUE (found[1].usbDeviceInterfaces.empty());
    // -1 stands for "no USB interface"; 0 could not, since it is a real interface number.
    EXPECT_EQ (found[1].usbInterface.interfaceNumber, -1);

    EXPECT_EQ (found[2].vendorId, 0x046D);
    EXPECT_EQ (found[2].productId, 0xC31C);
    EXPECT_EQ (found[2].usagePage, 0x0001);
    EXPECT_EQ (found[2].serialNumber, "");
    EXPECT_EQ (found[2].versionNumber, std::optional<std::uint16_t> (0x4920));
    EXPECT_EQ (found[2].outputReportLength, 2u);
    EXPECT_FALSE (found[2].usesReportIds);
}

// A device's name and serial reach sysfs as the device wrote them: text that is not strict UTF-8 is
// left out, never turned into a string, and the device is listed all the same.
TEST (LinuxHidSystem, NamesAndSerialsThatAreNotStrictUtf8AreLeftOut)
{
    const auto copy = fs::temp_directory_path() / ("sysfs-copy-" + std::to_string (::getpid()));
    // A run that stopped at a failed assertion leaves its folder behind, and process ids come
    // round again.
    fs::remove_all (copy);
    // Links are copied as links, which keeps the shape of the tree instead of duplicating what
    // they point at.
    fs::copy (fixture, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    const auto usb = copy / "devices/pci0000:00/0000:00:14.0/usb1/1-2";
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before enumerate() reads it.
    const auto write = [] (const fs::path& file, const std::string& text) {
        std::ofstream (file, std::ios::binary | std::ios::trunc) << text;
    };
    // The vendor and product ids stay the same in each case, so only the name and the HID-level
    // serial can change the result.
    const auto uevent = [] (const std::string& name, const std::string& uniq) {
        return "DRIVER=hid-generic\nHID_ID=0003:00007A11:00000038\nHID_NAME=" + name + "\nHID_PHYS=usb-0000:00:14.0-2/input3\nHID_UNIQ="
               + uniq + "\nMODALIAS=hid:b0003g0001v00007A11p00000038\n";
    };

    struct Case
    {
        // name and uniq go into the uevent file and serial into the USB device's own file;
        // expected is what enumerate() must make of them.
        const char* label;
        std::string name, uniq, serial;
        const char* expected;
    };
    // The HID-level serial is preferred, then the USB device's, then the empty string. A bad value
    // is dropped whole: the second case yields USB-7, not the readable start "BRZ-".
    const Case cases[] = {
        { "an overlong name", "Console \xe0\x80\xaf", "BRZ-0001", "BRZ-0001", "BRZ-0001" },
        { "an overlong serial falls back to the device's", "Console", "BRZ-\xc0\xaf", "USB-7", "USB-7" },
        { "both serials unreadable", "Console", "\xed\xa0\x80", "USB-\x80", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        write (usb / "1-2:1.3/0003:7A11:0038.0004/uevent", uevent (c.name, c.uniq));
        // The file ends in a newline, but the expected serial has none, so the reader has to trim
        // it.
        write (usb / "serial", c.serial + "\n");

        LinuxHidSystem system (copy, "/nonexistent");
        const auto found = system.enumerate();
        ASSERT_EQ (found.size(), 3u);
        EXPECT_EQ (found[0].vendorId, 0x7A11);
        EXPECT_EQ (found[0].productId, 0x38);
        EXPECT_EQ (found[0].serialNumber.toStdString(), c.expected);
    }
    fs::remove_all (copy);
}

// The device nodes are FIFOs here: what the test writes to one arrives as an input report.
class LinuxHidConnectionTest : public ::testing::Test
{
protected:
    // Only hidraw0 and hidraw10 get a node. A failed assertion here keeps the test body from
    // running.
    void SetUp() override
    {
        dev.createDirectory();
        ASSERT_EQ (::mkfifo ((dev.getFullPathName() + "/hidraw0").toRawUTF8(), 0600), 0);
        ASSERT_EQ (::mkfifo ((dev.getFullPathName() + "/hidraw10").toRawUTF8(), 0600), 0);
    }

    // The index is a position in enumerate(), not a node number: 0 is hidraw0 and 2 is hidraw10,
    // while 1 is hidraw2, which has no node here.
    std::unique_ptr<HidConnection> open (int index)
    {
        return system.open (system.enumerate()[(size_t) index].path);
    }

    void feed (const char* node, std::vector<std::uint8_t> bytes)
    {
        // Opening a FIFO for writing without blocking fails when nobody has it open for reading,
        // so the connection must be opened before anything is fed.
        const int fd = ::open ((dev.getFullPathName() + "/" + node).toRawUTF8(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE (fd, 0);
        ASSERT_EQ (::write (fd, bytes.data(), bytes.size()), (ssize_t) bytes.size());
        ::close (fd);
    }

    void TearDown() override { dev.deleteRecursively(); }

    // ctest runs each test in a process of its own, side by side: the process id keeps their folders apart
    juce::File dev { juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getNonexistentChildFile ("hidraw-nodes-" + juce::String (::getpid()), "") };
    // Must stay declared after dev, whose path it takes. The folder itself appears only later, in
    // SetUp().
    LinuxHidSystem system { fixture, dev.getFullPathName().toStdString() };
};

TEST_F (LinuxHidConnectionTest, PresentsByte0AsTheReportIdEitherWay)
{
    auto numbered = open (0);
    auto plain = open (2);
    ASSERT_NE (numbered, nullptr);
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (numbered->getSerialNumber(), "BRZ-0001");
    EXPECT_EQ (numbered->getOutputReportLength(), 256u);

    std::uint8_t buffer[8] {};
    std::size_t count = 0;

    feed ("hidraw0", { 4, 0x11, 0x22 });
    ASSERT_EQ (numbered->read (buffer, sizeof (buffer), count, 2000), HidConnection::ReadResult::report);
    EXPECT_EQ (std::vector<std::uint8_t> (buffer, buffer + count), (std::vector<std::uint8_t> { 4, 0x11, 0x22 }));

    // This device has no report ids, so a 0 is put in front: two bytes go in and three come out.
    // Callers can thus skip byte 0 for either kind of device.
    feed ("hidraw10", { 0x11, 0x22 });
    ASSERT_EQ (plain->read (buffer, sizeof (buffer), count, 2000), HidConnection::ReadResult::report);
    EXPECT_EQ (std::vector<std::uint8_t> (buffer, buffer + count), (std::vector<std::uint8_t> { 0, 0x11, 0x22 }));
}

TEST_F (LinuxHidConnectionTest, AWaitingReadEndsWhenInterrupted)
{
    auto connection = open (0);
    ASSERT_NE (connection, nullptr);

    std::uint8_t buffer[8];
    std::size_t count = 0;
    EXPECT_EQ (connection->read (buffer, sizeof (buffer), count, 10), HidConnection::ReadResult::timedOut);

    // With -1 the read has no timeout to end it, and nothing is fed, so only interrupt() can.
    auto reader = std::async (std::launch::async, [&] { return connection->read (buffer, sizeof (buffer), count, -1); });
    // The reader thread may not have reached read() yet, so an interrupt that comes early has to
    // count as well.
    connection->interrupt();
    ASSERT_EQ (reader.wait_for (std::chrono::seconds (10)), std::future_status::ready);
    EXPECT_EQ (reader.get(), HidConnection::ReadResult::interrupted);
}

TEST_F (LinuxHidConnectionTest, RefusesPathsItDidNotList)
{
    EXPECT_EQ (system.open ("/dev/sda"), nullptr);
    // A real folder of the tree, but a USB interface and not one of the hidraw entries that
    // enumerate() reports.
    EXPECT_EQ (system.open (fixturePath ("devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.3")), nullptr);
    // Even the node behind the first device is refused by its own name: open() takes the listed
    // sysfs paths.
    EXPECT_EQ (system.open ((dev.getFullPathName() + "/hidraw0")), nullptr);
}
