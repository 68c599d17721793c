// The firmware window as the X server shows it: frameless, on the task bar, its content at the
// window's place on the screen. On an X server of its own: it captures the screen and stacks windows.
#include "UiImages.h"

#include <devices/session/Session.h>
#include <firmware/GenericFirmwareUpdater.h>
#include <firmware/Penrik2BackUp.h>
#include <firmware/Penrik2FactoryResetter.h>
#include <firmware/window/FirmwareUpdateWindow.h>

#include <support/CatalogueScope.h>
#include <support/MessageLoop.h>
#include <support/PrivateXServer.h>
#include <support/ScriptedHidRig.h>
#include <support/ToolResult.h>

#include <gtest/gtest.h>

MIXORA_OWN_X_SERVER ("FirmwareUpdateWindowScreen");

TEST (FirmwareUpdateWindowScreen, FramelessOnTheTaskBarWithItsContentOnScreen)
{
    ASSERT_TRUE (uitest::hasDisplay());
    const testsupport::CatalogueScope catalogue ({ { 26, { 2, 1, 3 }, "Quarn", std::nullopt } });
    testsupport::ScriptedHidRig rig;
    // The session gets a registry of its own, so its device objects do not touch the unit listed
    // in the window.
    testsupport::ScriptedHidRig sessionRig;
    rig.plug (26, 65, "Q1");
    // Without a firmware source the updater is only there to be shown: this test starts no update.
    GenericFirmwareUpdater updater (rig.registry(), nullptr);
    LocalProperty<bool> suspended { false };
    Session session (sessionRig.registry(), updater, suspended);
    // The test does not start this thread, as it runs neither a backup nor a reset.
    juce::TimeSliceThread background ("Mixora background");
    Penrik2BackUp backup (rig.registry(), background);
    Penrik2FactoryResetter resetter (rig.registry(), background);

    // Declared last and so destroyed first: the window is built over the session, updater, backup
    // and reset above.
    FirmwareUpdateWindow window (session, rig.registry(), updater, backup, resetter, nullptr);
    // 257 is JUCE's task bar flag (1) plus its drop shadow flag (256); the bit for a native title
    // bar is absent.
    EXPECT_EQ (window.getDesktopWindowStyleFlags(), 257);
    EXPECT_EQ (window.getContentComponent(), &window.content);
    EXPECT_EQ (window.getTitleBarHeight(), FirmwareUpdateWindow::titleBarHeight);
    EXPECT_FALSE (window.isUsingNativeTitleBar());

    window.show (nullptr);
    EXPECT_TRUE (window.shown.get());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return window.isShowing(); }));
    testsupport::runMessageLoopFor (300);   // the server maps and draws the window
    ASSERT_EQ (window.content.getItems().size(), 1u) << "showing rebuilt the list";

    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    // On X11 the native handle is the window's id. It goes through an unsigned integer to become
    // the decimal text that xprop and import take.
    const juce::String windowId ((juce::uint64) (juce::pointer_sized_uint) peer->getNativeHandle());

    const auto hints = testsupport::runTool ({ "xprop", "-id", windowId, "_MOTIF_WM_HINTS", "_NET_WM_STATE" }, 20000);
    ASSERT_EQ (hints.exitCode, 0) << hints.output;
    // flags, functions, decorations, ...: the decorations field says none.
    juce::StringArray motif;
    motif.addTokens (hints.output.fromFirstOccurrenceOf ("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = ", false, false)
                         .upToFirstOccurrenceOf ("\n", false, false),
                     ", ", "");
    // Splitting at both the comma and the space leaves an empty string between two values. Without
    // dropping these, index 2 would not be the decorations field.
    motif.removeEmptyStrings();
    // If the property is missing, the cut-out text is empty and the list too, so this stops the
    // test before the index below.
    ASSERT_GE (motif.size(), 3) << hints.output;
    EXPECT_EQ (motif[2].getHexValue32(), 0) << hints.output;
    EXPECT_FALSE (hints.output.contains ("_NET_WM_STATE_SKIP_TASKBAR")) << hints.output;

    const auto shot = uitest::reviewFile ("FirmwareUpdateWindow-Screen");
    const auto taken = testsupport::runTool ({ "/usr/bin/import", "-window", windowId, shot.getFullPathName() }, 20000);
    ASSERT_EQ (taken.exitCode, 0) << taken.output;
    const auto screen = juce::ImageFileFormat::loadFrom (shot);
    ASSERT_TRUE (screen.isValid());
    // The picture shows the whole window, title bar included, so content coordinates are shifted
    // by the content's place in it.
    const auto origin = window.content.getPosition();
    EXPECT_TRUE (uitest::colourNear (uitest::pixel (screen, origin.x + 10, origin.y + 200), 0xffc4c4c4)) << "the fill";
    EXPECT_TRUE (uitest::colourNear (uitest::pixel (screen, origin.x + 35, origin.y + 200), 0xffffffff)) << "the frame";

    // A triggered click is delivered through the message loop, so its effect has to be waited for.
    window.content.closeButton.triggerClick();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! window.shown.get(); }));
    EXPECT_FALSE (window.isOnDesktop());
    EXPECT_TRUE (window.content.getItems().empty()) << "closing deletes the rows";
}
