/*
 * Finds hidraw nodes through sysfs, describes each from its attribute files and opens the device
 * file of the same name. Listing resolves each class link to its real folder, and describe climbs
 * from that folder to the HID device, the USB interface and the USB device. Opening repeats the
 * description, so a connection carries values read at that moment rather than at listing time. The
 * connection pairs the device descriptor with an eventfd, which lets another thread end a waiting
 * read.
 */
#include "LinuxHidSystem.h"

#include "HidReportDescriptor.h"

#include <sync/StrictUtf8.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform::hid
{
namespace
{
// The kernel's own limit for a HID report descriptor.
constexpr std::size_t maxDescriptorSize = 4096;
// sysfs attribute files are one page at most.
constexpr std::size_t maxAttributeSize = 4096;
// hidraw hands out reports of at most this size.
constexpr std::size_t maxReportSize = 16384;

// Reads at most limit bytes in one go and shrinks the text to what arrived. A longer file is cut
// without an error, and an empty file gives an empty string, not nullopt.
std::optional<std::string> readSmallFile (const fs::path& file, std::size_t limit)
{
    std::ifstream in (file, std::ios::binary);
    if (! in)
        return std::nullopt;
    std::string text (limit, '\0');
    in.read (text.data(), static_cast<std::streamsize> (limit));
    text.resize (static_cast<std::size_t> (in.gcount()));
    return text;
}

// Strips the line end that sysfs puts after a value; parseHex would reject the text with it still
// there.
std::optional<std::string> readAttribute (const fs::path& file)
{
    auto text = readSmallFile (file, maxAttributeSize);
    if (text)
        while (! text->empty() && (text->back() == '\n' || text->back() == '\r'))
            text->pop_back();
    return text;
}

/** The lines of a sysfs text that are strict UTF-8. The device's own name and serial stand in it as
    the device wrote them; a line that is not strict UTF-8 is left out, never made a string. */
juce::StringArray strictLines (const std::string& text)
{
    juce::StringArray lines;
    for (std::size_t start = 0; start < text.size();)
    {
        auto end = text.find ('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (const auto line = StrictUtf8::toString (text.data() + start, end - start))
            lines.add (line->trimCharactersAtEnd ("\r"));
        start = end + 1;
    }
    return lines;
}

// Accepts bare hex digits only: no 0x prefix, sign or space. Sixteen digits are the most a 64-bit
// value can hold, so the length test keeps the loop from overflowing. Leading zeros are fine:
// "00001234" gives 0x1234.
std::optional<unsigned long> parseHex (const std::string& text)
{
    if (text.empty() || text.size() > 16)
        return std::nullopt;
    unsigned long value = 0;
    for (auto c : text)
    {
        const auto digit = juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (c));
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<unsigned long> (digit);
    }
    return value;
}

// Doubles as the test for whether a folder is a USB interface at all, since describe treats
// nullopt as "not one".
std::optional<int> readInterfaceNumber (const fs::path& dir)
{
    if (auto text = readAttribute (dir / "bInterfaceNumber"))
        if (auto n = parseHex (*text); n && *n < 256)
            return static_cast<int> (*n);
    return std::nullopt;
}

// hidrawN in name order by number, so the list order is the kernel's order of creation.
std::optional<unsigned> hidrawNumber (const std::string& name)
{
    // The name needs one to six digits after "hidraw", so the number stays at or below 999999 and
    // cannot overflow.
    if (name.rfind ("hidraw", 0) != 0 || name.size() == 6 || name.size() > 12)
        return std::nullopt;
    unsigned n = 0;
    for (auto c : name.substr (6))
    {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + static_cast<unsigned> (c - '0');
    }
    return n;
}

// One open hidraw node. It owns both descriptors and closes them when destroyed, so no thread may
// still be inside read, write or interrupt at that point.
class LinuxHidConnection final : public HidConnection
{
public:
    LinuxHidConnection (int deviceFd, int wakeFd, const HidInterfaceInfo& info)
        : fd (deviceFd), wake (wakeFd), serialNumber (info.serialNumber), versionNumber (info.versionNumber),
          outputReportLength (info.outputReportLength), inputReportLength (info.inputReportLength),
          usesReportIds (info.usesReportIds)
    {
    }

    ~LinuxHidConnection() override
    {
        ::close (wake);
        ::close (fd);
    }

    ReadResult read (std::uint8_t* buffer, std::size_t capacity, std::size_t& bytesRead, int timeoutMs) override
    {
        bytesRead = 0;
        // Byte 0 is reserved for the report id, so a buffer under two bytes has no room for data.
        if (capacity < 2)
            return ReadResult::failed;

        // Waits on the device and the eventfd together, so interrupt can end even a wait without
        // limit.
        pollfd fds[2] { { fd, POLLIN, 0 }, { wake, POLLIN, 0 } };
        int ready;
        do
            ready = ::poll (fds, 2, timeoutMs);
        while (ready < 0 && errno == EINTR);

        if (ready < 0)
            return ReadResult::failed;
        // Looked at before the device, so an interrupt wins over a report that arrived at the same
        // time; that report stays queued for the next read.
        if (fds[1].revents & POLLIN)
        {
            std::uint64_t count;
            // Reading an eventfd resets its counter to zero, so several interrupts made before
            // this point end one read, not several. Without this, every later read would return
            // interrupted at once.
            [[maybe_unused]] auto n = ::read (wake, &count, sizeof (count));
            return ReadResult::interrupted;
        }
        if (ready == 0)
            return ReadResult::timedOut;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            return ReadResult::failed;

        // Without numbered reports hidraw leaves out the id byte; the registry expects it in byte 0.
        auto* target = usesReportIds ? buffer : buffer + 1;
        // For unnumbered reports one byte is kept back for the id: a 65-byte buffer takes a
        // 64-byte report at offset 1, and bytesRead becomes 65.
        const auto room = std::min (usesReportIds ? capacity : capacity - 1, maxReportSize);
        const auto n = ::read (fd, target, room);
        // The descriptor is non-blocking, so EAGAIN can still follow a successful poll. It counts
        // as nothing received rather than as a lost device.
        if (n < 0)
            return (errno == EAGAIN || errno == EINTR) ? ReadResult::timedOut : ReadResult::failed;
        if (! usesReportIds)
            buffer[0] = 0;
        bytesRead = static_cast<std::size_t> (n) + (usesReportIds ? 0 : 1);
        return ReadResult::report;
    }

    void interrupt() override
    {
        // Adds one to the eventfd's counter, which stays readable until a read consumes it. An
        // interrupt sent while nobody waits is therefore kept for the next read.
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write (wake, &one, sizeof (one));
    }

    bool write (const std::uint8_t* report, std::size_t size, int timeoutMs) override
    {
        // hidraw takes the report number as byte 0 either way (0 for unnumbered reports) and strips it.
        pollfd pfd { fd, POLLOUT, 0 };
        int ready;
        do
            ready = ::poll (&pfd, 1, timeoutMs);
        while (ready < 0 && errno == EINTR);
        // Zero from poll means the wait ran out; it counts as a failed write, and nothing has been
        // sent.
        if (ready <= 0 || (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return false;

        ssize_t n;
        do
            n = ::write (fd, report, size);
        while (n < 0 && errno == EINTR);
        // A report goes out whole or not at all for the caller: a shorter count is reported as
        // failure.
        return n == static_cast<ssize_t> (size);
    }

    juce::String getSerialNumber() const override { return serialNumber; }
    std::optional<std::uint16_t> getVersionNumber() const override { return versionNumber; }
    std::uint32_t getOutputReportLength() const override { return outputReportLength; }
    std::uint32_t getInputReportLength() const override { return inputReportLength; }

private:
    // No member changes after construction, so the reading thread and the interrupting thread
    // share them without a lock.
    const int fd, wake;
    const juce::String serialNumber;
    const std::optional<std::uint16_t> versionNumber;
    const std::uint32_t outputReportLength;
    const std::uint32_t inputReportLength;
    const bool usesReportIds;
};
} // namespace

LinuxHidSystem::LinuxHidSystem (fs::path sysfs, fs::path dev) : sysfsRoot (std::move (sysfs)), devRoot (std::move (dev)) {}

// Needs the canonical folder, because the parents of the link under class/hidraw are not the
// device's folders. Only a readable uevent with a valid HID_ID is required; whatever else cannot
// be read keeps its default.
std::optional<HidInterfaceInfo> LinuxHidSystem::describe (const fs::path& hidrawDir) const
{
    // .../<usb interface>/<bus:vendor:product.instance>/hidraw/hidrawN
    const auto hidDevice = hidrawDir.parent_path().parent_path();

    const auto uevent = readAttribute (hidDevice / "uevent");
    if (! uevent)
        return std::nullopt;

    HidInterfaceInfo info;
    info.path = juce::String (hidrawDir.string());

    bool haveId = false;
    juce::String uniq;
    for (const auto& line : strictLines (*uevent))
    {
        if (line.startsWith ("HID_ID="))
        {
            // HID_ID=<bus>:<vendor>:<product>, each in hexadecimal
            auto parts = juce::StringArray::fromTokens (line.fromFirstOccurrenceOf ("=", false, false), ":", "");
            // With HID_ID=0003:00001234:0000ABCD the parts are bus, vendor and product, giving
            // vendorId 0x1234 and productId 0xABCD. A value above 0xFFFF is rejected rather than
            // cut to 16 bits.
            if (parts.size() == 3)
            {
                const auto vendor = parseHex (parts[1].toStdString());
                const auto product = parseHex (parts[2].toStdString());
                if (vendor && product && *vendor <= 0xFFFF && *product <= 0xFFFF)
                {
                    info.vendorId = static_cast<std::uint16_t> (*vendor);
                    info.productId = static_cast<std::uint16_t> (*product);
                    haveId = true;
                }
            }
        }
        else if (line.startsWith ("HID_UNIQ="))
        {
            uniq = line.fromFirstOccurrenceOf ("=", false, false);
        }
    }
    if (! haveId)
        return std::nullopt;

    if (auto bytes = readSmallFile (hidDevice / "report_descriptor", maxDescriptorSize))
    {
        // A descriptor that cannot be parsed does not drop the interface: it is still listed, with
        // usage page 0xFFFF and both lengths 0.
        if (auto descriptor = HidReportDescriptor::parse (reinterpret_cast<const std::uint8_t*> (bytes->data()), bytes->size()))
        {
            info.usagePage = descriptor->usagePage.value_or (0xFFFF);
            info.outputReportLength = descriptor->outputReportLength;
            // The parser counts the id byte in the output length but not in the input length, so
            // it is added here: 64 data bytes become 65. Zero stays zero to keep meaning unknown.
            if (descriptor->inputReportLength > 0)
                info.inputReportLength = descriptor->inputReportLength + 1;
            info.usesReportIds = descriptor->usesReportIds;
        }
    }

    info.serialNumber = uniq;

    const auto usbInterface = hidDevice.parent_path();
    // A device on another bus has no bInterfaceNumber in this folder, so all the USB fields keep
    // their defaults.
    if (const auto number = readInterfaceNumber (usbInterface))
    {
        info.usbInterface = { juce::String (usbInterface.string()), *number };
        const auto usbDevice = usbInterface.parent_path();

        if (auto bcd = readAttribute (usbDevice / "bcdDevice"))
            if (auto value = parseHex (*bcd); value && *value <= 0xFFFF)
                info.versionNumber = static_cast<std::uint16_t> (*value);

        // The HID layer's own serial comes first; the USB device's serial file is read only when
        // that one is empty.
        if (info.serialNumber.isEmpty())
            if (auto serial = readAttribute (usbDevice / "serial"))
                info.serialNumber = StrictUtf8::toString (serial->data(), serial->size()).value_or (juce::String());

        std::error_code ec;
        for (const auto& entry : fs::directory_iterator (usbDevice, ec))
            if (entry.is_directory (ec))
                if (const auto n = readInterfaceNumber (entry.path()))
                    info.usbDeviceInterfaces.push_back ({ juce::String (entry.path().string()), *n });

        // Directory iteration has no defined order, so the promised interface-number order has to
        // be made here.
        std::sort (info.usbDeviceInterfaces.begin(), info.usbDeviceInterfaces.end(),
                   [] (const auto& a, const auto& b) { return a.interfaceNumber < b.interfaceNumber; });
    }

    return info;
}

std::vector<HidInterfaceInfo> LinuxHidSystem::enumerate()
{
    std::vector<std::pair<unsigned, fs::path>> nodes;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator (sysfsRoot / "class" / "hidraw", ec))
        if (const auto n = hidrawNumber (entry.path().filename().string()))
            nodes.emplace_back (*n, entry.path());

    // Pairs compare by number first, so hidraw9 comes before hidraw10, which sorting by name would
    // reverse.
    std::sort (nodes.begin(), nodes.end());

    std::vector<HidInterfaceInfo> result;
    for (const auto& [number, link] : nodes)
    {
        // A node can vanish between the directory listing and this call; it is then skipped and
        // the others are still listed.
        const auto dir = fs::canonical (link, ec);
        if (ec)
            continue;
        if (auto info = describe (dir))
            result.push_back (std::move (*info));
    }
    return result;
}

std::unique_ptr<HidConnection> LinuxHidSystem::open (const juce::String& path)
{
    const fs::path dir (path.toStdString());
    const auto name = dir.filename().string();
    // Only a hidraw name gets through, so the name joined to devRoot below cannot point at some
    // other device file.
    if (! hidrawNumber (name))
        return nullptr;

    // The path must still be the hidraw node it was when listed: a node name reused by another device
    // resolves to another folder.
    std::error_code ec;
    if (fs::canonical (sysfsRoot / "class" / "hidraw" / name, ec) != dir || ec)
        return nullptr;

    const auto info = describe (dir);
    if (! info)
        return nullptr;

    // Non-blocking, so that the time limits in read and write come from poll alone and the calls
    // after it do not hang.
    const int fd = ::open ((devRoot / name).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;

    const int wake = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0)
    {
        ::close (fd);
        return nullptr;
    }
    // From here the connection owns both descriptors; the failure paths above close what they had
    // opened.
    return std::make_unique<LinuxHidConnection> (fd, wake, *info);
}
} // namespace platform::hid
