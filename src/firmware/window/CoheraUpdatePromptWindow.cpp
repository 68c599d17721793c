/*
 * Lays a dimming layer over its parent and keeps the update content centred on it. One signal
 * drives showing and hiding: each request resets the content's download state, and a request to
 * show also fits the window to its parent before it becomes visible. Sizes flow from the parent to
 * the window and, through resized(), from the window to the content.
 */
#include "CoheraUpdatePromptWindow.h"

CoheraUpdatePromptWindow::CoheraUpdatePromptWindow (CoheraAppUpdater& updater)
    : juce::DialogWindow (title, juce::Colours::transparentBlack, false, false, 1.0f),
      content (visibilityRequested, updater)
{
    setOpaque (false);
    setUsingNativeTitleBar (false);
    setResizable (false, false);
    setTitleBarButtonsRequired (juce::DocumentWindow::closeButton, false);
    setDropShadowEnabled (false);
    setContentNonOwned (&content, false);
    setVisible (false);

    // After the content's own handler: the content has laid out its buttons by the time this runs.
    visibilityConnection = visibilityRequested.connect ([this] (bool show) {
        content.downloading = false;
        content.progress = 0.0;
        content.layOut();

        // The window may have gained its parent without a later size change, so the bounds are
        // taken afresh at each showing. Without a parent they stay as they were.
        if (show)
            if (auto* parent = getParentComponent())
                setBounds (parent->getLocalBounds());

        setVisible (show);
        if (show)
            toFront (true);
    });
}

CoheraUpdatePromptWindow::~CoheraUpdatePromptWindow()
{
    // The content is a member: it leaves the window before it goes.
    clearContentComponent();
}

void CoheraUpdatePromptWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x80)));
}

void CoheraUpdatePromptWindow::resized()
{
    juce::DialogWindow::resized();
    content.setBounds ((getWidth() - CoheraUpdatePromptComponent::contentWidth) / 2,
                       (getHeight() - CoheraUpdatePromptComponent::contentHeight) / 2,
                       CoheraUpdatePromptComponent::contentWidth, CoheraUpdatePromptComponent::contentHeight);
}

void CoheraUpdatePromptWindow::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

void CoheraUpdatePromptWindow::closeButtonPressed()
{
}
