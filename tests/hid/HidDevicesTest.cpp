/*
 * Exercises the registry of HID devices against scripted devices that can be plugged, unplugged,
 * fed with reports or made to fail. A scan takes up supported interfaces, opens each briefly to
 * read its details and announces removals and arrivals, which the fixture collects as events.
 * Holders then acquire a device by its id, share one open connection and read or write through the
 * registry until the last of them lets go. Devices plugged before makeRegistry() enter without an
 * event; later ones need a rescan or the registry's timer.
 */
#include "HidTestFixture.h"

#include <hid/HidReports.h>
#include <support/MessageLoop.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using namespace hidtest;
using platform::hid::UsbInterfaceNode;

namespace
{
// The id depends only on vendor, product and serial, so a device plugged in again gets its old id
// although its path is new.
int idOf (const ScriptedHidDevice::Description& d)
{
    return makeHidDeviceId (d.vendorId, d.productId, d.serialNumber);
}
} // namespace

class HidDevicesTest : public RegistryFixture {};

// Which interfaces the registry takes up; an interface that is not taken up is never opened.
TEST_F (HidDevicesTest, TakesUpSupportedProductsOnTheirUsagePage)
{
    // taken tells whether the registry should list the interface, and also whether it may open it
    // at all.
    struct Case { const char* name; std::uint16_t vendor, product, usagePage; bool taken; };
    const Case cases[] {
        { "microphone on the vendor page", maker, wendro, 0xFF00, true },
        { "its firmware-update mode", maker, 9, 0xFF00, true },
        { "microphone on another page", maker, wendro, 0x00FF, false },
        { "usage page unreadable", maker, wendro, 0xFFFF, false },
        { "0x30 on page 0x00FF", maker, 0x30, 0x00FF, true },
        { "0x4F on page 0x00FF", maker, 0x4F, 0x00FF, true },
        { "0x30 on the consumer page", maker, 0x30, 0x000C, false },
        { "unknown product", maker, 7, 0xFF00, false },
        { "another vendor", 0x1234, wendro, 0xFF00, false },
    };

    // The pointers are kept while more devices are plugged, so the scripted system has to leave
    // the earlier devices where they are.
    std::vector<ScriptedHidDevice*> devices;
    for (const auto& c : cases)
    {
        // The case name doubles as the serial number, which gives each case its own id even where
        // vendor and product are the same.
        auto d = describe (c.product, c.name, c.vendor);
        d.usagePage = c.usagePage;
        devices.push_back (&system.plug (d));
    }
    makeRegistry();

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].name);
        const auto id = makeHidDeviceId (cases[i].vendor, cases[i].product, cases[i].name);
        EXPECT_EQ (registry->getDeviceInfo (id).has_value(), cases[i].taken);
        // A taken interface is opened once, to read its details; a rejected one must be turned
        // down from its description alone.
        EXPECT_EQ (devices[i]->getOpenCount(), cases[i].taken ? 1 : 0);
    }
    EXPECT_TRUE (events.empty()) << "devices present at construction enter without a signal";
}

TEST_F (HidDevicesTest, ArrivalFillsTheInfo)
{
    auto d = describe (wendro, "SN-42");
    d.versionNumber = 0x1234;
    d.usbDeviceInterfaces = { { "/usb/1-2:1.0", 0 }, { "/usb/1-2:1.1", 1 } };
    auto& device = system.plug (d);
    makeRegistry();

    const auto info = registry->getDeviceInfo (idOf (d));
    ASSERT_TRUE (info.has_value());
    EXPECT_EQ (info->vendorId, maker);
    EXPECT_EQ (info->productId, wendro);
    EXPECT_EQ (info->usagePage, 0xFF00);
    EXPECT_EQ (info->path, device.getPath());
    EXPECT_EQ (info->productName, "Wendro");
    EXPECT_EQ (info->serialNumber, "SN-42");
    // The version word is split into its high byte and the two halves of its low byte: 0x1234
    // becomes 0x12, 0x3 and 0x4.
    EXPECT_EQ (info->firmwareVersion, (std::array<std::uint8_t, 3> { 0x12, 0x3, 0x4 }));
    EXPECT_EQ (info->usbInterfaceId, "/usb/1-2:1.0");
    EXPECT_EQ (device.getOpenConnections(), 0) << "the arrival's brief open is closed again";
    EXPECT_EQ (registry->getDeviceIds(), std::vector<int> { idOf (d) });
}

