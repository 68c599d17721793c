// The device session's creation and release of one device's object, bound to its record, per device
// kind, against scripted devices that answer every request at once. The reference in the same run is
// the same device object built, pointed at the device and deleted without the session, so the ratio
// is the cost of the record, its bindings and the session's own steps.

#include <devices/session/DeviceKinds.h>
#include <devices/session/Session.h>
#include <devices/usb/LornicMini.h>
#include <devices/usb/LornicPlus.h>
#include <devices/usb/Ombril.h>
#include <devices/usb/Quarn.h>
#include <devices/usb/Sobrin.h>
#include <devices/usb/Ubrix.h>
#include <devices/usb/ZelbinUsb.h>
#include <devices/usb/ZentriSeries.h>
#include <devices/wireless/BetrinRx.h>
#include <devices/wireless/BetrinTx.h>
#include <devices/wireless/JastelIIRx.h>
#include <devices/wireless/JastelIITx.h>
#include <devices/wireless/KestalRx.h>
#include <devices/wireless/KestalTx.h>
#include <devices/wireless/NolvarRx.h>
#include <devices/wireless/NolvarTx.h>
#include <devices/wireless/Penrik2Rx.h>
#include <devices/wireless/Penrik2Tx.h>
#include <devices/wireless/Quibrel.h>
#include <firmware/catalogue/FirmwareDataOTA.h>
#include <hid/HidDeviceId.h>
#include <hid/HidDevices.h>
#include <support/IdleFirmwareUpdater.h>
#include <support/ScriptedHidSystem.h>
#include <support/ScriptedUsbMic.h>

#include <BuildSettings.h>

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <memory>

namespace
{
// Puts one scripted device behind a real HidDevices registry and repeatedly builds and drops the
// object that drives it, once through Session and once by hand. ScriptedProduct prepares the
// device, its answers and the registry, in that order; makeObject picks the class for the run by
// hand, and NoNewerFirmware gives the session's updater a catalogue with nothing to offer. Both
// benchmarks take their product ids from everyKind, so their results pair up by argument.
struct NoNewerFirmware final : FirmwareDataOTA
{
    NoNewerFirmware() : FirmwareDataOTA (false, {}, {}, {}, false, false) {}
    FirmwareVersion getLatestVersion (std::uint16_t) const override { return {}; }
};

bool isUsbMicrophone (std::uint16_t productId)
{
    // These are the kinds that makeObject builds with the arguments (hid, 1, ...); the other kinds
    // it knows are wireless.
    switch (DeviceKind::forProductId (productId))
    {
        case 22: case 23: case 24: case 25: case 26: case 27: case 28: case 29: case 30: case 31: return true;
        default: return false;
    }
}

/** A wireless unit that acknowledges every packet and answers every read with zeros, at once. */
void answerAsAWirelessUnit (testsupport::ScriptedHidDevice& device)
{
    // The handler refers to the device that stores it, so it must not be called once that device
    // is gone; ~ScriptedProduct takes it out.
    device.onWrite ([&device] (const testsupport::Bytes& report) {
        if (report.size() < 3)
            return;
        // The answer repeats the request's second byte so that it can be matched to it: a write
        // starting 9, 5 gets back 9, 5, 'A' and eight zeros. A report 1 whose second byte is 'U'
        // gets no answer at all.
        if (report[0] == 9)
            device.pushInputReport ({ 9, report[1], 'A', 0, 0, 0, 0, 0, 0, 0, 0 });
        else if (report[0] == 1 && report[1] != 'U')
            device.pushInputReport ({ 1, report[1], 'A', 0 });
        else if (report[0] == 15)
            device.pushInputReport ({ 15, 0, 'N' });
    });
}

/** The product's object as the session builds it (host mode 4), not yet attached. */
std::unique_ptr<CommsTargeteable> makeObject (std::uint16_t productId, HidDevices& hid)
{
    // Gives null for a kind without a case. The benchmark uses the result unchecked, so a product
    // added to everyKind needs a case here too.
    switch (DeviceKind::forProductId (productId))
    {
        case 3: return std::make_unique<Penrik2Rx> (hid, true);
        case 4: return std::make_unique<Penrik2Tx> (hid);
        case 5: return std::make_unique<BetrinRx> (hid, true);
        case 6: return std::make_unique<BetrinTx> (hid);
        case 8: return std::make_unique<KestalRx> (hid, true, false);
        case 9: return std::make_unique<KestalTx> (hid);
        case 12: return std::make_unique<Quibrel> (hid);
        case 13: return std::make_unique<NolvarRx> (hid, true, false);
        case 14: return std::make_unique<NolvarTx> (hid);
        case 17: return std::make_unique<JastelIIRx> (hid, true);
        case 18: return std::make_unique<JastelIITx> (hid);
        case 22: return std::make_unique<Ubrix> (hid, 1, 0);
        case 23: return std::make_unique<Sobrin> (hid, 1, 0);
        case 24: return std::make_unique<Pettar> (hid, 1, 0);
        case 25: return std::make_unique<LornicPlus> (hid, 1, 0, false);
        case 26: return std::make_unique<Nimsel> (hid, 1, 0);
        case 27: return std::make_unique<Hadrel> (hid, 1, 0);
        case 28: return std::make_unique<Quarn> (hid, 1, 0);
        case 29: return std::make_unique<LornicMini> (hid, 1, 0);
        case 30: return std::make_unique<ZelbinUsb> (hid, 1, 0);
        case 31: return std::make_unique<Ombril> (hid, 1);
        default: return nullptr;
    }
}

/** One scripted device of the product in a registry, answering at once. */
struct ScriptedProduct
{
    explicit ScriptedProduct (std::uint16_t productId)
        : device (system.plug (describe (productId))),
          id (makeHidDeviceId (BuildSettings::makerVendorId, productId, "BENCH"))
    {
        // Chooses who answers the device's writes, which has to be settled before the registry
        // below starts to use it. Product 35 is scripted with 10 and 6 where the other microphones
        // get 8 and 4.
        if (isUsbMicrophone (productId))
            mic = std::make_unique<testsupport::ScriptedUsbMic> (device, productId == 35 ? 10 : 8, productId == 35 ? 6 : 4);
        else
            answerAsAWirelessUnit (device);
        registry = std::make_unique<HidDevices> (system);   // finds the device at once
    }

