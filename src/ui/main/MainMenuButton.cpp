/*
 * Lends one pop-over, kept as a member, to a new call-out box at each click. The box owns only a
 * throwaway holder around it, so the pop-over outlives every box. Each opening closes the previous
 * box and detaches the pop-over before the new holder takes it.
 */
#include "MainMenuButton.h"

MainMenuButton::MainMenuButton (MixoraKeyListener& keyListener, MainMenuPopover::MenuSignal& mainMenuSelected)
    : juce::Button ({}), popover (keyListener, mainMenuSelected)
{
    setTooltip (juce::translate ("TOOLTIP_PREFERENCES"));
    onClick = [this] { openMenu(); };
}

// dismiss() finds the box by walking up from the pop-over, so it has to run before the pop-over is
// detached.
MainMenuButton::~MainMenuButton()
{
    // A box still open holds the pop-over as a child of its holder: take it out before it goes.
    popover.dismiss();
    if (auto* holder = popover.getParentComponent())
        holder->removeChildComponent (&popover);
}

void MainMenuButton::openMenu()
{
    popover.dismissRequested();
    const auto target = getScreenBounds();

    // The box deletes the holder when it closes; the pop-over is only lent to it.
    auto holder = std::make_unique<juce::Component>();
    holder->setSize (popover.getWidth(), popover.getHeight());
    // Closing only ends the old box's modal state and its deletion comes later, so the pop-over
    // may still sit in the old holder.
    if (auto* oldHolder = popover.getParentComponent())
        oldHolder->removeChildComponent (&popover);
    popover.setTopLeftPosition (0, 0);
    popover.setVisible (true);
    holder->addAndMakeVisible (popover);

    auto& box = juce::CallOutBox::launchAsynchronously (std::move (holder), target, nullptr);
    box.setComponentID ("NoOutlinePopover");
    box.setAlwaysOnTop (true);
    box.setArrowSize (0.0f);
}

void MainMenuButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    g.setColour (highlighted ? juce::Colour (0xffa3a3a3) : juce::Colour (0xffc4c4c4));
    const auto w = (float) getWidth();
    float y = 0.0f;
    // Bars and gaps are 3.3 pixels each, cut to the height left: at height 10 two bars fit and the
    // third gets none.
    for (int bar = 0; bar < 3; ++bar)
    {
        const float remaining = juce::jmax (0.0f, (float) getHeight() - y);
        const float barHeight = juce::jmin (3.3f, remaining);
        g.fillRoundedRectangle (0.0f, y, w, barHeight, 2.0f);
        y += barHeight;
        y += juce::jmin (3.3f, juce::jmax (0.0f, (float) getHeight() - y));
    }
}

void MainMenuButton::enablementChanged()
{
    juce::Button::enablementChanged();
    setAlpha (isEnabled() ? 1.0f : 0.5f);
}
