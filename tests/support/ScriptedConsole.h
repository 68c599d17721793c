#pragma once

#include "ScriptedHidDevice.h"

#include <hid/HidPacketReassembler.h>
#include <hid/HidPacketiser.h>

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace testsupport
{
/** A console behind its HID link: joins the packets written to a scripted device (output report 3)
    into messages, answers the full-sync request with a full sync of its tree and applies every other
    message, all with JUCE's own ValueTreeSynchroniser; its own changes go back as input report 4
    packets. Messages are handled on the message thread. */
class ScriptedConsole : private juce::ValueTreeSynchroniser
{
public:
    ScriptedConsole (ScriptedHidDevice& device, juce::ValueTree consoleState);
    ~ScriptedConsole() override;

    /** Sends the whole tree unasked, as a console does after a change of its own state. */
    void sendFullSync() { sendFullSyncCallback(); }

    juce::ValueTree state;           // the console's tree; change it to send changes
    int requestsAnswered = 0;        // full-sync requests seen
    int changesApplied = 0;          // client messages applied
    std::vector<juce::MemoryBlock> received;

private:
    void stateChanged (const void* data, size_t size) override;
    void onPacket (const Bytes& report);

    ScriptedHidDevice& device;
    HidPacketReassembler reassembler;
    HidPacketiser packetiser;
    bool applying = false;
    std::shared_ptr<ScriptedConsole*> self;   // cleared on destruction; posted work checks it
};
} // namespace testsupport
