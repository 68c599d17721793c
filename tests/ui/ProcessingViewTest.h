#pragma once

// What the tests of the processing knobs and graphs share: the look-and-feel and the English table
// installed as the program installs them, and checks of the paths the graphs draw.

#include <app/shell/Localisation.h>
#include <ui/widgets/TalmirLookAndFeel.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace uitest
{
class ProcessingViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        loadLocalisation ("en");
        juce::LookAndFeel::setDefaultLookAndFeel (&lf);
    }

    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    LocalProperty<juce::String> language { "en" };
    TalmirLookAndFeel lf { language };
};

/** The accent colour every processing page gives its graphs. */
inline const juce::Colour accent (0xffbdff00);

/** Every point of path: the ends of its lines and curves and their control points. */
inline std::vector<juce::Point<float>> pathPoints (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    juce::Path::Iterator i (path);

    while (i.next())
    {
        using E = juce::Path::Iterator::PathElementType;
        switch (i.elementType)
        {
            case E::startNewSubPath:
            case E::lineTo: points.emplace_back (i.x1, i.y1); break;
            case E::quadraticTo: points.emplace_back (i.x1, i.y1); points.emplace_back (i.x2, i.y2); break;
            case E::cubicTo:
                points.emplace_back (i.x1, i.y1);
                points.emplace_back (i.x2, i.y2);
                points.emplace_back (i.x3, i.y3);
                break;
            case E::closePath: break;
        }
    }

    return points;
}

/** True when p is finite and within a few thousand pixels of the graph. */
inline bool drawable (juce::Point<float> p)
{
    return std::isfinite (p.x) && std::isfinite (p.y) && std::abs (p.x) < 1.0e5f && std::abs (p.y) < 1.0e5f;
}

/** Counts the points of path that drawable rejects. */
inline int undrawablePoints (const juce::Path& path)
{
    int count = 0;
    for (const auto& p : pathPoints (path))
        count += drawable (p) ? 0 : 1;
    return count;
}

/** The values a page may receive from a device or a console that no knob would give. */
inline const float badValues[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f, 1.0e-40f };
} // namespace uitest
