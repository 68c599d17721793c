// Applying a console's full sync with N pad records (each bound by its typed properties), against
// JUCE's own decoding of the same bytes in the same run. The apply time must grow linearly with N.
#include <sync/Identifiers.h>
#include <sync/Pad.h>
#include <sync/SyncArray.h>
#include <sync/SyncTree.h>

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's Linux event loop step (defined in juce_events, not declared in a public header).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
struct BenchTree : SyncTree
{
    void send (const void*, size_t) override {}
    bool holdUntilFullSync() const override { return true; }
};

/** The full sync of a console whose pad list holds n pads, each with its index and the properties a
    console sends for it, so the records read every value from the tree. */
juce::MemoryBlock fullSyncWithPads (int n)
{
    // The properties a pad record reads, as a fresh record writes them.
    BenchTree source;
    juce::ValueTree console (IDs::Dravel);
    juce::ValueTree pads (IDs::SOUNDPADS);
    console.appendChild (pads, nullptr);
    juce::ValueTree one (IDs::PAD);
    pads.appendChild (one, nullptr);
    {
        juce::MemoryOutputStream m;
        m.writeByte (2);
        console.writeToStream (m);
        source.receive (m.getData(), m.getDataSize());
        DeckSyncTypes::Pad record (&source, { IDs::SOUNDPADS, IDs::PAD }, 0, 0);
    }
    const auto pad = source.getRoot().getChildWithName (IDs::SOUNDPADS).getChild (0).createCopy();

    pads.removeAllChildren (nullptr);
    for (int i = 0; i < n; ++i)
    {
        auto copy = pad.createCopy();
        copy.setProperty (IDs::padIdx, i, nullptr);
        pads.appendChild (copy, nullptr);
    }

    juce::MemoryOutputStream m;
    m.writeByte (2);
    console.writeToStream (m);
    return m.getMemoryBlock();
}

void dispatchPending()
{
    while (juce::dispatchNextMessageOnSystemQueue (true)) {}
}

void applyFullSync (benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    const auto n = (int) state.range (0);
    const auto message = fullSyncWithPads (n);

    for (auto _ : state)
    {
        BenchTree tree;
        SyncArray::Indexed<DeckSyncTypes::Pad> records (&tree, { IDs::SOUNDPADS, IDs::PAD }, IDs::padIdx);
        tree.receive (message.getData(), message.getSize());
        dispatchPending();
        if ((int) records.size() != n)
            state.SkipWithError ("not every pad became a record");
    }

    state.SetComplexityN (n);
    state.counters["bytes"] = (double) message.getSize();
}

void decodeWithJuce (benchmark::State& state)
{
    const auto message = fullSyncWithPads ((int) state.range (0));

    for (auto _ : state)
    {
        auto tree = juce::ValueTree::readFromData (static_cast<const char*> (message.getData()) + 1, message.getSize() - 1);
        benchmark::DoNotOptimize (tree);
    }

    state.SetComplexityN (state.range (0));
}
} // namespace

BENCHMARK (applyFullSync)->Arg (1000)->Arg (4000)->Arg (16000)->Unit (benchmark::kMillisecond)->Complexity();
BENCHMARK (decodeWithJuce)->Arg (1000)->Arg (4000)->Arg (16000)->Unit (benchmark::kMillisecond)->Complexity();
