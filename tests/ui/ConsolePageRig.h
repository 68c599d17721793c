#pragma once

#include "ViewRig.h"

#include <BuildSettings.h>

#include <devices/session/DeviceKinds.h>
#include <devices/session/Session.h>
#include <sync/Identifiers.h>

#include <support/ConsoleFixture.h>
#include <support/MessageLoop.h>
#include <support/ScriptedConsole.h>

#include <gtest/gtest.h>

#include <memory>

namespace uitest
{
/** The view rig with a streaming console plugged in: the engine's own device session takes its
    record, the mixer session links it, and its processing records follow the console's tree through
    the console object's channel bridges. The console is the test support's scripted console over the
    scripted HID link, holding the console fixture's tree; what the program sends it lands in that
    tree. The processing pages' host properties are here too, as the host would hand them down.
    Message thread. */
class ConsolePageRig
{
public:
    static constexpr std::uint16_t consoleProduct = 0x55;

    ConsolePageRig()
    {
        // The fixture is made first: making it runs the message loop, and the registry must not
        // see the console before the console can answer.
        auto tree = testsupport::makeConsoleFixture();
        testsupport::ScriptedHidDevice::Description d;
        d.vendorId = BuildSettings::makerVendorId;
        d.productId = consoleProduct;
        d.serialNumber = "DECK1";
        d.outputReportLength = 256;
        console = std::make_unique<testsupport::ScriptedConsole> (rig.getHidSystem().plug (d), tree);

        linked = testsupport::runMessageLoopUntil ([this] { return findConsole(); }, 10000)
                 && testsupport::runMessageLoopUntil ([this] { return record().console.synced.get(); }, 10000);
        testsupport::runMessageLoopFor (300);   // the console's answer settles
    }

    ~ConsolePageRig()
    {
        console.reset();
    }

    /** The console's record is active and its link up. */
    bool isLinked() const noexcept { return linked; }

    Session& devices() { return rig.getEngine().getDeviceSession(); }
    DeviceState& record() { return *devices().findActiveDeviceState (uid); }
    /** The processing record of console input record index (0 to 6). */
    ConsoleChannelSettings& channelRecord (int index) { return record().settings.channels[static_cast<std::size_t> (index)]; }
    /** The console's own CHANNEL node of index. */
    juce::ValueTree consoleChannel (int index) const { return testsupport::nthOfType (console->state, IDs::CHANNEL, index); }

    /** Makes channel the console's input of bitmap (0x180 its USB input). */
    void useInput (MixoraSession::AudioDeviceChannel& channel, std::uint32_t bitmap) const
    {
        channel.product.set (consoleProduct);
        channel.uid.set ({ uid, bitmap });
    }

    /** Messages the console has taken from the program so far. */
    std::size_t messages() const { return console->received.size(); }

    /** Runs the loop until the console took more than mark messages, then a little longer so that
        any that would follow have arrived too; the number taken after mark. */
    std::size_t messagesAfter (std::size_t mark, int waitMs = 3000)
    {
        testsupport::runMessageLoopUntil ([&] { return messages() > mark; }, waitMs);
        testsupport::runMessageLoopFor (300);
        return messages() - mark;
    }

    ViewRig rig;
    std::unique_ptr<testsupport::ScriptedConsole> console;
    BaseSessionInfo::UID uid;

    // What the host hands every page.
    LocalProperty<int> pageIndex { 1 };
    LocalProperty<bool> processingEnabled { true };
    LocalProperty<int> attachedProductId { 0xFFFF };
    LocalProperty<bool> fixed60HzMode { false };

private:
    bool findConsole()
    {
        for (const auto& u : devices().getActiveDeviceUids())
            if (u.kind == DeviceKind::console)
            {
                uid = u;
                return true;
            }
        return false;
    }

    bool linked = false;
};
} // namespace uitest
