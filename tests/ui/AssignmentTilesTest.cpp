// The channel-assignment window's tiles and channel slots on the rig's real engine: drag descriptions
// and their round trip (with "#" and "%" in the texts), numbered titles of identical receivers, the
// LED flash of a press, the firmware warning's press, drops on a channel, the state of a channel whose
// transmitter is away, the pairing link, and the painted tiles and slots.
#include "UiImages.h"
#include "ViewRig.h"

#include <app/shell/InputSources.h>
#include <devices/WirelessUnitScript.h>
#include <devices/session/Session.h>
#include <firmware/FirmwareWatcher.h>
#include <firmware/GenericFirmwareUpdater.h>
#include <hid/HidDeviceId.h>
#include <session/MixoraSession.h>
#include <sync/PadPalette.h>
#include <ui/assignment/AssignableChannel.h>
#include <ui/assignment/AvailableAudioDevice.h>
#include <ui/assignment/AvailableVirtualDevice.h>
#include <ui/assignment/DragDescriptions.h>

#include <support/CatalogueScope.h>
#include <support/ScriptedUsbMic.h>

#include <BuildSettings.h>

#include <gtest/gtest.h>

namespace
{
using uitest::pixel;

// The using declarations make inherited members public, so the tests can look at a tile's parts
// without friend access. The two probes below do the same for a channel and for an entry of the
// list.
struct TileProbe : AudioDevice
{
    using AudioDevice::AudioDevice;
    using AudioDevice::unavailableOverlay;
    using AudioDevice::warningBadge;
};

struct ChannelProbe : AssignableChannel
{
    using AssignableChannel::AssignableChannel;
    using AssignableChannel::clearButton;
    using AssignableChannel::colourButton;
    using AssignableChannel::wordmark;
};

struct EntryProbe : AvailableAudioDevice
{
    using AvailableAudioDevice::AvailableAudioDevice;
    using AvailableAudioDevice::pairingLabel;
};

/** A left-button event on target, pressed at downTime. */
juce::MouseEvent pressEvent (juce::Component& target, juce::Time downTime, bool dragged = false)
{
    // The same point serves as current and as pressed position, so the event shows no movement.
    // Its time is now, so the time the button was held is now minus downTime; a test fakes a long
    // press by passing an earlier downTime.
    const juce::Point<float> at { 50.0f, 50.0f };
    return { juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &target, &target, juce::Time::getCurrentTime(),
             at, downTime, 1, dragged };
}

juce::DragAndDropTarget::SourceDetails details (const juce::var& description, juce::Component* from = nullptr)
{
    // Without a source component the drag seems to come from elsewhere. Only the test that drops a
    // channel's own tile back on it passes one.
    return { description, from, { 50, 50 } };
}
} // namespace

class AssignmentTilesTest : public ::testing::Test
{
protected:
    HidDevices& hid() { return rig.getEngine().getHidDevices(); }
    Session& devices() { return rig.getEngine().getDeviceSession(); }
    GenericFirmwareUpdater& updater() { return rig.getEngine().getFirmwareUpdater(); }
    FirmwareWatcher& watcher() { return rig.getEngine().getFirmwareWatcher(); }

    std::unique_ptr<TileProbe> makeTile (ChannelUID source, std::uint16_t product, juce::String name, juce::String version,
                                         juce::String serial)
    {
        return std::make_unique<TileProbe> (hid(), updater(), watcher(), devices(), source, product, name, version, serial);
    }

    std::unique_ptr<ChannelProbe> makeChannel()
    {
        // The colour is chosen when the channel asks for it, from usedColours as it is then. The
        // lambda captures the fixture, so a channel must not outlive it.
        auto channel = std::make_unique<ChannelProbe> (hid(), updater(), watcher(), devices(), rig.getSession(),
                                                       [this] { return MixoraSession::chooseColour (usedColours); });
        // Far from the pointer, which the headless desktop keeps at the origin.
        channel->setBounds (3000, 3000, 100, 202);
        return channel;
    }

    // What the plugged device replies with. With none it is still listed by the registry, but no
    // script answers for it.
    enum class Answers { none, wirelessUnit, usbMicrophone };

    /** Plugs a device of the maker that answers as given and waits until the registry lists it; its
        device id. */
    int plug (std::uint16_t product, const juce::String& serial, std::uint16_t version = 0x0123, Answers answers = Answers::none)
    {
        testsupport::ScriptedHidDevice::Description d;
        d.vendorId = BuildSettings::makerVendorId;
        d.productId = product;
        d.serialNumber = serial;
        d.versionNumber = version;
        // Points at the most recent device only; a test that plugs two must copy the pointer
        // before the next call.
        last = &rig.getHidSystem().plug (d);
        // The script is attached before the loop runs below. A second wireless device replaces
        // this object and destroys the first one's script, so a test that needs both moves the
        // first out beforehand.
        if (answers == Answers::wirelessUnit)
            script = std::make_unique<wirelesstest::WirelessUnitScript> (*last);
        if (answers == Answers::usbMicrophone)
            microphone = std::make_unique<testsupport::ScriptedUsbMic> (*last);
        // Derived from vendor, product and serial alone, so the same unit keeps its id when its
        // firmware version differs.
        const int id = makeHidDeviceId (d.vendorId, d.productId, d.serialNumber);
        // Not fatal, because ASSERT_TRUE cannot be used in a function that returns a value. After
        // a timeout the id is returned all the same and the test goes on with a recorded failure.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return hid().getDeviceInfo (id).has_value(); }, 5000));
        return id;
    }

