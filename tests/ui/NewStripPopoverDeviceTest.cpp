// The new-channel list over devices the registry really lists: a streaming console (the test
// support's scripted console), a USB microphone and a wireless receiver on the scripted HID link,
// each with its sound card, in the rig's engine. The rows follow the free microphone slots, an
// assigned source shows its channel's name, a row adds a channel named as the shell names the
// source, and a receiver's channels are offered on the receiver's readiness.
#include "ViewRig.h"

#include <devices/WirelessUnitScript.h>

#include <app/shell/InputSources.h>
#include <devices/session/DeviceKinds.h>
#include <devices/session/Session.h>
#include <hid/HidDeviceId.h>
#include <ui/main/NewStripButton.h>

#include <support/CatalogueScope.h>
#include <support/ConsoleFixture.h>
#include <support/FakeMixerSystem.h>
#include <support/ScriptedConsole.h>
#include <support/ScriptedUsbMic.h>

#include <BuildSettings.h>

#include <gtest/gtest.h>

namespace
{
constexpr std::uint16_t consoleProduct = 0x55, microphoneProduct = 51;
const juce::String microphoneNode ("/usb/1-5:1.0"), consoleNode ("/usb/1-6:1.0");

uitest::ViewRig::Options withCards()
{
    uitest::ViewRig::Options options;
    options.prepare = [] (uitest::ViewRig& r) {
        r.getCards().addCard (0, "Mic", microphoneNode, 1, 2);
        r.getCards().mixers.setCard (0, { testsupport::FakeMixerElement {} });
        r.getCards().addCard (1, "Console", consoleNode, 2, 2);
        r.getCards().mixers.setCard (1, { testsupport::FakeMixerElement {} });
    };
    return options;
}

/** The rig with both devices plugged in, answering as the devices do, and the list of its page's
    button (the button made here, as the strip row makes it). */
struct DeviceListRig
{
    DeviceListRig()
    {
        // The fixture first: making it runs the message loop, and the console must answer from the
        // moment the registry sees it.
        auto tree = testsupport::makeConsoleFixture();
        auto& devices = rig.getEngine().getDeviceSession();
        devices.updateInProgress.set (true);
        testsupport::ScriptedHidDevice::Description c;
        c.vendorId = BuildSettings::makerVendorId;
        c.productId = consoleProduct;
        c.serialNumber = "DECK1";
        c.outputReportLength = 256;
        c.usbDeviceInterfaces = { { consoleNode, 0 } };
        console = std::make_unique<testsupport::ScriptedConsole> (rig.getHidSystem().plug (c), tree);

        testsupport::ScriptedHidDevice::Description m;
        m.vendorId = BuildSettings::makerVendorId;
        m.productId = microphoneProduct;
        m.serialNumber = "MIC51";
        m.usbDeviceInterfaces = { { microphoneNode, 0 } };
        microphone = std::make_unique<testsupport::ScriptedUsbMic> (rig.getHidSystem().plug (m));
        devices.updateInProgress.set (false);

        consoleUid = makeDeviceUid (consoleProduct, makeHidDeviceId (c.vendorId, c.productId, c.serialNumber));
        microphoneUid = makeDeviceUid (microphoneProduct, makeHidDeviceId (m.vendorId, m.productId, m.serialNumber));
        ready = testsupport::runMessageLoopUntil ([&] { return devices.isInputReady (consoleUid) && devices.isInputReady (microphoneUid); },
                                                  15000);
    }

    ~DeviceListRig()
    {
        button.reset();
        console.reset();
    }

    /** The list's rows as they are now: (text, enabled). */
    std::vector<std::pair<juce::String, bool>> rows()
    {
        auto& list = button->getPopover();
        list.refreshItems();
        std::vector<std::pair<juce::String, bool>> shown;
        for (const auto& item : list.getItems())
            shown.emplace_back (item->getText(), item->isEnabled());
        return shown;
    }

    /** The row texts of the console's input of mask and of the microphone. */
    juce::String consoleText (std::uint32_t mask) { return InputSources::getSourceDisplayName (hid(), { consoleUid, mask }, consoleProduct) + " Brozel"; }
    juce::String microphoneText() { return InputSources::getSourceDisplayName (hid(), { microphoneUid, 1 }, microphoneProduct); }
    HidDevices& hid() { return rig.getEngine().getHidDevices(); }

    /** Fills microphone slots 0 to count - 1 with other makers' inputs (they need no device). */
    void takeMicrophoneSlots (int count)
    {
        for (int slot = 0; slot < count; ++slot)
            rig.getSession().deviceChannels[(size_t) slot].uid.set (MixoraSession::genericUid (slot));
    }

    // Both known, neither with an update to offer.
    testsupport::CatalogueScope catalogue { { { microphoneProduct, {}, "Pettar", std::nullopt }, { consoleProduct, {}, "Brozel", std::nullopt } } };
    std::unique_ptr<testsupport::ScriptedUsbMic> microphone;   // answers until the rig's objects are gone
    uitest::ViewRig rig { withCards() };
    std::unique_ptr<testsupport::ScriptedConsole> console;
    BaseSessionInfo::UID consoleUid, microphoneUid;
    bool ready = false;
    std::unique_ptr<NewStripButton> button = std::make_unique<NewStripButton> (rig.getEngine().getHidDevices(), rig.getSession(),
                                                                              rig.getEngine().getSmartPads());
};

const std::uint32_t consoleMasks[] = { InputSources::microphone, InputSources::headset, InputSources::wireless, InputSources::hdmi,
                                       InputSources::secondUsbPort };

std::optional<bool> enabledOf (const std::vector<std::pair<juce::String, bool>>& rows, const juce::String& text)
{
    for (const auto& [t, enabled] : rows)
        if (t == text)
            return enabled;
    return std::nullopt;
}
} // namespace

