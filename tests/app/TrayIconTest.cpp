/*
 * Calls a tray icon's menu and mouse handlers directly and checks which of the quit handler's
 * signals fire, each signal adding a word to one string so that order and count are compared at
 * once.
 */
#include <app/TrayIcon.h>

#include <gtest/gtest.h>

#include <string>

TEST (TrayIcon, MenuResultsAndClicks)
{
    LocalProperty<ApplicationSettings::CloseActionType> closeAction { ApplicationSettings::CloseActionType::ask };
    QuitHandler quitHandler (&closeAction);
    std::string heard;
    quitHandler.showWindowRequested.connect ([&] { heard += "show "; });
    quitHandler.quitRequested.connect ([&] { heard += "quit "; });
    quitHandler.quitPromptRequested.connect ([&] { heard += "prompt "; });

    TrayIcon icon ("TALMIR COHERA", &quitHandler);
    EXPECT_TRUE (icon.hasTrayEntry());   // the built-in picture decodes

    // Quit from the menu never asks, whatever the close action; a dismissed menu does nothing.
    for (const int item : { 0, static_cast<int> (TrayIcon::openItem), static_cast<int> (TrayIcon::quitItem), 7 })
        icon.menuItemChosen (item);
    // Zero is what a dismissed JUCE menu returns and 7 adds no word, so four calls leave two
    // words; the close action is ask, yet no prompt is heard.
    EXPECT_EQ (heard, "show quit ");

    heard.clear();
    const juce::MouseEvent leftClick (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::leftButtonModifier,
                                      0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &icon, &icon, juce::Time::getCurrentTime(), {},
                                      juce::Time::getCurrentTime(), 1, false);
    icon.mouseDown (leftClick);
    EXPECT_EQ (heard, "show ");
}
