// The channel-assignment tiles and channel slots in a window on an X server of this test's own, on
// the rig's real engine with a scripted microphone: a press held through the X server keeps the
// microphone's LED request raised until the release, a tile dragged with the real pointer lands on an
// empty channel through the framework's own drag and drop, and the row as the server shows it has the
// outline, the plus, the colour bars and the highlight squares where the layouts put them.
#include "UiImages.h"
#include "ViewRig.h"

#include <devices/session/Session.h>
#include <hid/HidDeviceId.h>
#include <session/MixoraSession.h>
#include <sync/PadPalette.h>
#include <ui/assignment/AssignableChannel.h>
#include <ui/assignment/AvailableAudioDevice.h>
#include <ui/assignment/AvailableVirtualDevice.h>

#include <support/CatalogueScope.h>
#include <support/PrivateXServer.h>
#include <support/ScriptedUsbMic.h>

#include <BuildSettings.h>

#include <gtest/gtest.h>

// It presses and drags through the X server and captures the screen: on a display of its own.
MIXORA_OWN_X_SERVER ("AssignmentTilesWindow");

namespace
{
using uitest::pixel;

/** Runs xdotool with args; true when it ran and succeeded. */
bool xdotool (const juce::StringArray& args)
{
    juce::ChildProcess process;
    juce::StringArray command { "/usr/bin/xdotool" };
    command.addArray (args);
    if (! process.start (command))
        return false;
    process.readAllProcessOutput();
    return process.waitForProcessToFinish (5000) && process.getExitCode() == 0;
}

bool moveTo (juce::Point<int> p)
{
    return xdotool ({ "mousemove", juce::String (p.x), juce::String (p.y) });
}

struct ChannelProbe : AssignableChannel
{
    using AssignableChannel::AssignableChannel;
    using AssignableChannel::clearButton;
    using AssignableChannel::colourButton;
};

/** The available microphone and the Music channel above two channel slots, as the page lays them out
    in rows. */
struct Row : juce::Component
{
    Row (MixoraEngine& engine, std::function<juce::Colour()> nextColour)
        : microphone (engine.getHidDevices(), engine.getFirmwareUpdater(), engine.getFirmwareWatcher(), engine.getDeviceSession()),
          empty (engine.getHidDevices(), engine.getFirmwareUpdater(), engine.getFirmwareWatcher(), engine.getDeviceSession(),
                 engine.getSession(), nextColour),
          music (engine.getHidDevices(), engine.getFirmwareUpdater(), engine.getFirmwareWatcher(), engine.getDeviceSession(),
                 engine.getSession(), nextColour)
    {
        for (auto* c : std::initializer_list<juce::Component*> { &microphone, &virtualEntry, &empty, &music })
            addAndMakeVisible (c);
        empty.position.set (0);
        music.position.set (1);
        setSize (460, 340);
    }

    void resized() override
    {
        microphone.setBounds (10, 10, 102, 102);
        virtualEntry.setBounds (122, 10, 102, 102);
        empty.setBounds (10, 130, 100, 202);
        music.setBounds (120, 130, 100, 202);
    }

    AvailableAudioDevice microphone;
    AvailableVirtualDevice virtualEntry;
    ChannelProbe empty, music;
};

/** The row's pixel at p, a point of component c inside it. */
juce::uint32 pixelOf (const juce::Image& screen, Row& row, juce::Component& c, juce::Point<int> p)
{
    const auto at = row.getLocalPoint (&c, p);
    return pixel (screen, at.x, at.y);
}

/** The screenshot kept with the build's acceptance pictures as well. */
void keepForAcceptance (const juce::Image& screen, const juce::String& name)
{
    const auto folder = juce::File (MIXORA_UI_IMAGE_DIR).getParentDirectory().getParentDirectory().getParentDirectory().getChildFile ("acceptance");
    folder.createDirectory();
    auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    EXPECT_TRUE (out.openedOk() && png.writeImageToStream (screen, out)) << file.getFullPathName();
}
} // namespace

