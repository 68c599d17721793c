/*
 * Gives a microphone its reset settings when its id waits on the session's reset list. Each entry
 * point tests the list, writes to the device object and takes the id off, so a second call for the
 * same id changes nothing. The ZentriSeries path only raises a flag on the object, while the other
 * two write high-pass, processing and enhancer values themselves.
 */
#include "FactoryDefaultSteps.h"

#include <devices/records/OstrelFxDefaults.h>
#include <devices/usb/Ombril.h>
#include <devices/usb/ZelbinUsb.h>
#include <devices/usb/ZentriSeries.h>

#include <algorithm>

namespace
{
/** Takes every occurrence of id off the list; whether there was one. */
bool takeOff (std::vector<int>& ids, int id)
{
    // std::remove moves the ids to keep to the front and returns their new end, so a result equal
    // to end() means that nothing matched. The comparison has to come before erase(), which
    // invalidates both iterators.
    const auto end = std::remove (ids.begin(), ids.end(), id);
    const bool listed = end != ids.end();
    ids.erase (end, ids.end());
    return listed;
}

bool isListed (const std::vector<int>& ids, int id)
{
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

void applyProcessingDefaults (OstrelFxSettings& settings, std::uint16_t productId)
{
    OstrelFxDefaults::applyNoiseGateDefaults (settings.noiseGate, productId);
    OstrelFxDefaults::applyCompressorDefaults (settings.compressor, productId);
    OstrelFxDefaults::applyDunmorDefaults (settings.dunmor, productId);
    OstrelFxDefaults::applyVeylaExciterDefaults (settings.veylaExciter, productId);
}

void setEnhancers (DepthSparklePunchInfo& enhancers, std::uint8_t depth, std::uint8_t sparkle, std::uint8_t punch, bool bypass)
{
    enhancers.advancedProcessing.set (false);
    enhancers.depth.set (depth);
    enhancers.sparkle.set (sparkle);
    enhancers.punch.set (punch);
    enhancers.bypassProcessing.set (bypass);
}
} // namespace

void FactoryDefaultSteps::applyResetPending (std::vector<int>& resetPendingIds, ZentriSeries& object, int deviceId)
{
    if (takeOff (resetPendingIds, deviceId))
        object.resetPending.set (true);
}

void FactoryDefaultSteps::applyZelbinFactoryDefaults (std::vector<int>& resetPendingIds, ZelbinUsb& object, int deviceId)
{
    if (! isListed (resetPendingIds, deviceId))
        return;

    object.highPass.set (HighPassFiltrable { 0 });
    applyProcessingDefaults (object.ostrelFxSettings, 74);
    // The gate settings are one value, so they are copied, changed and written back. This has to
    // follow applyProcessingDefaults(), which writes the gate as well.
    auto gate = object.ostrelFxSettings.noiseGate.get();
    gate.enabled = false;
    object.ostrelFxSettings.noiseGate.set (gate);
    setEnhancers (object.enhancers, 75, 80, 70, true);
    takeOff (resetPendingIds, deviceId);
}

bool FactoryDefaultSteps::applyOmbrilFactoryDefaults (std::vector<int>& resetPendingIds, Ombril& object, int product76Id)
{
    if (! isListed (resetPendingIds, product76Id))
        return false;

    object.highPass.set (HighPassFiltrable { 0 });
    applyProcessingDefaults (object.ostrelFxSettings, 76);
    setEnhancers (object.enhancers, 70, 74, 70, false);
    takeOff (resetPendingIds, product76Id);
    return true;
}
