/*
 * Turns linear amplitudes into proportions of a dB scale and shows them as lit bars with hold
 * markers. setLevels and setPeaks convert their values and pass them to update(), which stores
 * them and asks for a repaint only when something moved by a pixel. Layout and colour changes
 * rebuild two cached images, and paint() only reveals parts of the lit one through clip regions.
 * The bar rectangles and numBars are shared by all these steps, so they must be current before the
 * images are rebuilt.
 */
#include "MeterComponent.h"

#include <engine/FxBase.h>

#include <cmath>

namespace
{
/** The level of an amplitude in dB on the meters' -100 dB floor; NaN and negative amplitudes are
    silence, +infinity stays infinite (the caller clamps it to the top of the scale). */
float meterDecibels (float amplitude) noexcept
{
    return gainToDecibels (amplitude > 0.0f ? amplitude : 0.0f);
}

/** The place of dB on the scale lo..hi; 0 for a scale that gives no finite answer. */
float proportionOnScale (float dB, float lo, float hi) noexcept
{
    // Equal ends divide by zero, giving NaN or an infinity, and both become 0.
    const auto p = (dB - lo) / (hi - lo);
    return std::isfinite (p) ? p : 0.0f;
}
} // namespace

MeterComponent::MeterComponent (int orientation) : isHorizontal (orientation == horizontal)
{
    connections.emplace_back (stereo.changed.connect ([this] (bool s) {
        numBars = s ? 2 : 1;
        layOut();
    }));
    connections.emplace_back (channelGap.changed.connect ([this] (int) { layOut(); }));
    connections.emplace_back (colours.changed.connect ([this] (const ColoursInfo&) { applyColours(); }));

    // The handlers above answer later changes only, so the starting state is set up here; numBars
    // comes first because layOut() reads it.
    numBars = stereo.get() ? 2 : 1;
    layOut();
    applyColours();
}

// Clamped at both ends, so a bar stays within 0..1. On the default -60..0 scale, amplitude 0.1 is
// -20 dB and gives 40 / 60, about 0.67.
float MeterComponent::toBarProportion (float amplitude) const noexcept
{
    const auto [lo, hi] = dbRange.get();
    auto dB = meterDecibels (amplitude);
    if (reversed.get())
        dB += hi;
    return proportionOnScale (juce::jlimit (lo, hi, dB), lo, hi);
}

// Clamped only at the top: a level under the scale goes negative, which paint() takes as no
// marker. On the default scale silence is -100 dB and gives -40 / 60, about -0.67.
float MeterComponent::toMarkerProportion (float amplitude) const noexcept
{
    const auto [lo, hi] = dbRange.get();
    return proportionOnScale (juce::jmin (meterDecibels (amplitude), hi), lo, hi);
}

void MeterComponent::setLevels (float first, float second)
{
    update (shownBars, toBarProportion (first), toBarProportion (second));
}

void MeterComponent::setPeaks (float first, float second)
{
    update (shownMarkers, toMarkerProportion (first), toMarkerProportion (second));
}

void MeterComponent::update (std::array<float, 2>& shown, float p0, float p1)
{
    const bool twoBars = numBars == 2;
    const auto value0 = twoBars || ! monoShowsMax.get() ? p0 : juce::jmax (p0, p1);
    // Both bars have the same size, so bar 0's length turns either change into pixels. On 200
    // pixels a step of 0.004 is 0.8 and is dropped, while 0.006 is 1.2 and is drawn.
    const auto length = (float) (isHorizontal ? bars[0].getWidth() : bars[0].getHeight());

    const bool changed0 = std::abs (value0 - shown[0]) * length >= 1.0f;
    const bool changed1 = twoBars && std::abs (p1 - shown[1]) * length >= 1.0f;
    if (! changed0 && ! changed1)
        return;

    shown[0] = value0;
    shown[1] = p1;

    if (changed0 && changed1)
        repaint (bars[1].isEmpty() ? bars[0] : bars[0].getUnion (bars[1]));
    else
        repaint (changed0 ? bars[0] : bars[1]);
}

// The jmin keeps the lit part within the bar. An upright bar grows by moving its top edge: 100
// pixels at 0.25 put the top at 75 and leave the bottom fixed.
juce::Rectangle<int> MeterComponent::barGeometry (juce::Rectangle<int> bar, float proportion) const noexcept
{
    const auto rev = reversed.get();
    if (isHorizontal)
    {
        const auto length = juce::jmin (bar.getWidth(), juce::roundToInt ((float) bar.getWidth() * proportion));
        return rev ? bar.withLeft (bar.getRight() - length) : bar.withWidth (length);
    }

    const auto length = juce::jmin (bar.getHeight(), juce::roundToInt ((float) bar.getHeight() * proportion));
    return rev ? bar.withHeight (length) : bar.withTop (bar.getBottom() - length);
}