TEST_F (HidDevicesTest, DeviceWithoutSerialOrThatCannotBeOpened)
{
    auto noSerial = describe (wendro, "");
    system.plug (noSerial);
    // The serial can only be read from an open device, so this text must not appear anywhere: the
    // device is registered under the id of an empty serial.
    auto closed = describe (console, "never read");
    system.plug (closed).setOpenFails (true);
    makeRegistry();

    EXPECT_TRUE (registry->getDeviceInfo (makeHidDeviceId (maker, wendro, "")).has_value());

    // A device that cannot be opened keeps an empty serial and the unknown version.
    const auto info = registry->getDeviceInfo (makeHidDeviceId (maker, console, ""));
    ASSERT_TRUE (info.has_value());
    EXPECT_EQ (info->serialNumber, "");
    EXPECT_EQ (info->firmwareVersion, HidDeviceInfo::unknownVersion);
    // Generation 0 stands for an open that failed, and a write to a device that is not open fails
    // as well.
    EXPECT_EQ (registry->openDevice (makeHidDeviceId (maker, console, "")), 0u);
    std::uint8_t payload[1] {};
    EXPECT_FALSE (registry->writeReport (makeHidDeviceId (maker, console, ""), 1, payload, 1));
}

TEST_F (HidDevicesTest, ChoosesTheUsbInterfaceByProduct)
{
    // nodes are the USB interfaces of one device in the order the system gives them, and expected
    // is the id of the one the registry should choose.
    struct Case { std::uint16_t product; std::vector<UsbInterfaceNode> nodes; const char* expected; };
    const Case cases[] {
        { wendro, { { "if0", 0 }, { "if1", 1 } }, "if0" },
        { 31, { { "if0", 0 }, { "if1", 1 } }, "if1" },      // receivers: interface 1
        { 42, { { "if1", 1 }, { "if2", 2 } }, "if1" },
        { 0x30, { { "if0", 0 }, { "if3", 3 } }, "if3" },    // interface 3
        { 0x30, { { "if0", 0 } }, "if0" },                 // no sibling: the first stays
        { 56, { { "if2", 2 }, { "if5", 5 } }, "if5" },     // the sibling is taken on a mismatch
        { 56, {}, "" },                                    // not on USB
    };

    for (const auto& c : cases)
    {
        // Several cases share a product, so the expected id and the number of nodes go into the
        // serial to keep the device ids apart. The lookup below has to build exactly the same
        // text.
        auto d = describe (c.product, "serial " + juce::String (c.expected) + juce::String ((int) c.nodes.size()));
        // This product is only taken up on page 0x00FF; on the page the other products use it
        // would be left out and the lookup would fail.
        if (c.product == 0x30)
            d.usagePage = 0x00FF;
        d.usbDeviceInterfaces = c.nodes;
        system.plug (d);
    }
    makeRegistry();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        const auto id = makeHidDeviceId (maker, c.product, "serial " + juce::String (c.expected) + juce::String ((int) c.nodes.size()));
        const auto info = registry->getDeviceInfo (id);
        ASSERT_TRUE (info.has_value());
        EXPECT_EQ (info->usbInterfaceId, c.expected);
    }
}