    std::unique_ptr<testsupport::ScriptedUsbMic> microphone;   // answers until the rig's objects are gone
    uitest::ViewRig rig;
    testsupport::ScriptedHidDevice* last = nullptr;
    // Declared after the rig and so destroyed before it, the reverse of the microphone.
    std::unique_ptr<wirelesstest::WirelessUnitScript> script;
    std::vector<juce::Colour> usedColours;
};

TEST_F (AssignmentTilesTest, DescriptionsRoundTripEveryKindOfSource)
{
    // The rows cover what a text form could lose: a negative device id, a mask of 384 that does
    // not fit in eight bits, an empty serial, and names holding the separator "#" or something
    // that already looks like an escape, as "%23" does. Product 0 marks another maker's input.
    const struct Case
    {
        const char* label;
        ChannelUID source;
        std::uint16_t product;
        const char* name;
        const char* serial;
    } cases[] = {
        { "two-input device, first input", { { 0x1234, 22 }, 1 }, 35, "Ubrix 1", "U1" },
        { "two-input device, second input", { { 0x1234, 22 }, 2 }, 35, "Ubrix 2", "U1" },
        { "receiver's first transmitter", { { -559038737, 20 }, 1 }, 70, "Kit TX1", "R7" },
        { "receiver's second transmitter", { { -559038737, 21 }, 2 }, 70, "Kit TX2", "R7" },
        { "console microphone", { { 77, 1 }, 1 }, 85, "Console", "C1" },
        { "console headset", { { 77, 1 }, 2 }, 85, "Console", "C1" },
        { "console wireless", { { 77, 1 }, 4 }, 85, "Console", "C1" },
        { "console HDMI", { { 77, 1 }, 96 }, 85, "Console", "C1" },
        { "console second USB port", { { 77, 1 }, 384 }, 85, "Console", "C1" },
        { "another maker's input", { { 2, 0 }, 1 }, 0, "Line In", "" },
        { "a serial with # and %", { { 9, 28 }, 1 }, 26, "Quarn", "A#B%C" },
        { "a name with # and an escape", { { 9, 28 }, 1 }, 26, "Mic #2 %23", "S" },
    };

    for (const auto& c : cases)
    {
        // The second prefix carries a slot position, 3, which the reader has to skip before the
        // source's fields begin.
        for (const juce::String prefix : { "availableAudioUID#", "channelAudioUID#3#" })
        {
            SCOPED_TRACE (juce::String (c.label) + " from " + prefix);
            auto tile = makeTile (c.source, c.product, c.name, "Version 1.4.7", c.serial);
            // The component id is the start of the description, so it has to be set before the
            // description is asked for.
            tile->setComponentID (prefix);
            const auto description = tile->getDragDescription();
            EXPECT_TRUE (description.startsWith (prefix));

            // The new tile is built from the text alone; none of these devices is plugged in, so
            // no field can be filled in from the registry.
            const auto back = AudioDevice::createFromDescription (description, hid(), updater(), watcher(), devices());
            EXPECT_EQ (back->getSource(), c.source);
            EXPECT_EQ (back->getProductId(), c.product);
            EXPECT_EQ (back->getDisplayName(), juce::String (c.name));
            EXPECT_EQ (back->getVersionText(), c.product != 0 ? juce::String ("Version 1.4.7") : juce::String())
                << "another maker's tile shows no version";
            EXPECT_EQ (back->getSerialNumber(), juce::String (c.serial));
            EXPECT_EQ (back->isDevice(), c.product != 0);
        }
    }

    // A description without "#" or "%" in its texts is written as it always was.
    auto plain = makeTile ({ { 5, 28 }, 1 }, 26, "Quarn", "Version 1.2.3", "SN1");
    plain->setComponentID ("availableAudioUID#");
    // The order of the fields after the prefix: the three numbers of the source, product, name,
    // version text and serial number.
    EXPECT_EQ (plain->getDragDescription(), juce::String ("availableAudioUID#5#28#1#26#Quarn#Version 1.2.3#SN1"));
}