juce::Rectangle<int> MeterComponent::markerGeometry (juce::Rectangle<int> bar, float proportion) const noexcept
{
    const auto thickness = markerThickness.get();
    if (isHorizontal)
        return { bar.getX() + (int) ((float) bar.getWidth() * proportion), bar.getY(), thickness, bar.getHeight() };

    // layOut() starts upright bars at y 0, so the bar's height also serves as its bottom edge;
    // bars placed lower would break this.
    return { bar.getX(), bar.getHeight() - (int) ((float) bar.getHeight() * proportion), bar.getWidth(), thickness };
}

void MeterComponent::resized()
{
    layOut();
}

void MeterComponent::layOut()
{
    const auto w = getWidth(), h = getHeight();
    bars[0] = { 0, 0, w, h };
    bars[1] = {};

    if (numBars == 2)
    {
        const auto gap = channelGap.get();
        if (isHorizontal)
        {
            // The limits keep a bar from a negative size when the gap exceeds the space, and from
            // outgrowing it when the gap is negative. The second bar is set from the far edge, so
            // an odd pixel joins the gap: height 24 with gap 5 gives two bars of 9, 6 apart.
            const auto f = juce::jmax (0, juce::jmin (h, (h - gap) / 2));
            bars[0] = { 0, 0, w, f };
            bars[1] = { 0, h - f, w, f };
        }
        else
        {
            const auto f = juce::jmax (0, juce::jmin (w, (w - gap) / 2));
            bars[0] = { 0, 0, f, h };
            bars[1] = { w - f, 0, f, h };
        }
    }

    rebuildImages();
}

void MeterComponent::applyColours()
{
    // An opaque component must cover all its pixels. This test has to agree with the one in
    // rebuildImages(), which fills an RGB image whenever the background alpha is not 0.
    setOpaque (colours.get().background.getAlpha() != 0);
    rebuildImages();
    repaint();
}

void MeterComponent::rebuildImages()
{
    const auto& c = colours.get();
    const auto w = (float) getWidth(), h = (float) getHeight();

    if (isHorizontal)
        gradient = juce::ColourGradient (c.low, 0.0f, 0.0f, c.high, w, 0.0f, false);
    else
        gradient = juce::ColourGradient (c.high, 0.0f, 0.0f, c.low, 0.0f, h, false);

    // The upright gradient runs from the loud end at the top, so stops are mirrored: 0.69 from the
    // quiet end becomes 0.31 from the top.
    for (const auto& stop : c.stops)
        gradient.addColour (isHorizontal ? stop.position : 1.0f - stop.position, stop.colour);

    // Cleared before the size check, so that an empty component leaves invalid images and paint()
    // draws nothing.
    unlitImage = {};
    litImage = {};
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const bool transparent = c.background.getAlpha() == 0;
    unlitImage = juce::Image (transparent ? juce::Image::ARGB : juce::Image::RGB, getWidth(), getHeight(), true);
    {
        juce::Graphics g (unlitImage);
        if (! transparent)
            g.fillAll (c.background);
        g.setColour (c.off);
        for (int i = 0; i < numBars; ++i)
            g.fillRect (bars[(size_t) i]);
    }

    if (! bars[0].isEmpty())
    {
        // One image serves both bars, as they are equal in size.
        litImage = juce::Image (juce::Image::ARGB, bars[0].getWidth(), bars[0].getHeight(), true);
        juce::Graphics g (litImage);
        g.setGradientFill (gradient);
        g.fillAll();
    }
}

void MeterComponent::paint (juce::Graphics& g)
{
    if (! unlitImage.isValid())
        return;

    g.drawImageAt (unlitImage, 0, 0);
    if (! litImage.isValid())
        return;

    for (int i = 0; i < numBars; ++i)
    {
        const auto bar = bars[(size_t) i];

        // The image stays at the bar's origin and only the clip moves, so a pixel's colour depends
        // on its place on the scale, not on the level. Saving and restoring the state stops one
        // clip from narrowing the next.
        g.saveState();
        if (g.reduceClipRegion (barGeometry (bar, shownBars[(size_t) i])))
            g.drawImageAt (litImage, bar.getX(), bar.getY());
        g.restoreState();

        if (shownMarkers[(size_t) i] > 0.0f)
        {
            g.saveState();
            if (g.reduceClipRegion (markerGeometry (bar, shownMarkers[(size_t) i])))
                g.drawImageAt (litImage, bar.getX(), bar.getY());
            g.restoreState();
        }
    }
}
