/*
 * Draws a slider in two passes, the track first and the thumb over it. LinearVertical gets a guide
 * line and a cap; other styles take the horizontal branch of the track and get no thumb. The cap's
 * face is red while redThumb is set and otherwise uses the slider's thumb colour, and the whole
 * cap turns half transparent when the slider is disabled.
 */
#include "LevelSliderLookAndFeel.h"

#include <app/shell/InterfaceFonts.h>

void LevelSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int w, int h, float sliderPos,
                                               float minSliderPos, float maxSliderPos,
                                               juce::Slider::SliderStyle style, juce::Slider& slider)
{
    drawLinearSliderBackground (g, x, y, w, h, sliderPos, minSliderPos, maxSliderPos, style, slider);
    drawLinearSliderThumb (g, x, y, w, h, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void LevelSliderLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int w, int h, float sliderPos,
                                                         float, float, juce::Slider::SliderStyle style,
                                                         juce::Slider& slider)
{
    if (style == juce::Slider::LinearVertical)
    {
        const auto r = (float) getSliderThumbRadius (slider);
        // The guide stops half a thumb radius above the bottom: y + h = 200 and r = 20 end it at
        // 190.
        const auto bottom = (float) (y + h) - 0.5f * r;

        if (bottom > (float) y)
        {
            g.setColour (slider.findColour (juce::Slider::trackColourId));
            g.fillRect (juce::Rectangle<float> ((float) (x + w / 2), (float) y, 1.0f, bottom - (float) y));
        }
        return;
    }

    const auto top = (float) (y + h / 2) - 0.25f;

    g.setColour (juce::Colour (0xff404243));
    g.fillRoundedRectangle ((float) x, top, (float) w, 0.5f, 0.25f);

    g.setColour (juce::Colour (0xffb7b7b7));
    // The light part covers the dark track from the left edge up to the thumb position: x = 10 and
    // sliderPos = 60 make it 50 px long.
    g.fillRoundedRectangle ((float) x, top, sliderPos - (float) x, 0.5f, 0.25f);
}

void LevelSliderLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int, int w, int, float sliderPos,
                                                    float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (style != juce::Slider::LinearVertical)
        return;

    const auto alpha = slider.isEnabled() ? 1.0f : 0.5f;
    const auto r = (float) getSliderThumbRadius (slider);

    g.setColour (juce::Colour (0xffacacac).withAlpha (alpha));
    g.fillRoundedRectangle ((float) x, sliderPos - r, (float) w, 2.0f * r, 3.0f);

    // Inset by 1 px on each side so that the grey cap shows as a rim; the clamps keep a very small
    // cap from giving a negative size.
    const juce::Rectangle<float> face ((float) x + 1.0f, sliderPos - r + 1.0f,
                                       juce::jmax ((float) w - 2.0f, 0.0f), juce::jmax (2.0f * r - 2.0f, 0.0f));

    // Red takes precedence, so a red cap does not brighten while the mouse is down.
    if (redThumb.get())
    {
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xffc20101).withAlpha (alpha), face.getY(),
                                                           juce::Colour (0xfffe0101).withAlpha (alpha), face.getBottom()));
    }
    else
    {
        auto faceColour = slider.findColour (juce::Slider::thumbColourId);
        if (slider.isMouseButtonDown())
            faceColour = faceColour.brighter (0.4f);

        g.setColour (faceColour.withAlpha (alpha));
    }

    g.fillRoundedRectangle (face, 3.0f);
}

int LevelSliderLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    const auto style = slider.getSliderStyle();
    const auto horizontal = style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
                         || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;

    // Half the cap's height, derived from the size across the travel: a 25 px wide vertical slider
    // gives 17.5, cut to 17, so the cap is 34 px high. JUCE's default slider layout also shortens
    // the travel by this radius at both ends, which leaves room for the cap.
    return horizontal ? (int) (0.5f * (float) slider.getHeight()) : (int) (0.7f * (float) slider.getWidth());
}

juce::Label* LevelSliderLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* box = juce::LookAndFeel_V4::createSliderTextBox (slider);
    // Set after the base class has built the label, so these colours replace the ones it chose.
    box->setColour (juce::Label::backgroundColourId, juce::Colour (0xff404243));
    box->setColour (juce::Label::textColourId, juce::Colour (0xffd9d9d9));
    box->setFont (getUIFont (17.0f, 0));
    return box;
}