TEST (NewStripPopoverOnDevices, FullMicrophoneSlotsLeaveOnlyTheConsolesHdmiAndUsbRows)
{
    DeviceListRig r;
    ASSERT_TRUE (r.ready) << "console " << r.rig.getEngine().getDeviceSession().isInputReady (r.consoleUid) << ", microphone "
                          << r.rig.getEngine().getDeviceSession().isInputReady (r.microphoneUid);

    struct Case { int takenSlots; bool microphoneEnabled, consoleVoiceEnabled; };
    for (auto c : { Case { 0, true, true }, Case { 3, true, true }, Case { 4, false, false } })
    {
        SCOPED_TRACE (testing::Message() << c.takenSlots << " slots taken");
        r.takeMicrophoneSlots (c.takenSlots);
        const auto rows = r.rows();
        ASSERT_EQ (rows.size(), 5u + 1u + 7u) << "five console inputs, the microphone, six virtual channels and the sounds";
        EXPECT_EQ (enabledOf (rows, r.microphoneText()), c.microphoneEnabled) << r.microphoneText();
        for (auto mask : consoleMasks)
        {
            const bool extra = mask == InputSources::hdmi || mask == InputSources::secondUsbPort;
            EXPECT_EQ (enabledOf (rows, r.consoleText (mask)), extra || c.consoleVoiceEnabled) << r.consoleText (mask);
        }
    }
}

TEST (NewStripPopoverOnDevices, AnAssignedSourceShowsItsChannelsNameDisabledAndARowNamesItsChannel)
{
    DeviceListRig r;
    ASSERT_TRUE (r.ready);
    auto& session = r.rig.getSession();

    // The microphone's row adds a channel named as the shell names the source, and announces it.
    int added = 0;
    sigslot::scoped_connection c = r.button->sourceAdded.connect ([&] { ++added; });
    auto& list = r.button->getPopover();
    list.refreshItems();
    NewStripPopover::Item* row = nullptr;
    for (const auto& item : list.getItems())
        if (item->getText() == r.microphoneText())
            row = item.get();
    ASSERT_NE (row, nullptr) << r.microphoneText();
    EXPECT_FALSE (r.microphoneText().isEmpty());
    row->triggerClick();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return added == 1; }, 2000));

    MixoraSession::AudioDeviceChannel* channel = nullptr;
    for (auto& d : session.deviceChannels)
        if (d.uid.get() == ChannelUID { r.microphoneUid, 1 })
            channel = &d;
    ASSERT_NE (channel, nullptr) << "the row added the microphone";
    EXPECT_EQ (channel->name.get(), r.microphoneText());

    // Renamed, it is listed under its name and cannot be added twice.
    channel->name.set ("Desk");
    const auto rows = r.rows();
    EXPECT_EQ (enabledOf (rows, "Desk"), false);
    EXPECT_FALSE (enabledOf (rows, r.microphoneText()).has_value());
    EXPECT_EQ (enabledOf (rows, juce::translate ("MUSIC")), true);
}

TEST (NewStripPopoverOnDevices, AReceiversChannelsAreListedWhileOnlyTheReceiverIsReady)
{
    // A receiver with its sound card whose transmitters have not reported: their channels' inputs
    // are not ready, the receiver's own is.
    constexpr std::uint16_t receiverProduct = 70;
    const juce::String receiverNode ("/usb/1-7:1.0");
    testsupport::CatalogueScope catalogue { { { receiverProduct, {}, "Receiver", std::nullopt } } };
    uitest::ViewRig::Options options;
    options.prepare = [&] (uitest::ViewRig& r) {
        r.getCards().addCard (0, "Receiver", receiverNode, 2, 2);
        r.getCards().mixers.setCard (0, { testsupport::FakeMixerElement {} });
    };
    uitest::ViewRig rig (options);
    testsupport::ScriptedHidDevice::Description d;
    d.vendorId = BuildSettings::makerVendorId;
    d.productId = receiverProduct;
    d.serialNumber = "RX1";
    d.usbDeviceInterfaces = { { receiverNode, 0 } };
    auto& receiver = rig.getHidSystem().plug (d);
    auto script = std::make_unique<wirelesstest::WirelessUnitScript> (receiver);   // no transmitter to report
    const auto id = makeHidDeviceId (d.vendorId, d.productId, d.serialNumber);
    auto& devices = rig.getEngine().getDeviceSession();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return devices.isInputReady (makeDeviceUid (receiverProduct, id)); }, 15000));

    NewStripButton button (rig.getEngine().getHidDevices(), rig.getSession(), rig.getEngine().getSmartPads());
    auto& list = button.getPopover();
    list.refreshItems();
    for (const ChannelUID source : { ChannelUID { { id, DeviceKind::firstChannel }, 1 }, ChannelUID { { id, DeviceKind::secondChannel }, 2 } })
    {
        SCOPED_TRACE (source.uid.kind);
        EXPECT_FALSE (devices.isInputReady (source.uid));
        const auto text = InputSources::getSourceDisplayName (rig.getEngine().getHidDevices(), source, receiverProduct);
        bool listed = false;
        for (const auto& item : list.getItems())
            listed = listed || (item->getText() == text && item->isEnabled());
        EXPECT_TRUE (listed) << text;
    }
    EXPECT_EQ (list.getItems().size(), 2u + 7u);

    // Gone before the rig, so that its end waits for no answer.
    script.reset();
    rig.getHidSystem().unplug (receiver);
}
