/*
 * Chooses which archive and which image names the wireless update uses for a Penrik 2 or 2.5 unit
 * in each pass. Product id and firmware version are reduced to three flags, read at start and
 * again in onDeviceReady; the image and archive hooks answer from these and from the two pass
 * flags. selectFirmware has to load the archives before an update, since firmwareArchive only
 * hands out what is already held. A Penrik 2 unit below 2.0.0 takes the bridge archive in its
 * first pass and the main archive in its second.
 */
#include "Penrik2FirmwareUpdater.h"

#include "WirelessImageNames.h"

#include <firmware/catalogue/EmbeddedFirmware.h>

namespace
{
constexpr std::uint16_t penrik2TxProductId = 30;
constexpr std::uint16_t penrik25TxProductId = 41;
constexpr std::uint16_t penrik25RxProductId = 42;

bool isPenrik2Unit (std::uint16_t productId) noexcept
{
    return productId == 30 || productId == 31 || productId == 45 || productId == 46;
}
} // namespace

Penrik2FirmwareUpdater::Penrik2FirmwareUpdater (HidDevices& hid, juce::TimeSliceThread& thread, FirmwareDataOTA* firmware,
                                                platform::clock::Clock* stepClock)
    : WirelessFirmwareUpdater (hid, thread, firmware, stepClock)
{
}

// Leaving the worker has to happen here: by the time the base destructor runs, the archives are
// gone and virtual calls no longer reach this class.
Penrik2FirmwareUpdater::~Penrik2FirmwareUpdater()
{
    // No step may read the archives once they are freed.
    leaveWorker();
    bridgeArchive.reset();
    archive25.reset();
    mainArchive.reset();
}

Penrik2FirmwareUpdater::UnitFlags Penrik2FirmwareUpdater::flagsOf (const HidDeviceInfo& device) noexcept
{
    const auto& v = device.firmwareVersion;
    // The three version parts are packed into one number so that a single comparison orders them:
    // 1.9.3 gives 0x010903, 2.0.0 gives 0x020000. A Penrik 2 unit at 1.9.5 (0x010905) thus has
    // both needsBridge and atLeast193 set.
    const auto version = (static_cast<std::uint32_t> (v[0]) << 16) | (static_cast<std::uint32_t> (v[1]) << 8) | v[2];
    const bool penrik2 = isPenrik2Unit (device.productId);

    UnitFlags flags;
    flags.is25 = device.productId == penrik25TxProductId || device.productId == penrik25RxProductId;
    flags.needsBridge = penrik2 && version < noBridgeVersion;
    flags.atLeast193 = penrik2 && version >= newMainImagesVersion;
    return flags;
}

void Penrik2FirmwareUpdater::readUnit (int id)
{
    const auto device = registry.getDeviceInfo (id);
    const auto flags = device ? flagsOf (*device) : UnitFlags {};
    is25 = flags.is25;
    needsBridge = flags.needsBridge;
    atLeast193 = flags.atLeast193;
}

void Penrik2FirmwareUpdater::selectFirmware (int id)
{
    WirelessFirmwareUpdater::selectFirmware (id);
    if (! isRunning())
    {
        // All three are dropped first, so no archive of a previously selected unit stays behind.
        bridgeArchive.reset();
        archive25.reset();
        mainArchive.reset();

        const auto device = registry.getDeviceInfo (id);
        if (device && (device->productId == penrik25TxProductId || device->productId == penrik25RxProductId))
            archive25 = openArchive (device, getEmbeddedFirmwareImage (penrik25TxProductId, false));
        else
        {
            // The bridge release is always the built-in one.
            if (device && flagsOf (*device).needsBridge)
                bridgeArchive = openArchive (std::nullopt, getEmbeddedPenrik2BridgeArchive());
            mainArchive = openArchive (device, getEmbeddedFirmwareImage (penrik2TxProductId, false));
        }
    }
    firmwareReady();
}

void Penrik2FirmwareUpdater::start()
{
    // Past this point the flags that steer a running update would change under the worker. They
    // are set before the base start because steps may read them from then on.
    if (isRunning())
        return;
    readUnit (deviceId.get());
    bridgePass = secondPass = false;
    WirelessFirmwareUpdater::start();
}

bool Penrik2FirmwareUpdater::acceptsDevice (int id)
{
    const auto device = registry.getDeviceInfo (id);
    return device && (isPenrik2Unit (device->productId) || device->productId == penrik25TxProductId
                      || device->productId == penrik25RxProductId);
}

juce::ZipFile* Penrik2FirmwareUpdater::firmwareArchive()
{
    return is25 ? archive25.get() : (bridgePass ? bridgeArchive.get() : mainArchive.get());
}

void Penrik2FirmwareUpdater::onDeviceReady()
{
    // The first pass may have changed the unit's firmware (and its product id).
    readUnit (unitDeviceId());
}

void Penrik2FirmwareUpdater::onImagesChosen (int)
{
    // secondPass stops the bridge from being chosen twice, even if the unit still reports an old
    // version. At 1.8.0 the first pass gives true; after onPassEnded (true) the next gives false.
    bridgePass = needsBridge && ! secondPass;
}

void Penrik2FirmwareUpdater::onPassEnded (bool again)
{
    secondPass = again;
    if (! again)
        bridgePass = false;
}

//==============================================================================
juce::StringArray Penrik2FirmwareUpdater::mainImageTx()
{
    return (! atLeast193 || bridgePass) ? WirelessFirmwareUpdater::mainImageTx() : wirelessImageNames ("penrik2.mainTx.new");
}

juce::StringArray Penrik2FirmwareUpdater::mainImageRx()
{
    return (! atLeast193 || bridgePass) ? WirelessFirmwareUpdater::mainImageRx() : wirelessImageNames ("penrik2.mainRx.new");
}

juce::StringArray Penrik2FirmwareUpdater::radioImageTx()
{
    // is25 needs its own test here: atLeast193 is false for a Penrik 2.5 unit, which would
    // otherwise get the bridge names.
    return (is25 || (! bridgePass && atLeast193)) ? WirelessFirmwareUpdater::radioImageTx() : wirelessImageNames ("penrik2.radioTx.bridge");
}

juce::StringArray Penrik2FirmwareUpdater::radioImageRx()
{
    return (is25 || (! bridgePass && atLeast193)) ? WirelessFirmwareUpdater::radioImageRx() : wirelessImageNames ("penrik2.radioRx.bridge");
}

juce::StringArray Penrik2FirmwareUpdater::appImageTx()
{
    return wirelessImageNames (is25 ? "penrik25.appTx" : "penrik2.appTx");
}

juce::StringArray Penrik2FirmwareUpdater::appImageRx()
{
    return wirelessImageNames (is25 ? "penrik25.appRx" : "penrik2.appRx");
}
