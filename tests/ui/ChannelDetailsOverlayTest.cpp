// The channel-details overlay on the view rig's real engine and mixer: the meter sources it sets, its
// header row and body layout, the simple page's controls per device, the console's second USB page,
// and, over a scripted microphone, presence, "Restore to Default" and the clicks that close it.
#include "ConsolePageRig.h"
#include "UiImages.h"
#include "ViewRig.h"

#include <devices/session/DeviceKinds.h>
#include <ui/settings/ShowDetailsOverlay.h>

#include <support/CatalogueScope.h>
#include <support/ScriptedUsbMic.h>

#include <BuildSettings.h>

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace
{
using Type = MixerChannelTypeMixora;
using UID = BaseSessionInfo::UID;

constexpr std::uint16_t consoleProduct = 85;
constexpr int overlayWidth = 1200;
constexpr int overlayHeight = 595;

/** The overlay as the main window holds it: over the whole window. */
struct Details
{
    // The last two arguments are the engine's own properties, so a test can change what the
    // console hosts on the engine and watch the overlay react.
    explicit Details (uitest::ViewRig& rig)
        : overlay (rig.getSession(), rig.getEngine().getDeviceSession(), rig.getMixer(), rig.getEngine().usbHostOnUsb2,
                   rig.getEngine().usbHostOnUsb2Is74),
          mixer (rig.getMixer())
    {
        overlay.setSize (overlayWidth, overlayHeight);
    }

    std::array<int, 4> meterSources() const
    {
        // Covers the first four mixer channels, 0 to 3; the second USB channel has no entry here.
        std::array<int, 4> sources {};
        for (int i = 0; i < 4; ++i)
            sources[static_cast<std::size_t> (i)] = mixer.getMeterSource (static_cast<Type> (i));
        return sources;
    }

    // The key is the device's slot in the session's deviceChannels, not its place in the button
    // row. It must belong to an existing page, since the pointer is used unchecked.
    PanelPages& page (int key) { return *overlay.content.getPage (key); }

    ShowDetailsOverlay overlay;
    Mixer& mixer;
};

/** Puts a present device straight into a slot, as a bound channel has it. */
void present (MixoraSession::AudioDeviceChannel& c, ChannelUID uid, std::uint16_t product, int position)
{
    // The connected flag goes last, so that whatever reacts to it already finds the uid, the
    // product and the position of the new device.
    c.uid.set (uid);
    c.product.set (product);
    c.position.set (position);
    c.connected.set (true);
}

ChannelUID microphone (std::uint16_t product, int deviceId)
{
    // Input 1 of the device. The device id only has to differ between the microphones of one test.
    return { makeDeviceUid (product, deviceId), 1 };
}
} // namespace

// googletest builds a new fixture for each test, so sources, channels and engine properties set by
// one test don't reach the next.
class ChannelDetailsOverlay : public ::testing::Test
{
protected:
    uitest::ViewRig rig;
};

