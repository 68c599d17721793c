/*
 * Supplies what the processing pages share: the navigation header, the two-column knob grid, the
 * active switch and the box behind the graph. A page adds its knobs through adoptRotary, which
 * owns, colours and watches them, and drops them all with clearRotaries. Device values go to a
 * knob through showDeviceValue and return through writeKnob. Between the two stands the heldBack
 * list, which marks knobs whose device value could not be shown, so that their old position is not
 * written back.
 */
#include "MixoraInputProcessingPanel.h"

#include <app/shell/InterfaceFonts.h>

#include <MixoraResources.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr juce::uint32 pageBackground = 0xff171717;
constexpr juce::uint32 switchOn = 0xffbdff00;
constexpr juce::uint32 switchOff = 0xff202020;
constexpr juce::uint32 switchTickDisabled = 0xff3e3e3e;
constexpr juce::uint32 lightText = 0xfff9f9f9;
constexpr juce::uint32 graphBox = 0xff000000;

// The knobs' look, as every page colours them.
constexpr juce::uint32 knobTrack = 0xff000000;
constexpr juce::uint32 knobArc = 0xffc5d612;
constexpr juce::uint32 knobInner = 0xff262626;
constexpr juce::uint32 knobName = 0xffffffff;
constexpr juce::uint32 knobValue = 0xff9e9e9e;

// The header and the grid.
constexpr int headerGap = 13;
constexpr int headerHeight = 29;
constexpr int navigationLeft = 185;
constexpr int navigationWidth = 312;
constexpr int gridGap = 36;
constexpr int gridLeft = 241;
constexpr int rowHeight = 43;
constexpr int columnGap = 26;
constexpr int rowGap = 26;

// The page pattern's pieces.
const juce::Rectangle<int> badgeArea { 12, 10, 165, 34 };
const juce::Rectangle<int> graphArea { 18, 71, 195, 205 };
constexpr int activeLabelWidth = 60;
constexpr int activeControlsTop = 14;
constexpr int activeControlsHeight = 28;
constexpr int activeSwitchGap = 10;
constexpr float activeLabelPoints = 14.0f;
constexpr float graphTextPoints = 28.0f;
constexpr float graphBoxCorner = 4.0f;
} // namespace

std::unique_ptr<ToggleButton> makeActiveToggle()
{
    return std::make_unique<ToggleButton> (juce::Colour (switchOn), juce::Colour (switchOff), nullptr);
}

MixoraInputProcessingPanel::MixoraInputProcessingPanel (LocalProperty<int>& pageIndex, LocalProperty<bool>& processing,
                                                        juce::String title, int nextPage, int previousPage, int knobTopToUse)
    : processingEnabled (&processing),
      navigation (pageIndex, std::move (title), nextPage, previousPage),
      knobTop (knobTopToUse),
      badge (juce::Drawable::createFromImageData (MixoraResources::ProcessingBadge_svg,
                                                  static_cast<std::size_t> (MixoraResources::ProcessingBadge_svgSize)))
{
    addAndMakeVisible (navigation);
    // Only later changes arrive here, so a page has to call updateEnablement itself to set its
    // first state.
    processingConnection = processingEnabled->changed.connect ([this] (bool) { updateEnablement(); });
}

MixoraInputProcessingPanel::~MixoraInputProcessingPanel() = default;

void MixoraInputProcessingPanel::setKnobsEnabled (bool enabled)
{
    for (auto& knob : rotaries)
        knob->setEnabled (enabled);
}

void MixoraInputProcessingPanel::setTitle (const juce::String& title)
{
    navigation.setTitle (title);
}

void MixoraInputProcessingPanel::clearRotaries()
{
    // The knobs go last because the slots and heldBack refer to them by bare pointer. Emptying
    // heldBack also matters for the next set: a new knob could get the address of a deleted one
    // and would then count as held back.
    knobConnections.clear();
    heldBack.clear();
    rotaries.clear();
}