TEST_F (HidDevicesTest, ScanAnnouncesAllRemovalsBeforeArrivals)
{
    auto& a = system.plug (describe (wendro, "A"));
    auto& b = system.plug (describe (wendro, "B"));
    makeRegistry();

    // All five steps happen between two scans, so the registry sees only the final state and has
    // to work out the differences in a single rescan.
    a.unplug();
    system.plug (describe (wendro, "C"));
    b.unplug();
    system.plug (describe (console, "D"));
    system.plug (describe (wendro, "A")); // re-plugged: a new path, the same id
    registry->rescan();

    const auto id = [] (std::uint16_t p, const char* s) { return makeHidDeviceId (maker, p, s); };
    // Two removals, A and B, and three arrivals, C, D and the returned A. Because A's path
    // changed, it counts as both removed and added although its id is the same.
    ASSERT_EQ (events.size(), 5u);
    std::sort (events.begin(), events.begin() + 2); // removals come in the present map's order
    auto removals = std::vector<std::string> { minus (id (wendro, "A")), minus (id (wendro, "B")) };
    std::sort (removals.begin(), removals.end());
    EXPECT_EQ (std::vector<std::string> (events.begin(), events.begin() + 2), removals);
    // Arrivals are compared without sorting, so they must come in the order in which the devices
    // were plugged.
    EXPECT_EQ (std::vector<std::string> (events.begin() + 2, events.end()),
               (std::vector<std::string> { plus (id (wendro, "C")), plus (id (console, "D")), plus (id (wendro, "A")) }));

    events.clear();
    // With nothing changed, a second scan must stay silent, which shows that the first one
    // recorded its result.
    registry->rescan();
    EXPECT_TRUE (events.empty());
}

// Identical devices without serial numbers share an id: the first keeps it, the second is left out
// and is neither re-added nor reopened on later scans; it takes over when the first goes.
TEST_F (HidDevicesTest, SecondInterfaceWithATakenIdIsLeftOut)
{
    auto& first = system.plug (describe (wendro, ""));
    auto& second = system.plug (describe (wendro, ""));
    const auto id = makeHidDeviceId (maker, wendro, "");
    makeRegistry();

    // Repeated scans would expose a registry that forgets the left-out interface and treats it as
    // new each time.
    for (int scan = 0; scan < 5; ++scan)
        registry->rescan();

    EXPECT_TRUE (events.empty());
    EXPECT_EQ (registry->getDeviceInfo (id)->path, first.getPath());
    EXPECT_EQ (registry->getDeviceIds().size(), 1u);
    EXPECT_EQ (second.getOpenCount(), 1) << "left-out interfaces are not reopened every scan";

    first.unplug();
    registry->rescan();
    // Both events carry the same id and come from one scan: the first device's removal frees the
    // id, and the second takes it at once. Only the path tells the two apart.
    EXPECT_EQ (events, (std::vector<std::string> { minus (id), plus (id) }));
    EXPECT_EQ (registry->getDeviceInfo (id)->path, second.getPath());
}

TEST_F (HidDevicesTest, MarkedRemovedFailsReadsAndWritesAtOnce)
{
    auto& device = system.plug (describe (wendro));
    const auto id = idOf (describe (wendro));
    makeRegistry();
    auto handle = HidDevices::acquire (*registry, id);
    // A report is offered before the device is marked, so the read below has to fail because of
    // the mark and not for want of data.
    device.pushInputReport ({ 1, 2, 3 });

    registry->markDeviceRemoved (id);

    std::uint8_t buffer[8] {};
    // The read alone may wait 3000 ms, so staying under 2500 ms shows that it did not sit out its
    // timeout.
    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (registry->readInputReport (id, buffer, sizeof (buffer), 3000));
    EXPECT_FALSE (registry->writeReport (id, 1, buffer, 2));
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 2500u);
    EXPECT_TRUE (device.getWrittenReports().empty());
    // Marking only blocks traffic; the entry itself stays listed.
    EXPECT_TRUE (registry->getDeviceInfo (id).has_value());
}

