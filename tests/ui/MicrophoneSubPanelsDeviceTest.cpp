// The small setting panels of the channel-details page end to end: over the view rig's engine, a
// click on a panel reaches the scripted device that the device session and the mixer session bind
// the channel to (a receiver's transmitters, the streaming console).
#include "ConsolePageRig.h"

#include <devices/WirelessUnitScript.h>
#include <devices/session/DeviceKinds.h>
#include <hid/HidDeviceId.h>
#include <ui/processing/GainAssistPanel.h>
#include <ui/processing/MicInstrumentPanel.h>
#include <ui/processing/NoiseReductionPanel.h>
#include <ui/processing/TogglePropertyPanel.h>

#include <BuildSettings.h>

namespace
{
constexpr std::uint16_t receiverProduct = 42;

/** The view rig with a receiver plugged in whose two channels carry transmitters of the given
    products, both assigned to mixer channels. */
struct ReceiverRig
{
    ReceiverRig (int firstProduct, int secondProduct)
    {
        testsupport::ScriptedHidDevice::Description d;
        d.vendorId = BuildSettings::makerVendorId;
        d.productId = receiverProduct;
        d.serialNumber = "RX";
        d.versionNumber = 0x0300;
        auto& device = rig.getHidSystem().plug (d);
        receiver = &device;
        receiverId = makeHidDeviceId (d.vendorId, d.productId, d.serialNumber);
        script = std::make_unique<wirelesstest::WirelessUnitScript> (device);
        script->setGet (1, { 0x01, 0x02, 0x03, 0x04 });
        for (int channel : { 0, 1 })
        {
            const auto product = channel == 0 ? firstProduct : secondProduct;
            script->setGet (static_cast<std::uint8_t> (11 + channel),
                            wirelesstest::statusRecord ({ "serial=" + juce::String (700 + channel), "word=0x300",
                                                          "product=" + juce::String (product), "battery=80" }));
            script->setGet (static_cast<std::uint8_t> (15 + channel), wirelesstest::nameField ("Tx"));
        }
    }

    /** The mixer channel of transmitter channel 0 or 1, once it is bound to its transmitter's record;
        null when that does not happen in time. */
    MixoraSession::AudioDeviceChannel* assign (int channel, std::uint16_t product)
    {
        const BaseSessionInfo::UID uid { receiverId, channel == 0 ? DeviceKind::firstChannel : DeviceKind::secondChannel };
        auto& devices = rig.getEngine().getDeviceSession();
        if (! testsupport::runMessageLoopUntil ([&] { return devices.findActiveDeviceState (uid) != nullptr; }, 15000))
            return nullptr;

        auto& session = rig.getSession();
        session.addChannel ({ uid, 1 });
        for (int slot = 0; slot < 7; ++slot)
        {
            auto& c = session.channelAtSlot (slot);
            if (c.uid.get().uid == uid)
                return testsupport::runMessageLoopUntil ([&] { return c.product.get() == product; }, 10000) ? &c : nullptr;
        }
        return nullptr;
    }

    /** Waits until the receiver was sent a packet of command whose last byte is data; true if so. */
    bool waitForPacket (std::uint8_t command, std::uint8_t channelByte, std::uint8_t data)
    {
        const wirelesstest::Bytes wanted { command, channelByte, data };
        return testsupport::runMessageLoopUntil ([&] {
            for (const auto& p : wirelesstest::packetsWithCommand (*receiver, { command }))
                if (p == wanted)
                    return true;
            return false;
        }, 10000);
    }

    uitest::ViewRig rig;
    testsupport::ScriptedHidDevice* receiver = nullptr;
    std::int32_t receiverId = 0;
    std::unique_ptr<wirelesstest::WirelessUnitScript> script;
};
} // namespace

TEST (MicrophoneSubPanelsOnDevices, TransmitterChannelsSendNoiseReductionAndGainAssistThroughTheReceiver)
{
    ReceiverRig r (105, 86);
    auto* noiseChannel = r.assign (0, 105);
    ASSERT_NE (noiseChannel, nullptr) << "the first transmitter's channel";
    auto* gainChannel = r.assign (1, 86);
    ASSERT_NE (gainChannel, nullptr) << "the second transmitter's channel";
    testsupport::runMessageLoopFor (500);   // the first polls settle

    // Low: the channel stores 3, the receiver is told for transmitter channel 1 (its first).
    if (static_cast<int> (noiseChannel->noiseReduction.get()) == 3)
        noiseChannel->noiseReduction.set (WirelessDeviceTypes::NoiseReductionMode { 0 });
    NoiseReductionPanel noise (noiseChannel->noiseReduction);
    r.receiver->clearLog();
    noise.buttonClicked (noise.toggles[1].get());
    EXPECT_EQ (static_cast<int> (noiseChannel->noiseReduction.get()), 3);
    EXPECT_TRUE (r.waitForPacket (81, 1, 3)) << "noise reduction 3 for the first transmitter";

    // Off on the 86 (an extended Off): mode 22 goes to its gain-assist block.
    if (static_cast<int> (gainChannel->gainAssist.get()) == GainAssistPanel::extendedOffValue)
        gainChannel->gainAssist.set (WirelessDeviceTypes::GainAssistMode { GainAssistPanel::autoValue });
    GainAssistPanel gain (gainChannel->gainAssist, true);
    r.receiver->clearLog();
    gain.buttonClicked (gain.toggles[0].get());
    EXPECT_EQ (static_cast<int> (gainChannel->gainAssist.get()), 22);
    const auto sentMode22 = testsupport::runMessageLoopUntil ([&] {
        for (const auto& p : wirelesstest::packetsOf (*r.receiver))
            if (p[0] == 23 && p.back() == 22)
                return true;
        return false;
    }, 10000);
    EXPECT_TRUE (sentMode22) << "gain-assist mode 22 for the second transmitter";
}

TEST (MicrophoneSubPanelsOnDevices, PhantomPowerAndInstrumentReachTheConsole)
{
    uitest::ConsolePageRig rig;
    ASSERT_TRUE (rig.isLinked());
    auto& source = rig.record().settings.sources[0];
    source.microphoneType.set (3);
    const auto wasOn = source.power.get();

    TogglePropertyPanel p48 (source.power, "P48");
    p48.active.set (true);
    MicInstrumentPanel instrument (source.microphoneType, p48.toggleEnabled);
    const auto consolePower = [&] {
        const auto node = testsupport::nthOfType (rig.console->state, IDs::INPUTSOURCE, 0);
        return node[IDs::inputPower];
    };
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! consolePower().isVoid(); }, 5000));

    p48.buttonClicked (p48.toggle.get());
    EXPECT_EQ (source.power.get(), ! wasOn);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return (static_cast<int> (consolePower()) != 0) == ! wasOn; }, 10000))
        << "the console's phantom power follows";

    instrument.buttonClicked (instrument.toggle.get());
    EXPECT_EQ (source.microphoneType.get(), 1);
    EXPECT_FALSE (p48.toggle->isEnabled());
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] {
        const auto node = testsupport::nthOfType (rig.console->state, IDs::INPUTSOURCE, 0);
        return static_cast<int> (node[IDs::inputMicrophoneType]) == 1;
    }, 10000)) << "the console's input type follows";
    EXPECT_EQ (source.power.get(), ! wasOn) << "Instrument leaves phantom power alone";
}
