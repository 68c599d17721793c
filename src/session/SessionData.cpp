/*
 * Gives session entries their starting values. A plain channel gets fixed levels. A device channel
 * takes its processing switches from the per-source cache, then values fixed by its product, then
 * live values from the device's active record, later values replacing earlier ones. Both paths end
 * in one shared helper that overwrites the sends and differ in which mix it leaves disabled.
 */
#include "SessionData.h"

#include "SessionDeviceAccess.h"

#include <devices/session/DeviceKinds.h>

namespace
{
// Overwrites every send: with disabledMix 5, mixes[5] ends disabled and the other eight enabled.
void resetSends (SessionData::ChannelData& channel, int disabledMix)
{
    for (size_t i = 0; i < channel.mixes.size(); ++i)
        channel.mixes[i] = { 0.0f, false, (int) i == disabledMix, true };
}

std::uint8_t highPassByte (HighPassFiltrable value)
{
    return static_cast<std::uint8_t> (static_cast<std::int32_t> (value));
}
} // namespace

void SessionData::ChannelData::resetLevels()
{
    inputLevelDB = -12.0f;
    resetSends (*this, chatMix);
}

void SessionData::AudioDeviceChannelData::initFromDevice (SessionDeviceAccess& devices, std::map<ChannelUID, CachedDevice>& cache)
{
    if (! isNonTalmirDevice)
    {
        // try_emplace leaves a known source's entry alone and adds a default one otherwise, so
        // this call can grow the cache.
        const auto& cached = cache.try_emplace (uid).first->second;
        compressor.enabled = cached.compressorOn;
        noiseGate.enabled = cached.noiseGateOn;
        veylaExciter.enabled = cached.veylaExciterOn;
        dunmor.enabled = cached.dunmorOn;

        // Values fixed by the product come first; live ones only from the device's own record.
        switch (product)
        {
            case 26: pad = true; hpf = 1; break;
            case 35: hpf = 1; break;
            default: break;
        }

        if (auto* state = devices.findDeviceState (uid.uid))
        {
            // A two-input device feeds its second input into every channel but the first input's.
            const bool secondInput = uid.uid.kind == DeviceKind::twoInputDevice && uid.inputChannelBitmap != 1;
            const auto& endpoint = secondInput ? state->inputEndpoint2 : state->inputEndpoint;
            // An unavailable endpoint leaves the level the entry already had.
            if (endpoint.available.get())
                inputLevelDB = endpoint.level.get();

            switch (product)
            {
                case 26:
                    hfBoost = state->quarn.hfBoost.get();
                    break;
                case 28:
                    hpf = highPassByte (state->highPass.get());
                    pad = state->sobrin.pad.get();
                    hfBoost = state->sobrin.hfBoost.get();
                    break;
                case 31: case 42: case 46:
                    pad = ! state->wireless.modeFlag.get();
                    break;
                case 51:
                    hpf = highPassByte (state->highPass.get());
                    break;
                case 53:
                    hpf = highPassByte (state->highPass.get());
                    hfBoost = state->lornicPlus.hfBoost.get();
                    break;
                case 58:
                    hpf = highPassByte (state->highPass.get());
                    hfBoost = state->nimsel.hfBoost.get();
                    break;
                case 70: case 88: case 97:
                    // Mode 2 gives 0 and every other mode gives 1; without a record the entry
                    // keeps its own value, 2 when fresh.
                    gainAssist = static_cast<std::int32_t> (state->wireless.gainAssistMode.get()) != 2 ? 1 : 0;
                    break;
                default:
                    break;
            }
        }
    }

    // Stands outside the condition so that a device of another maker gets its sends too.
    resetSends (*this, monitorMix);
}
