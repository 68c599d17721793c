#pragma once

#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <utility>
#include <vector>

/** The level meter of the whole interface: one or two bars on a dB scale, lit from green through
    yellow to red, each with a thin hold marker in the colour of its level. It keeps no ballistics:
    the values it is given are the engine's envelopes (MeterLevels::applyTo feeds a channel's).

    Painting draws two images cached at each resize and colours change (the unlit tracks and the
    full gradient) through clip regions. A value that moves a bar or a marker by less than a pixel
    changes nothing (it is not stored, so small steps add up), and a change repaints only the bars
    it moved. Non-finite and negative amplitudes never reach a rectangle: NaN and anything below
    -100 dBFS are silence, +infinity is full scale. Message thread. */
class MeterComponent : public juce::Component
{
public:
    static constexpr int vertical = 0;     // bars grow upward (the strips)
    static constexpr int horizontal = 1;   // bars grow along x (the top bar, the input panels)

    /** The meter's colours; stops count from the quiet end. */
    struct ColoursInfo
    {
        struct Stop
        {
            float position;   // 0..1
            juce::Colour colour;
            bool operator== (const Stop&) const = default;
        };

        juce::Colour background { 0x00000000 };
        juce::Colour off { 0xff282828 };    // the unlit track
        juce::Colour low { 0xff24ff00 };    // gradient start
        juce::Colour high { 0xffff0000 };   // gradient end
        std::vector<Stop> stops { { 0.69f, juce::Colour (0xff24ff00) },
                                  { 0.76f, juce::Colour (0xffffe600) },
                                  { 0.9f, juce::Colour (0xffffe600) } };

        bool operator== (const ColoursInfo&) const = default;
    };

    /** orientation: horizontal (1); any other value vertical. */
    explicit MeterComponent (int orientation);

    /** New bar values, linear amplitudes (the second matters for two bars or with monoShowsMax). */
    void setLevels (float first, float second);
    /** New hold-marker values, linear amplitudes. */
    void setPeaks (float first, float second);

    void paint (juce::Graphics& g) override;
    void resized() override;

    LocalProperty<bool> stereo { false };          // two bars
    LocalProperty<int> channelGap { 5 };           // pixels between the two bars
    LocalProperty<int> markerThickness { 2 };      // used at the next paint
    LocalProperty<bool> reversed { false };        // bars grow from the right or the top; used at the next value
    LocalProperty<std::pair<float, float>> dbRange { { -60.0f, 0.0f } };   // minimum and maximum dB of the next values
    LocalProperty<ColoursInfo> colours;
    LocalProperty<bool> monoShowsMax { false };    // one bar shows the larger of its two values

private:
    float toBarProportion (float amplitude) const noexcept;
    float toMarkerProportion (float amplitude) const noexcept;
    /** Stores a pair of proportions that moved a whole pixel and repaints the bars involved. */
    void update (std::array<float, 2>& shown, float p0, float p1);
    juce::Rectangle<int> barGeometry (juce::Rectangle<int> bar, float proportion) const noexcept;
    juce::Rectangle<int> markerGeometry (juce::Rectangle<int> bar, float proportion) const noexcept;
    void layOut();
    void applyColours();
    void rebuildImages();

    const bool isHorizontal;
    int numBars = 1;
    std::array<juce::Rectangle<int>, 2> bars;
    std::array<float, 2> shownBars { 0.0f, 0.0f };      // proportions 0..1 of the scale
    std::array<float, 2> shownMarkers { 0.0f, 0.0f };   // may be negative: no marker
    juce::ColourGradient gradient;
    juce::Image unlitImage, litImage;

    std::vector<sigslot::scoped_connection> connections;

    JUCE_DECLARE_NON_COPYABLE (MeterComponent)
};
