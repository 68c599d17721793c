#pragma once

#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** The application's dark look for every window and standard widget: the colour table, the red title
    bar with the product logo, flat rounded buttons, chevron combo-box arrows, grey tooltips above the
    pointer, alert boxes with coloured confirmation buttons, and pop-over backgrounds chosen by the
    call-out box's component ID. Several looks follow a component ID that the owning code sets:
    "MainWindow", "SettingsWindow", "ShowDetailsWindow" (title bars), "Outlined", "SessionEditButton"
    (buttons), "SettingsCombo", "forceOutline", "ignoreEnablement" (labels), "NewMicPopover",
    "NoOutlinePopover", "SoundPadsPopover", "ColourPickerPopover" (call-out boxes).

    The constructor turns native alert windows on; the instance installed as the default look switches
    them off so that the alert overrides here draw every alert box. Message thread only. */
class TalmirLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** language: the settings' interface language; kept, not used for drawing. */
    explicit TalmirLookAndFeel (LocalProperty<juce::String>& language);
    ~TalmirLookAndFeel() override;

    // Window frame
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                     int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&, int x, int y, int w, int h,
                                        juce::Button* minimise, juce::Button* maximise, juce::Button* close,
                                        bool positionTitleBarButtonsOnLeft) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

    // Buttons
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

    // Text editors, labels, bubbles
    void fillTextEditorBackground (juce::Graphics&, int w, int h, juce::TextEditor&) override;
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;

    // Combo boxes
    void drawComboBox (juce::Graphics&, int w, int h, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    // Pop-up menus and menu bars
    void drawPopupMenuBackground (juce::Graphics&, int w, int h) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawMenuBarBackground (juce::Graphics&, int w, int h, bool isMouseOverBar, juce::MenuBarComponent&) override;
    void drawMenuBarItem (juce::Graphics&, int w, int h, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar,
                          juce::MenuBarComponent&) override;

    // Alert boxes
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    juce::Array<int> getWidthsForTextButtons (juce::AlertWindow&, const juce::Array<juce::TextButton*>&) override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    // Tooltips
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int w, int h) override;

    // Call-out boxes and scroll bars
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image& cachedImage) override;
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int w, int h, bool isVertical,
                        int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown) override;

private:
    [[maybe_unused]] LocalProperty<juce::String>& language;   // the settings' interface language, kept; no drawing reads it
    std::unique_ptr<juce::Drawable> downArrow;
    std::unique_ptr<juce::Drawable> upArrow;
    std::unique_ptr<juce::Drawable> productLogo;   // built on the first "MainWindow" title bar

    JUCE_DECLARE_NON_COPYABLE (TalmirLookAndFeel)
};