// Unplugging a device with two holders removes it at the next scan; the holders' releases then do
// nothing, also to the instance a new holder opened after the device came back.
TEST_F (HidDevicesTest, LateReleasesDoNotCloseAReopenedDevice)
{
    auto& device = system.plug (describe (wendro));
    const auto id = idOf (describe (wendro));
    makeRegistry();

    auto first = HidDevices::acquire (*registry, id);
    auto second = HidDevices::acquire (*registry, id);
    EXPECT_NE (first->generation, 0u);
    // Two holders share one connection, so the second acquire must not open the device again.
    EXPECT_EQ (device.getOpenConnections(), 1);

    device.unplug();
    registry->rescan();
    EXPECT_EQ (events, std::vector<std::string> { minus (id) });
    EXPECT_FALSE (registry->getDeviceInfo (id).has_value());

    auto& again = system.plug (describe (wendro));
    registry->rescan();
    auto newHolder = HidDevices::acquire (*registry, id);
    ASSERT_EQ (again.getOpenConnections(), 1);

    // These handles carry the generation of the connection that went with the unplugged device.
    // They use the same id as the new holder, so the generation is what keeps their release from
    // closing the new connection.
    first.reset();
    second.reset();
    EXPECT_EQ (again.getOpenConnections(), 1);
    std::uint8_t payload[] { 7 };
    EXPECT_TRUE (registry->writeReport (id, 1, payload, 1));

    newHolder.reset();
    EXPECT_EQ (again.getOpenConnections(), 0);
}

TEST_F (HidDevicesTest, ReleaseClosesAtTheLastHolder)
{
    auto& device = system.plug (describe (wendro));
    const auto id = idOf (describe (wendro));
    makeRegistry();

    auto a = HidDevices::acquire (*registry, id);
    auto b = HidDevices::acquire (*registry, id);
    a.reset();
    EXPECT_EQ (device.getOpenConnections(), 1);
    b.reset();
    EXPECT_EQ (device.getOpenConnections(), 0);

    // Acquiring an unknown id still yields a handle that can be examined; its generation of 0 says
    // that nothing was opened and nothing needs closing.
    auto unknown = HidDevices::acquire (*registry, 12345);
    EXPECT_EQ (unknown->generation, 0u);
}

TEST_F (HidDevicesTest, RemoveDeviceDropsItNowAndTheScanBringsItBack)
{
    system.plug (describe (wendro));
    const auto id = idOf (describe (wendro));
    makeRegistry();

    // The device is still plugged in, so the entry disappears at once and the next scan finds the
    // interface as a new arrival under the same id.
    registry->removeDevice (id);
    EXPECT_FALSE (registry->getDeviceInfo (id).has_value());
    registry->rescan();
    EXPECT_EQ (events, (std::vector<std::string> { minus (id), plus (id) }));
}