TEST_F (AssignmentTilesTest, VirtualDescriptionsNameTheirChannels)
{
    VirtualDevice system ({ { 7, 0 }, 1 }, "SYSTEM");
    // The description holds the shown name, "System", and not the "SYSTEM" the tile was built
    // with.
    system.setComponentID ("availableVirtualUID#");
    EXPECT_EQ (system.getDragDescription(), juce::String ("availableVirtualUID#7#System"));

    // Only the type and the name travel. A missing type reads as 0, and the input mask is 1 in
    // every row because the description does not carry it.
    const struct { const char* description; int type; const char* name; } cases[] = {
        { "availableVirtualUID#7#System", 7, "System" },
        { "channelVirtualUID#3#7#Music", 7, "Music" },   // the slot position is skipped
        { "channelVirtualUID#3#9#MUSIC", 9, "Music" },   // a name read back is translated again
        { "availableVirtualUID#", 0, "" },
        { "channelVirtualUID#", 0, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const auto tile = VirtualDevice::createFromDescription (c.description);
        EXPECT_EQ (tile->getSource(), (ChannelUID { { c.type, 0 }, 1 }));
        EXPECT_EQ (tile->getShownName(), juce::String (c.name));
    }

    // A "#" in a channel's own name survives the trip from one slot to another.
    rig.getSession().virtualChannels[1].name.set ("Mic #2");
    auto chat = VirtualDevice::createForChannel ({ { 8, 0 }, 1 }, rig.getSession());
    chat->setComponentID ("channelVirtualUID#4#");
    const auto back = VirtualDevice::createFromDescription (chat->getDragDescription());
    EXPECT_EQ (back->getShownName(), juce::String ("Mic #2"));
    EXPECT_EQ (back->getSource(), (ChannelUID { { 8, 0 }, 1 }));
    EXPECT_EQ (VirtualDevice::createForChannel ({ { 9, 0 }, 1 }, rig.getSession())->getShownName(), juce::String ("Music"));
}

TEST_F (AssignmentTilesTest, MissingPiecesGiveZerosAndNonStringsInterestNoTarget)
{
    // The descriptions stop early or hold letters where numbers belong. Each must still give a
    // tile with zeros and empty texts, not a null pointer.
    for (const char* description : { "availableAudioUID#", "channelAudioUID#", "availableAudioUID#12", "channelAudioUID#x#y" })
    {
        SCOPED_TRACE (description);
        const auto tile = AudioDevice::createFromDescription (description, hid(), updater(), watcher(), devices());
        EXPECT_EQ (tile->getSource().uid.kind, 0);
        EXPECT_EQ (tile->getSource().inputChannelBitmap, 0u);
        EXPECT_EQ (tile->getProductId(), 0);
        EXPECT_TRUE (tile->getDisplayName().isEmpty());
        EXPECT_TRUE (tile->getSerialNumber().isEmpty());
    }
    // 65541 is 65536 + 5, so 5 is what remains in 16 bits.
    EXPECT_EQ (AudioDevice::createFromDescription ("availableAudioUID#-12#20#1#65541#", hid(), updater(), watcher(), devices())
                   ->getProductId(),
               5)
        << "the product is kept in 16 bits";
    // Leading space and a sign are accepted, and reading stops at the first character that is no
    // digit, so " -42abc" gives -42. With no digits at the start the result is 0.
    EXPECT_EQ (DragDescriptions::readNumber (" -42abc"), -42);
    EXPECT_EQ (DragDescriptions::readNumber ("+7"), 7);
    EXPECT_EQ (DragDescriptions::readNumber ("x1"), 0);

    auto channel = makeChannel();
    auto& target = channel->getDropTarget();
    // An array is refused even though its element would be a valid description, and a string needs
    // one of the four known prefixes.
    for (const auto& v : { juce::var (42), juce::var(), juce::var (juce::Array<juce::var> { "availableAudioUID#1" }), juce::var ("other#1") })
        EXPECT_FALSE (target.isInterestedInDragSource (details (v)));
    // Interest depends on the prefix alone: a description that ends right after it is accepted as
    // well.
    for (const char* s : { "availableAudioUID#", "availableVirtualUID#7#x", "channelAudioUID#1#", "channelVirtualUID#1#7#x" })
        EXPECT_TRUE (target.isInterestedInDragSource (details (juce::var (s)))) << s;
}

TEST (FirmwareVersionText, ThreeNumbersSplitByDots)
{
    // Exactly three numbers are needed: "1.4" gives 0.0.0 and not 1.4.0. Each number is kept in
    // eight bits, so 300 becomes 300 - 256 = 44.
    const struct { const char* text; FirmwareVersion version; } cases[] = {
        { "1.4.7", { 1, 4, 7 } }, { "1.4", { 0, 0, 0 } }, { "", { 0, 0, 0 } }, { "a.b.c", { 0, 0, 0 } }, { "300.1.1", { 44, 1, 1 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (FirmwareVersion::fromString (c.text), c.version) << c.text;
}

TEST_F (AssignmentTilesTest, IdenticalReceiversAreNumberedInSignedDeviceIdOrder)
{
    constexpr std::uint16_t receiver = 125;   // a receiver without the wireless update questions below 0.3.0
    juce::String negativeSerial, positiveSerial;
    // The sign of an id made from a serial cannot be chosen, so serials RX0, RX1 and so on are
    // tried until one of each sign is found. The search gives the same serials in every run.
    for (int i = 0; i < 200 && (negativeSerial.isEmpty() || positiveSerial.isEmpty()); ++i)
    {
        const juce::String serial = "RX" + juce::String (i);
        // The reference picks the string to fill; the first serial found for a sign is kept.
        auto& slot = makeHidDeviceId (BuildSettings::makerVendorId, receiver, serial) < 0 ? negativeSerial : positiveSerial;
        if (slot.isEmpty())
            slot = serial;
    }
    ASSERT_TRUE (negativeSerial.isNotEmpty() && positiveSerial.isNotEmpty());

    // The positive one first, so that neither plugging order nor unsigned order gives the answer.
    const int positive = plug (receiver, positiveSerial, 0x0021, Answers::wirelessUnit);
    // A single receiver of its kind carries no number.
    auto alone = AudioDevice::createForSource ({ { positive, 16 }, 1 }, hid(), updater(), watcher(), devices());
    EXPECT_FALSE (alone->getTitle().endsWithChar (')')) << alone->getTitle();
    // Keeps the first receiver's answers alive, since the next call to plug() overwrites script.
    auto firstScript = std::move (script);
    const int negative = plug (receiver, negativeSerial, 0x0021, Answers::wirelessUnit);
    auto* negativeDevice = last;

    // Signed order puts the negative id first. Read as unsigned, it would be the larger one and
    // the numbers would be swapped.
    auto first = AudioDevice::createForSource ({ { negative, 16 }, 1 }, hid(), updater(), watcher(), devices());
    auto second = AudioDevice::createForSource ({ { positive, 16 }, 1 }, hid(), updater(), watcher(), devices());
    EXPECT_TRUE (first->getTitle().endsWith (" (1)")) << first->getTitle();
    EXPECT_TRUE (second->getTitle().endsWith (" (2)")) << second->getTitle();
    // " (1)" and " (2)" are four characters long; without them the titles must be equal, which is
    // why they are numbered at all.
    EXPECT_EQ (first->getTitle().dropLastCharacters (4), second->getTitle().dropLastCharacters (4));

    rig.getHidSystem().unplug (*negativeDevice);
    // The removal reaches the registry through the loop. The title has to be worked out after
    // that, or it would still count the unplugged receiver.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! hid().getDeviceInfo (negative).has_value(); }, 5000));
    second->updateTitle();
    EXPECT_FALSE (second->getTitle().endsWithChar (')')) << second->getTitle();

    // Any name with the kit's family word in it is shown as just that word.
    auto named = makeTile ({ { positive, 16 }, 1 }, receiver, "Pro Betrin Kit", "", "");
    named->updateTitle();
    EXPECT_EQ (named->getTitle(), juce::String ("Betrin"));
}

TEST_F (AssignmentTilesTest, APressFlashesTheLedAtLeastUntilTheTimerAndDestructionLowersIt)
{
    // With 0.0.1 listed in the catalogue the tile raises no firmware warning, so a press reaches
    // the LED. The next test lists 9.9.9 to get the opposite.
    testsupport::CatalogueScope catalogue { { { 26, { 0, 0, 1 }, "Quarn", std::nullopt } } };
    const int id = plug (26, "Q1", 0x0123, Answers::usbMicrophone);
    const ChannelUID source { { id, 28 }, 1 };
    // A registry entry is not enough: the flag below belongs to the session's device state, which
    // comes up later.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return devices().findActiveDeviceState (source.uid) != nullptr; }, 10000));
    // A reference to the state itself, so that it can still be read after the tile is gone.
    auto& flag = devices().getStateForProduct26 (source.uid).param5Switch;

    auto tile = AudioDevice::createForSource (source, hid(), updater(), watcher(), devices());
    tile->setSize (102, 102);
    const auto pressed = juce::Time::getCurrentTime();
    tile->mouseDown (pressEvent (*tile, pressed));
    EXPECT_TRUE (flag.get());
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return microphone->getValue (5) == 1; }, 3000)) << "the device is told";
    // Holds the button for 200 ms, less than the flash time, so the release must leave the flag
    // raised and the timer has to lower it.
    testsupport::runMessageLoopFor (200);
    tile->mouseUp (pressEvent (*tile, pressed));
    EXPECT_TRUE (flag.get()) << "a short press is ended by the timer";
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! flag.get(); }, 5000));
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return microphone->getValue (5) == 0; }, 3000));

    // A release after the flash time lowers it at once.
    flag.set (true);
    tile->mouseUp (pressEvent (*tile, juce::Time::getCurrentTime() - juce::RelativeTime::milliseconds (1500)));
    EXPECT_FALSE (flag.get());

    tile->mouseDown (pressEvent (*tile, juce::Time::getCurrentTime()));
    EXPECT_TRUE (flag.get());
    // Destroyed in the middle of a flash, when neither a release nor the timer can lower the flag
    // any more.
    tile.reset();
    EXPECT_FALSE (flag.get()) << "a tile never leaves the request raised";
}

