/*
 * Builds the menu's rows from the option numbers 1 to 5, which select a row's text and picture and
 * are cast to MainMenuOption when it is clicked. A click emits dismissRequested, which the
 * pop-over answers itself by looking up its parents for the call-out box to close. The choice then
 * goes out through the signal passed in by the owner, so the menu knows nothing of the windows it
 * opens.
 */
#include "MainMenuPopover.h"

#include <app/shell/InterfaceFonts.h>
#include <app/shell/MixoraKeyListener.h>

#include <MixoraResources.h>

namespace
{
std::unique_ptr<juce::Drawable> picture (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, static_cast<std::size_t> (size));
}
} // namespace

// The picture may be null; then no highlighted copy is made and paintButton draws the text alone.
MainMenuPopover::Item::Item (MainMenuPopover& ownerToUse, int optionValue)
    : juce::Button ({}), option (optionValue), text (getItemText (optionValue)), owner (ownerToUse), picture (getItemIcon (optionValue))
{
    if (picture != nullptr)
    {
        highlightedPicture = picture->createCopy();
        highlightedPicture->replaceColour (juce::Colour (0xffffffff), juce::Colour (0xff000000));
    }
}

void MainMenuPopover::Item::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const int edges = getConnectedEdgeFlags();

    g.setGradientFill (highlighted ? juce::ColourGradient::vertical (juce::Colour (0xffb7b7b7), 0.0f, juce::Colour (0xffe3e3e3), h)
                                   : juce::ColourGradient::vertical (juce::Colour (0xff424242), 0.0f, juce::Colour (0xff2d2d2d), h));
    // The first row rounds only its top corners, the last only its bottom ones, the others all four.
    const bool top = (edges & juce::Button::ConnectedOnTop) != 0;
    // Top wins if a row carries both flags, so at most one pair of corners is left square.
    const bool bottom = ! top && (edges & juce::Button::ConnectedOnBottom) != 0;
    const bool roundTop = ! bottom;
    const bool roundBottom = ! top;
    juce::Path tile;
    tile.addRoundedRectangle (0.0f, 0.0f, w, h, 4.0f, 4.0f, roundTop, roundTop, roundBottom, roundBottom);
    g.fillPath (tile);

    if (auto* shown = highlighted ? highlightedPicture.get() : picture.get())
    {
        // Keeps the picture centred in its column when the row is narrow. At width 298 the column
        // is 21 and the picture starts at x 9; at width 20 it is 11, which shifts the picture by
        // -5 to x 4.
        const int column = juce::jmin (getWidth() - 9, 21);
        shown->drawWithin (g, juce::Rectangle<float> (9.0f + (float) (column - 21) / 2.0f, (h - 21.0f) / 2.0f, 21.0f, 21.0f),
                           juce::RectanglePlacement::centred, 1.0f);
    }

    g.setColour (highlighted ? juce::Colour (0xff000000) : juce::Colour (0xffffffff));
    g.setFont (getUIFontForPointHeight (14.0f, 0));
    g.drawText (text, juce::Rectangle<int> (49, 0, juce::jmax (0, getWidth() - 49), getHeight()), juce::Justification::centredLeft, true);
}

// The row is still alive after the dismissal because the box never owns the pop-over, so its
// members can be used for the later steps.
void MainMenuPopover::Item::clicked()
{
    // The box goes first, then any pad a key still holds; the window the option opens takes the keys.
    owner.dismissRequested();
    owner.keyListener.releaseAllPads();
    owner.mainMenuSelected (static_cast<MainMenuOption> (option));
}

//==============================================================================
MainMenuPopover::MainMenuPopover (MixoraKeyListener& keys, MenuSignal& menuSignal) : keyListener (keys), mainMenuSelected (menuSignal)
{
    // These numbers must match the values of MainMenuOption and the cases of getItemText and
    // getItemIcon. The items vector owns the rows; adding them as children does not.
    for (int option = 1; option <= 5; ++option)
    {
        auto item = std::make_unique<Item> (*this, option);
        addAndMakeVisible (*item);
        items.push_back (std::move (item));
    }
    items.front()->setConnectedEdges (juce::Button::ConnectedOnTop);
    items.back()->setConnectedEdges (juce::Button::ConnectedOnBottom);
    // Comes after the rows exist, since the size change calls resized(), which places them: five
    // rows give 298 by 200.
    setSize (width, rowHeight * static_cast<int> (items.size()));
    dismissConnection = dismissRequested.connect ([this] { dismiss(); });
}

MainMenuPopover::~MainMenuPopover() = default;

// Ends the nearest enclosing box's modal state and does nothing when the pop-over is in no box.
// The pop-over keeps its parent until the box is deleted or openMenu() detaches it.
void MainMenuPopover::dismiss()
{
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (parent))
        {
            box->exitModalState (0);
            return;
        }
}

// Each row reads this once, when it is built, so the translations must be in place before the menu
// is constructed.
juce::String MainMenuPopover::getItemText (int option)
{
    switch (option)
    {
        case 1: return juce::translate ("CHANNEL_ASSIGNMENT");
        case 2: return juce::translate ("OPEN_SYSTEM_MIXER");
        case 3: return juce::translate ("PREFERENCES");
        case 4: return "Available Firmware";   // the same in every language
        case 5: return juce::translate ("ABOUT");
        default: return {};
    }
}

std::unique_ptr<juce::Drawable> MainMenuPopover::getItemIcon (int option)
{
    using namespace MixoraResources;
    switch (option)
    {
        case 1: return picture (MixerView_svg, MixerView_svgSize);
        case 2: return picture (SystemSliders_svg, SystemSliders_svgSize);
        case 3: return picture (Gear_svg, Gear_svgSize);
        case 4: return picture (DownloadTray_svg, DownloadTray_svgSize);
        case 5: return picture (InfoGlyph_svg, InfoGlyph_svgSize);
        default: return nullptr;
    }
}

void MainMenuPopover::resized()
{
    auto area = getLocalBounds();
    // Each row takes its height off the top of what is left: at height 100 the rows get 40, 40,
    // 20, 0 and 0.
    for (auto& item : items)
        item->setBounds (area.removeFromTop (juce::jmin (area.getHeight(), rowHeight)));
}
