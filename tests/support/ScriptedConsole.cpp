/*
 * Plays the console's end of a synchronised tree. Packets written to the device are posted to the
 * message thread, joined into messages there, and either answered with a full sync or applied to
 * the tree. Changes made to the tree by the test take the opposite path through stateChanged and
 * leave as input reports.
 */
#include "ScriptedConsole.h"

#include <juce_events/juce_events.h>

namespace testsupport
{
namespace
{
const std::uint8_t fullSyncRequest[] { 0xAD, 0x10, 0xA7, 0xB0 };
}

ScriptedConsole::ScriptedConsole (ScriptedHidDevice& d, juce::ValueTree consoleState)
    : juce::ValueTreeSynchroniser (consoleState), state (consoleState), device (d),
      self (std::make_shared<ScriptedConsole*> (this))
{
    std::weak_ptr<ScriptedConsole*> weak = self;
    device.onWrite ([weak] (const Bytes& report) {
        if (report.empty() || report[0] != 3)
            return;
        // The posted work holds only a weak pointer, so a call that runs after destruction finds
        // nothing to lock and does nothing.
        juce::MessageManager::callAsync ([weak, report] {
            if (auto s = weak.lock())
                (*s)->onPacket (report);
        });
    });
}

ScriptedConsole::~ScriptedConsole()
{
    device.onWrite ([] (const Bytes&) {});
    self.reset();
}

void ScriptedConsole::onPacket (const Bytes& report)
{
    // Byte 0 is the report number, so the reassembler gets the rest; nothing more happens until a
    // message is complete.
    if (reassembler.add (report.data() + 1, report.size() - 1) != HidPacketReassembler::Result::complete)
        return;

    const auto message = reassembler.getMessage();
    received.push_back (message);

    if (message.getSize() == sizeof (fullSyncRequest) && std::memcmp (message.getData(), fullSyncRequest, sizeof (fullSyncRequest)) == 0)
    {
        ++requestsAnswered;
        sendFullSyncCallback();
        return;
    }

    // applyChange alters the tree, which calls stateChanged before it returns; the flag keeps that
    // change from being sent back.
    applying = true;
    if (juce::ValueTreeSynchroniser::applyChange (state, message.getData(), message.getSize(), nullptr))
        ++changesApplied;
    applying = false;
}

void ScriptedConsole::stateChanged (const void* data, size_t size)
{
    if (applying)
        return; // a console does not send back what it applies

    packetiser.packetise (data, size, [this] (juce::MemoryBlock packet, bool) {
        // Each report has the full packet length plus its number; a shorter packet leaves zeros at
        // the end.
        Bytes report (1 + HidPacketiser::packetSize, 0);
        report[0] = 4;
        std::memcpy (report.data() + 1, packet.getData(), std::min (packet.getSize(), HidPacketiser::packetSize));
        device.pushInputReport (std::move (report));
    });
}
} // namespace testsupport