TEST_F (ChannelDetailsOverlay, ChannelSetsTheMeterSourcesAndTheVisibility)
{
    Details d (rig);
    EXPECT_EQ (d.meterSources(), (std::array<int, 4> { 1, 1, 1, 1 }));

    struct Case
    {
        Type channel;
        std::array<int, 4> sources;
        bool visible;
    };
    // A shown channel has source 0 and the others 1: mic3 is index 2, hence { 1, 1, 0, 1 }.
    // Type::stream stands for no channel, hides the overlay and puts the sources back. The second
    // USB channel shows the overlay without touching the four sources. The rows run on one
    // overlay, so each also checks that the previous one was undone.
    const Case cases[] {
        { Type::mic3, { 1, 1, 0, 1 }, true },
        { Type::stream, { 1, 1, 1, 1 }, false },
        { Type::usb2, { 1, 1, 1, 1 }, true },
        { Type::mic1, { 0, 1, 1, 1 }, true },
        { Type::stream, { 1, 1, 1, 1 }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (static_cast<int> (c.channel));
        d.overlay.channel.set (c.channel);
        EXPECT_EQ (d.meterSources(), c.sources);
        EXPECT_EQ (d.overlay.isVisible(), c.visible);
    }
}

TEST_F (ChannelDetailsOverlay, PageButtonsFollowMixerPositionsAndTheAdvancedPageTakesTheRight)
{
    auto& session = rig.getSession();
    Details d (rig);
    // The positions run against the slots on purpose: slot 1 has position 0, slot 2 position 1 and
    // slot 0 position 2. A row built in slot order would fail below.
    present (session.deviceChannels[0], microphone (51, 10), 51, 2);
    present (session.deviceChannels[1], microphone (58, 11), 58, 0);
    present (session.deviceChannels[2], microphone (62, 12), 62, 1);
    // The console's pad input and another maker's input take no part.
    present (session.deviceChannels[3], { makeDeviceUid (consoleProduct, 13), 24 }, consoleProduct, 3);
    present (session.deviceChannels[5], MixoraSession::genericUid (0), 0, 4);
    session.deviceChannels[5].isNonTalmirDevice.set (true);

    d.overlay.channel.set (Type::mic1);
    auto& content = d.overlay.content;
    // The panel is centred with whole-number division: x is 341 / 2 = 170 and y is 177 / 2 = 88.
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> ((overlayWidth - 859) / 2, (overlayHeight - 418) / 2, 859, 418));

    struct Expected
    {
        int key;
        int x;
    };
    // Three buttons of 42 px with gaps of 20 px take 166 px, so the row starts at (859 - 166) / 2
    // = 346 and goes on in steps of 62. The page shown is drawn opaque, the others at 0.3.
    for (const auto& e : { Expected { 1, 346 }, Expected { 2, 408 }, Expected { 0, 470 } })
    {
        SCOPED_TRACE (e.key);
        auto& button = d.page (e.key).button;
        EXPECT_TRUE (button.isVisible());
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (e.x, 17, 42, 42));
        EXPECT_NEAR (button.getAlpha(), e.key == 0 ? 1.0f : 0.3f, 0.01f);
    }
    EXPECT_FALSE (d.page (3).button.isVisible());
    EXPECT_FALSE (d.page (5).button.isVisible());

    auto& shown = d.page (0);
    EXPECT_TRUE (shown.simplePage.isVisible());
    EXPECT_FALSE (d.page (1).simplePage.isVisible());
    EXPECT_EQ (shown.simplePage.getBounds(), juce::Rectangle<int> (0, 76, 859, 342));
    EXPECT_FALSE (shown.advancedPage.isVisible());
    EXPECT_TRUE (content.restoreLabel.isVisible()) << "product 51 has factory settings";

    // The header takes 76 px and leaves 342 of the panel's 418. In advanced mode the simple page
    // shrinks to 248 px, and after a gap of 2 px the advanced page takes the remaining 609.
    session.deviceChannels[0].onBoardProcessing.set (true);
    EXPECT_TRUE (shown.advancedPage.isVisible());
    EXPECT_EQ (shown.advancedPage.getBounds(), juce::Rectangle<int> (250, 76, 609, 342));
    EXPECT_EQ (shown.simplePage.getBounds(), juce::Rectangle<int> (0, 76, 248, 342));

    // Another page: the first one's advanced mode no longer shows.
    d.page (1).button.triggerClick();
    // The click is posted, so the loop has to run before the channel changes. The result of the
    // wait is not used; the next line reports a timeout.
    testsupport::runMessageLoopUntil ([&] { return d.overlay.channel.get() == Type::mic2; }, 2000);
    EXPECT_EQ (d.overlay.channel.get(), Type::mic2);
    // Slot 0 still has onBoardProcessing set. Its advanced page shows only while that flag is set
    // and its page is the selected one.
    EXPECT_FALSE (shown.advancedPage.isVisible());
    EXPECT_FALSE (shown.simplePage.isVisible());
    EXPECT_TRUE (d.page (1).selected.get());
    EXPECT_FALSE (shown.selected.get());
    EXPECT_NEAR (d.page (1).button.getAlpha(), 1.0f, 0.01f);

    // The header's gradient and the dimmed backdrop around the panel.
    const auto image = d.overlay.createComponentSnapshot (d.overlay.getLocalBounds(), true, 1.0f);
    // Both samples lie at x = 100, left of the first button at 346, so they hit bare header. Row
    // 75 is the last one above the pages, where the gradient has reached its dark end.
    const auto at = content.getPosition();
    EXPECT_TRUE (uitest::colourNear (uitest::pixel (image, at.x + 100, at.y), 0xff2e2e2e, 2));
    EXPECT_TRUE (uitest::colourNear (uitest::pixel (image, at.x + 100, at.y + 75), 0xff101010, 4));
    EXPECT_EQ (d.overlay.backdropAlpha, 0xe6);
}

