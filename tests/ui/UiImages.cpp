#include "UiImages.h"

#include <cstdlib>

#include <X11/Xlib.h>

namespace uitest
{
juce::Image blankImage (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true);
}

juce::Image paintComponent (juce::Component& component)
{
    auto image = blankImage (component.getWidth(), component.getHeight());
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

juce::uint32 pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

bool colourNear (juce::uint32 a, juce::uint32 b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs ((int) ((a >> shift) & 0xff) - (int) ((b >> shift) & 0xff)) > tolerance)
            return false;

    return true;
}

namespace
{
// A bare X server without a window manager lacks the window-manager atoms that the framework sets on
// every new window without checking (the window then fails with BadAtom), and the framework looks
// them up once, when it starts. So they are created before main, the way a window manager would,
// on a connection that stays open so that the server keeps them.
::Display* const windowManagerAtoms = []() -> ::Display*
{
    const auto* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == 0)
        return nullptr;

    auto* d = XOpenDisplay (nullptr);
    if (d != nullptr)
    {
        for (const auto* atom : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                  "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                                  "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_ABOVE",
                                  "_NET_WM_STATE_SKIP_TASKBAR", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS" })
            XInternAtom (d, atom, False);

        XSync (d, False);
    }
    return d;
}();
} // namespace

bool hasDisplay()
{
    return windowManagerAtoms != nullptr;
}

juce::File reviewFile (const juce::String& name)
{
    const auto folder = juce::File (MIXORA_UI_IMAGE_DIR);
    folder.createDirectory();

    auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    return file;
}

juce::File saveForReview (const juce::Image& image, const juce::String& name)
{
    auto file = reviewFile (name);

    juce::FileOutputStream stream (file);
    if (stream.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, stream);

    return file;
}

juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys(),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1, false);
}
} // namespace uitest