TEST (AssignmentTilesWindow, AHeldPressFlashesUntilReleaseAndADragHostsTheTile)
{
    if (! uitest::hasDisplay())
        GTEST_SKIP() << "needs an X display";

    testsupport::CatalogueScope catalogue { { { 26, { 0, 0, 1 }, "Quarn", std::nullopt } } };
    std::unique_ptr<testsupport::ScriptedUsbMic> microphone;   // answers until the rig's objects are gone
    uitest::ViewRig rig;
    testsupport::ScriptedHidDevice::Description d;
    d.vendorId = BuildSettings::makerVendorId;
    d.productId = 26;
    d.serialNumber = "QW1";
    auto& device = rig.getHidSystem().plug (d);
    microphone = std::make_unique<testsupport::ScriptedUsbMic> (device);
    const ChannelUID source { { makeHidDeviceId (d.vendorId, d.productId, d.serialNumber), 28 }, 1 };
    auto& devices = rig.getEngine().getDeviceSession();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return devices.findActiveDeviceState (source.uid) != nullptr; }, 10000));
    auto& flag = devices.getStateForProduct26 (source.uid).param5Switch;

    std::vector<juce::Colour> used { juce::Colour (padPalette[0]), juce::Colour (padPalette[1]) };
    Row row (rig.getEngine(), [&] { return MixoraSession::chooseColour (used); });
    row.microphone.source.set (source);
    row.virtualEntry.source.set ({ { 9, 0 }, 1 });
    row.music.source.set ({ { 9, 0 }, 1 });
    row.music.colour.set (juce::Colour (padPalette[1]));
    row.virtualEntry.setEnabled (false);   // Music is on a channel
    uitest::ViewRig::TestWindow window (row, { 40, 40 });
    ASSERT_TRUE (window.waitUntilShown());

    auto* tile = row.microphone.getTile();
    ASSERT_NE (tile, nullptr);
    const auto press = tile->localPointToGlobal (juce::Point<int> (50, 40));

    // Held past the flash time: the request stays up until the release.
    ASSERT_TRUE (moveTo (press) && xdotool ({ "mousedown", "1" }));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return flag.get(); }, 5000));
    testsupport::runMessageLoopFor (AudioDevice::flashMs + 500);
    EXPECT_TRUE (flag.get()) << "held: the timer leaves it raised";
    EXPECT_EQ (microphone->getValue (5), 1);
    ASSERT_TRUE (xdotool ({ "mouseup", "1" }));
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! flag.get(); }, 5000)) << "the release lowers it";
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return microphone->getValue (5) == 0; }, 5000));

    // The row as the server shows it, the pointer parked away from it.
    moveTo ({ 1500, 900 });
    testsupport::runMessageLoopFor (300);
    if (auto* peer = window.getWindowPeer())
        peer->performAnyPendingRepaintsNow();
    testsupport::runMessageLoopFor (100);
    const auto screen = window.captureScreen ("AssignmentTilesRow");
    ASSERT_TRUE (screen.isValid());
    keepForAcceptance (screen, "AssignmentTilesRow");
    const struct { const char* label; juce::Component* c; juce::Point<int> at; juce::uint32 colour; } samples[] = {
        { "the empty channel's outline", &row.empty, { 0, 100 }, 0xffffffff },
        { "inside the outline", &row.empty, { 2, 100 }, 0xff181818 },
        { "the empty channel's plus", &row.empty, { 50, 95 }, 0xffffffff },
        { "the Music channel's colour bar", &row.music, { 50, 160 }, padPalette[1] },
        { "the Music tile's highlight square", &row.music, { 30, 100 }, padPalette[1] },
        { "the Music channel has no outline", &row.music, { 0, 100 }, 0xff181818 },
        { "the microphone entry's frame", &row.microphone, { 0, 50 }, 0xffffffff },
        { "the microphone tile", &row.microphone, { 20, 50 }, 0xff181818 },
        { "the disabled virtual entry's frame, at half opacity", &row.virtualEntry, { 0, 50 }, 0xff808080 },
    };
    for (const auto& s : samples)
        EXPECT_TRUE (uitest::colourNear (pixelOf (screen, row, *s.c, s.at), s.colour, 3))
            << s.label << ": " << std::hex << pixelOf (screen, row, *s.c, s.at);

    // Under the pointer an assigned channel offers its buttons; they go when the pointer leaves it.
    const auto overMusic = row.music.localPointToGlobal (juce::Point<int> (50, 100));
    const auto aside = row.localPointToGlobal (juce::Point<int> (330, 60));
    ASSERT_TRUE (moveTo (aside));
    testsupport::runMessageLoopFor (100);
    ASSERT_TRUE (moveTo (overMusic));
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return row.music.clearButton->isVisible() && row.music.colourButton.isVisible(); }, 5000));
    EXPECT_EQ (row.music.clearButton->colour.get(), juce::Colour (0xffffffff));
    ASSERT_TRUE (moveTo (aside));
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! row.music.clearButton->isVisible() && ! row.music.colourButton.isVisible(); }, 5000));

    // A real drag from the available tile onto the empty channel.
    const auto drop = row.empty.localPointToGlobal (juce::Point<int> (50, 100));
    ASSERT_TRUE (moveTo (press) && xdotool ({ "mousedown", "1" }));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return tile->isMouseButtonDown(); }, 5000));
    for (int step = 1; step <= 10; ++step)
    {
        moveTo (press + (drop - press) * step / 10);
        testsupport::runMessageLoopFor (50);
    }
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return tile->isDragAndDropActive(); }, 5000));
    ASSERT_TRUE (xdotool ({ "mouseup", "1" }));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return row.empty.source.get() == source; }, 5000))
        << "the framework's drop reached the channel";
    EXPECT_EQ (row.empty.colour.get(), juce::Colour (padPalette[2])) << "the first colour no channel uses";
    auto* hosted = row.empty.getDropTarget().getAudioDeviceTile();
    ASSERT_NE (hosted, nullptr);
    EXPECT_NE (hosted, tile);
    EXPECT_EQ (hosted->getProductId(), 26);
    EXPECT_EQ (hosted->getSerialNumber(), juce::String ("QW1"));
    EXPECT_TRUE (hosted->assigned.get());
    EXPECT_EQ (hosted->getComponentID(), juce::String ("channelAudioUID#0#"));
    testsupport::runMessageLoopUntil ([&] { return ! flag.get(); }, 5000);

    // The pointer is on the channel that took the tile: it offers its buttons.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return row.empty.clearButton->isVisible() && row.empty.colourButton.isVisible(); }, 5000));
    EXPECT_EQ (row.empty.clearButton->colour.get(), juce::Colour (0xffffffff)) << "the device is present";
    moveTo ({ 1500, 900 });
    testsupport::runMessageLoopFor (100);
}
