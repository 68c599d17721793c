/*
 * Keeps two maps under one lock: the present devices and those that somebody holds open. A timer
 * scan compares interfaces by path, drops what vanished, opens each newcomer briefly to read its
 * serial number and version, and files it under an id made from serial number and USB ids. Users
 * get a handle from acquire and pass the device id to the read and write calls; destroying the
 * handle gives its claim back. Every opening has its own generation number, which ties a claim to
 * the instance it was made for.
 */
#include "HidDevices.h"

#include <sync/SupportedUsbDevice.h>

#include <algorithm>
#include <set>

namespace
{
// The interface number of the USB interface whose node identifies the device to the audio and
// storage look-ups; receivers and one headset carry their audio on interface 1, one console on 3.
int expectedUsbInterfaceNumber (std::uint16_t productId)
{
    switch (productId)
    {
        case 31: case 35: case 42: case 46: case 70: case 88: case 97: case 106: case 112: case 125: case 129:
            return 1;
        case 48:
            return 3;
        default:
            return 0;
    }
}

juce::String findUsbInterfaceId (const platform::hid::HidInterfaceInfo& interface)
{
    const auto& nodes = interface.usbDeviceInterfaces;
    if (nodes.empty())
        return {};
    // Only the first node's number is checked. Product 48 expects 3, so with nodes 0 and 3 the
    // second is taken; a lone node is used whatever its number.
    if (nodes[0].interfaceNumber != expectedUsbInterfaceNumber (interface.productId) && nodes.size() > 1)
        return nodes[1].path;
    return nodes[0].path;
}

bool usagePageIsTakenUp (std::uint16_t productId, std::uint16_t usagePage)
{
    // Product 0x30 is the 48 of the switch above. The two listed products are taken up on either
    // page, so one device may bring in two interfaces.
    return usagePage == 0xFF00 || ((productId == 0x30 || productId == 0x4F) && usagePage == 0x00FF);
}
} // namespace

void HidDevices::ReleaseClaim::operator() (DeviceClaim* claim) const
{
    // A claim whose open failed has generation 0 and counted no holder, so there is nothing to
    // give back. The registry must outlive its handles, because this calls into it.
    if (claim->registry != nullptr && claim->generation != 0)
        claim->registry->release (claim->deviceId, claim->generation);
    delete claim;
}

HidDevices::HidDevices (platform::hid::HidSystem& s) : system (s)
{
    rescan();
    startTimer (rescanIntervalMs);
}

HidDevices::~HidDevices()
{
    // Stopped first, so that no scan refills the maps while they are emptied.
    stopTimer();
    std::lock_guard guard (mapLock);
    open.clear();
    present.clear();
}

HidDevices::DeviceHandle HidDevices::acquire (HidDevices& registry, int deviceId)
{
    const auto generation = registry.openDevice (deviceId);
    return DeviceHandle (new DeviceClaim { &registry, deviceId, generation });
}

void HidDevices::timerCallback()
{
    rescan();
}

std::optional<HidDeviceInfo> HidDevices::getDeviceInfo (int deviceId) const
{
    std::lock_guard guard (mapLock);
    if (auto it = present.find (deviceId); it != present.end())
        return it->second;
    return std::nullopt;
}

std::vector<int> HidDevices::getDeviceIds() const
{
    std::vector<int> ids;
    {
        std::lock_guard guard (mapLock);
        ids.reserve (present.size());
        for (const auto& [id, info] : present)
            ids.push_back (id);
    }
    std::sort (ids.begin(), ids.end());
    return ids;
}

std::uint64_t HidDevices::openDevice (int deviceId)
{
    std::lock_guard guard (mapLock);
    auto it = open.find (deviceId);
    // A device already open is shared: later callers get the same generation and only raise the
    // count.
    if (it == open.end())
    {
        const auto info = present.find (deviceId);
        if (info == present.end())
            return 0;
        // The number is used up even when opening fails. Counting starts at 1, so 0 stays free to
        // mean failure.
        auto device = OpenHidDevice::open (system, info->second.path, nextGeneration++);
        if (device == nullptr)
            return 0;
        it = open.emplace (deviceId, std::move (device)).first;
    }
    ++it->second->useCount;
    return it->second->generation;
}

void HidDevices::release (int deviceId, std::uint64_t generation)
{
    std::lock_guard guard (mapLock);
    auto it = open.find (deviceId);
    // Example: a claim holds generation 4, the device is unplugged and opened again as 5.
    // Releasing 4 finds 5 and leaves the new holders' count alone.
    if (it == open.end() || it->second->generation != generation)
        return;
    // Erasing drops the map's reference only; a takeReport still waiting keeps the object until it
    // returns.
    if (--it->second->useCount < 1)
        open.erase (it);
}

std::optional<std::uint8_t> HidDevices::takeReport (int deviceId, std::uint8_t* buffer, std::size_t capacity, int waitMs)
{
    std::shared_ptr<OpenHidDevice> device;
    {
        std::lock_guard guard (mapLock);
        auto it = open.find (deviceId);
        if (it == open.end() || it->second->removed)
            return std::nullopt;
        // The copied pointer is what allows the wait below to run after the lock is released.
        device = it->second;
    }

    // Closed meanwhile, the device still outlives this wait; its queue only runs dry.
    return device->take (buffer, capacity, waitMs);
}