GateRangeRotary& MixoraInputProcessingPanel::addGateRangeRotary (const juce::String& label, float value, float min, float max,
                                                                 const juce::String& unit, bool console)
{
    auto knob = std::make_unique<GateRangeRotary> (label, min, max, unit, 0, ! console);
    // Taken before the move, which empties the unique_ptr. The knob itself stays where it is, so
    // the returned reference holds until clearRotaries.
    auto& made = *knob;
    adoptRotary (std::move (knob), value);
    return made;
}

void MixoraInputProcessingPanel::adoptRotary (std::unique_ptr<ParameterRotary> knob, float value)
{
    auto& k = *knob;
    k.initialise();
    // The list owns the knob from here on. When it grows it moves only the pointers, so k and the
    // address captured below stay valid.
    rotaries.push_back (std::move (knob));
    k.value.set (value);

    k.trackColour = juce::Colour (knobTrack);
    k.repaint();
    k.arcColour = juce::Colour (knobArc);
    k.repaint();
    k.setKnobColour (juce::Colour (knobInner));
    k.nameLabel.setColour (juce::Label::textColourId, juce::Colour (knobName));
    k.valueLabel.setColour (juce::Label::textColourId, juce::Colour (knobValue));
    addAndMakeVisible (k);

    // Any change of the knob's value after a value the device could not give is the user's turn.
    knobConnections.emplace_back (k.value.changed.connect ([this, knob = &k] (float) {
        heldBack.erase (std::remove (heldBack.begin(), heldBack.end(), knob), heldBack.end());
    }));
}

void MixoraInputProcessingPanel::resized()
{
    auto area = getLocalBounds();
    // Each removal takes no more than is left, so a small page yields empty rectangles and not
    // negative sizes.
    area.removeFromTop (headerGap);
    auto header = area.removeFromTop (headerHeight);
    header.removeFromLeft (navigationLeft);
    navigation.setBounds (header.removeFromLeft (navigationWidth));

    area.removeFromTop (gridGap);
    area.removeFromTop (knobTop);
    area.removeFromLeft (gridLeft);

    // On a page 641 wide with knobTop 0 the grid is 400 wide and a column 200. The first knob lies
    // at 241, 78; the second starts at 467 and gets the remaining 174; the third opens a new row
    // at 78 + 43 + 26 = 147.
    const auto columnWidth = area.getWidth() / 2;
    // A knob that is hidden before any visible one has been placed gets the empty rectangle last
    // starts with.
    juce::Rectangle<int> row, last;
    int placed = 0;

    for (auto& knob : rotaries)
    {
        if (! knob->isVisible())
        {
            // Hidden knobs sit on the last visible one, so a page can swap two by visibility alone.
            knob->setBounds (last);
            // Skipping the count keeps a hidden knob from using up a cell, so the visible ones
            // close ranks.
            continue;
        }

        if (placed % 2 == 0)
        {
            row = area.removeFromTop (rowHeight);
            last = row.removeFromLeft (std::min (row.getWidth(), columnWidth));
        }
        else
        {
            row.removeFromLeft (columnGap);
            last = row.removeFromLeft (std::min (row.getWidth(), columnWidth));
            // The gap comes off after the second column only, because the next visible knob then
            // starts a row.
            area.removeFromTop (rowGap);
        }

        knob->setBounds (last);
        ++placed;
    }
}

void MixoraInputProcessingPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (pageBackground));
    // The badge is null if its image data could not be parsed, and the page is then drawn without
    // it.
    if (badge != nullptr)
        badge->drawWithin (g, badgeArea.toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

//==============================================================================
void MixoraInputProcessingPanel::prepareSwitch (ToggleButton& toggle, juce::Button::Listener& listener)
{
    // A click only notifies the listener. The drawn state comes from setToggleState, so it cannot
    // run ahead of the value it stands for.
    toggle.setClickingTogglesState (false);
    toggle.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (switchTickDisabled));
    // The button keeps a bare pointer, so the listener must outlive the toggle or be removed from
    // it first.
    toggle.addListener (&listener);
}

