/*
 * Gives a button one image per state by replacing black in the supplied drawables with that
 * state's colour; a transparent colour leaves the drawable as it is.
 */
#include "RecolouredImages.h"

void setRecolouredImages (juce::DrawableButton& button,
                          std::unique_ptr<juce::Drawable> offImage,
                          std::unique_ptr<juce::Drawable> onImage,
                          juce::Colour offColour,
                          juce::Colour onColour,
                          juce::Colour pressedColour)
{
    if (offImage == nullptr)
        return;

    const auto black = juce::Colour (0xff000000);
    // Copied before offImage is recoloured, since the copy needs its black for replaceColour to
    // find.
    auto pressedImage = offImage->createCopy();

    if (! pressedColour.isTransparent())
        pressedImage->replaceColour (black, pressedColour);

    if (! offColour.isTransparent())
        offImage->replaceColour (black, offColour);

    if (onImage != nullptr && ! onColour.isTransparent())
        onImage->replaceColour (black, onColour);

    // The button keeps its own copies, so these drawables may go at return.
    button.setImages (offImage.get(), offImage.get(), pressedImage.get(), offImage.get(),
                      onImage.get(), onImage.get(), pressedImage.get(), onImage.get());
}
