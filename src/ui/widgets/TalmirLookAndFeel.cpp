/*
 * Fills a colour table once in the constructor, then answers JUCE's painting and layout callbacks
 * for windows, buttons, labels, menus, alerts, tooltips and scroll bars. Much of the painting asks
 * the widget for its colour, so a colour set on one widget wins over the table, while some looks
 * use fixed colours or branch on the component ID. Several callbacks work in pairs and must agree:
 * one measures or places a tooltip, menu row, combo-box label or alert button, and another later
 * draws into that space. The arrow and logo drawings are the object's own; buttons, carets and
 * alert windows it creates are handed to the caller.
 */
#include "TalmirLookAndFeel.h"

#include "CloseButton.h"
#include "MinimiseButton.h"
#include "Palette.h"

#include <app/shell/InterfaceFonts.h>
#include <app/shell/Localisation.h>

#include <MixoraResources.h>

#include <juce_gui_extra/juce_gui_extra.h>

#include <cmath>
#include <optional>

namespace
{
// Yields null when the data cannot be parsed as an image, which is why users of the result test
// the pointer before drawing.
std::unique_ptr<juce::Drawable> makeDrawable (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, (size_t) size);
}

/** Halves away from zero, as the geometry wants it (juce::roundToInt rounds halves to even). */
int roundHalfAway (float value)
{
    // For example 12.5 gives 13 and -12.5 gives -13, where juce::roundToInt would give 12 and -12.
    return (int) std::lround (value);
}

// A component also counts as disabled while one of its parents is disabled, so a widget fades
// along with the panel that holds it.
float alphaFor (const juce::Component& c)
{
    return c.isEnabled() ? 1.0f : 0.5f;
}

// Shared by getTooltipBounds, which measures the text, and drawTooltip, which paints it. Font,
// wrapping and width limit have to be the same in both, or the text would no longer fit the window
// sized for it.
juce::TextLayout layoutTooltip (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (text, getUIFontForPointHeight (14.0f, 0), colour);

    juce::TextLayout layout;
    // Text wider than 250 pixels wraps at word boundaries; shorter text keeps its own width, so
    // small tips get small windows.
    layout.createLayout (s, 250.0f);
    return layout;
}

/** Fills a copy of path scaled to fit area (proportions kept, centred). */
void fillScaledPath (juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> area)
{
    // Works on a copy because the caller's path is const and may be filled again at its full size.
    auto copy = path;
    // The lower limit of zero matters when an inset is larger than the shape: a 6-pixel-wide path
    // inset by 4.5 on both sides would otherwise ask for a width of -3.
    copy.scaleToFit (area.getX(), area.getY(), juce::jmax (0.0f, area.getWidth()), juce::jmax (0.0f, area.getHeight()), true);
    g.fillPath (copy);
}
} // namespace

