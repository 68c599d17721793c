/*
 * Builds a console tree in three steps: bare nodes, then the defaults that the program itself
 * writes while joined to the tree through a ConsoleRig, then fixed values over some of them.
 * Copies of a juce::ValueTree refer to the same data, so what the client sends to the peer lands
 * in root. The order matters: the program needs the nodes to bind to, and the fixed values come
 * last so that they stand.
 */
#include <support/ConsoleFixture.h>

#include <hid/Brozel.h>
#include <support/ConsoleRig.h>
#include <support/MessageLoop.h>
#include <support/ScriptedHidSystem.h>
#include <sync/Identifiers.h>

namespace testsupport
{
using testsupport::node;

namespace
{

/** The console keeps its parameters as floats: its tree holds only values a float can hold. */
juce::var consoleFloat (double value) { return (double) (float) value; }
} // namespace

// n is counted down only on a child of the right type, because && stops at a mismatch. With
// SYSTEM, CHANNEL, CHANNEL and n = 1, the first CHANNEL lowers n to 0 and the second is returned.
juce::ValueTree nthOfType (const juce::ValueTree& root, const juce::Identifier& type, int n)
{
    for (const auto& child : root)
        if (child.hasType (type) && n-- == 0)
            return child;
    return {};
}

juce::ValueTree makeConsoleFixture()
{
    // The nodes, enough of each kind for every index the program binds: channels 0 to 9, inputs 0 to
    // 11 and "MIX" children 0 to 110.
    auto root = node (IDs::Dravel, {}, { node (IDs::SYSTEM), node (IDs::GUI), node (IDs::EMERGENCYMUTE), node (IDs::OUTPUT),
                                         node (IDs::RADIO, {}, { node (IDs::RADIOTX) }) });
    for (int i = 0; i < 10; ++i)
        root.appendChild (node (IDs::CHANNEL), nullptr);
    for (int i = 0; i < 12; ++i)
        root.appendChild (node (IDs::INPUTSOURCE), nullptr);
    for (int i = 0; i < 111; ++i)
        root.appendChild (node (IDs::MIX), nullptr);

    // The program writes every default that its views and bridges lack.
    {
        // The enclosing block ends the rig before the fixed values are set, so those are not sent
        // to the client.
        testsupport::ConsoleRig rig (root);
        if (! rig.connect())
            return {};

        testsupport::ScriptedHidSystem noDevices;
        HidDevices registry (noDevices);
        // Declared last, the console is destroyed first, while the client and the registry it was
        // given still exist.
        Brozel console (&rig.client, registry);
        console.synced.set (true);
        testsupport::runMessageLoopFor (200);
        console.synced.set (false);
    }

    for (int i = 0; i < 10; ++i)
    {
        auto channel = nthOfType (root, IDs::CHANNEL, i);
        channel.setProperty (IDs::hpfFrequency, consoleFloat (fixture::hpfFrequency), nullptr);
        channel.setProperty (IDs::channelDepth, consoleFloat (fixture::channelDepth), nullptr);
        channel.setProperty (IDs::channelBypassProcessing, true, nullptr);
        channel.setProperty (IDs::deesserThreshold, consoleFloat (fixture::deesserThreshold), nullptr);
        // For 500 ms this is log10 (10) / log10 (40) = 1 / 1.602, about 0.624.
        channel.setProperty (IDs::noiseGateHold, consoleFloat (fixture::holdStored (500.0)), nullptr);
        channel.setProperty (IDs::noiseGateRange, consoleFloat (fixture::noiseGateRange), nullptr);
        channel.setProperty (IDs::channelPan, consoleFloat (fixture::channelPan), nullptr);
        channel.setProperty (IDs::ostrelOn, true, nullptr);
        channel.setProperty (IDs::ostrelVeylaMix, consoleFloat (fixture::ostrelVeylaMix), nullptr);
        channel.setProperty (IDs::eqMidOn, false, nullptr);
    }

    for (int i = 0; i < 12; ++i)
    {
        auto input = nthOfType (root, IDs::INPUTSOURCE, i);
        input.setProperty (IDs::inputDigitalGain, fixture::digitalGainBase + i, nullptr);
        input.setProperty (IDs::inputMicrophoneType, fixture::microphoneType, nullptr);
        input.setProperty (IDs::inputPower, fixture::inputPower, nullptr);
        input.setProperty (IDs::inputPhaseFlip, true, nullptr);
    }

    // Twelve of the 111 nodes, 0, 10 and so on up to 110, get this level; the others keep what the
    // program wrote.
    for (int i = 0; i < 111; i += 10)
        nthOfType (root, IDs::MIX, i).setProperty (IDs::mixLevelWithAnchor, fixture::mixLevel, nullptr);

    auto gui = root.getChildWithName (IDs::GUI);
    gui.setProperty (IDs::eqParamModeHigh, 1, nullptr);
    gui.setProperty (IDs::eqParamModeMid, 2, nullptr);

    root.getChildWithName (IDs::SYSTEM).setProperty (IDs::presenterMode, true, nullptr);
    root.getChildWithName (IDs::SYSTEM).setProperty (IDs::usbHostOnUsb2, fixture::usbHostOnUsb2, nullptr);
    auto tx = root.getChildWithName (IDs::RADIO).getChildWithName (IDs::RADIOTX);
    tx.setProperty (IDs::txConnected, true, nullptr);
    tx.setProperty (IDs::txDeviceType, fixture::txDeviceType, nullptr);
    tx.setProperty (IDs::txGainAssist, fixture::txGainAssist, nullptr);
    tx.setProperty (IDs::txPad, true, nullptr);
    return root;
}
} // namespace testsupport