TEST_F (AssignmentTilesTest, ATileWhoseFirmwareMustBeUpdatedAsksForTheWindowAndCannotBeDragged)
{
    // Version 9.9.9 is above what the device reports, so the tile counts as outdated.
    testsupport::CatalogueScope catalogue { { { 26, { 9, 9, 9 }, "Quarn", std::nullopt } } };
    const int id = plug (26, "Q2", 0x0123, Answers::usbMicrophone);
    const ChannelUID source { { id, 28 }, 1 };

    int asked = 0;
    // Counts the requests for the firmware window: the press makes one, and neither the drag nor
    // the release adds another.
    sigslot::scoped_connection c = watcher().firmwareWindowRequested.connect ([&] { ++asked; });
    auto tile = makeTile (source, 26, "Quarn", "Version 1.2.3", "Q2");
    tile->setSize (102, 102);
    EXPECT_TRUE (tile->warningBadge.isVisible());
    EXPECT_EQ (tile->versionLabel.findColour (juce::Label::textColourId), juce::Colour (AudioDevice::warningArgb));

    tile->mouseDown (pressEvent (*tile, juce::Time::getCurrentTime()));
    EXPECT_EQ (asked, 1);
    // The press is used up by the request, so the LED is left alone.
    EXPECT_FALSE (devices().getStateForProduct26 (source.uid).param5Switch.get());
    tile->mouseDrag (pressEvent (*tile, juce::Time::getCurrentTime(), true));
    EXPECT_FALSE (tile->isDragAndDropActive());
    tile->mouseUp (pressEvent (*tile, juce::Time::getCurrentTime()));
    EXPECT_EQ (asked, 1);

    // While the updater works on the device the label says so.
    updater().deviceId.set (id);
    EXPECT_EQ (tile->getVersionText(), juce::String ("Updating"));
    updater().deviceId.set (-1);
    EXPECT_EQ (tile->getVersionText(), juce::String ("Version 1.2.3"));
}

