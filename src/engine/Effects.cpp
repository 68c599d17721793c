#include "Effects.h"

Effects::Effects (AudioEngineParams& params)
    : audioSettings (&params)
{
    rateConnection = params.sampleRate.changed.connect ([this] (double) { prepare(); });
    blockConnection = params.blockSize.changed.connect ([this] (std::uint64_t) { prepare(); });
    bypassConnection = bypassAll.changed.connect ([this] (bool) { applyChainBypass(); });
}

void Effects::process (juce::AudioBuffer<float>& buffer, bool skipProcessing)
{
    for (auto* p : processors)
    {
        p->onBeforeBlock();
        if (! skipProcessing)
            p->processBlock (buffer, midiBuffer);
        p->onAfterBlock();
        p->onBlockDone();
    }
}

void Effects::prepare()
{
    const double rate = audioSettings->sampleRate.value;
    const auto block = audioSettings->blockSize.value;
    if (block == 0 || rate == 0.0)
        return;

    for (auto* p : processors)
        p->prepareToPlay (rate, (int) block);
}

void Effects::applyChainBypass()
{
    for (auto* p : processors)
        if (p->chainBypassed.value != bypassAll.value)
            p->chainBypassed.set (bypassAll.value);
}
