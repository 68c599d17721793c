/*
 * Test helpers that paint components into memory, compare single pixels and keep pictures as PNG
 * files. paintComponent draws onto a blankImage, so painting needs no window; pixel and colourNear
 * then check the result. saveForReview writes to the path that reviewFile prepares, and hasDisplay
 * tells a test whether it can open windows.
 */
#include "UiImages.h"

#include <support/PrivateXServer.h>

#include <cstdlib>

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
    // The true makes JUCE ignore the component's own alpha, so the picture shows it at full
    // strength.
    component.paintEntireComponent (g, true);
    return image;
}

juce::uint32 pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

bool colourNear (juce::uint32 a, juce::uint32 b, int tolerance)
{
    // The shifts 0, 8, 16 and 24 take blue, green, red and alpha in turn; 0x47 against 0x45 passes
    // a tolerance of 2, 0x44 does not.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs ((int) ((a >> shift) & 0xff) - (int) ((b >> shift) & 0xff)) > tolerance)
            return false;

    return true;
}

namespace
{
// The framework looks the window-manager atoms up once, when it starts: a shared display gets them
// before main. A test on a server of its own has them made by the test main.
void* const windowManagerAtoms = testsupport::PrivateXServer::keepWindowManagerAtoms();
} // namespace

bool hasDisplay()
{
    return windowManagerAtoms != nullptr || testsupport::PrivateXServer::inUse();
}

juce::File reviewFile (const juce::String& name)
{
    const auto folder = juce::File (MIXORA_UI_IMAGE_DIR);
    folder.createDirectory();

    auto file = folder.getChildFile (name + ".png");
    // FileOutputStream appends to a file that exists, so an old picture left here would stay in
    // front of the new one.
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