bool HidDevices::readInputReport (int deviceId, std::uint8_t* buffer, std::uint8_t capacity, int waitMs)
{
    // The report id is dropped here, so callers that must tell reports apart need takeReport.
    return takeReport (deviceId, buffer, capacity, waitMs).has_value();
}

bool HidDevices::writeReport (int deviceId, std::uint8_t reportId, const std::uint8_t* payload, std::uint16_t payloadLength)
{
    std::lock_guard guard (mapLock);
    auto it = open.find (deviceId);
    if (it == open.end() || it->second->removed)
        return false;
    return it->second->write (reportId, payload, payloadLength);
}

void HidDevices::markDeviceRemoved (int deviceId)
{
    std::lock_guard guard (mapLock);
    if (auto it = open.find (deviceId); it != open.end())
        it->second->removed = true;
}

void HidDevices::removeDevice (int deviceId)
{
    {
        std::lock_guard guard (mapLock);
        present.erase (deviceId);
        open.erase (deviceId);
    }
    // Emitted even if the id was in neither map. An interface that the system still lists is
    // treated as an arrival by the next scan.
    deviceRemoved (deviceId);
}

std::vector<HidDeviceInfo> HidDevices::enumerate()
{
    std::vector<HidDeviceInfo> result;
    for (const auto& interface : system.enumerate())
    {
        // Only the supported products are looked at any further.
        if (findSupportedUsbDevice (interface.vendorId, interface.productId) == nullptr)
            continue;
        if (! usagePageIsTakenUp (interface.productId, interface.usagePage))
            continue;

        HidDeviceInfo info;
        info.vendorId = interface.vendorId;
        info.productId = interface.productId;
        info.usagePage = interface.usagePage;
        info.path = interface.path;
        info.usbInterfaceId = findUsbInterfaceId (interface);
        result.push_back (std::move (info));
    }
    return result;
}

void HidDevices::rescan()
{
    const auto found = enumerate();

    std::set<juce::String> foundPaths;
    for (const auto& info : found)
        foundPaths.insert (info.path);

    // Ids are collected first and erased afterwards, since erasing inside the loop would
    // invalidate its iterator.
    std::vector<int> vanished;
    std::set<juce::String> presentPaths;
    {
        std::lock_guard guard (mapLock);
        for (const auto& [id, info] : present)
        {
            if (foundPaths.count (info.path) == 0)
                vanished.push_back (id);
            else
                presentPaths.insert (info.path);
        }
    }

    for (auto id : vanished)
    {
        {
            std::lock_guard guard (mapLock);
            present.erase (id);
            open.erase (id);
        }
        // The lock is released by now: it is not recursive, so a slot that asks the registry about
        // devices would otherwise block itself.
        deviceRemoved (id);
    }

    // Forgetting paths that are gone makes a replugged interface go through the full check again.
    for (auto it = duplicatePaths.begin(); it != duplicatePaths.end();)
        it = foundPaths.count (it->first) == 0 ? duplicatePaths.erase (it) : std::next (it);

    // Taken by copy, because name, serial number and version are filled in below.
    for (auto info : found)
    {
        if (presentPaths.count (info.path) != 0)
            continue;

        int id = 0;
        {
            std::lock_guard guard (mapLock);

            // An interface left out earlier stays out without being opened again while another path
            // still holds its id.
            if (auto dup = duplicatePaths.find (info.path); dup != duplicatePaths.end())
            {
                auto holder = present.find (dup->second);
                if (holder != present.end() && holder->second.path != info.path)
                    continue;
                // The holder has gone, so this interface gets its turn. If A and B share an id and
                // A is unplugged, one scan reports A removed and then adds B under the same id.
                duplicatePaths.erase (dup);
            }

            if (const auto* row = findSupportedUsbDevice (info.vendorId, info.productId))
                info.productName = row->name;

            // If this fails, the device is still registered: its version stays unknown, and the id
            // is made with an empty serial number.
            if (auto connection = system.open (info.path))
            {
                info.serialNumber = connection->getSerialNumber();
                info.firmwareVersion = versionBytesFromNumber (connection->getVersionNumber());
            }

            id = makeHidDeviceId (info.vendorId, info.productId, info.serialNumber);

            // Two interfaces with one id (identical devices without serial numbers) would otherwise
            // replace each other on every scan: the first keeps the id, the other is left out.
            if (auto holder = present.find (id); holder != present.end() && holder->second.path != info.path)
            {
                duplicatePaths[info.path] = id;
                continue;
            }

            present[id] = info;
            // Noted at once, so that a path listed twice in one scan enters only once.
            presentPaths.insert (info.path);
        }
        // Sent after the record is stored and the lock released, so a slot can look up or open the
        // device straight away.
        deviceAdded (id);
    }
}
