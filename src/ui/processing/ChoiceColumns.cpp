/*
 * Places a title and a row of switches with labels by cutting strips off one rectangle, so each
 * step works on what the steps before it left over. The label cells are returned for callers that
 * place more in them.
 */
#include "ChoiceColumns.h"

#include "SubPanelStyle.h"

#include <algorithm>

namespace
{
constexpr int titleHeight = 20;
constexpr int titleGap = 11;

juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int n)
{
    return area.removeFromTop (std::min (n, area.getHeight()));
}
} // namespace

std::vector<juce::Rectangle<int>> ChoiceColumns::layOut (juce::Rectangle<int> bounds, juce::Component& title,
                                                         const std::vector<Column>& columns, int columnCount,
                                                         int labelGap, int labelHeight)
{
    title.setBounds (takeTop (bounds, titleHeight));
    takeTop (bounds, titleGap);

    // Integer division: a width of 100 with 3 columns gives 33 each and leaves 1 pixel unused on
    // the right. A count of 0 gives columns without width instead of a division by zero.
    const auto columnWidth = columnCount > 0 ? bounds.getWidth() / columnCount : 0;
    std::vector<juce::Rectangle<int>> cells;

    for (const auto& c : columns)
    {
        auto column = bounds.removeFromLeft (std::min (columnWidth, bounds.getWidth()));
        const auto row = takeTop (column, SubPanelStyle::toggleSize);
        const auto side = std::min ({ SubPanelStyle::toggleSize, row.getWidth(), row.getHeight() });
        // A null toggle or label is skipped but its space is still taken, so every column yields a
        // cell.
        if (c.toggle != nullptr)
            c.toggle->setBounds (row.withSizeKeepingCentre (side, side));

        takeTop (column, labelGap);
        const auto cell = takeTop (column, labelHeight);
        if (c.label != nullptr)
            c.label->setBounds (cell);
        cells.push_back (cell);
    }

    return cells;
}
