#pragma once

#include <engine/MixerInterface.h>

#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace testsupport
{
/** A mixer that records what the aggregate device asks of it. Reconfiguration calls are logged as
    text ("stereo 0 1", "excluded 2 13 13 13 13 13 13", "ducking 0", "exempt -1", "enabled 7 0",
    "duplicates"); each render counts, keeps the last pointer tables and calls the render hook, which
    may fill the outputs. Rendering allocates nothing. */
class RecordingMixer final : public MixerInterface
{
public:
    using RenderHook = std::function<void (float* const* inputs, float* const* outputs, int frames)>;

    void setAggregateDevice (AggregateDevice* device) override { aggregate = device; }
    bool render (float* const* inputs, float* const* outputs, int numFrames) override;
    void setExcludedInputs (const ExcludedInputs& inputs) override;
    void refreshMixMinusLists() override;
    void setDuckingSource (int channelType) override;
    void setInputStereo (MixerChannelTypeMixora input, bool stereo) override;
    void setCensorExemptOutput (int headphoneIndex) override;
    void setInputEnabled (MixerChannelTypeMixora input, bool enabled) override;

    /** Set before the clock runs. */
    RenderHook hook;
    /** What render answers: false stands for a skipped block. */
    std::atomic<bool> renderResult { true };

    AggregateDevice* aggregate = nullptr;
    std::atomic<int> renders { 0 };
    int lastFrames = 0;
    std::array<float*, 30> lastInputs {}, lastOutputs {};
    ExcludedInputs excluded {};
    std::vector<std::string> calls;
};
} // namespace testsupport
