#pragma once

#include "WirelessUnitScript.h"

#include <devices/session/DeviceKinds.h>
#include <devices/session/Session.h>
#include <firmware/catalogue/FirmwareDataOTA.h>
#include <platform/volumes/LinuxVolumeSystem.h>

#include <support/CatalogueScope.h>
#include <support/IdleFirmwareUpdater.h>
#include <support/MessageLoop.h>
#include <support/ScriptedHidRig.h>
#include <support/VolumeFixture.h>

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <vector>

namespace devicetest
{
using testsupport::Bytes;
using testsupport::ScriptedHidRig;
using UID = BaseSessionInfo::UID;

/** A firmware source that knows no newer version of anything. */
struct NoNewerFirmware final : FirmwareDataOTA
{
    NoNewerFirmware() : FirmwareDataOTA (false, {}, {}, {}, false, false) {}
    FirmwareVersion getLatestVersion (std::uint16_t) const override { return {}; }
};

/** An endpoint that opens at once with a volume control and logs every level written to it. */
struct LoggingEndpoint final : CommsInputDevice::ImplBase
{
    LoggingEndpoint (HidDevices& r, const LocalProperty<int>& t, const LocalProperty<std::uint8_t>& c,
                     std::shared_ptr<std::vector<float>> written)
        : ImplBase (r, t, c), levels (std::move (written)) {}
    bool isReady() const override { return opened; }
    bool open (bool& hardwareVolume, float& minDb, float& maxDb, float& stepDb) override
    {
        hardwareVolume = true;
        minDb = -10.0f;
        maxDb = 40.0f;
        stepDb = 0.5f;
        return opened = true;
    }
    void close() override { opened = false; }
    bool setLevel (float dB) override
    {
        levels->push_back (dB);
        return true;
    }
    bool getLevel (float&) override { return false; }
    bool opened = false;
    std::shared_ptr<std::vector<float>> levels;
};

/** Counts a uid signal's emissions per uid. */
struct UidSignalLog
{
    std::map<UID, int, decltype (&uidLess)> counts { &uidLess };
    int total = 0;
    void connect (Session::UIDSignal& signal)
    {
        signal.connect ([this] (const UID& uid) { ++counts[uid]; ++total; });
    }
    int of (const UID& uid) const
    {
        const auto c = counts.find (uid);
        return c == counts.end() ? 0 : c->second;
    }
};

/** A device session over scripted HID devices, with endpoints that log their levels and a fixture
    volume system for the console. Devices are plugged after start, so each arrival is one creation. */
class SessionRig
{
public:
    SessionRig()
    {
        session = std::make_unique<Session> (
            hid.registry(), updater, appSuspended,
            [written = endpointLevels] (HidDevices& r, const LocalProperty<int>& t, const LocalProperty<std::uint8_t>& c) {
                return std::make_unique<LoggingEndpoint> (r, t, c, written);
            },
            &volumes);
        // The drive watch would take records for the fixture's console volume at its own times; these
        // tests are about the objects and their bindings, so every record is taken by an arrival.
        session->stopTimer (Session::driveWatchTimerId);
        listChanged.connect (session->deviceListChanged);
        channelsAdded.connect (session->transmitterChannelAdded);
        channelsRemoved.connect (session->transmitterChannelRemoved);
    }

    ~SessionRig()
    {
        session.reset();
        testsupport::runMessageLoopFor (20);
        scripts.clear();
    }

    /** Keeps a device's script until the session and its objects are gone. */
    template <typename Script>
    Script& adopt (std::unique_ptr<Script> script)
    {
        auto& kept = *script;
        scripts.push_back (std::shared_ptr<Script> (std::move (script)));
        return kept;
    }

    ScriptedHidRig::Plugged plug (std::uint16_t productId, const juce::String& serial, std::uint32_t reportLength = 65)
    {
        testsupport::ScriptedHidDevice::Description d;
        d.vendorId = BuildSettings::makerVendorId;
        d.productId = productId;
        d.serialNumber = serial;
        d.outputReportLength = reportLength;
        return hid.plug (d);
    }

    /** Plugs a device that the session takes only once prepare (its script) has run. */
    template <typename Prepare>
    ScriptedHidRig::Plugged plugPrepared (std::uint16_t productId, const juce::String& serial, Prepare prepare,
                                          std::uint32_t reportLength = 65)
    {
        session->updateInProgress.set (true);
        auto plugged = plug (productId, serial, reportLength);
        prepare (*plugged.device);
        session->updateInProgress.set (false);
        return plugged;
    }

    UID uidOf (std::uint16_t productId, const ScriptedHidRig::Plugged& p) const { return makeDeviceUid (productId, p.id); }
    DeviceState& record (const UID& uid) { return session->getDeviceState (uid); }
    bool holds (const UID& uid) { return uid.isValid() && session->getDeviceState (uid).deviceId == uid.deviceId; }

    /** Every product the tests plug, none with a newer version known, so each is taken as it comes. */
    testsupport::CatalogueScope catalogue { [] {
        std::list<SupportedDevice> entries;
        for (std::uint16_t product : { 21, 26, 28, 35, 41, 42, 45, 46, 51, 53, 58, 62, 68, 70, 74, 76, 84, 85, 86, 88, 95,
                                       97, 99, 105, 106, 110, 112, 125, 129 })
            entries.push_back ({ product, {}, "", std::nullopt });
        return entries;
    }() };
    ScriptedHidRig hid;
    NoNewerFirmware firmware;
    testsupport::IdleFirmwareUpdater updater { &firmware };
    LocalProperty<bool> appSuspended { false };
    std::shared_ptr<std::vector<float>> endpointLevels = std::make_shared<std::vector<float>>();
    testsupport::VolumeFixture volumeFixture;
    platform::LinuxVolumeSystem volumes { volumeFixture.mountInfo(), volumeFixture.sysfs(),
                                          [] (const juce::StringArray&) { return true; } };
    std::unique_ptr<Session> session;
    UidSignalLog listChanged, channelsAdded, channelsRemoved;

private:
    std::vector<std::shared_ptr<void>> scripts;
};
} // namespace devicetest
