/*
 * Draws the plus button and runs the life of its call-out. A click rebuilds the one popover the
 * button owns, puts it into a throwaway wrapper and hands that wrapper to a call-out box on the
 * desktop. Device and channel signals only dismiss the box; the rows are built again at the next
 * opening. Since box and wrapper can live on after a dismissal, the popover is detached from its
 * holder before reuse or destruction.
 */
#include "NewStripButton.h"

#include <MixoraResources.h>

NewStripButton::NewStripButton (HidDevices& registry, MixoraSession& sessionToUse, MixoraSmartPads& smartPads)
    : juce::Button ({}),
      hidDevices (registry),
      session (sessionToUse),
      plus (juce::Drawable::createFromImageData (MixoraResources::Plus_svg, static_cast<std::size_t> (MixoraResources::Plus_svgSize))),
      popover (registry, sessionToUse, smartPads, sourceAdded)
{
    setTooltip (juce::translate ("TOOLTIP_ADD_CHANNEL"));
    connections.emplace_back (hidDevices.deviceAdded.connect ([this] (int) { popover.closeCallOut(); }));
    connections.emplace_back (hidDevices.deviceRemoved.connect ([this] (int) { popover.closeCallOut(); }));
    connections.emplace_back (session.channelsChanged.connect ([this] { popover.closeCallOut(); }));
}

NewStripButton::~NewStripButton()
{
    // The slots use popover, so they are released before it is taken apart.
    connections.clear();
    popover.closeCallOut();
    if (auto* holder = popover.getParentComponent())
        holder->removeChildComponent (&popover);
}

void NewStripButton::showPopover()
{
    const auto screenBounds = getScreenBounds();
    // The order matters: closeCallOut finds the box through the popover's parents, so detaching
    // first would leave an old box open.
    popover.closeCallOut();
    if (auto* holder = popover.getParentComponent())
        holder->removeChildComponent (&popover);
    // Sets the popover's size, which the wrapper copies below.
    popover.refreshItems();

    // The list stays the button's: the wrapper the box owns only shows it.
    auto wrapper = std::make_unique<juce::Component>();
    wrapper->setSize (popover.getWidth(), popover.getHeight());
    wrapper->addAndMakeVisible (popover);
    popover.setTopLeftPosition (0, 0);

    auto& box = juce::CallOutBox::launchAsynchronously (std::move (wrapper), screenBounds, nullptr);
    box.setComponentID ("NoOutlinePopover");
    box.setAlwaysOnTop (true);
    box.setArrowSize (0.0f);
}

void NewStripButton::clicked()
{
    showPopover();
}

void NewStripButton::paintButton (juce::Graphics& g, bool, bool down)
{
    g.setColour (juce::Colour (down ? 0xff131313 : 0xff171717));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    if (plus != nullptr)
        plus->drawWithin (g, { (float) (getWidth() - 15) / 2.0f, (float) (getHeight() - 15) / 2.0f, 15.0f, 15.0f },
                          juce::RectanglePlacement::centred, 1.0f);
}

void NewStripButton::enablementChanged()
{
    updateAlpha();
    juce::Button::enablementChanged();
}

void NewStripButton::parentHierarchyChanged()
{
    updateAlpha();
    juce::Button::parentHierarchyChanged();
}

void NewStripButton::updateAlpha()
{
    // isEnabled is false while a parent is disabled as well.
    setAlpha (isEnabled() ? 1.0f : 0.5f);
}
