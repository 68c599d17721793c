/*
 * Runs a chain of effects in place, each one hearing the output of the one before. Property
 * signals re-prepare the chain or spread the bypass flag, while process walks the list block by
 * block and lets each effect's tail detector decide whether it has to run.
 */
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
    const int n = buffer.getNumSamples();
    for (auto* p : processors)
    {
        if (p->onBeforeBlock)
            p->onBeforeBlock();
        if (! skipProcessing)
        {
            // An effect that has rung out on silence stays skipped until its input sounds again.
            const bool inputSilent = TailDetector::isSilent (buffer, n);
            if (! p->tail.shouldSkip (inputSilent))
            {
                p->processBlock (buffer, midiBuffer);
                // inputSilent was measured before processBlock overwrote the buffer, so the
                // detector gets the silence of the input together with the finished output.
                p->tail.follow (inputSilent, buffer, n);
            }
        }
        if (p->onAfterBlock)
            p->onAfterBlock();
        if (p->onBlockDone)
            p->onBlockDone();
    }
}

void Effects::prepare()
{
    const double rate = audioSettings->sampleRate.value;
    const auto block = audioSettings->blockSize.value;
    // Rate and block size arrive as separate signals; the one that completes the pair does the
    // preparing.
    if (block == 0 || rate == 0.0)
        return;

    for (auto* p : processors)
    {
        p->prepareToPlay (rate, (int) block);
        p->tail.prepare (rate, p->getTailLengthSeconds());
    }
}

void Effects::applyChainBypass()
{
    for (auto* p : processors)
        if (p->chainBypassed.value != bypassAll.value)
            p->chainBypassed.set (bypassAll.value);
}