void MixoraInputProcessingPanel::addActiveControls (juce::Label& label, ToggleButton& toggle, juce::Button::Listener& listener)
{
    label.setText (juce::translate ("ACTIVE"), juce::dontSendNotification);
    label.setFont (getUIFontForPointHeight (activeLabelPoints, 1));
    label.setColour (juce::Label::textColourId, juce::Colour (lightText));
    label.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (label);

    prepareSwitch (toggle, listener);
    addAndMakeVisible (toggle);
}

void MixoraInputProcessingPanel::layOutActiveControls (juce::Label& label, ToggleButton& toggle)
{
    const auto w = getWidth();
    // Both are measured from the right edge: at a width of 641 the label starts at 581 and the
    // switch at 543, which leaves 10 between them.
    label.setBounds (clampToPage ({ w - activeLabelWidth, activeControlsTop, activeLabelWidth, activeControlsHeight }));
    toggle.setBounds (clampToPage ({ w - activeLabelWidth - activeSwitchGap - activeControlsHeight, activeControlsTop,
                                     activeControlsHeight, activeControlsHeight }));
}

juce::Rectangle<int> MixoraInputProcessingPanel::clampToPage (juce::Rectangle<int> r) const
{
    const auto page = getLocalBounds();
    // On a page of 300 by 200, a 20 by 20 rectangle at 290, 50 is cut to a width of 10, while one
    // at 350, 50 ends up at 300, 50 with no size.
    const auto clamped = r.getIntersection (page);
    // A rectangle wholly outside keeps no size, at the nearest corner of the page.
    return clamped.isEmpty() ? juce::Rectangle<int> (juce::jlimit (0, page.getRight(), r.getX()),
                                                     juce::jlimit (0, page.getBottom(), r.getY()), 0, 0)
                             : clamped;
}

juce::Rectangle<int> MixoraInputProcessingPanel::getGraphArea() const
{
    return clampToPage (graphArea);
}

void MixoraInputProcessingPanel::paintGraphBox (juce::Graphics& g, bool graphShown, const juce::String& text,
                                                juce::Colour colour) const
{
    const auto box = getGraphArea();
    g.setColour (juce::Colour (graphBox));
    g.fillRoundedRectangle (box.toFloat(), graphBoxCorner);

    // The box is filled before this test because the graph, a child component, is painted over it
    // and needs the background too.
    if (graphShown || text.isEmpty())
        return;

    g.setColour (colour);
    g.setFont (getUIFontForPointHeight (graphTextPoints, 0));
    g.drawText (text, box, juce::Justification::centred, true);
}

void MixoraInputProcessingPanel::paintStateBox (juce::Graphics& g, bool graphShown, bool activated) const
{
    if (activated)
        paintGraphBox (g, graphShown, juce::translate ("ACTIVATED"), juce::Colour (accentColour));
    else
        paintGraphBox (g, graphShown, juce::translate ("DEACTIVATED"), juce::Colour (inactiveTextColour));
}

//==============================================================================
bool MixoraInputProcessingPanel::showDeviceValue (ParameterRotary& knob, float v)
{
    // NaN or infinity leaves the knob where it was and marks it as held back. The mark goes when a
    // finite value arrives or the knob's value changes. The false result tells the caller to pass
    // the value no further.
    if (! std::isfinite (v))
    {
        // Device values can fail repeatedly, and this test keeps a knob from being listed twice.
        if (! isHeldBack (knob))
            heldBack.push_back (&knob);
        return false;
    }

    // Cleared here directly, so that it does not depend on the knob's change signal, which setting
    // an equal value need not raise.
    heldBack.erase (std::remove (heldBack.begin(), heldBack.end(), &knob), heldBack.end());
    knob.value.set (v);
    return true;
}

void MixoraInputProcessingPanel::writeKnob (const ParameterRotary& knob, LocalProperty<float>& member) const
{
    // If the device reported NaN while the knob stood at 70, writing would put 70 in its place
    // although nobody had turned the knob.
    if (! isHeldBack (knob))
        member.set (knob.value.get());
}

bool MixoraInputProcessingPanel::isHeldBack (const ParameterRotary& knob) const
{
    return std::find (heldBack.begin(), heldBack.end(), &knob) != heldBack.end();
}