namespace
{
/** One simple page over a bare channel and the rig's device session. */
struct Page
{
    // The channel gets its uid and product before the page is built, and the controls are expected
    // once shown is set. Showing comes last, as it does for a page selected in the overlay.
    Page (uitest::ViewRig& rig, ChannelUID uid, std::uint16_t product)
    {
        channel.uid.set (uid);
        channel.product.set (product);
        page = std::make_unique<SubPanel> (rig.getEngine().getDeviceSession(), channel, MeterLevels(), relay, fixed60Hz);
        page->setSize (859, 342);
        page->shown.set (true);
    }

    MixoraSession::AudioDeviceChannel channel;
    LocalProperty<bool> relay { false };
    LocalProperty<bool> fixed60Hz { false };
    // Declared last so that it is destroyed first, while the channel and the two properties it was
    // built on still exist.
    std::unique_ptr<SubPanel> page;
};
} // namespace

TEST_F (ChannelDetailsOverlay, SimplePageHostsTheControlsOfItsDevice)
{
    // An empty optional means that the control must not be there. hfBoostX and padX are the
    // expected left edges, and gainAssistOff is the value the channel must hold after a press on
    // the first gain assist switch.
    struct Case
    {
        const char* name;
        ChannelUID uid;
        std::uint16_t product;
        bool highPass;
        std::optional<int> hfBoostX, padX, gainAssistOff;
        bool noiseReduction;
    };
    // The three transmitter rows share this uid, so any difference between their controls comes
    // from the product alone.
    const ChannelUID transmitter { { 40, DeviceKind::firstChannel }, 1 };
    const Case cases[] {
        { "kind 23", { { 1, 23 }, 1 }, 51, true, 143, 37, {}, false },
        { "kind 22", { { 2, 22 }, 1 }, 58, true, {}, {}, {}, false },
        { "kind 24", { { 3, 24 }, 1 }, 62, true, {}, {}, {}, false },
        { "product 68", transmitter, 68, false, {}, {}, 2, false },
        { "product 86", transmitter, 86, false, {}, {}, 22, false },
        { "product 105", transmitter, 105, false, {}, {}, {}, true },
        { "no device", {}, 0, false, {}, {}, {}, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Page p (rig, c.uid, c.product);
        auto& page = *p.page;
        // The filter panels are permanent members that are shown or hidden, while pad, gain assist
        // and noise reduction exist only for devices that have them and are otherwise null.
        EXPECT_EQ (page.hpfPanel.isVisible(), c.highPass);
        EXPECT_EQ (page.hpfPanel.active.get(), c.highPass);
        EXPECT_EQ (page.hfBoostPanel.isVisible(), c.hfBoostX.has_value());
        if (c.hfBoostX)
        {
            EXPECT_EQ (page.hfBoostPanel.getBounds(), juce::Rectangle<int> (*c.hfBoostX, 176, 80, 28));
        }
        // An assertion that ends the test, because the pointer is used next; the same holds for
        // gain assist below.
        ASSERT_EQ (page.padToggle != nullptr, c.padX.has_value());
        if (c.padX)
        {
            EXPECT_EQ (page.padToggle->getBounds(), juce::Rectangle<int> (*c.padX, 176, 80, 28));
        }
        ASSERT_EQ (page.gainAssistPanel != nullptr, c.gainAssistOff.has_value());
        if (c.gainAssistOff)
        {
            // Calls the handler directly, so the value is in the channel on return. The first
            // switch writes 2 for product 68 but 22 for product 86: the stored number depends on
            // the device.
            page.gainAssistPanel->buttonClicked (page.gainAssistPanel->toggles[0].get());
            EXPECT_EQ (static_cast<int> (p.channel.gainAssist.get()), *c.gainAssistOff);
        }
        EXPECT_EQ (page.noiseReductionPanel != nullptr, c.noiseReduction);
        EXPECT_EQ (page.phantomPowerToggle, nullptr);
        EXPECT_TRUE (page.levelPanel.active.get());
        EXPECT_TRUE (page.meterPanel.active.get());

        // Deselected: no pad or gain assist, the filter switches hidden, the gain and meter asleep.
        page.shown.set (false);
        EXPECT_EQ (page.padToggle, nullptr);
        EXPECT_EQ (page.gainAssistPanel, nullptr);
        EXPECT_FALSE (page.hpfPanel.isVisible());
        EXPECT_FALSE (page.hfBoostPanel.isVisible());
        EXPECT_FALSE (page.levelPanel.active.get());
        EXPECT_FALSE (page.meterPanel.active.get());
    }
}

TEST_F (ChannelDetailsOverlay, SimplePageScalesItsGainControlAndRelaysItsPulse)
{
    Page p (rig, { { 1, 23 }, 1 }, 51);
    auto& page = *p.page;
    // Drawn one and a half times its own size, at the page's place for it (to a pixel's rounding).
    EXPECT_EQ (page.levelPanel.getTransform(), juce::AffineTransform::scale (1.5f));
    // getBoundsInParent() includes the transform, unlike getBounds(). The expected left edge is
    // (859 - 175) / 2 = 342, the same as the meter's, and the control ends at 43 + 95 = 138, 5 px
    // above the meter.
    const auto drawn = page.levelPanel.getBoundsInParent();
    EXPECT_NEAR (drawn.getX(), (859 - 175) / 2, 1);
    EXPECT_NEAR (drawn.getY(), 43, 1);
    EXPECT_NEAR (drawn.getWidth(), 175, 1);
    EXPECT_NEAR (drawn.getHeight(), 95, 1);
    EXPECT_EQ (page.meterPanel.getBounds(), juce::Rectangle<int> (342, 143, 175, 13));

    // Keeps the whole sequence and not just the last value, so a lost or doubled change fails too.
    // The connection is declared after the vector and is therefore cut before the vector goes.
    std::vector<bool> relayed;
    sigslot::scoped_connection log = p.relay.changed.connect ([&] (bool v) { relayed.push_back (v); });
    page.levelPanel.updating.set (true);
    page.levelPanel.updating.set (false);
    EXPECT_EQ (relayed, (std::vector<bool> { true, false }));
}

TEST (ChannelDetailsOverlayOnTheConsole, FirstInputHasPhantomPowerAndInstrumentAndTheRadioInputFollowsItsTransmitter)
{
    uitest::ConsolePageRig rig;
    ASSERT_TRUE (rig.isLinked());
    auto& settings = rig.record().settings;
    LocalProperty<bool> relay { false };

    {
        MixoraSession::AudioDeviceChannel channel;
        rig.useInput (channel, 1);
        // Starts from a type other than Instrument, so that the phantom power switch is enabled
        // first and the press below has something to change.
        settings.sources[0].microphoneType.set (3);
        // Remembered and not assumed, since the point is that choosing Instrument disables the
        // switch without writing the power setting.
        const bool power = settings.sources[0].power.get();
        SubPanel page (rig.devices(), channel, MeterLevels(), relay, rig.fixed60HzMode);
        page.setSize (859, 342);
        page.shown.set (true);
        ASSERT_NE (page.phantomPowerToggle, nullptr);
        ASSERT_NE (page.micInstrumentPanel, nullptr);
        EXPECT_EQ (page.phantomPowerToggle->getBounds(), juce::Rectangle<int> (60, 274, 28, 50));
        EXPECT_EQ (page.micInstrumentPanel->getBounds(), juce::Rectangle<int> (130, 274, 80, 50));
        EXPECT_TRUE (page.phantomPowerToggle->toggle->isEnabled());

        page.micInstrumentPanel->buttonClicked (page.micInstrumentPanel->toggle.get());
        EXPECT_EQ (settings.sources[0].microphoneType.get(), MicInstrumentPanel::instrumentValue);
        EXPECT_FALSE (page.phantomPowerToggle->toggle->isEnabled()) << "Instrument disables P48";
        EXPECT_EQ (settings.sources[0].power.get(), power) << "and leaves phantom power as it was";
    }
    {
        MixoraSession::AudioDeviceChannel channel;
        rig.useInput (channel, 4);
        // Set before the page exists, so the first checks cover a page that opens on a known
        // transmitter. The later changes cover one that has to swap its controls while shown:
        // types 2 and 3 bring gain assist, type 0 brings the pad.
        settings.txDeviceType.set (WirelessMicrophoneType { 2 });
        SubPanel page (rig.devices(), channel, MeterLevels(), relay, rig.fixed60HzMode);
        page.setSize (859, 342);
        page.shown.set (true);
        EXPECT_NE (page.gainAssistPanel, nullptr);
        EXPECT_EQ (page.padToggle, nullptr);
        EXPECT_EQ (page.phantomPowerToggle, nullptr);

        settings.txDeviceType.set (WirelessMicrophoneType { 0 });
        EXPECT_EQ (page.gainAssistPanel, nullptr);
        ASSERT_NE (page.padToggle, nullptr);
        EXPECT_EQ (page.padToggle->getBounds(), juce::Rectangle<int> (88, 300, 80, 28));
        // Compared with the value read just before, so the check holds whichever way the pad
        // setting starts.
        const bool padWas = settings.txPad.get();
        page.padToggle->buttonClicked (page.padToggle->toggle.get());
        EXPECT_EQ (settings.txPad.get(), ! padWas) << "the console's own pad";

        settings.txDeviceType.set (WirelessMicrophoneType { 3 });
        EXPECT_NE (page.gainAssistPanel, nullptr);
        EXPECT_EQ (page.padToggle, nullptr);

        // Type 0 gave the page a pad while it was shown. After hiding, the same change must create
        // nothing.
        page.shown.set (false);
        settings.txDeviceType.set (WirelessMicrophoneType { 0 });
        EXPECT_EQ (page.padToggle, nullptr) << "a hidden page no longer follows the transmitter";
    }
}

TEST_F (ChannelDetailsOverlay, SecondUsbPageShowsWhileTheConsoleHostsASupportedDevice)
{
    auto& session = rig.getSession();
    auto& engine = rig.getEngine();
    Details d (rig);
    // Slot 5 holds the console's own input, and the product hosted on that port comes from the
    // engine. The page needs both; the microphone in slot 0 is there to show what happens to the
    // rest of the row.
    present (session.deviceChannels[5], { makeDeviceUid (consoleProduct, 20), 384 }, consoleProduct, 0);
    present (session.deviceChannels[0], microphone (51, 21), 51, 1);

    engine.usbHostOnUsb2.set (51);
    d.overlay.channel.set (Type::usb2);
    auto& usbPage = d.page (5);
    EXPECT_TRUE (usbPage.button.isVisible());
    // The image size follows the hosted product: 40 for 51, 42 for 62 and 28 once the page has
    // nothing to show. The same product 51 as a microphone page of its own uses 33.
    EXPECT_EQ (usbPage.getImageSize(), 40);
    EXPECT_TRUE (usbPage.simplePage.isVisible());
    EXPECT_EQ (d.page (0).getImageSize(), 33);

    // The selected page goes away here, so the overlay can't just drop the button: it has to
    // return to Type::stream, which hides it and resets the meter sources.
    engine.usbHostOnUsb2.set (0xFFFF);
    EXPECT_FALSE (usbPage.button.isVisible());
    EXPECT_EQ (usbPage.getImageSize(), 28);
    EXPECT_EQ (d.overlay.channel.get(), Type::stream) << "the selected page can no longer be shown";
    EXPECT_FALSE (d.overlay.isVisible());
    EXPECT_EQ (d.meterSources(), (std::array<int, 4> { 1, 1, 1, 1 }));
    // The same centring with one button: 62 is a button and its gap, less the 20 px gap that has
    // no neighbour, so x = 817 / 2 = 408.
    EXPECT_EQ (d.page (0).button.getX(), (859 - 62 + 20) / 2) << "the row without the hidden page";

    // While another page is shown, the second USB page only leaves the row.
    engine.usbHostOnUsb2.set (62);
    d.overlay.channel.set (Type::mic1);
    EXPECT_EQ (usbPage.getImageSize(), 42);
    engine.usbHostOnUsb2.set (0xFFFF);
    EXPECT_EQ (d.overlay.channel.get(), Type::mic1);
    EXPECT_TRUE (d.overlay.isVisible());
}

//==============================================================================
namespace
{
/** The rig with a scripted product-51 microphone on a mixer channel. */
struct MicrophoneOnAChannel
{
    MicrophoneOnAChannel()
    {
        // The hook keeps a pointer to this object, so the object must stay where it was built. The
        // rig is created only afterwards, because the hook has to be in the options it is given.
        options.prepare = [this] (uitest::ViewRig& r) {
            r.getCards().addCard (0, "Mic", interfaceNode, 1, 2);
            r.getCards().mixers.setCard (0, { testsupport::FakeMixerElement {} });
        };
        rig.emplace (options);
    }

    /** Plugs the microphone in and waits until a channel is bound to it; the channel, or null. */
    MixoraSession::AudioDeviceChannel* plugAndAssign()
    {
        auto& devices = rig->getEngine().getDeviceSession();
        // Raised before the device appears and cleared once the scripted microphone is attached,
        // so that the session does not take up a device that nothing answers for yet.
        devices.updateInProgress.set (true);
        testsupport::ScriptedHidDevice::Description d;
        d.vendorId = BuildSettings::makerVendorId;
        d.productId = 51;
        d.versionNumber = 0x0123;
        d.serialNumber = "MIC51";
        // The same node as the sound card's in the constructor; it ties the HID device and the
        // card together as one microphone.
        d.usbDeviceInterfaces = { { interfaceNode, 0 } };
        device = &rig->getHidSystem().plug (d);
        mic = std::make_unique<testsupport::ScriptedUsbMic> (*device);
        devices.updateInProgress.set (false);

        UID uid;
        // The uid is given by the session and not known beforehand, so it is looked up by the kind
        // that belongs to product 51. It stays invalid until the device is active, and a timeout
        // returns null.
        if (! testsupport::runMessageLoopUntil ([&] {
                for (const auto& u : devices.getActiveDeviceUids())
                    if (u.kind == DeviceKind::forProductId (51))
                        uid = u;
                return uid.isValid();
            }, 10000))
            return nullptr;

        auto& session = rig->getSession();
        // Only the first call adds a channel. After a replug the existing one has to take the
        // microphone back by itself, which is what the second call checks.
        if (channel == nullptr)
            session.addChannel ({ uid, 1 });
        testsupport::runMessageLoopUntil ([&] {
            for (auto& c : session.deviceChannels)
                if (c.uid.get().uid == uid && c.connected.get())
                    channel = &c;
            return channel != nullptr && channel->connected.get();
        }, 10000);
        // The wait may have timed out, and on a second call the pointer is already set from the
        // first, so the connection is checked again before the channel is handed out.
        return channel != nullptr && channel->connected.get() ? channel : nullptr;
    }

    int slot()
    {
        // The index within deviceChannels, which serves both as page key and as mixer channel
        // type. Valid only after plugAndAssign() has returned a channel.
        return static_cast<int> (channel - rig->getSession().deviceChannels.data());
    }

    const juce::String interfaceNode = "/usb/1-5:1.0";
    testsupport::CatalogueScope catalogue { { { 51, {}, "Pettar", std::nullopt } } };
    std::unique_ptr<testsupport::ScriptedUsbMic> mic;   // answers until the rig's objects are gone
    uitest::ViewRig::Options options;
    // Declared after the catalogue, the microphone and the options, so it is destroyed before
    // them. It is optional because it can't be built until the constructor has filled in the hook.
    std::optional<uitest::ViewRig> rig;
    // This pointer and the next refer to objects inside the rig and own nothing. Each plug
    // replaces the device pointer, while the channel pointer is kept across an unplug.
    testsupport::ScriptedHidDevice* device = nullptr;
    MixoraSession::AudioDeviceChannel* channel = nullptr;
};
} // namespace

TEST (ChannelDetailsOverlayOverAMicrophone, UnpluggingTheShownDeviceClosesItAndPluggingItBackDoesNotReopen)
{
    MicrophoneOnAChannel m;
    ASSERT_NE (m.plugAndAssign(), nullptr);
    Details d (*m.rig);
    const auto shown = static_cast<Type> (m.slot());
    d.overlay.channel.set (shown);
    ASSERT_TRUE (d.overlay.isVisible());
    EXPECT_TRUE (d.page (m.slot()).button.isVisible());

    m.rig->getHidSystem().unplug (*m.device);
    // Waits only for the channel to drop its connection. The overlay is checked right after, so it
    // must have closed as part of that same change.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! m.channel->connected.get(); }, 10000));
    EXPECT_EQ (d.overlay.channel.get(), Type::stream);
    EXPECT_FALSE (d.overlay.isVisible());
    EXPECT_EQ (d.meterSources(), (std::array<int, 4> { 1, 1, 1, 1 }));

    // The script of the unplugged device goes first; otherwise it would live until plugAndAssign()
    // had built its replacement.
    m.mic.reset();
    ASSERT_NE (m.plugAndAssign(), nullptr) << "the channel takes the microphone back";
    // Gives a delayed reaction to the returning device time to show up; without it the overlay
    // could reopen after the checks had passed.
    testsupport::runMessageLoopFor (200);
    EXPECT_FALSE (d.overlay.isVisible());
    EXPECT_EQ (d.overlay.channel.get(), Type::stream);
}

TEST (ChannelDetailsOverlayOverAMicrophone, RestoreToDefaultAsksTheDeviceAndClicksOutsideClose)
{
    MicrophoneOnAChannel m;
    ASSERT_NE (m.plugAndAssign(), nullptr);
    testsupport::runMessageLoopFor (300);   // the first reads settle
    Details d (*m.rig);
    d.overlay.channel.set (static_cast<Type> (m.slot()));
    auto& content = d.overlay.content;
    ASSERT_TRUE (content.restoreLabel.isVisible());

    int restores = 0;
    sigslot::scoped_connection counter = m.channel->deviceLabelClicked.connect ([&] { ++restores; });
    // Drops what the device logged while it was being set up, so the count below starts at the
    // click.
    m.device->clearLog();
    // Counts the logged entries that begin with 9, 0. The size test keeps shorter entries from
    // being read past their end.
    const auto resets = [&] {
        int n = 0;
        for (const auto& r : m.mic->parameterLog())
            if (r.size() >= 2 && r[0] == 9 && r[1] == 0)
                ++n;
        return n;
    };
    // The handler is the panel's, but the event carries the label as its component, which is how
    // the panel receives a press on the label. The channel's signal comes within the call; the
    // request to the device follows later and is waited for.
    content.mouseDown (uitest::mouseEventAt (content.restoreLabel, { 150.0f, 10.0f }));
    EXPECT_EQ (restores, 1);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return resets() > 0; }, 5000)) << "the factory-reset request";
    // Keeps running after the first request, so that a second one sent by mistake would be counted
    // too.
    testsupport::runMessageLoopFor (200);
    EXPECT_EQ (resets(), 1);

    // A press inside the panel keeps it; one on the dimmed area closes it.
    d.overlay.mouseDown (uitest::mouseEventAt (d.overlay, content.getBounds().getCentre().toFloat()));
    EXPECT_TRUE (d.overlay.isVisible());
    // The panel starts at (170, 88), so this point lies on the backdrop. Closing goes through
    // Type::stream again and not just through the visibility.
    d.overlay.mouseDown (uitest::mouseEventAt (d.overlay, { 20.0f, 20.0f }));
    EXPECT_FALSE (d.overlay.isVisible());
    EXPECT_EQ (d.overlay.channel.get(), Type::stream);
}