    // Runs before any member is destroyed, so a write made while the registry shuts down no longer
    // reaches the handler.
    ~ScriptedProduct() { device.onWrite ({}); }

    // Vendor, product and serial number must be the same three values that the constructor gives
    // makeHidDeviceId, or id would not name the plugged device.
    static testsupport::ScriptedHidDevice::Description describe (std::uint16_t productId)
    {
        testsupport::ScriptedHidDevice::Description d;
        d.vendorId = BuildSettings::makerVendorId;
        d.productId = productId;
        d.serialNumber = "BENCH";
        return d;
    }

    // Declared first because device is a reference obtained from it during construction, and
    // destroyed last, after the registry that uses it.
    testsupport::ScriptedHidSystem system;
    testsupport::ScriptedHidDevice& device;
    const int id;
    std::unique_ptr<testsupport::ScriptedUsbMic> mic;
    std::unique_ptr<HidDevices> registry;
};

void createAndReleaseInTheSession (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI runtime; // the benchmark's thread is the message thread
    const auto productId = static_cast<std::uint16_t> (state.range (0));
    ScriptedProduct product (productId);
    NoNewerFirmware firmware;
    testsupport::IdleFirmwareUpdater updater (&firmware);
    LocalProperty<bool> suspended { false };
    Session session (*product.registry, updater, suspended);
    const auto uid = makeDeviceUid (productId, product.id);

    for (auto _ : state)
    {
        // Releasing comes first, so each iteration ends with the record active, as the check after
        // the loop expects.
        session.releaseRecord (uid);
        session.activateRecord (uid);
        // Keeps the log of writes from growing over the iterations. The other benchmark clears it
        // too, so the cost falls on both sides.
        product.device.clearLog();
    }
    // Without a record the loop would have timed calls that create nothing, so the run is reported
    // as an error instead of a time.
    if (! session.getDeviceState (uid).active.get())
        state.SkipWithError ("the device got no record");
}

void createAndReleaseTheObjectAlone (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI runtime;
    const auto productId = static_cast<std::uint16_t> (state.range (0));
    ScriptedProduct product (productId);

    for (auto _ : state)
    {
        auto object = makeObject (productId, *product.registry);
        // Points the finished object at the scripted device; until then it has no target.
        object->targetDeviceId.set (product.id);
        // Only wireless objects have this switch. For a USB microphone the cast gives null and the
        // step is skipped.
        if (auto* wireless = dynamic_cast<WirelessDevice*> (object.get()))
            wireless->active.set (true);
        // Deletes the object inside the timed iteration, and before the log is cleared, so that
        // anything its destructor writes is cleared as well.
        object.reset();
        product.device.clearLog();
    }
}

// One product per device kind with an object.
void everyKind (benchmark::internal::Benchmark* b)
{
    // 21 ids, as many as makeObject has cases.
    for (int productId : { 42, 41, 70, 68, 88, 86, 99, 106, 105, 112, 110, 35, 28, 51, 53, 58, 62, 26, 21, 74, 76 })
        b->Arg (productId);
}
} // namespace

// Real time counts waiting and work on other threads, which the CPU time of the benchmark's own
// thread would leave out.
BENCHMARK (createAndReleaseInTheSession)->Apply (everyKind)->Unit (benchmark::kMicrosecond)->UseRealTime();
BENCHMARK (createAndReleaseTheObjectAlone)->Apply (everyKind)->Unit (benchmark::kMicrosecond)->UseRealTime();