TEST_F (HidDevicesTest, WritesAreZeroPaddedToTheOutputReportLength)
{
    auto d = describe (wendro);
    // The report length includes the report id, so 9 leaves room for 8 bytes of payload.
    d.outputReportLength = 9;
    auto& device = system.plug (d);
    auto zero = describe (console);
    // A length of 0 means that the device takes no output reports, so even an empty payload has to
    // be refused.
    zero.outputReportLength = 0;
    auto& noOutput = system.plug (zero);
    makeRegistry();
    auto handle = HidDevices::acquire (*registry, idOf (d));
    auto handle2 = HidDevices::acquire (*registry, idOf (zero));

    const std::uint8_t payload[] { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    EXPECT_TRUE (registry->writeReport (idOf (d), 0x21, payload, 8));
    EXPECT_TRUE (registry->writeReport (idOf (d), 0x22, payload, 2));
    EXPECT_FALSE (registry->writeReport (idOf (d), 0x23, payload, 9)) << "one byte more than fits";
    EXPECT_FALSE (registry->writeReport (idOf (zero), 0x23, payload, 0));

    // The two-byte payload still goes out as 9 bytes: the id, 1, 2 and six zeros. The rejected
    // nine-byte payload leaves no trace, not even a shortened report.
    EXPECT_EQ (device.getWrittenBytes(), (std::vector<Bytes> { { 0x21, 1, 2, 3, 4, 5, 6, 7, 8 },
                                                               { 0x22, 1, 2, 0, 0, 0, 0, 0, 0 } }));
    EXPECT_TRUE (noOutput.getWrittenReports().empty());
}

TEST_F (HidDevicesTest, ReportCopyRules)
{
    auto& device = system.plug (describe (wendro));
    const auto id = idOf (describe (wendro));
    makeRegistry();
    auto handle = HidDevices::acquire (*registry, id);

    // One report id and 64 data bytes. The values run from 100 to 164 without repeating, so a copy
    // that starts at the wrong byte is noticed.
    Bytes big (65);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t> (i + 100);

    device.pushInputReport ({ 5 });        // report id only: never handed out
    device.pushInputReport (big);
    device.pushInputReport ({ 6, 0xAA });

    std::array<std::uint8_t, 40> buffer {};
    // 0xEE is in none of the reports, so any byte that still holds it was not written.
    buffer.fill (0xEE);
    // The capacity counts payload only: bytes 1 to 27 of the report land in buffer[0] to
    // buffer[26], and the report id is dropped.
    ASSERT_TRUE (registry->readInputReport (id, buffer.data(), 27, 3000));
    for (size_t i = 0; i < 27; ++i)
        EXPECT_EQ (buffer[i], big[i + 1]) << i;
    EXPECT_EQ (buffer[27], 0xEE) << "nothing beyond the capacity";

    // This report has one byte after its id, so only buffer[0] changes and the rest still shows
    // the previous report. A caller must not take old bytes for new ones.
    ASSERT_TRUE (registry->readInputReport (id, buffer.data(), 27, 3000));
    EXPECT_EQ (buffer[0], 0xAA);
    EXPECT_EQ (buffer[1], big[2]) << "only count - 1 bytes are copied";

    // Nothing is left after two reads, so the one-byte report was dropped and not merely delayed.
    // The call gives up after 20 ms.
    EXPECT_FALSE (registry->readInputReport (id, buffer.data(), 27, 20));
}

TEST_F (HidDevicesTest, ASlowReaderLosesTheOldestReports)
{
    auto& device = system.plug (describe (wendro));
    const auto id = idOf (describe (wendro));
    makeRegistry();
    auto handle = HidDevices::acquire (*registry, id);

    // More reports than the queue can keep. Each carries its number in two bytes, low byte first,
    // because 300 does not fit in one: 299 is sent as 43 and 1.
    constexpr int total = 300;
    for (int i = 0; i < total; ++i)
        device.pushInputReport ({ 1, static_cast<std::uint8_t> (i), static_cast<std::uint8_t> (i >> 8) });
    // Reading starts only when the device has handed over all its reports; an earlier read would
    // free places and change which reports are lost.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return device.isDrained(); }, 10000));

    // 256 buffers, 32 of them always waiting for the next report: 224 newest reports are kept.
    constexpr int kept = HidReportQueue::numBuffers - OpenHidDevice::numReadSlots;
    std::uint8_t buffer[2];
    // 300 - 224 = 76 is the first number still present, and from there the reports must follow
    // without a gap.
    for (int i = total - kept; i < total; ++i)
    {
        ASSERT_TRUE (registry->readInputReport (id, buffer, 2, 3000));
        ASSERT_EQ (buffer[0] | (buffer[1] << 8), i);
    }
    // With a timeout of 0 the call only looks at the queue, which must now be empty.
    EXPECT_FALSE (registry->readInputReport (id, buffer, 2, 0));
}

TEST_F (HidDevicesTest, ReadReportMatchingConsumesOtherReportsAndHonoursTheBudget)
{
    auto& device = system.plug (describe (wendro));
    const auto id = idOf (describe (wendro));
    makeRegistry();
    auto handle = HidDevices::acquire (*registry, id);

    // The first byte is the report id and does not reach the caller. The second, 0x10, is the
    // value the matching read looks for, and it ends up in buffer[0].
    device.pushInputReport ({ 1, 0x10, 1 });
    // The report must already be queued here, otherwise the failing read below would prove nothing
    // about its budget.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return device.isDrained(); }));
    std::uint8_t buffer[4] {};
    EXPECT_FALSE (readReportMatching (0x10, buffer, 4, id, *registry, 0)) << "budget 0 reads nothing";
    ASSERT_TRUE (readAnyReport (buffer, 4, id, *registry, 1000));
    EXPECT_EQ (buffer[1], 1) << "the report stayed queued";

    device.pushInputReport ({ 1, 0x11, 2 });
    device.pushInputReport ({ 1, 0x10, 3 });
    // The search has to pass the 0x11 report to reach the wanted one. That report is used up, so
    // callers lose whatever comes before their match.
    ASSERT_TRUE (readReportMatching (0x10, buffer, 4, id, *registry, 3000));
    EXPECT_EQ (buffer[1], 3);
    EXPECT_FALSE (readAnyReport (buffer, 4, id, *registry, 20)) << "the other report was consumed";

    // Ending at once matters because the budget is 3000 ms: without a device there is nothing to
    // wait for.
    EXPECT_FALSE (readReportMatching (0x10, buffer, 4, 999, *registry, 3000)) << "an absent device ends at once";
}

TEST_F (HidDevicesTest, ReadConsoleReportTakesOnlyReportId4)
{
    auto& device = system.plug (describe (console));
    const auto id = idOf (describe (console));
    makeRegistry();
    auto handle = HidDevices::acquire (*registry, id);

    // 299 data bytes follow the id, more than the 255 that may be copied, so the limit is put to
    // use.
    Bytes packet (300, 0x5A);
    packet[0] = 4;
    device.pushInputReport ({ 3, 1, 2 });
    device.pushInputReport (packet);

    std::array<std::uint8_t, 256> buffer {};
    // The call takes no timeout, so the test repeats it while the loop runs. A first attempt may
    // meet the report with id 3, or none at all, and return false.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return readConsoleReport (buffer.data(), id, *registry); }));
    EXPECT_EQ (buffer[0], 0x5A);
    EXPECT_EQ (buffer[254], 0x5A);
    EXPECT_EQ (buffer[255], 0) << "at most 255 bytes";
    // Both reports are gone by now: the one with another id was used up on the way to the right
    // one.
    EXPECT_FALSE (readConsoleReport (buffer.data(), id, *registry));
}

TEST_F (HidDevicesTest, TheTimerFindsArrivalsWhileTheMessageLoopRuns)
{
    // The registry starts empty and rescan() is not called, so the arrival can only be found by
    // the registry's own timer, which needs the running message loop.
    makeRegistry();
    system.plug (describe (wendro, "LATE"));
    const auto id = makeHidDeviceId (maker, wendro, "LATE");
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! events.empty(); }, 10000));
    EXPECT_EQ (events, std::vector<std::string> { plus (id) });
}

