// The microphone strip on the rig's real engine: the fader of a device's own headphone mix, the
// pairing row of a receiver that is plugged in but not in use, the firmware warning's press, which
// console inputs may open their details, and a device that leaves while its strip is selected.
#include "ViewRig.h"

#include <BuildSettings.h>

#include <ui/main/MicrophoneStrip.h>
#include <ui/pads/StripChannelProductId.h>

#include <gtest/gtest.h>

namespace
{
using Type = MixerChannelTypeMixora;

// A real MicrophoneStrip, built through the inherited constructors. The using-declarations only
// make the named parts public for the checks and change no behaviour.
struct MicrophoneProbe : MicrophoneStrip
{
    using MicrophoneStrip::MicrophoneStrip;
    using MicrophoneStrip::absentPanel;
    using MicrophoneStrip::channelButton;
    using MicrophoneStrip::fader;
    using MicrophoneStrip::linkButton;
    using MicrophoneStrip::matchStreamButton;
    using MicrophoneStrip::pairingRow;
    using MicrophoneStrip::warningIcon;
};

// Serves for both press and release. The position is in the target's own coordinates, and the
// event counts as a single left click that was not dragged.
juce::MouseEvent pressAt (juce::Component& target, juce::Point<float> at)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &target, &target, now, at, now, 1, false };
}
} // namespace

class MicrophoneStripTest : public ::testing::Test
{
protected:
    // The one slot number picks the session channel and the input meters and is passed to the
    // strip itself, so the three belong together. The strip refers to the rig and the menu; the
    // tests keep it as a local, so it is gone before the fixture is.
    std::unique_ptr<MicrophoneProbe> makeStrip (int slot)
    {
        auto& channel = rig.getSession().deviceChannels[(size_t) slot];
        auto strip = std::make_unique<MicrophoneProbe> (channel, MeterLevels (rig.getMixer().getInputMeters (static_cast<Type> (slot))),
                                                        rig.getMixer(), rig.getRecorder(), rig.getSession(), rig.getEngine().getHidDevices(),
                                                        menu, slot, rig.getEngine().usbHostOnUsb2);
        // The bounds checked for the pairing row are worked out from this height of 420.
        strip->setSize (Strip::stripWidth, 420);
        return strip;
    }

    uitest::ViewRig rig;
    MicrophoneStrip::MenuSignal menu;
};

TEST_F (MicrophoneStripTest, ADevicesOwnHeadphoneMixCannotBeEditedFromItsStrip)
{
    auto& channel = rig.getSession().deviceChannels[1];
    channel.uid.set ({ { 0x42, 25 }, 1 });
    channel.product.set (53);
    channel.connected.set (true);
    // Headphone index 1 matches headphone2 in the cases below, while headphone1 is some other mix
    // and stays editable.
    channel.headphoneIndex.set (1);
    auto strip = makeStrip (1);
    EXPECT_EQ (strip->headphoneIndex.get(), 1) << "bound to the channel's";

    struct Case { std::uint16_t product; MixTypeMixora mix; bool editable; };
    // The lock needs both conditions. Product 53 is locked on headphone2 but not on headphone1,
    // and product 51 is free even on headphone2.
    for (auto c : { Case { 53, MixTypeMixora::headphone2, false }, Case { 53, MixTypeMixora::headphone1, true },
                    Case { 51, MixTypeMixora::headphone2, true } })
    {
        SCOPED_TRACE (testing::Message() << c.product << " mix " << toIndex (c.mix));
        channel.product.set (c.product);
        // Going through the stream mix makes the next line a real change whatever the previous
        // case left selected. The product is set before it, so the strip reacts with the new one
        // in place.
        rig.getSession().selectedMix.set (MixTypeMixora::stream);
        rig.getSession().selectedMix.set (c.mix);
        // The strip is asked to show the link button, so finding it hidden below means the lock
        // overrules the request.
        strip->showLinkButton();
        EXPECT_EQ (strip->fader.isEnabled(), c.editable);
        EXPECT_NEAR (strip->matchStreamButton.getAlpha(), c.editable ? 1.0f : 0.5f, 0.01f);
        if (! c.editable)
        {
            EXPECT_FALSE (strip->linkButton.isVisible());
        }
    }
}

