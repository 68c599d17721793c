/*
 * Renders a mix's strips in channel order, then sums their outputs into the bus, which follows the
 * engine's block size.
 */
#include "Mix.h"

Mix::Mix (AudioEngineParams& params, juce::AudioBuffer<float>& scratch, const InputStrips& inputs)
    : scratchBuffer (&scratch)
{
    makeStrips (params, inputs, listenSource, backChannelFlag);

    blockConnection = params.blockSize.changed.connect ([this] (std::uint64_t n) { prepare (n); });
    // Connecting does not emit, so the current size is applied here.
    prepare (params.blockSize.value);
}

Mix::~Mix()
{
    blockConnection.disconnect();
    renderOrder.clear();
    strips.clear();
}

void Mix::process (int n)
{
    for (auto* strip : renderOrder)
        strip->render (*scratchBuffer);

    sumSources (n);
}