// A write that stays inside the device (as a USB write can stay in the kernel for 5 s) fails after
// the 2000 ms budget; the next write waits for it to leave, within its own budget, and never runs
// beside it; once it has left, writes work again.
TEST_F (HidDevicesTest, AWriteStuckInsideFailsWithinTheBudget)
{
    auto d = describe (wendro);
    d.outputReportLength = 9;
    auto& device = system.plug (d);
    makeRegistry();
    auto handle = HidDevices::acquire (*registry, idOf (d));
    // The device holds a write for 5000 ms, well beyond the 2000 ms budget, so the caller has to
    // be released while the write is still going on.
    device.setWriteBlocksMs (5000);

    const std::uint8_t payload[] { 1, 2, 3 };
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE (registry->writeReport (idOf (d), 0x21, payload, 3));
    const auto firstTook = std::chrono::steady_clock::now() - started;
    // The limits leave 100 ms below the budget for timer tolerance and stay under the 5000 ms that
    // the device itself needs.
    EXPECT_GE (firstTook, std::chrono::milliseconds (1900));
    EXPECT_LT (firstTook, std::chrono::milliseconds (4500)) << "the caller waited for the device";

    // Only later writes are affected by this setting. The first gave up after about 2 s and the
    // second waits at most about 2 s more, so at roughly 4 s the stuck write is still inside and
    // the second must fail.
    device.setWriteBlocksMs (0);
    EXPECT_FALSE (registry->writeReport (idOf (d), 0x22, payload, 3)) << "the stuck write is still inside";
    EXPECT_EQ (device.getMostWritesAtOnce(), 1);

    // The first write does reach the device in the end although its caller was told that it
    // failed. Only after that is the way clear for another.
    ASSERT_TRUE (device.waitForWrites (1, 10000));
    EXPECT_TRUE (registry->writeReport (idOf (d), 0x23, payload, 3));
    const auto written = device.getWrittenBytes();
    // 0x21 arrived late and 0x23 normally; 0x22 gave up while waiting and must not turn up
    // afterwards.
    ASSERT_EQ (written.size(), 2u);
    EXPECT_EQ (written[0][0], 0x21);
    EXPECT_EQ (written[1][0], 0x23);
}