// The language property is held by reference, so it must outlive this object. Both arrows are
// parsed here once and reused by each combo box; the logo waits for its first title bar.
TalmirLookAndFeel::TalmirLookAndFeel (LocalProperty<juce::String>& languageProperty)
    : juce::LookAndFeel_V4(),
      language (languageProperty),
      downArrow (makeDrawable (MixoraResources::ChevronDown_svg, MixoraResources::ChevronDown_svgSize)),
      upArrow (makeDrawable (MixoraResources::ChevronUp_svg, MixoraResources::ChevronUp_svgSize))
{
    // One palette entry serves as the ordinary text colour for buttons, editors, labels, combo
    // boxes, alerts and menus, so changing that entry changes them together.
    const auto text = getPaletteColour (7);

    // These are defaults for widgets that have no colour of their own under the same ID. Values
    // are ARGB: 0xb2808080 is mid grey at alpha 178 of 255, about 70 percent.
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff171717));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff262626));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xffd9d9d9));
    setColour (juce::TextButton::textColourOffId, text);
    setColour (juce::ToggleButton::textColourId, juce::Colour (0xffffffff));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::TextEditor::textColourId, text);
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffb7b7b7));
    setColour (juce::TextEditor::highlightedTextColourId, text);
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::TextEditor::shadowColourId, juce::Colour (0x00000000));
    setColour (juce::CaretComponent::caretColourId, juce::Colour (0xff888888));
    // Zero alpha has a meaning beyond invisible here: drawLabel tests for it and skips the fill
    // altogether.
    setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::Label::textColourId, text);
    setColour (juce::Label::outlineColourId, juce::Colour (0xffaaaaaa));
    setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0x00000000));
    setColour (juce::Label::textWhenEditingColourId, text);
    setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0x00000000));
    setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0xff282828));
    setColour (juce::ScrollBar::thumbColourId, getPaletteColour (4));
    setColour (juce::ComboBox::textColourId, text);
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff232323));
    setColour (juce::ComboBox::arrowColourId, juce::Colour (0xffdddddd));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0xb2808080));
    setColour (juce::ListBox::backgroundColourId, getPaletteColour (10));
    setColour (juce::ListBox::outlineColourId, juce::Colour (0xb2808080));
    setColour (juce::ListBox::textColourId, juce::Colour (0xff000000));
    setColour (juce::Slider::thumbColourId, juce::Colour (0xff8888aa));
    setColour (juce::Slider::trackColourId, getPaletteColour (4));
    setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffffd700));
    setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0x66000000));
    // Text, background and outline of a slider's value box have zero alpha, so the value stays
    // hidden on a slider that does not set its own colours.
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::textBoxHighlightColourId, getPaletteColour (13));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xff000000));
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xff444444));
    setColour (juce::TooltipWindow::textColourId, juce::Colour (0xffeeeeee));
    setColour (juce::TooltipWindow::outlineColourId, juce::Colour (0x00000000));
    setColour (juce::LassoComponent<int>::lassoFillColourId, juce::Colour (0x66dddddd));
    setColour (juce::LassoComponent<int>::lassoOutlineColourId, juce::Colour (0x99111111));
    setColour (juce::KeyMappingEditorComponent::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::KeyMappingEditorComponent::textColourId, juce::Colour (0xff000000));
    setColour (juce::FileSearchPathListComponent::backgroundColourId, juce::Colour (0xffffffff));
    setColour (juce::FileChooserDialogBox::titleTextColourId, juce::Colour (0xff000000));
    setColour (juce::DrawableButton::textColourId, juce::Colour (0xff000000));
    setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (0x00000000));
    setColour (juce::DrawableButton::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::AlertWindow::backgroundColourId, getPaletteColour (18));
    setColour (juce::AlertWindow::textColourId, text);
    setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xff999999));
    setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xff009900));
    setColour (juce::PopupMenu::backgroundColourId, getPaletteColour (10));
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::PopupMenu::highlightedTextColourId, getPaletteColour (10));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, getPaletteColour (14));
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xff000000));

    setUsingNativeAlertWindows (true);
}

TalmirLookAndFeel::~TalmirLookAndFeel() = default;

//==============================================================================
void TalmirLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                    int, int, const juce::Image*, bool)
{
    if (w * h == 0)
        return;

    // The ID decides what goes on the bar: the window's name, the logo or, for an ID not tested
    // below, nothing but the background.
    const auto id = window.getComponentID();

    g.setColour (id == "ShowDetailsWindow" ? juce::Colour (0xff000000) : getPaletteColour (49));
    g.fillRect (0, 0, w, h);

    if (id == "SettingsWindow" || id == "ShowDetailsWindow")
    {
        g.setColour (juce::Colour (0xffffffff));
        g.setFont (getUIFontForPointHeight (16.0f, 0));
        // The rectangle keeps the full bar height but starts at -2, so the centred name sits two
        // pixels above the middle. A name too long for the bar ends in an ellipsis.
        g.drawText (window.getName(), juce::Rectangle<int> (0, -2, w, h), juce::Justification::centred, true);
    }
    else if (id == "MainWindow")
    {
        // Parsed on first use and kept for later paints. If parsing fails the pointer stays null,
        // the bar is drawn without a logo and the next paint tries again.
        if (productLogo == nullptr)
            productLogo = makeDrawable (MixoraResources::ProductLogo_svg, MixoraResources::ProductLogo_svgSize);

        if (productLogo != nullptr)
            productLogo->drawWithin (g, juce::Rectangle<int> ((w - 117) / 2, (h - 14) / 2, 117, 14).toFloat(),
                                     juce::RectanglePlacement::centred, 1.0f);
    }
}

