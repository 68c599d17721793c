/*
 * Builds the main window around one scaled component and ties it to the engine, the settings and
 * the quit handler, which are used by plain pointer and must outlive it. The constructor restores
 * the content's size and the destructor saves it. In between, focus changes let go of held pads,
 * activity changes feed isActive, and the close button goes to the quit handler.
 */
#include "MainWindow.h"

#include <app/shell/QuitHandler.h>

#include <engine/backend/MixoraEngine.h>
#include <ui/main/MainComponent.h>

MixoraApplication::MainWindow::MainWindow (const juce::String& title, MixoraEngine* mixoraEngine, ApplicationSettings* s,
                                           QuitHandler* q, Signal* restartRequest, MixoraKeyListener::KeyboardState keyboard)
    : ScalableWindow (title, juce::Colours::transparentBlack, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      settings (s), quitHandler (q)
{
    keyListener = std::make_unique<MixoraKeyListener> (&mixoraEngine->getFilePlayer(), &mixoraEngine->getSmartPads(),
                                                       &mixoraEngine->getSession().soundsChannel, &mixoraEngine->uiMode,
                                                       &mixoraEngine->deleteRecordingRequested, std::move (keyboard));
    // Takes references to the key listener and to isActive, so both must exist before it and
    // outlive it.
    mainComponent = std::make_unique<MainComponent> (*mixoraEngine, *settings, *keyListener, isActive, *restartRequest,
                                                     mixoraEngine->deleteRecordingRequested, *quitHandler);

    setComponentID ("MainWindow");
    setUsingNativeTitleBar (false);
    mainComponent->setWantsKeyboardFocus (false);

    if (settings->windowState.get().isNotEmpty())
    {
        // Only width and height are used: "10 20 1200 595" gives content of 1200 by 595 at 0, 0,
        // and the window is centred afterwards.
        const auto saved = parseWindowState (settings->windowState.get());
        mainComponent->setBounds (0, 0, saved.getWidth(), saved.getHeight());
    }

    setResizable (true, false);
    setScaledContent (mainComponent.get());
    centreWithSize (getWidth(), getHeight());
    setVisible (true);

    // The limits are for the content: the frame's borders and the title bar come on top.
    const auto frame = getBorderThickness();
    const int extraWidth = frame.getLeftAndRight();
    const int extraHeight = frame.getTopAndBottom() + getTitleBarHeight();
    // Equal minimum and maximum heights leave only the width free. With borders of 4 on every side
    // and a title bar of 30, the window is 998 to 1408 wide and 633 high.
    setResizeLimits (minContentWidth + extraWidth, contentHeight + extraHeight, maxContentWidth + extraWidth, contentHeight + extraHeight);

    if (mixoraEngine->getSession().hasNoChannels())
    {
        auto& assignment = mainComponent->sessionEditWindow;
        assignment.secondStep.set (SessionEdit::Step::first);
        assignment.thirdStep.set (SessionEdit::Step::second);
        assignment.shown.set (true);
    }

    mixoraEngine->getFirmwareWatcher().checkDevices();
    addKeyListener (keyListener.get());
}

MixoraApplication::MainWindow::~MainWindow()
{
    const auto bounds = mainComponent->getBounds();
    settings->windowState.set (juce::String (bounds.getX()) + " " + juce::String (bounds.getY()) + " " + juce::String (bounds.getWidth())
                               + " " + juce::String (bounds.getHeight()));

    removeKeyListener (keyListener.get());
    // The window lets go of the content before it is deleted, and the content goes before the key
    // listener it refers to.
    setScaledContent (nullptr);
    mainComponent = nullptr;
    keyListener = nullptr;
}

juce::Rectangle<int> MixoraApplication::MainWindow::parseWindowState (const juce::String& text)
{
    juce::StringArray numbers;
    numbers.addTokens (text, ",; \t\r\n", "");
    numbers.removeEmptyStrings();
    return { numbers[0].getIntValue(), numbers[1].getIntValue(), numbers[2].getIntValue(), numbers[3].getIntValue() };
}

void MixoraApplication::MainWindow::focusOfChildComponentChanged (FocusChangeType)
{
    // Focus moving between the window's own children ends here without effect. Focus elsewhere or
    // nowhere falls through, because the key-up of a held pad may then not arrive.
    for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr; c = c->getParentComponent())
        if (c == this)
            return;

    keyListener->releaseAllPads();
}

void MixoraApplication::MainWindow::activeWindowStatusChanged()
{
    ScalableWindow::activeWindowStatusChanged();
    isActive.set (isActiveWindow());
}

void MixoraApplication::MainWindow::closeButtonPressed()
{
    quitHandler->closeRequested();
}
