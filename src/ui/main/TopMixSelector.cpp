/*
 * Keeps the tab's name and picture in step with the selected mix and lets the user pick another
 * from an asynchronous pop-up menu. The selection lives in a property owned outside: a choice in
 * the menu is written to that property, and its change signal comes back through setMix, so a
 * change made elsewhere takes the same path. The menuOpen property drives the chevron and the
 * dimming, and clearing it is also the way to close the menu.
 */
#include "TopMixSelector.h"

#include "MixChoices.h"

#include <app/shell/InterfaceFonts.h>
#include <session/MixoraSession.h>

#include <MixoraResources.h>

namespace
{
std::unique_ptr<juce::Drawable> loadPicture (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, static_cast<std::size_t> (size));
}
} // namespace

// Both references are kept, so the session and the mix property must outlive the selector.
Top::MixSelector::MixSelector (MixoraSession& sessionToUse, LocalProperty<MixTypeMixora>& mix)
    : juce::Button ({}), session (sessionToUse), selectedMix (mix)
{
    chevronUp = loadPicture (MixoraResources::ChevronUp_svg, MixoraResources::ChevronUp_svgSize);
    chevronDown = loadPicture (MixoraResources::ChevronDown_svg, MixoraResources::ChevronDown_svgSize);

    // The connected-device count names the headphone mix, so a channel change renames it.
    connections.emplace_back (session.channelsChanged.connect ([this] { setMix (selectedMix.get()); }));
    connections.emplace_back (selectedMix.changed.connect ([this] (MixTypeMixora m) { setMix (m); }));
    // Opening is done by mouseDown, so this handler acts on closing only; the repaint serves both
    // directions, since the chevron and the dimming depend on the flag.
    connections.emplace_back (menuOpen.changed.connect ([this] (bool open) {
        if (! open)
            juce::PopupMenu::dismissAllActiveMenus();
        repaint();
    }));
    // The connections report later changes only, so the first name and picture are fetched here.
    setMix (selectedMix.get());
    setTooltip (juce::translate ("TOOLTIP_OUTPUT_MIXES"));
}

Top::MixSelector::~MixSelector()
{
    // An open menu draws with our look-and-feel: it goes before the look-and-feel does.
    connections.clear();
    // With the connections already gone, menuOpen no longer closes anything by itself, so the
    // destructor dismisses the menus directly.
    if (menuOpen.get())
        juce::PopupMenu::dismissAllActiveMenus();
}

// Rebuilds what paintButton draws but does not write selectedMix, so the property's own change
// handler can call it without starting a loop.
void Top::MixSelector::setMix (MixTypeMixora mix)
{
    picture = getMixIcon (toIndex (mix));
    displayText = mixDisplayName (mix, session.countConnectedDevices());
    repaint();
}

// Builds the menu afresh on each press, so the offered mixes and their names match the devices
// connected at that moment. The base class's mouseDown is not called, so the press only opens the
// menu.
void Top::MixSelector::mouseDown (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;

    juce::PopupMenu menu;
    menu.setLookAndFeel (&menuLookAndFeel);
    const int devices = session.countConnectedDevices();
    for (int type = 0; type <= 8; ++type)
        if (isMixOffered (session, type))
            menu.addItem (mixItemId (type), mixDisplayName (static_cast<MixTypeMixora> (type), devices), true, false, getMixIcon (type));

    // Set before the menu is shown, so the tab already looks open while the menu runs;
    // menuFinished sets it back.
    menuOpen.set (true);
    // The call returns at once and the result arrives later, when the selector may already be
    // deleted; the safe pointer then turns the callback into nothing.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth()),
                        [safeThis = juce::Component::SafePointer<MixSelector> (this)] (int result) {
                            if (auto* selector = safeThis.getComponent())
                                selector->menuFinished (result);
                        });
}

void Top::MixSelector::menuFinished (int result)
{
    // Result 0 means the menu closed without a choice. Otherwise the mix is the result less one: 3
    // selects the type with value 2. Picking the current mix again writes nothing.
    if (result != 0 && static_cast<MixTypeMixora> (result - 1) != selectedMix.get())
        selectedMix.set (static_cast<MixTypeMixora> (result - 1));
    menuOpen.set (false);
}

void Top::MixSelector::paintButton (juce::Graphics& g, bool, bool)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    // Each radius is limited to half the side, so on a tab under 24 pixels wide or high the curves
    // still meet without crossing.
    const float rx = juce::jmin (w / 2.0f, 12.0f);
    const float ry = juce::jmin (h / 2.0f, 12.0f);
    // Rounded top corners, square bottom ones; each corner a cubic whose handles sit 0.45 of the radius from it.
    constexpr float handle = 0.45f;
    juce::Path tab;
    tab.startNewSubPath (0.0f, h);
    tab.lineTo (0.0f, ry);
    tab.cubicTo (0.0f, ry * handle, rx * handle, 0.0f, rx, 0.0f);
    tab.lineTo (w - rx, 0.0f);
    tab.cubicTo (w - rx * handle, 0.0f, w, ry * handle, w, ry);
    tab.lineTo (w, h);
    tab.closeSubPath();

    g.setColour (juce::Colour (0xff000000));
    g.fillPath (tab);

    g.setColour (juce::Colour (0xffffffff));
    g.setFont (getUIFont (21.0f, 0));
    g.drawText (displayText, getLocalBounds(), juce::Justification::centred, true);

    const int wi = getWidth(), hi = getHeight();
    if (picture != nullptr)
    {
        // The picture's slot starts at most 67 pixels from the left and is up to 30 wide, with 5
        // pixels of margin inside. A tab 200 wide gives x = 72 and width 20; a tab 80 wide leaves
        // 13 - 10 = 3. The outer limit keeps the size from going negative.
        const int left = juce::jmin (wi, 67);
        picture->drawWithin (g,
                             juce::Rectangle<float> ((float) (left + 5), 5.0f, (float) juce::jmax (juce::jmin (wi - left, 30) - 10, 0),
                                                     (float) juce::jmax (hi - 10, 0)),
                             juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }

    if (auto* chevron = menuOpen.get() ? chevronUp.get() : chevronDown.get())
        chevron->drawWithin (g, juce::Rectangle<float> ((float) (wi - 26), (float) (hi - 7) / 2.0f, 12.0f, 7.0f),
                             juce::RectanglePlacement::centred, 1.0f);

    if (menuOpen.get())
    {
        // Half-transparent black over the finished tab dims the text and pictures too, so it has
        // to be drawn last.
        g.setColour (juce::Colour (0x80000000));
        g.fillPath (tab);
    }
}