// A read waits on its device, not on the registry: while one waits for a report, other callers
// (the rescan, another device's poll) go on.
TEST_F (HidDevicesTest, AWaitingReadHoldsNoRegistryLock)
{
    auto& device = system.plug (describe (wendro));
    const auto id = idOf (describe (wendro));
    makeRegistry();
    auto handle = HidDevices::acquire (*registry, id);

    // Atomic because the reader thread sets it while the test thread looks at it.
    std::atomic<bool> readDone { false };
    std::thread reader ([&] {
        std::uint8_t buffer[4];
        registry->readInputReport (id, buffer, 4, 3000);
        readDone = true;
    });

    // Once the device has nothing left to hand over, no report can end the reader's wait early.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return device.isDrained(); }, 5000));
    juce::Thread::sleep (100);   // the reader is inside its wait now
    EXPECT_TRUE (registry->getDeviceInfo (id).has_value());
    registry->rescan();
    // The read may wait for 3000 ms. If it still has not returned, the lookup and the rescan above
    // were answered during that wait.
    EXPECT_FALSE (readDone.load()) << "the registry answered only after the read's wait";

    // The report goes in before the join, so the reader ends because of it and not by running into
    // its timeout.
    device.pushInputReport ({ 1, 7 });
    reader.join();
    EXPECT_TRUE (readDone.load());
}

// Each buffer holds the device's longest input report, as its descriptor gives it, within 2 bytes
// and 64 KiB; a device that gives none gets 64 KiB buffers.
TEST_F (HidDevicesTest, ReportBuffersFollowTheLongestInputReport)
{
    // The table covers both limits: 1 is raised to 2, the id and one data byte, 100000 is lowered
    // to 65536, and 0 stands for an unknown length.
    const struct { std::size_t requested, size; } sizes[] {
        { 65, 65 }, { 0, 65536 }, { 1, 2 }, { 100000, 65536 }, { 65536, 65536 },
    };
    for (const auto& c : sizes)
    {
        SCOPED_TRACE (c.requested);
        EXPECT_EQ (HidReportQueue (c.requested).getBufferSize(), c.size);
    }

    auto d = describe (wendro);
    d.inputReportLength = 9;
    auto& device = system.plug (d);
    makeRegistry();
    auto handle = HidDevices::acquire (*registry, idOf (d));

    // The reports hold 1 to 9 and 1 to 20, so each byte's value tells its position and a cut at
    // the wrong place can be seen.
    Bytes whole (9), longer (20);
    for (std::size_t i = 0; i < longer.size(); ++i)
        longer[i] = static_cast<std::uint8_t> (i + 1);
    std::copy_n (longer.begin(), whole.size(), whole.begin());
    device.pushInputReport (whole);
    device.pushInputReport (longer);

    std::array<std::uint8_t, 32> buffer {};
    // takeReport returns the report id separately and puts only the data into the buffer, so the
    // 9-byte report leaves 8 bytes there, 2 to 9.
    const auto id = registry->takeReport (idOf (d), buffer.data(), buffer.size(), 3000);
    ASSERT_TRUE (id.has_value());
    EXPECT_TRUE (std::equal (whole.begin() + 1, whole.end(), buffer.begin()));

    // Cleared so that bytes left from the first report cannot pass for data of the second, whose
    // first eight data bytes are the same.
    buffer.fill (0);
    ASSERT_TRUE (registry->takeReport (idOf (d), buffer.data(), buffer.size(), 3000).has_value());
    // Of the 20 bytes, 9 fit: the id and the values 2 to 9. Without the cut, buffer[8] would hold
    // 10.
    EXPECT_TRUE (std::equal (longer.begin() + 1, longer.begin() + 9, buffer.begin()));
    EXPECT_EQ (buffer[8], 0) << "a report longer than the descriptor's is cut to the buffer";
}
