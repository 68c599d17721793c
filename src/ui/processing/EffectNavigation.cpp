/*
 * Draws a title bar and turns clicks on its two arrows into writes to a page index owned by the
 * caller, which must outlive the header. The target pages are read at the moment of the click, so
 * a new target takes effect without a repaint.
 */
#include "EffectNavigation.h"

#include <app/shell/InterfaceFonts.h>

#include <MixoraResources.h>

namespace
{
constexpr juce::uint32 background = 0xff000000;
constexpr juce::uint32 titleColour = 0xfff9f9f9;
constexpr float cornerRadius = 10.0f;
constexpr float titlePoints = 16.0f;

std::unique_ptr<juce::Drawable> picture (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, static_cast<std::size_t> (size));
}
} // namespace

EffectNavigation::EffectNavigation (LocalProperty<int>& pageIndexToUse, juce::String titleToShow, int next, int previous)
    : pageIndex (&pageIndexToUse), title (std::move (titleToShow)), nextPage (next), previousPage (previous)
{
    const auto previousImage = picture (MixoraResources::PagePrevious_svg, MixoraResources::PagePrevious_svgSize);
    const auto nextImage = picture (MixoraResources::PageNext_svg, MixoraResources::PageNext_svgSize);
    // A DrawableButton keeps its own copies of the images, so the local pictures may go at the end
    // of the constructor.
    previousButton.setImages (previousImage.get());
    nextButton.setImages (nextImage.get());

    for (auto* b : { &previousButton, &nextButton })
    {
        b->addListener (this);
        addAndMakeVisible (*b);
    }
}

EffectNavigation::~EffectNavigation()
{
    previousButton.removeListener (this);
    nextButton.removeListener (this);
}

void EffectNavigation::setTitle (const juce::String& newTitle)
{
    title = newTitle;
    repaint();
}

void EffectNavigation::buttonClicked (juce::Button* button)
{
    if (button == &previousButton)
        pageIndex->set (previousPage);
    else if (button == &nextButton)
        pageIndex->set (nextPage);
}

void EffectNavigation::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto s = std::min (w, h);
    previousButton.setBounds (0, 0, s, h);
    // The left button takes its square first and the right one gets at most the rest, so they
    // cannot overlap. At 300 x 40 both are 40 wide; at 60 x 40 the right one shrinks to 20.
    const auto side = std::min (w - s, h);
    nextButton.setBounds (w - side, 0, side, h);
}

void EffectNavigation::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (background));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerRadius);
    g.setColour (juce::Colour (titleColour));
    g.setFont (getUIFontForPointHeight (titlePoints, 1));
    // Centred in the whole header and not between the arrows, so the title stays put when the
    // right button shrinks; a title too long for the width ends in an ellipsis.
    g.drawText (title, getLocalBounds(), juce::Justification::centred, true);
}
