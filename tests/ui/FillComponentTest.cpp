// The fill layer's shapes and inset.
#include "UiImages.h"

#include <ui/pads/FillComponent.h>

#include <gtest/gtest.h>

namespace
{
using uitest::pixel;
}

TEST (FillComponent, FillsItsShapeInsideTheInset)
{
    // The fill is half transparent, so the painted pixel must keep its alpha as well as its
    // colour.
    constexpr juce::uint32 fill = 0x80000000;
    const struct
    {
        const char* label;
        int shape;
        int inset;
        juce::Point<int> inside, outside;
    } cases[] = {
        { "a rectangle reaches its corners", 0, 0, { 0, 0 }, { -1, -1 } },
        { "a rounded rectangle leaves its corners", 1, 0, { 10, 1 }, { 0, 0 } },
        { "an ellipse leaves its corners", 2, 0, { 20, 10 }, { 2, 2 } },
        { "the inset is left on every side", 0, 3, { 3, 3 }, { 2, 10 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        FillComponent layer (juce::Colour (fill), c.shape, 6.0f);
        layer.inset = c.inset;
        layer.setSize (40, 20);
        const auto image = uitest::paintComponent (layer);
        EXPECT_TRUE (uitest::colourNear (pixel (image, c.inside.x, c.inside.y), fill));
        // An outside x of -1 marks the case with nothing to sample: a plain rectangle without an
        // inset covers every pixel of the 40 x 20 layer.
        if (c.outside.x >= 0)
        {
            EXPECT_EQ (pixel (image, c.outside.x, c.outside.y), 0u);
        }
    }

    // An inset of 30 leaves 40 - 60 = -20 by 20 - 60 = -40, so the centre pixel stays empty only
    // if a negative size draws nothing.
    FillComponent tooSmall (juce::Colour (fill), 0, 3.0f);
    tooSmall.inset = 30;
    tooSmall.setSize (40, 20);
    EXPECT_EQ (pixel (uitest::paintComponent (tooSmall), 20, 10), 0u) << "an inset beyond the size fills nothing";
}