// The window that asks takes ownership of the button. A maximise request gets null, so such a
// window has no maximise button and the positioning code has to accept null pointers.
juce::Button* TalmirLookAndFeel::createDocumentWindowButton (int buttonType)
{
    if (buttonType == juce::DocumentWindow::closeButton)
        return new CloseButton();

    if (buttonType == juce::DocumentWindow::minimiseButton)
        return new MinimiseButton();

    return nullptr;
}

// Places 14-pixel buttons at the right end, with the same margin beside the close button as above
// it. For x = 0, y = 0, w = 400, h = 28 the margin is 7, close goes to x = 379 and minimise to x =
// 362, which leaves 3 pixels between them. The request for buttons on the left is ignored.
void TalmirLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow&, int x, int y, int w, int h,
                                                       juce::Button* minimise, juce::Button* maximise,
                                                       juce::Button* close, bool)
{
    // A positive y is taken off the height so that the buttons centre in what remains: y = 4 and h
    // = 28 leave 24, giving a margin of 5 and a top of 9. A negative y does not enlarge the bar.
    const auto barHeight = juce::jmin (h - y, h);
    const auto margin = (barHeight - 14) / 2;
    const auto top = margin + y;
    const auto closeLeft = x + w - 14 - margin;

    if (close != nullptr)
        close->setBounds (closeLeft, top, 14, 14);

    // Measured from the close button's place even when there is no close button, so minimise does
    // not move to the edge.
    if (minimise != nullptr)
        minimise->setBounds (closeLeft - 17, top, 14, 14);

    if (maximise != nullptr)
        maximise->setBounds (0, top, 14, 14);
}

// Covers the whole window area, not just the border, with black at alpha 3 of 255, which is barely
// visible. The border sizes are not used.
void TalmirLookAndFeel::drawResizableFrame (juce::Graphics& g, int w, int h, const juce::BorderSize<int>&)
{
    g.setColour (juce::Colour (0x03000000));
    g.fillRect (0, 0, w, h);
}

//==============================================================================
void TalmirLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour,
                                              bool, bool down)
{
    // The half opacity of a disabled button replaces the colour's own alpha instead of multiplying
    // it: a colour at 0.2 is drawn at 0.5 once the button is disabled.
    const auto alpha = button.isEnabled() ? colour.getFloatAlpha() : 0.5f;
    const auto id = button.getComponentID();
    auto area = button.getLocalBounds();

    // The outline is a grey rounded shape painted first, with the fill then laid one pixel inside
    // it. A translucent fill, as on a disabled button, therefore lets the grey show through.
    if (id == "Outlined")
    {
        g.setColour (juce::Colour (0xffaaaaaa));
        g.fillRoundedRectangle (area.toFloat(), 4.0f);
        area = { 1, 1, juce::jmax (0, area.getWidth() - 2), juce::jmax (0, area.getHeight() - 2) };
    }

    // Darkening leaves alpha alone, so withAlpha sets the final opacity for the pressed and the
    // released state alike.
    const auto fill = (down ? colour.darker (0.1f) : colour).withAlpha (alpha);
    g.setColour (fill);
    g.fillRoundedRectangle (area.toFloat(), id == "SessionEditButton" ? 8.0f : 4.0f);
}

// The mouse being down picks the text colour, not the toggle state: textColourOffId while pressed,
// textColourOnId otherwise. A button that needs one constant text colour must set both IDs.
void TalmirLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    auto colour = button.findColour (down ? juce::TextButton::textColourOffId : juce::TextButton::textColourOnId);
    if (! button.isEnabled())
        colour = colour.withAlpha ((juce::uint8) 0x80);

    // Text height follows the button height with a floor of 15: a height of 26 gives 13 and so 15,
    // a height of 40 gives 20, or 16.8 with the smaller ratio.
    const auto ratio = button.getComponentID() == "SessionEditButton" ? 0.42f : 0.5f;

    g.setColour (colour);
    g.setFont (getUIFont (juce::jmax (15.0f, (float) button.getHeight() * ratio), 1));
    // One line and a minimum horizontal scale of 1 mean that a long caption is cut with an
    // ellipsis, not squeezed.
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1, 1.0f);
}

void TalmirLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();

    // The box is a square two pixels smaller than the button's height. Drawing it is left to the
    // inherited drawTickBox, which is told the enabled state and handles its own dimming.
    drawTickBox (g, button, 1.0f, 1.0f, (float) (h - 2), (float) (h - 2), button.getToggleState(),
                 button.isEnabled(), highlighted, down);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (getUIFontForPointHeight (14.0f, 0));

    // Has to come after setColour, which would reset the opacity. It affects the caption, since
    // the tick box is already painted.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    // Leaves a gap after the box: at height 24 the box ends at x = 23 and the text starts at 32.
    // In a button 200 wide that leaves 166 pixels for text, with 2 free at the right.
    const auto textX = roundHalfAway ((float) h - 2.0f) + 10;
    g.drawFittedText (button.getButtonText(), juce::Rectangle<int> (textX, 0, juce::jmax (0, w - textX - 2), h),
                      juce::Justification::centredLeft, 10);
}

//==============================================================================
void TalmirLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int w, int h, juce::TextEditor& editor)
{
    // The table's default has zero alpha, so an editor shows this rounded background once it has
    // been given a colour of its own.
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 8.0f);
}

juce::CaretComponent* TalmirLookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    return new juce::CaretComponent (keyFocusOwner);
}

void TalmirLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // "ignoreEnablement" keeps a disabled label at full strength. A component has a single ID, so
    // a label cannot combine this with "forceOutline".
    const auto alpha = label.isEnabled() || label.getComponentID() == "ignoreEnablement" ? 1.0f : 0.5f;
    const auto editing = label.isBeingEdited();
    const auto w = label.getWidth();
    const auto h = label.getHeight();

    auto background = label.findColour (juce::Label::backgroundColourId);
    // Darkening keeps the alpha, so a transparent background remains transparent during editing
    // and is still skipped below.
    if (editing)
        background = background.darker (0.05f);

    // The test is needed because withAlpha replaces the alpha: transparent black would otherwise
    // be filled as opaque black.
    if (! background.isTransparent())
        g.fillAll (background.withAlpha (alpha));

    if (editing || label.getComponentID() == "forceOutline")
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
        g.drawRect (0, 0, w, h, 1);
    }

    const auto textColour = label.findColour (juce::Label::textColourId);

    // While the label is being edited its text editor shows the text, and drawing it here as well
    // would double it. The transparency test guards against withAlpha making hidden text visible.
    if (! editing && ! textColour.isTransparent())
    {
        // The left border is used on both sides: a label 100 wide with a left border of 5 has 90
        // pixels for text. The other borders have no effect here.
        const auto border = label.getBorderSize().getLeft();
        g.setColour (textColour.withAlpha (alpha));
        g.setFont (getLabelFont (label));
        g.drawText (label.getText(), juce::Rectangle<int> (border, 0, juce::jmax (0, w - 2 * border), h),
                    label.getJustificationType(), true);
    }
}

void TalmirLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>&,
                                    const juce::Rectangle<float>& body)
{
    // Fills just the body rectangle. The tip position is ignored, so a bubble has no pointer
    // towards its target.
    g.setColour (juce::Colour (0xff535353));
    g.fillRect (body);
}

//==============================================================================
void TalmirLookAndFeel::drawComboBox (juce::Graphics& g, int w, int h, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto alpha = alphaFor (box);
    auto area = juce::Rectangle<int> (0, 0, w, h);
    const auto outline = box.findColour (juce::ComboBox::outlineColourId);

    // Same layering as an outlined button: the outline colour fills the full shape and the
    // background covers it one pixel further in. With a transparent outline the background takes
    // the full size instead.
    if (! outline.isTransparent())
    {
        g.setColour (outline);
        g.fillRoundedRectangle (area.toFloat(), 3.0f);
        area = { 1, 1, juce::jmax (0, w - 2), juce::jmax (0, h - 2) };
    }

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId).withAlpha (alpha));
    g.fillRoundedRectangle (area.toFloat(), 3.0f);

    // The direction follows the popup: up while it is open, down otherwise. A drawing that failed
    // to load leaves the box without an arrow but otherwise complete.
    auto* arrow = box.isPopupActive() ? upArrow.get() : downArrow.get();
    if (arrow == nullptr)
        return;

    // Skips 10 pixels at the right and centres the 10 by 6 arrow in the next 10. An outlined box
    // of 120 by 28 has an inner area from x = 1 to 119, so the arrow covers x = 99 to 109 with its
    // top at y = 11.
    auto rest = area;
    rest.removeFromRight (juce::jmin (10, rest.getWidth()));
    const auto column = rest.removeFromRight (juce::jmin (10, rest.getWidth()));
    const juce::Rectangle<int> arrowBox (column.getX() + (column.getWidth() - 10) / 2,
                                         area.getY() + (area.getHeight() - 6) / 2, 10, 6);

    arrow->drawWithin (g, arrowBox.toFloat(), juce::RectanglePlacement::centred, alpha);
}

void TalmirLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Keeps the text clear of the arrow: a box of 120 by 28 gets a label 95 wide, ending at x =
    // 96, while the arrow starts at 99. Changing either position means checking the other.
    label.setBounds (1, 1, box.getWidth() - box.getHeight() + 3, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

juce::Font TalmirLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    if (box.getComponentID() == "SettingsCombo")
        return getUIFont (19.0f, 0);

    // Scales with the box, so a height of 28 gives a font height of 21; "SettingsCombo" boxes keep
    // 19 whatever their height.
    return getUIFont (0.75f * (float) box.getHeight(), 0);
}

juce::PopupMenu::Options TalmirLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // The list is at least as wide as the box, stays in one column and opens with the current
    // choice in view. An ID of 0, meaning no selection, asks for no particular row.
    return juce::PopupMenu::Options().withTargetComponent (&box)
                                     .withItemThatMustBeVisible (box.getSelectedId())
                                     .withInitiallySelectedItem (box.getSelectedId())
                                     .withMinimumWidth (box.getWidth())
                                     .withMaximumNumColumns (1)
                                     .withStandardItemHeight (label.getHeight());
}

//==============================================================================
void TalmirLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

juce::Font TalmirLookAndFeel::getPopupMenuFont()
{
    return getUIFont (17.0f, 0);
}

// Reports the size that drawPopupMenuItem is later given to paint in, so both must use
// getPopupMenuFont. The standard item height passed in is not used.
void TalmirLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int,
                                                   int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 3;
        return;
    }

    // The width is rounded up so that the last letter is not cut, and the extra 40 pixels make
    // room for the icon or tick column, insets and submenu arrow: text 100.2 wide gives 141.
    idealWidth = (int) std::ceil (getPopupMenuFont().getStringWidthFloat (text)) + 40;
    idealHeight = 26;
}

void TalmirLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        // Finds the middle row for the one-pixel line: a separator 3 high gives 1.5 - 0.5 = 1,
        // leaving one pixel above and one below. The line is drawn at alpha 76 of 255, about 30
        // percent of full opacity.
        const auto offset = juce::jmin (roundHalfAway ((float) area.getHeight() * 0.5f - 0.5f), area.getHeight());
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x4c));
        g.fillRect (area.getX(), area.getY() + offset, area.getWidth(), 1);
        return;
    }

    const auto textColour = textColourToUse == nullptr ? findColour (juce::PopupMenu::textColourId) : *textColourToUse;
    auto r = area.reduced (1);

    // An inactive item under the pointer is not highlighted. For a highlighted one the theme's
    // text colour replaces any colour the item brought with it.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        // Multiplying keeps an item's own transparency: a colour at 0.8 becomes 0.4 when the item
        // is inactive.
        g.setColour (textColour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // The side inset is a twentieth of the width, at most 5: a row 60 wide loses 3 on each side,
    // one of 200 loses 5.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // Shrinks the font for low rows. A normal row of 26 has 24 left after the inset and allows
    // 18.4, so the 17-point-high font stays; a row of 20 allows about 13.8 and the font is
    // reduced.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // This column is taken off even without an icon or tick, so that plain and ticked items line
    // up. In a normal row it is 18 pixels wide.
    const auto iconArea = r.removeFromLeft (roundHalfAway (maxFontHeight)).toFloat();

    if (icon != nullptr)
    {
        // An icon is scaled down to fit but never enlarged. It takes the place of a tick, and its
        // extra gap moves the text 9 pixels further right in a normal row.
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (roundHalfAway (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        // The tick is a 6-pixel dot in the text colour set above, so it follows highlighting and
        // dimming.
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (iconArea.getCentre()));
    }

    if (hasSubMenu)
    {
        // The arrow's size comes from the menu font before any shrinking. Its strip is cut from
        // the right of the row so that the text drawn afterwards ends before it.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();

        juce::Path path;
        path.startNewSubPath (x, halfH - arrowH * 0.5f);
        path.lineTo (x + arrowH * 0.6f, halfH);
        path.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (path, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.drawText (text, r, juce::Justification::centredLeft, true);

    if (shortcutKeyText.isNotEmpty())
    {
        // Shortcut text uses a copy at three quarters of the height, 12.75 for a 17-high font, and
        // is slightly narrowed. It is aligned right in the same rectangle as the item's text.
        auto shortcutFont = font;
        shortcutFont.setHeight (shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void TalmirLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int w, int h, bool, juce::MenuBarComponent& menuBar)
{
    const auto colour = menuBar.findColour (juce::TextButton::buttonColourId);
    juce::Rectangle<int> r (w, h);

    // The two edge lines are cut off the rectangle as they are drawn, so the later fill covers
    // what lies between them. A bar one pixel high consists of the top line alone.
    g.setColour (colour.contrasting (0.15f));
    g.fillRect (r.removeFromTop (juce::jmin (h, 1)));
    g.fillRect (r.removeFromBottom (juce::jmin (r.getHeight(), 1)));

    g.setColour (colour);
    g.fillRect (r);
}

void TalmirLookAndFeel::drawMenuBarItem (juce::Graphics& g, int w, int h, int itemIndex, const juce::String& itemText,
                                         bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar,
                                         juce::MenuBarComponent& menuBar)
{
    juce::LookAndFeel_V4::drawMenuBarItem (g, w, h, itemIndex, itemText, isMouseOverItem, isMenuOpen,
                                           isMouseOverBar, menuBar);
}

//==============================================================================
juce::AlertWindow* TalmirLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                         const juce::String& button1, const juce::String& button2,
                                                         const juce::String& button3, juce::MessageBoxIconType iconType,
                                                         int numButtons, juce::Component* associatedComponent)
{
    // The caller owns the returned window. The number given to each button is the result of
    // choosing it, and 0 goes to a single button, to the first of two and to the last of three.
    // Code that handles the answer depends on this numbering.
    auto* alert = new juce::AlertWindow (title, message, iconType, associatedComponent);
    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    const juce::KeyPress returnKey (juce::KeyPress::returnKey);

    if (numButtons == 1)
    {
        alert->addButton (button1, 0, escape, returnKey);
    }
    else if (numButtons == 2)
    {
        // The dismissing button comes first.
        alert->addButton (button1, 0, escape);
        alert->addButton (button2, 1, returnKey);
    }
    else if (numButtons == 3)
    {
        // With three buttons the first letter of each of the first two labels, in lower case,
        // becomes its shortcut.
        const juce::KeyPress key1 ((int) juce::CharacterFunctions::toLowerCase (button1[0]), 0, 0);
        juce::KeyPress key2 ((int) juce::CharacterFunctions::toLowerCase (button2[0]), 0, 0);

        // Two labels with the same initial, such as "Save" and "Skip", would compete for one key.
        // The first keeps it and the second gets an empty key press, so it has no shortcut.
        if (key1 == key2)
            key2 = juce::KeyPress();

        alert->addButton (button1, 1, key1);
        alert->addButton (button2, 2, key2);
        alert->addButton (button3, 0, escape);
    }

    return alert;
}

void TalmirLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                      juce::TextLayout& textLayout)
{
    const auto w = alert.getWidth();
    const auto h = alert.getHeight();

    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRect (0, 0, w, h);

    // The icon grows with the window up to 130: a height of 90 gives 110. With extra components or
    // more than two buttons it is also limited by the text: a text area 40 high allows no more
    // than 90.
    auto iconSize = juce::jmin (h + 20, 130);
    if (alert.containsAnyExtraComponents() || alert.getNumButtons() > 2)
        iconSize = juce::jmin (iconSize, textArea.getHeight() + 50);

    // A tenth of the icon lies outside the top left corner: at size 130 it starts at -13 and
    // reaches 117, so its edges are cut off by the window.
    const juce::Rectangle<int> iconRect (-iconSize / 10, -iconSize / 10, iconSize, iconSize);
    auto textStart = 0;

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        juce::Path icon;
        char character;
        juce::uint32 colour;

        if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
        {
            character = '!';
            const auto r = iconRect.toFloat();
            icon.addTriangle (r.getX() + r.getWidth() * 0.5f, r.getY(), r.getRight(), r.getBottom(), r.getX(), r.getBottom());
            // Rounding is done before the character is added, so that the corners of the character
            // itself stay sharp.
            icon = icon.createPathWithRoundedCorners (5.0f);
            colour = 0x66ff2a00;
        }
        else
        {
            character = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            icon.addEllipse (iconRect.toFloat());
            colour = 0x6600b0b9;
        }

        juce::GlyphArrangement glyphs;
        glyphs.addFittedText ({ (float) iconRect.getHeight() * 0.9f, juce::Font::bold },
                              juce::String::charToString ((juce::juce_wchar) (juce::uint8) character),
                              (float) iconRect.getX(), (float) iconRect.getY(),
                              (float) iconRect.getWidth(), (float) iconRect.getHeight(),
                              juce::Justification::centred, false);
        // Appends the character's outline to the shape already in the path. Both must be in one
        // path for the even-odd rule below to leave a hole where they overlap.
        glyphs.createPath (icon);

        icon.setUsingNonZeroWinding (false);   // the character is cut out of the shape
        g.setColour (juce::Colour (colour));
        g.fillPath (icon);

        textStart = 80;
    }

    // The text comes last because it can overlap the icon: the text box starts at x = 80 while a
    // full-sized icon reaches 117. The icon's alpha of 102 out of 255 keeps it faint behind the
    // words.
    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, juce::Rectangle<int> (textStart, 30, w, h - getAlertWindowButtonHeight() - 20).toFloat());
}

juce::Array<int> TalmirLookAndFeel::getWidthsForTextButtons (juce::AlertWindow&, const juce::Array<juce::TextButton*>& buttons)
{
    juce::Array<int> widths;

    // Also colours the buttons, using this layout callback as the point where an alert's buttons
    // are at hand. They are recognised by their translated captions, so a caption must come from
    // the same translation key to match. Buttons without a match keep their colours.
    for (auto* button : buttons)
    {
        const auto text = button->getButtonText();
        std::optional<juce::Colour> colour;

        if (text == juce::translate ("DELETE") || text == juce::translate ("CLEAR"))
            colour = juce::Colour (0xffc82a1d);
        else if (text == juce::translate ("LANGUAGE_RESTART_NOW") || text == juce::translate ("SOUNDPAD_REPLACE")
                 || text == juce::translate ("Continue"))
            colour = juce::Colour (0xff3d8ae4);

        if (colour.has_value())
        {
            // Both background IDs get the same colour, so the toggle state makes no difference.
            // Both text IDs are set because drawButtonText switches between them on a press.
            button->setColour (juce::TextButton::buttonColourId, *colour);
            button->setColour (juce::TextButton::buttonOnColourId, *colour);
            button->setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffffff));
            button->setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffffff));
        }

        // One entry per button, in the order given; the width is fixed and does not depend on the
        // caption.
        widths.add (112);
    }

    return widths;
}

