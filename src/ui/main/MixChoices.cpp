/*
 * Decides which mixes can be listed for the devices connected now, and supplies the picture and
 * the drawing of each row. The functions keep no state: isMixOffered reads the session on each
 * call, so a list built earlier does not follow a change of devices by itself.
 */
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

// Goes through the device slots and looks up each one's product by device id. Empty slots and
// devices without information are passed over.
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
    // The count is tested first, so getVisibleChannel is asked only for an index below the number
    // of connected devices. Mix 3 gives index 2 and so needs at least three devices.
    if (mixType >= 2 && mixType <= 4)
        return mixType - 1 < session.countConnectedDevices() && ! session.getVisibleChannel (mixType - 1).isNonTalmirDevice.get();
    if (mixType == 8)
        return session.consoleConnected.get() && holdsConsoleUsbInput (session);
    // Only 0, 1, 5, 6 and 7 can still pass here; the other types were settled above.
    return mixType >= 0 && mixType <= 7;
}

void drawMixMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isActive, bool isHighlighted,
                      const juce::String& text, const juce::Drawable* icon, int iconLeft, const juce::Font& font)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    if (isHighlighted && isActive)
    {
        // The fill leaves a 1 px border of the row untouched. The colour is then set again,
        // because the text is drawn with whatever colour is current.
        g.setColour (juce::Colour (0xff363636));
        g.fillRect (x + 1, y + 1, w - 2, h - 2);
        g.setColour (juce::Colour (0xffffffff));
    }
    else
    {
        g.setColour (isActive ? juce::Colour (0xffffffff) : juce::Colour (0x80ffffff));
    }

    if (icon != nullptr)
    {
        // With iconLeft 67, a row 200 wide gives a box 20 px wide and a row 90 wide only 13. The
        // lower limit of 0 keeps the box from turning negative in a tiny row, and a picture
        // smaller than the box is not enlarged.
        const int left = juce::jmin (w, iconLeft);
        const juce::Rectangle<float> box ((float) (x + left + 5), (float) (y + 5), (float) juce::jmax (juce::jmin (w - left, 30) - 10, 0),
                                          (float) juce::jmax (h - 10, 0));
        icon->drawWithin (g, box, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }

    g.setFont (font);
    g.drawText (text, area, juce::Justification::centred, true);
}
