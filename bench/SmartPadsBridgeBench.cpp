// Binding the application's 64 pads to a console that holds 64 pads and 64 effect sets (every pad
// copied in, 41 links each, the listeners added), against JUCE copying the same pad nodes.
#include <session/MixoraSmartPads.h>
#include <session/SmartPadsSyncTreeBridge.h>

#include <support/ConsoleRig.h>
#include <support/MessageLoop.h>
#include <sync/Identifiers.h>

#include <benchmark/benchmark.h>

namespace
{
using testsupport::node;

const BaseSessionInfo::UID consoleId { 0x2a, 1 };

juce::ValueTree fullConsole()
{
    auto root = node (IDs::Dravel, {}, { node (IDs::SYSTEM), node (IDs::GUI), node (IDs::SOUNDPADS), node (IDs::PADEFFECTS) });

    for (int i = 0; i < 64; ++i)
    {
        root.getChildWithName (IDs::SOUNDPADS).appendChild (node (IDs::PAD, { { IDs::padIdx, i }, { IDs::padType, 2 },
                                                                             { IDs::padName, "Pad " + juce::String (i) },
                                                                             { IDs::padColourIndex, i % 12 } }), nullptr);
        root.getChildWithName (IDs::PADEFFECTS).appendChild (node (IDs::EFFECTS_PARAMETERS, { { IDs::effectsIdx, i } }), nullptr);
    }

    return root;
}

struct Lookups : SmartPadsSyncTreeBridge::DeviceLookups
{
    explicit Lookups (SyncMultiClient& c) : client (c) {}

    SyncMultiClient& getSyncClient() override { return client; }
    bool isInputReady (const BaseSessionInfo::UID&) override { return true; }
    SmartPadsSyncTreeBridge::ConsolePadStorage getConsoleSettings (const BaseSessionInfo::UID&) override { return { available, syncState, root }; }
    LocalProperty<bool>& getBanksLockedFlag (const BaseSessionInfo::UID&) override { return locked; }

    SyncMultiClient& client;
    LocalProperty<bool> available { true };
    LocalProperty<int> syncState { 0 };
    LocalProperty<juce::String> root { "/media/u/PADS" };
    LocalProperty<bool> locked { false };
};

/** A console rig with the pads bound once, so the console holds every default the bridge reads. */
struct BoundConsole
{
    BoundConsole()
    {
        connected = rig.connect();
        bind();
        unbind();
    }

    void bind()
    {
        pads.sessionUid.set (consoleId);
        testsupport::runMessageLoopUntil ([&] { return pads.state.get() == SmartPads::StateType::ready; });
    }

    void unbind() { pads.sessionUid.set (BaseSessionInfo::UID::invalid()); }

    juce::ScopedJuceInitialiser_GUI runtime;   // the benchmark's thread is the message thread
    testsupport::ConsoleRig rig { fullConsole() };
    bool connected = false;
    Lookups session { rig.client };
    MixoraSmartPads pads;
    SmartPadsSyncTreeBridge bridge { session, pads, pads.sessionUid };
};

void BM_BindAllPads (benchmark::State& state)
{
    BoundConsole console;

    for (auto _ : state)
    {
        console.bind();
        console.unbind();
    }

    if (! console.connected || console.pads.getPad (63).name.get() != "Pad 63")
        state.SkipWithError ("the pads were not bound");
}
BENCHMARK (BM_BindAllPads)->Unit (benchmark::kMillisecond);

// Reference: JUCE deep-copying the same console tree, pads and effect sets with all their values.
void BM_CopyConsolePads (benchmark::State& state)
{
    BoundConsole console;

    for (auto _ : state)
    {
        auto copy = console.rig.client.getRoot().createCopy();
        benchmark::DoNotOptimize (copy);
    }
}
BENCHMARK (BM_CopyConsolePads)->Unit (benchmark::kMillisecond);
} // namespace