int TalmirLookAndFeel::getAlertWindowButtonHeight()
{
    // drawAlertBox also subtracts this height when it works out the room for the message, so a
    // change here shortens or lengthens the text area too.
    return 26;
}

juce::Font TalmirLookAndFeel::getAlertWindowTitleFont()
{
    return getUIFont (18.0f, 1);
}

juce::Font TalmirLookAndFeel::getAlertWindowMessageFont()
{
    return getUIFont (18.0f, 0);
}

juce::Font TalmirLookAndFeel::getAlertWindowFont()
{
    return getUIFont (18.0f, 0);
}

//==============================================================================
juce::Rectangle<int> TalmirLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                          juce::Rectangle<int> parentArea)
{
    // The colour has no influence on the measurement. The padding turns a layout of 120 by 20 into
    // a window of 150 by 35.
    const auto layout = layoutTooltip (tipText, juce::Colour (0xffd9d9d9));
    const auto w = (int) (layout.getWidth() + 30.0f);
    const auto h = (int) (layout.getHeight() + 15.0f);

    // In the left half of the area the tip is centred on the pointer, in the right half it goes
    // wholly to the left. With an area 1000 wide from 0 and a tip 150 wide, a pointer at 300 gives
    // x = 225 and one at 800 gives 638.
    const auto x = screenPos.x > parentArea.getX() + parentArea.getWidth() / 2 ? screenPos.x - w - 12
                                                                              : screenPos.x - w / 2;

    // The tip's lower edge is 20 pixels above the pointer. Near an edge the rectangle is moved
    // back into the area, so at the top it can end up closer to the pointer or over it.
    return juce::Rectangle<int> (x, screenPos.y - h - 20, w, h).constrainedWithin (parentArea);
}

void TalmirLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int w, int h)
{
    // Background and text colours are fixed here, so the TooltipWindow entries in the colour table
    // do not change this drawing.
    g.fillAll (juce::Colour (0xff535353));

    const auto layout = layoutTooltip (text, juce::Colour (0xffd9d9d9));
    layout.draw (g, juce::Rectangle<float> (4.0f, 0.0f, (float) juce::jmax (w - 8, 0), (float) juce::jmax (h, 0)));
}

//==============================================================================
void TalmirLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                                  juce::Image& cachedImage)
{
    // The blurred shadow is costly, so it is rendered once into the image the caller keeps and
    // reused while that image is not null. After a change of path or size the image must be
    // cleared, or the old shadow is drawn.
    if (cachedImage.isNull())
    {
        cachedImage = juce::Image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        juce::Graphics imageGraphics (cachedImage);
        juce::DropShadow (juce::Colour (0x40000000), 40, {}).drawForPath (imageGraphics, path);
    }

    // Image drawing uses the current opacity, so an opaque colour is set first to show the shadow
    // at its full strength.
    g.setColour (juce::Colours::black);
    g.drawImageAt (cachedImage, 0, 0);

    const auto id = box.getComponentID();
    const auto bounds = path.getBounds();

    if (id == "NewMicPopover")
    {
        g.setColour (juce::Colour (0xffaf9763));
        g.fillPath (path);
    }
    else if (id == "NoOutlinePopover" || id == "SoundPadsPopover")
    {
        g.setColour (id == "NoOutlinePopover" ? juce::Colour (0xff171717) : juce::Colour (0xff282828));
        // The visible shape is smaller than the path, and since proportions are kept the gap can
        // differ by side: a path of 200 by 100 has 191 by 91 to fit into, scales by 0.91 and
        // becomes 182 by 91, centred.
        fillScaledPath (g, path, { bounds.getX() + 4.5f, bounds.getY() + 4.5f, bounds.getWidth() - 9.0f, bounds.getHeight() - 9.0f });
    }
    else if (id == "ColourPickerPopover")
    {
        g.setColour (juce::Colour (0xff282828));
        g.fillPath (path);
    }
    else
    {
        // Three layers make a thin rim: an opaque base, a half-transparent tint over it, and the
        // inner colour fitted half a pixel inside. The opaque base keeps the shadow from showing
        // through the tint.
        g.setColour (juce::Colour (0xff282828));
        g.fillPath (path);
        g.setColour (getPaletteColour (7).withAlpha (0.5f));
        g.fillPath (path);
        g.setColour (getPaletteColour (18));
        fillScaledPath (g, path, bounds.reduced (0.5f));
    }
}

void TalmirLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int w, int h,
                                       bool isVertical, int thumbStart, int thumbSize, bool, bool)
{
    g.setColour (bar.findColour (juce::ScrollBar::backgroundColourId));
    g.fillRoundedRectangle (juce::Rectangle<int> (x, y, w, h).toFloat(), 3.0f);

    // The thumb sits one pixel inside the track on each side: in a vertical bar 10 wide, a thumb
    // at 40 with size 60 is drawn from 41, 8 wide and 58 long. Hover and press do not change its
    // look.
    const auto thumb = isVertical ? juce::Rectangle<int> (x + 1, thumbStart + 1, w - 2, thumbSize - 2)
                                  : juce::Rectangle<int> (thumbStart + 1, y + 1, thumbSize - 2, h - 2);

    g.setColour (bar.findColour (juce::ScrollBar::thumbColourId));
    g.fillRoundedRectangle (thumb.toFloat(), 3.0f);
}