TEST_F (AssignmentTilesTest, DropsHostMoveOrInsertByTheirDescription)
{
    // The first palette colour is taken, so an empty channel that hosts a tile must get the second
    // one.
    usedColours = { juce::Colour (padPalette[0]) };
    const juce::Colour firstUnused (padPalette[1]);

    // The prefix and the channel's state decide together. An "available" tile is hosted by an
    // empty channel, while an occupied one keeps its source and colour and passes the whole
    // description on. A "channel" tile is never hosted here: only its position is announced, with
    // 0 for a position that cannot be read.
    const struct Case
    {
        const char* label;
        const char* description;
        bool occupied;
        ChannelUID hosted;       // the source afterwards
        juce::Colour colour;     // the colour afterwards
        const char* inserted;    // insertRequested's description, or null
        int moved;               // moveRequested's position, or -1
    } cases[] = {
        { "an audio tile on an empty channel", "availableAudioUID#2#0#1#0#Line In##", false, { { 2, 0 }, 1 }, firstUnused, nullptr, -1 },
        { "a console input takes its input's colour", "availableAudioUID#77#1#96#85#Console#Version 1.0.0#C1", false,
          { { 77, 1 }, 96 }, juce::Colour (InputSources::getChannelMaskColour (96)), nullptr, -1 },
        { "a virtual tile on an empty channel", "availableVirtualUID#9#Music", false, { { 9, 0 }, 1 }, firstUnused, nullptr, -1 },
        { "an audio tile on an occupied channel", "availableAudioUID#2#0#1#0#Line In##", true, { { 8, 0 }, 1 }, juce::Colour (0xff123456),
          "availableAudioUID#2#0#1#0#Line In##", -1 },
        { "a virtual tile on an occupied channel", "availableVirtualUID#9#Music", true, { { 8, 0 }, 1 }, juce::Colour (0xff123456),
          "availableVirtualUID#9#Music", -1 },
        { "a channel's audio tile", "channelAudioUID#3#2#0#1#0#x##", false, {}, juce::Colour (0x00000000), nullptr, 3 },
        { "a channel's virtual tile on an occupied channel", "channelVirtualUID#5#9#Music", true, { { 8, 0 }, 1 },
          juce::Colour (0xff123456), nullptr, 5 },
        { "a position that is no number", "channelVirtualUID#x#9#Music", false, {}, juce::Colour (0x00000000), nullptr, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto channel = makeChannel();
        // The position becomes part of the hosted tile's component id, checked below as
        // "channelAudioUID#1#".
        channel->position.set (1);
        if (c.occupied)
        {
            channel->source.set ({ { 8, 0 }, 1 });
            channel->colour.set (juce::Colour (0xff123456));
        }
        std::vector<juce::String> inserted;
        std::vector<int> moved;
        // Connected after the channel is set up, so that only signals caused by the drop are
        // recorded.
        sigslot::scoped_connection i = channel->insertRequested.connect ([&] (const juce::String& d) { inserted.push_back (d); });
        sigslot::scoped_connection m = channel->moveRequested.connect ([&] (int p) { moved.push_back (p); });

        channel->getDropTarget().itemDropped (details (juce::var (c.description)));

        EXPECT_EQ (channel->source.get(), c.hosted);
        EXPECT_EQ (channel->colour.get(), c.colour);
        EXPECT_EQ (inserted.size(), c.inserted != nullptr ? 1u : 0u);
        // The size check above is not fatal, so the element is read only if it exists.
        if (c.inserted != nullptr && ! inserted.empty())
        {
            EXPECT_EQ (inserted[0], juce::String (c.inserted));
        }
        EXPECT_EQ (moved.size(), c.moved >= 0 ? 1u : 0u);
        if (c.moved >= 0 && ! moved.empty())
        {
            EXPECT_EQ (moved[0], c.moved);
        }

        auto& target = channel->getDropTarget();
        // A virtual source must have a virtual tile only, a device source an audio tile only, and
        // an empty channel neither.
        const bool virtualSource = MixoraSession::isVirtualUid (c.hosted);
        EXPECT_EQ (target.getVirtualDeviceTile() != nullptr, virtualSource);
        EXPECT_EQ (target.getAudioDeviceTile() != nullptr, ! virtualSource && ! c.hosted.hasNoDevice());
        if (auto* tile = target.getAudioDeviceTile())
        {
            EXPECT_EQ (tile->getComponentID(), juce::String ("channelAudioUID#1#"));
            EXPECT_TRUE (tile->assigned.get());
            EXPECT_EQ (tile->getBounds(), juce::Rectangle<int> (3, 3, 100, 100));
        }
    }

    // The channel's own tile dropped back on it changes nothing.
    auto channel = makeChannel();
    channel->getDropTarget().itemDropped (details (juce::var ("availableAudioUID#2#0#1#0#Line In##")));
    auto* own = channel->getDropTarget().getAudioDeviceTile();
    ASSERT_NE (own, nullptr);
    int signals = 0;
    sigslot::scoped_connection i = channel->insertRequested.connect ([&] (const juce::String&) { ++signals; });
    sigslot::scoped_connection m = channel->moveRequested.connect ([&] (int) { ++signals; });
    // The description is that of a channel's tile and would normally announce a move. Passing the
    // tile itself as the drag's source is what marks it as the channel's own.
    channel->getDropTarget().itemDropped (details (juce::var (own->getDragDescription()), own));
    EXPECT_EQ (signals, 0);
    // The same pointer, so the tile was not even rebuilt.
    EXPECT_EQ (channel->getDropTarget().getAudioDeviceTile(), own);
}

TEST_F (AssignmentTilesTest, AChannelWritesItsEntryBackAndClearsToEmpty)
{
    auto channel = makeChannel();
    // Set on the channel and not in the stored entry, so the 2 written below shows that restoring
    // leaves it alone.
    channel->headphoneIndex.set (2);
    SessionData::AudioDeviceChannelData stored;
    // No such device is plugged in, so the name, version and count written back can only come from
    // the stored entry.
    stored.uid = { { 1234, 28 }, 1 };
    stored.product = 26;
    stored.name = "Desk mic";
    stored.fwVersion = "Version 2.0.1";
    stored.sn = "SN#9";
    stored.colour = 0xff00ef18;
    stored.position = 4;
    stored.numDeviceChannels = 1;
    channel->restoreFrom (stored);
    EXPECT_EQ (channel->source.get(), stored.uid);
    EXPECT_EQ (channel->tileName(), juce::String ("Desk mic"));

    SessionData::AudioDeviceChannelData written;
    channel->fillEntry (written);
    EXPECT_EQ (written.uid, stored.uid);
    EXPECT_EQ (written.name, "Desk mic");
    EXPECT_EQ (written.fwVersion, "Version 2.0.1");
    EXPECT_EQ (written.sn, "SN#9");
    EXPECT_EQ (written.product, 26);
    EXPECT_EQ (written.position, 4);
    EXPECT_EQ (written.colour, 0xff00ef18u);
    EXPECT_EQ (written.numDeviceChannels, 1) << "an absent device keeps the stored count";
    EXPECT_EQ (written.headphoneIndex, 2);
    EXPECT_FALSE (written.isNonTalmirDevice);

    // Another maker's input is written by its number among those inputs.
    channel->getDropTarget().setAudioDeviceTile (nullptr);
    EXPECT_TRUE (channel->source.get().hasNoDevice());
    channel->hostFromDescription ("availableAudioUID#2#0#1#0#Line In##");
    // The entry gets the index in place of the source's own id 2: index 1 is written as 1, while 7
    // comes out as -1. The same entry is filled again, so its flag for another maker's device must
    // change from false to true.
    channel->nonTalmirIndex.set (1);
    channel->fillEntry (written);
    EXPECT_EQ (written.uid, (ChannelUID { { 1, 0 }, 1 }));
    EXPECT_TRUE (written.isNonTalmirDevice);
    channel->nonTalmirIndex.set (7);
    channel->fillEntry (written);
    EXPECT_EQ (written.uid, (ChannelUID { { -1, 0 }, 1 }));

    channel->clearButton->triggerClick();
    // triggerClick() only posts the click, so the loop has to run before the channel is cleared.
    testsupport::runMessageLoopUntil ([&] { return channel->source.get().hasNoDevice(); }, 2000);
    EXPECT_TRUE (channel->source.get().hasNoDevice());
    EXPECT_EQ (channel->getDropTarget().getAudioDeviceTile(), nullptr);
    EXPECT_EQ (channel->tileName(), juce::String());
}

TEST_F (AssignmentTilesTest, ATransmitterChannelWithoutItsTransmitterShowsAsMissing)
{
    testsupport::CatalogueScope catalogue { { { 70, { 0, 0, 1 }, "Kit", std::nullopt } } };
    const int id = plug (70, "RX70", 0x0123, Answers::wirelessUnit);
    // Waits for the receiver's own record. The channel below asks for its second transmitter, so
    // the device is there and only the transmitter is missing.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return devices().findActiveDeviceState ({ id, 5 }) != nullptr; }, 10000));

    auto channel = makeChannel();
    channel->source.set ({ { id, 21 }, 2 });
    EXPECT_TRUE (channel->clearButton->isVisible()) << "shown without hovering";
    EXPECT_EQ (channel->clearButton->colour.get(), juce::Colour (AssignableChannel::missingArgb));
    EXPECT_FALSE (channel->colourButton.isVisible());
    // A component stores its alpha in eight bits, so 0.5 comes back slightly off and needs the
    // tolerance.
    EXPECT_NEAR (channel->wordmark->getAlpha(), 0.5f, 0.01f);
    auto* tile = channel->getDropTarget().getAudioDeviceTile();
    ASSERT_NE (tile, nullptr);
    // The channel builds a plain AudioDevice, not the probe, so the overlay is searched for by
    // type among the tile's children.
    const FillComponent* overlay = nullptr;
    for (auto* child : tile->getChildren())
        if (auto* fill = dynamic_cast<FillComponent*> (child))
            overlay = fill;
    ASSERT_NE (overlay, nullptr);
    EXPECT_TRUE (overlay->isVisible()) << "the tile is dimmed";

    // A virtual channel is never missing: the button hides until the pointer comes.
    channel->source.set ({ { 7, 0 }, 1 });
    EXPECT_FALSE (channel->clearButton->isVisible());
    EXPECT_NEAR (channel->wordmark->getAlpha(), 1.0f, 0.01f);
}

TEST_F (AssignmentTilesTest, ThePairingLinkFollowsTheTransmitterSlot)
{
    testsupport::CatalogueScope catalogue { { { 70, { 0, 0, 1 }, "Kit", std::nullopt } } };
    const int id = plug (70, "RX70P", 0x0123, Answers::wirelessUnit);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return devices().findActiveDeviceState ({ id, 5 }) != nullptr; }, 10000));
    // The first transmitter's slot, matching the source { id, 20 } given to the entry below.
    auto& slot = devices().findActiveDeviceState ({ id, 5 })->wireless.tx1Pairing;
    using State = WirelessDeviceTypes::PairingState;

    EntryProbe entry (hid(), updater(), watcher(), devices());
    entry.setSize (102, 102);
    entry.source.set ({ { id, 20 }, 1 });
    ASSERT_NE (entry.getTile(), nullptr);

    // The link offers "Unpair" from the moment pairing starts, not only once it has succeeded. The
    // version is hidden in all three states.
    const struct { State state; const char* link; const char* title; bool versionShown; } cases[] = {
        { State::notPaired, "Pair", "Unpaired", false },
        { State::pairing, "Unpair", "Pairing...", false },
        { State::paired, "Unpair", "Disconnected", false },   // no record for the transmitter channel
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.link);
        // Setting the state stands in for the receiver's report, and the entry follows at once,
        // without a loop pass.
        slot.set (c.state);
        EXPECT_TRUE (entry.pairingLabel.isVisible());
        EXPECT_EQ (entry.pairingLabel.getText(), juce::String (c.link));
        EXPECT_EQ (entry.getTile()->overrideTitle, juce::String (c.title));
        EXPECT_EQ (entry.getTile()->versionLabel.isVisible(), c.versionShown);
        EXPECT_NE (entry.getTile()->overrideIcon, nullptr);
    }

    // The loop above ended in the paired state, where the link reads "Unpair", so the slot is put
    // back first.
    slot.set (State::notPaired);
    // The entry itself receives both events and tells them apart by the component they name: the
    // link here, the tile in the next press.
    entry.mouseDown (pressEvent (entry.pairingLabel, juce::Time::getCurrentTime()));
    EXPECT_EQ (slot.get(), State::pairing) << "a press on Pair starts pairing";
    entry.mouseDown (pressEvent (*entry.getTile(), juce::Time::getCurrentTime()));
    EXPECT_EQ (slot.get(), State::pairing) << "a press elsewhere is not the link's";

    // Disabled, the entry dims all but the link.
    entry.setEnabled (false);
    EXPECT_EQ (entry.pairingLabel.getComponentID(), juce::String ("ignoreEnablement"));
    const auto image = uitest::paintComponent (entry);
    EXPECT_TRUE (uitest::colourNear (pixel (image, 50, 95), 0xff070707, 2)) << "the tile (dimmed: no transmitter) under the entry's overlay"
        << std::hex << pixel (image, 50, 95);
}

