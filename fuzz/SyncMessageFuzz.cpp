// Arbitrary bytes as change messages and full syncs from a console: the client checks, applies or
// drops each one, its typed properties and indexed records follow, and nothing faults or hangs.
#include "SyncFuzzConsole.h"

#include <sync/SyncArray.h>
#include <sync/SyncColourConversion.h>
#include <sync/SyncMultiClient.h>
#include <sync/SyncProperty.h>
#include <sync/SyncSignal.h>

#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>

namespace juce
{
// JUCE's Linux event loop step (defined in juce_events, not declared in a public header).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using namespace syncfuzz;

struct Link : SyncMultiClient::Connection
{
    void send (juce::MemoryBlock& message) override { sentBytes += message.getSize(); }
    size_t sentBytes = 0;
};

struct Pad
{
    Pad (SyncTree* tree, const std::vector<juce::Identifier>& path, int position, int index)
        : idx (tree, position, path, padIdx, index), label (tree, position, path, name, juce::String())
    {
    }

    int getIndex() const { return idx.get(); }

    SyncProperty<int> idx;
    SyncProperty<juce::String> label;
};

struct Mirror
{
    Mirror()
    {
        client.addConnection (link);
        link->onAvailable();

        juce::MemoryOutputStream fullSync;
        fullSync.writeByte (2);
        makeConsole().writeToStream (fullSync);
        client.receive (fullSync.getData(), fullSync.getDataSize());
    }

    SyncMultiClient client;
    std::shared_ptr<Link> link = std::make_shared<Link>();
    SyncProperty<float> secondFader { &client, 1, { MIXER, CHANNEL }, fader, 0.0f };
    SyncProperty<float> ninthFader { &client, 8, { MIXER, CHANNEL }, fader, 0.0f };
    SyncProperty<juce::Colour> colour { &client, { MIXER }, "colour", juce::Colour() };
    SyncSignal<double> progress { &client, { MIXER }, request, 0.0 };
    SyncArray::Indexed<Pad> pads { &client, { PADS, PAD }, padIdx };
};

void pumpMessages()
{
    for (int i = 0; i < 100 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    Mirror mirror;

    while (size >= 2)
    {
        const auto length = std::min<size_t> ((size_t) (data[0] | (data[1] << 8)), size - 2);
        mirror.client.receive (data + 2, length);
        data += 2 + length;
        size -= 2 + length;

        // Local writes after each message, as the application's own changes would come.
        mirror.secondFader.set (mirror.secondFader.get() + 0.5f);
        mirror.progress.set (mirror.progress.get());
        pumpMessages();
    }

    volatile auto sink = (double) mirror.colour.get().getARGB() + mirror.ninthFader.get() + (double) mirror.pads.size();
    (void) sink;
    return 0;
}
