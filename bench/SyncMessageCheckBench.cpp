// The bounds check of console messages against JUCE's own decoder on the same real full sync, and
// the check alone on hostile messages that JUCE's decoder would spin, allocate or recurse on.
#include <sync/SyncMessageCheck.h>

#include <benchmark/benchmark.h>

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace
{
// A console-sized tree: 64 channels of 40 properties, 64 pads of 46.
juce::MemoryBlock realFullSync()
{
    juce::ValueTree console ("CONSOLE");

    for (const auto* type : { "CHANNEL", "PAD" })
    {
        juce::ValueTree list (juce::String (type) + "S");

        for (int i = 0; i < 64; ++i)
        {
            juce::ValueTree item (type);

            for (int p = 0; p < 44; ++p)
                item.setProperty ("property" + juce::String (p), p % 3 == 0 ? juce::var (0.5 * p) : juce::var ("text " + juce::String (p)), nullptr);

            list.appendChild (item, nullptr);
        }

        console.appendChild (list, nullptr);
    }

    juce::MemoryOutputStream m;
    m.writeByte (2);
    console.writeToStream (m);
    return m.getMemoryBlock();
}

void checkRealFullSync (benchmark::State& state)
{
    const auto message = realFullSync();

    for (auto _ : state)
        benchmark::DoNotOptimize (SyncMessageCheck::checkMessage (message.getData(), message.getSize()));

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) message.getSize());
}

void juceDecodeRealFullSync (benchmark::State& state)
{
    const auto message = realFullSync();

    for (auto _ : state)
    {
        juce::MemoryInputStream in (message, false);
        in.readByte();
        benchmark::DoNotOptimize (juce::ValueTree::readFromStream (in));
    }

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) message.getSize());
}

std::vector<uint8_t> hostile (int kind)
{
    switch (kind)
    {
        case 0:  return { 2, 'A', 0, 4, 0x00, 0xc2, 0xeb, 0x0b };        // 2x10^8 properties
        case 1:
        {
            std::vector<uint8_t> deep { 2 };                              // 100000 levels of nesting
            for (int i = 0; i < 100000; ++i)
                deep.insert (deep.end(), { 'A', 0, 0, 1, 1 });
            return deep;
        }
        default:
        {
            std::vector<uint8_t> wide (16 * 1024 * 1024 - 16, 'n');       // the largest message: one long name
            wide[0] = 2;
            return wide;
        }
    }
}

void checkHostile (benchmark::State& state)
{
    const auto message = hostile ((int) state.range (0));

    for (auto _ : state)
        benchmark::DoNotOptimize (SyncMessageCheck::checkMessage (message.data(), message.size()));
}
} // namespace

BENCHMARK (checkRealFullSync);
BENCHMARK (juceDecodeRealFullSync);
BENCHMARK (checkHostile)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
