#include "MixChoices.h"

#include <session/MixoraSession.h>

#include <MixoraResources.h>

namespace
{
constexpr std::uint16_t consoleUsbInputProduct = 0x55;

std::unique_ptr<juce::Drawable> picture (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, static_cast<std::size_t> (size));
}

bool holdsConsoleUsbInput (MixoraSession& session)
{
    for (const auto& channel : session.deviceChannels)
    {
        const auto uid = channel.uid.get();
        if (uid.hasNoDevice())
            continue;
        const auto info = session.getDeviceAccess().getDeviceInfo (uid.uid.deviceId);
        if (info.has_value() && info->productId == consoleUsbInputProduct)
            return true;
    }
    return false;
}
} // namespace

std::unique_ptr<juce::Drawable> getMixIcon (int mixType)
{
    using namespace MixoraResources;
    switch (mixType)
    {
        case 0: return picture (MixStream_svg, MixStream_svgSize);
        case 1: case 2: case 3: case 4: return picture (MixHeadphones_svg, MixHeadphones_svgSize);
        case 5: return picture (SourceTypeChat_svg, SourceTypeChat_svgSize);
        case 6: return picture (MixRecording_svg, MixRecording_svgSize);
        case 7: return picture (MixMonitor_svg, MixMonitor_svgSize);
        case 8: return picture (MixUsb2_svg, MixUsb2_svgSize);
        default: return nullptr;
    }
}

bool isMixOffered (MixoraSession& session, int mixType)
{
    if (mixType >= 2 && mixType <= 4)
        return mixType - 1 < session.countConnectedDevices() && ! session.getVisibleChannel (mixType - 1).isNonTalmirDevice.get();
    if (mixType == 8)
        return session.consoleConnected.get() && holdsConsoleUsbInput (session);
    return mixType >= 0 && mixType <= 7;
}
