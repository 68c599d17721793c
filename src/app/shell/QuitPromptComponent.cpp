/*
 * Draws the quit prompt and turns its two buttons into signals of the quit handler. A click first
 * stores the close action if the toggle is unticked, then emits the matching request. The isShown
 * property is shared with the prompt's window: turning true resets the toggle, and the background
 * button sets it to false.
 */
#include "QuitPromptComponent.h"

#include "InterfaceFonts.h"

namespace
{
const juce::Colour promptBackground (0xff282828);
}

QuitPromptComponent::QuitPromptComponent (ApplicationSettings* s, QuitHandler* q, ShownProperty* shown)
    : settings (s), quitHandler (q), isShown (shown)
{
    runInBackgroundButton.setButtonText (TRANS ("QUIT_RUN_IN_BG"));
    quitButton.setButtonText (TRANS ("QUIT_COHERA"));
    askEachTimeToggle.setButtonText (TRANS ("QUIT_ASK"));

    for (auto* b : { &runInBackgroundButton, &quitButton })
    {
        b->setComponentID ("Outlined");   // the look-and-feel draws buttons of this ID with an outline
        b->setColour (juce::TextButton::buttonColourId, promptBackground);
        b->addListener (this);
    }

    addAndMakeVisible (runInBackgroundButton);
    addAndMakeVisible (quitButton);
    addAndMakeVisible (askEachTimeToggle);

    // Each opening starts with the toggle ticked, so an untick left over from an earlier opening
    // cannot save a choice unnoticed.
    shownConnection = isShown->changed.connect ([this] (bool on) {
        if (on)
            askEachTimeToggle.setToggleState (true, juce::dontSendNotification);
    });
}

QuitPromptComponent::~QuitPromptComponent()
{
    runInBackgroundButton.removeListener (this);
    quitButton.removeListener (this);
}

void QuitPromptComponent::buttonClicked (juce::Button* button)
{
    // The toggle has no listener; its state matters only at the moment a button is clicked.
    const bool askAgain = askEachTimeToggle.getToggleState();

    if (button == &runInBackgroundButton)
    {
        // A ticked toggle leaves closeAction as it is. An unticked one stores the choice, which
        // QuitHandler then follows at the next close without prompting.
        if (! askAgain)
            settings->closeAction.set (ApplicationSettings::CloseActionType::minimise);
        quitHandler->hideToTrayRequested();
        isShown->set (false);
    }
    else if (button == &quitButton)
    {
        if (! askAgain)
            settings->closeAction.set (ApplicationSettings::CloseActionType::quit);
        quitHandler->quitRequested();
    }
}

void QuitPromptComponent::paint (juce::Graphics& g)
{
    g.fillAll (promptBackground);
    g.setColour (juce::Colours::white);
    g.setFont (getUIFontForPointHeight (14.0f, 1));
    g.drawText (TRANS ("QUIT_PROMPT_TITLE"), juce::Rectangle<int> (0, 22, getWidth(), 19), juce::Justification::centred, true);
    g.setFont (getUIFontForPointHeight (14.0f, 0));
    g.drawText (TRANS ("QUIT_PROMPT_HINT"), juce::Rectangle<int> (0, 50, getWidth(), 19), juce::Justification::centred, true);
}

void QuitPromptComponent::resized()
{
    // The first button ends at 30 + 213 = 243, which leaves 11 pixels before the second. Only the
    // toggle follows the width, keeping 29 pixels free on each side.
    runInBackgroundButton.setBounds (30, 91, 213, 42);
    quitButton.setBounds (254, 91, 213, 42);
    askEachTimeToggle.setBounds (29, 155, getWidth() - 58, 22);
}