TEST_F (MicrophoneStripTest, AnIdleReceiverShowsItsPairingRowUnlessItNeedsAnUpdate)
{
    testsupport::ScriptedHidDevice::Description d;
    d.vendorId = BuildSettings::makerVendorId;
    d.productId = 70;
    d.serialNumber = "RX1";
    rig.getHidSystem().plug (d);
    auto& hid = rig.getEngine().getHidDevices();
    // The plugged device is listed only after messages have been handled. The assertion also
    // guards the front() below, which needs a non-empty list.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! hid.getDeviceIds().empty(); }, 5000));
    const int id = hid.getDeviceIds().front();

    auto& channel = rig.getSession().deviceChannels[0];
    // Uses the id the engine gave the device, so that the strip can tell that the receiver is
    // plugged in although its channel is not connected.
    channel.uid.set ({ { id, 20 }, 1 });
    channel.product.set (70);
    channel.connected.set (false);
    auto strip = makeStrip (0);

    EXPECT_TRUE (strip->pairingRow.isVisible());
    // The row addresses the same device id as the channel, but with 5 in place of the channel's
    // 20.
    EXPECT_EQ (strip->pairingRow.deviceUid.get(), (BaseSessionInfo::UID { id, 5 }));
    EXPECT_FALSE (strip->pairingRow.secondTransmitter.get());
    EXPECT_FALSE (strip->absentPanel.showPicture.get());
    // Centred in the space below the top 30 pixels: (420 - 30 - 80) / 2 = 155, so y is 185.
    EXPECT_EQ (strip->pairingRow.getBounds(), juce::Rectangle<int> (44, 30 + (420 - 30 - 80) / 2, 60, 80));

    channel.updateAvailable.set (true);
    EXPECT_FALSE (strip->pairingRow.isVisible());
    // Hiding the row is not enough; its device uid has to be cleared as well.
    EXPECT_FALSE (strip->pairingRow.deviceUid.get().isValid());
    EXPECT_TRUE (strip->absentPanel.showPicture.get());
    EXPECT_TRUE (strip->warningIcon.isVisible());
    EXPECT_EQ (strip->warningIcon.getBounds(), juce::Rectangle<int> (64, 135, 20, 13));

    // A press below the top 30 pixels opens the firmware window and reaches nothing else.
    std::vector<MainMenuOption> asked;
    sigslot::scoped_connection c = menu.connect ([&] (MainMenuOption o) { asked.push_back (o); });
    // Connected now, with the update still pending, so the press lands where the fader would
    // otherwise be in use. Its value is kept to show that it did not move.
    channel.connected.set (true);
    const double before = strip->fader.getValue();
    const auto at = juce::Point<float> ((float) strip->fader.getBounds().getCentreX(), 31.0f);
    strip->mouseDown (pressAt (*strip, at));
    strip->mouseUp (pressAt (*strip, at));
    // Press and release together ask for the window once.
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0], MainMenuOption::firmwareUpdates);
    EXPECT_EQ (strip->fader.getValue(), before);

    // The limit itself belongs to the strip: y = 31 opened the window and y = 30 must not.
    strip->mouseDown (pressAt (*strip, { 70.0f, 30.0f }));
    EXPECT_EQ (asked.size(), 1u) << "the top 30 pixels are the strip's own";
}

TEST_F (MicrophoneStripTest, ConsoleInputsOpenTheirDetailsOnlyForSupportedDevices)
{
    auto& channel = rig.getSession().deviceChannels[4];
    channel.product.set (85);
    auto& attached = rig.getEngine().usbHostOnUsb2;

    channel.uid.set ({ { 7, 1 }, 96 });
    channel.connected.set (true);
    auto pair = makeStrip (4);
    for (int product : { 0xFFFF, 53 })
    {
        attached.set (product);
        EXPECT_FALSE (pair->channelButton.isEnabled()) << product;
    }
    // Drops the first strip before the slot gets another uid, so that it does not react to the
    // change.
    pair.reset();

    channel.uid.set ({ { 7, 1 }, 384 });
    // The slot is reused, so the connection is set again and checked: the button states below are
    // meant for a connected channel.
    channel.connected.set (true);
    ASSERT_TRUE (channel.connected.get());
    auto usb = makeStrip (4);
    // One strip lives through the whole sweep, so its button has to follow each change of the
    // property and agree with isStripChannelProductId() in both directions.
    for (int product = 0; product < 140; ++product)
    {
        attached.set (product);
        EXPECT_EQ (usb->channelButton.isEnabled(), isStripChannelProductId ((std::uint16_t) product)) << product;
    }
    // A value beyond the sweep, which has to disable the button again.
    attached.set (0xFFFF);
    EXPECT_FALSE (usb->channelButton.isEnabled());
}

TEST_F (MicrophoneStripTest, LeavingWhileSelectedDeselectsAndAnnouncesOnceMore)
{
    auto& channel = rig.getSession().deviceChannels[2];
    channel.uid.set ({ { 0x42, 25 }, 1 });
    channel.product.set (53);
    channel.connected.set (true);
    auto strip = makeStrip (2);
    strip->selected.set (true);

    std::vector<bool> announced;
    // Connected after the strip was selected, so the list holds only what the disconnection
    // causes.
    sigslot::scoped_connection c = strip->selected.changed.connect ([&] (bool s) { announced.push_back (s); });
    channel.connected.set (false);
    EXPECT_FALSE (strip->selected.get());
    // The property announces false twice although it changes once. A listener on this signal must
    // accept a repeated value.
    EXPECT_EQ (announced, (std::vector<bool> { false, false })) << "the change, then the re-announcement";
    EXPECT_TRUE (strip->absentPanel.isVisible());
    EXPECT_FALSE (strip->channelButton.isEnabled());
}
