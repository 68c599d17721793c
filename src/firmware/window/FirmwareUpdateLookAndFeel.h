#pragma once

#include "FirmwareUpdateComponent.h"

/** The firmware window's drawing: flat rounded buttons in their own colours with bold centred text,
    a thin rounded scroll bar, and confirmation boxes on the window's grey with "No" (Escape) on the
    left and a red "Yes" (Return) on the right. Everything else is LookAndFeel_V4's. */
class FirmwareUpdateComponent::LookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr juce::uint32 trackColour = 0xffd9d9d9;
    static constexpr juce::uint32 thumbColour = 0xff747474;
    static constexpr juce::uint32 alertFillColour = 0xffc4c4c4;
    static constexpr juce::uint32 yesColour = 0xffc20000;
    static constexpr juce::uint32 otherButtonColour = 0xff7a7a7a;
    static constexpr int alertButtonWidth = 112;
    static constexpr int alertButtonHeight = 33;

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool isHighlighted,
                               bool isDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    /** Two buttons at most: button 1 returns 0 and answers Escape, button 2 returns 1 and answers Return. */
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1,
                                          const juce::String& button2, const juce::String& button3,
                                          juce::MessageBoxIconType iconType, int numButtons,
                                          juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
    /** 112 px each; also gives each button its colours ("Yes" red, the others grey, white text). */
    juce::Array<int> getWidthsForTextButtons (juce::AlertWindow&, const juce::Array<juce::TextButton*>&) override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
};