TEST_F (AssignmentTilesTest, TilesAndChannelsPaintTheirParts)
{
    // An unassigned console tile: the wordmark and a small picture with black drawn white.
    auto console = makeTile ({ { 77, 1 }, 1 }, 85, "Console", "Version 1.0.0", "C1");
    console->setSize (102, 102);
    // Device 77 is not plugged in, so the tile would otherwise be dimmed and the exact colours
    // below would not match.
    console->unavailableOverlay.setVisible (false);   // as for a present console
    auto image = uitest::paintComponent (*console);
    uitest::saveForReview (image, "AssignmentConsoleTile");
    bool white = false, black = false;
    // Scans the middle of the picture. One nearly white pixel is enough to prove that something
    // was drawn, while a single nearly black one fails the test.
    for (int y = 31; y < 53; ++y)
        for (int x = 40; x < 62; ++x)
        {
            white = white || uitest::colourNear (pixel (image, x, y), 0xffffffff, 8);
            black = black || uitest::colourNear (pixel (image, x, y), 0xff000000, 8);
        }
    EXPECT_TRUE (white);
    EXPECT_FALSE (black) << "black is drawn white";
    // The letters have smooth edges, so the tolerance is wide and one bright pixel in the strip is
    // enough.
    bool wordmark = false;
    for (int y = 12; y < 19; ++y)
        for (int x = 21; x < 82; ++x)
            wordmark = wordmark || uitest::colourNear (pixel (image, x, y), 0xffffffff, 40);
    EXPECT_TRUE (wordmark);
    // The plain tile colour where the picture square's upper edge will be; the same pixel is
    // checked again once the tile is assigned.
    EXPECT_TRUE (uitest::colourNear (pixel (image, 30, 11), 0xff181818));

    // Assigned: the picture square is the highlight colour.
    console->highlightColour = juce::Colour (0xff0066ff);
    console->assigned.set (true);
    image = uitest::paintComponent (*console);
    uitest::saveForReview (image, "AssignmentConsoleTileAssigned");
    // The first two points lie near opposite corners of the square and the third just left of it,
    // so both its colour and its extent are checked.
    EXPECT_TRUE (uitest::colourNear (pixel (image, 30, 11), 0xff0066ff));
    EXPECT_TRUE (uitest::colourNear (pixel (image, 71, 52), 0xff0066ff));
    EXPECT_TRUE (uitest::colourNear (pixel (image, 26, 30), 0xff181818));

    // An empty channel: the white outline and the plus; an assigned one: its colour bar.
    auto channel = makeChannel();
    image = uitest::paintComponent (*channel);
    uitest::saveForReview (image, "AssignmentEmptyChannel");
    // The channel is 100 pixels wide, so x = 0 and x = 99 are its edges. The background at x = 1
    // shows that the outline is one pixel thick.
    EXPECT_TRUE (uitest::colourNear (pixel (image, 0, 100), 0xffffffff));
    EXPECT_TRUE (uitest::colourNear (pixel (image, 99, 100), 0xffffffff));
    EXPECT_TRUE (uitest::colourNear (pixel (image, 1, 100), 0xff181818));
    // 28 + 67 = 95, the middle of an area 135 pixels high that starts at y = 28.
    EXPECT_TRUE (uitest::colourNear (pixel (image, 50, 28 + 135 / 2), 0xffffffff)) << "the plus";
    EXPECT_FALSE (channel->clearButton->isVisible());
    EXPECT_FALSE (channel->colourButton.isVisible());

    channel->source.set ({ { 9, 0 }, 1 });
    channel->colour.set (juce::Colour (0xffff7a00));
    image = uitest::paintComponent (*channel);
    uitest::saveForReview (image, "AssignmentMusicChannel");
    // 28 + 135 - 3 = 160, three pixels above the lower end of that same area.
    EXPECT_TRUE (uitest::colourNear (pixel (image, 50, 28 + 135 - 3), 0xffff7a00)) << "the colour bar";
    EXPECT_TRUE (uitest::colourNear (pixel (image, 0, 100), 0xff181818)) << "no outline";
    // The hosted tile takes over the channel's colour for its square, as the bar does.
    EXPECT_TRUE (uitest::colourNear (pixel (image, 30, 100), 0xffff7a00)) << "the tile's square";
}
