// Prints the palette (ids -1..53) and the look-and-feel's colours by JUCE colour-id name, one per line:
// "palette<TAB>id<TAB>0xAARRGGBB", "colour<TAB>Class::nameId<TAB>0xAARRGGBB" and the colour picker's
// default colours, left to right, as "picker<TAB>-<TAB>0xAARRGGBB".
#include <ui/widgets/ColourPicker.h>
#include <ui/widgets/Palette.h>
#include <ui/widgets/TalmirLookAndFeel.h>

#include <juce_gui_extra/juce_gui_extra.h>

#include <iostream>
#include <utility>

namespace
{
// Widening to 64 bits keeps the unsigned ARGB value from being read as negative. toHexString()
// drops leading zeros, so the padding restores eight digits: a fully transparent black prints as
// 0x00000000 and not as 0x0.
juce::String hex (juce::Colour c)
{
    return "0x" + juce::String::toHexString ((juce::int64) c.getARGB()).paddedLeft ('0', 8);
}
} // namespace

// Runs straight through three sections and writes to standard output. It compares nothing itself,
// and the order of the lines is fixed by the loops and the table, so two runs can be compared line
// by line.
int main()
{
    // Sets up JUCE's GUI side for the rest of main(). Being declared first it is destroyed last,
    // after the look-and-feel.
    juce::ScopedJuceInitialiser_GUI juce;

    // Both ends are included, which gives 55 lines, starting with the one for id -1.
    for (int id = -1; id <= 53; ++id)
        std::cout << "palette\t" << id << "\t" << hex (getPaletteColour (id)) << "\n";

    // The look-and-feel is built from this property, so it is declared first and is still there
    // when the look-and-feel is destroyed.
    LocalProperty<juce::String> language { "en" };
    TalmirLookAndFeel lf (language);

// Makes the printed name and the id from the same two words, so they cannot drift apart:
// TextButton and buttonColourId become "TextButton::buttonColourId" and
// juce::TextButton::buttonColourId.
#define MIXORA_COLOUR_ID(klass, name) std::pair<const char*, int> { #klass "::" #name, juce::klass::name }
    // JUCE colour ids are plain enum numbers with no name at run time, so the names have to be
    // listed here; an id missing from the table is not printed. The table's order is the order of
    // the output. The two LassoComponent rows are written out because that class is a template,
    // and the macro would put its <int> into the printed name.
    const std::pair<const char*, int> ids[] = {
        MIXORA_COLOUR_ID (TextButton, buttonColourId), MIXORA_COLOUR_ID (TextButton, buttonOnColourId),
        MIXORA_COLOUR_ID (TextButton, textColourOnId), MIXORA_COLOUR_ID (TextButton, textColourOffId),
        MIXORA_COLOUR_ID (ToggleButton, textColourId), MIXORA_COLOUR_ID (TextEditor, backgroundColourId),
        MIXORA_COLOUR_ID (TextEditor, textColourId), MIXORA_COLOUR_ID (TextEditor, highlightColourId),
        MIXORA_COLOUR_ID (TextEditor, highlightedTextColourId), MIXORA_COLOUR_ID (TextEditor, outlineColourId),
        MIXORA_COLOUR_ID (TextEditor, focusedOutlineColourId), MIXORA_COLOUR_ID (TextEditor, shadowColourId),
        MIXORA_COLOUR_ID (CaretComponent, caretColourId), MIXORA_COLOUR_ID (Label, backgroundColourId),
        MIXORA_COLOUR_ID (Label, textColourId), MIXORA_COLOUR_ID (Label, outlineColourId),
        MIXORA_COLOUR_ID (Label, backgroundWhenEditingColourId), MIXORA_COLOUR_ID (Label, textWhenEditingColourId),
        MIXORA_COLOUR_ID (Label, outlineWhenEditingColourId), MIXORA_COLOUR_ID (ScrollBar, backgroundColourId),
        MIXORA_COLOUR_ID (ScrollBar, thumbColourId), MIXORA_COLOUR_ID (ComboBox, textColourId),
        MIXORA_COLOUR_ID (ComboBox, backgroundColourId), MIXORA_COLOUR_ID (ComboBox, arrowColourId),
        MIXORA_COLOUR_ID (ComboBox, outlineColourId), MIXORA_COLOUR_ID (ListBox, backgroundColourId),
        MIXORA_COLOUR_ID (ListBox, outlineColourId), MIXORA_COLOUR_ID (ListBox, textColourId),
        MIXORA_COLOUR_ID (Slider, thumbColourId), MIXORA_COLOUR_ID (Slider, trackColourId),
        MIXORA_COLOUR_ID (Slider, rotarySliderFillColourId), MIXORA_COLOUR_ID (Slider, rotarySliderOutlineColourId),
        MIXORA_COLOUR_ID (Slider, textBoxTextColourId), MIXORA_COLOUR_ID (Slider, textBoxBackgroundColourId),
        MIXORA_COLOUR_ID (Slider, textBoxHighlightColourId), MIXORA_COLOUR_ID (Slider, textBoxOutlineColourId),
        MIXORA_COLOUR_ID (ResizableWindow, backgroundColourId), MIXORA_COLOUR_ID (TooltipWindow, backgroundColourId),
        MIXORA_COLOUR_ID (TooltipWindow, textColourId), MIXORA_COLOUR_ID (TooltipWindow, outlineColourId),
        { "LassoComponent::lassoFillColourId", juce::LassoComponent<int>::lassoFillColourId },
        { "LassoComponent::lassoOutlineColourId", juce::LassoComponent<int>::lassoOutlineColourId },
        MIXORA_COLOUR_ID (KeyMappingEditorComponent, backgroundColourId),
        MIXORA_COLOUR_ID (KeyMappingEditorComponent, textColourId),
        MIXORA_COLOUR_ID (FileSearchPathListComponent, backgroundColourId),
        MIXORA_COLOUR_ID (FileChooserDialogBox, titleTextColourId), MIXORA_COLOUR_ID (DrawableButton, textColourId),
        MIXORA_COLOUR_ID (DrawableButton, backgroundOnColourId), MIXORA_COLOUR_ID (DrawableButton, backgroundColourId),
        MIXORA_COLOUR_ID (AlertWindow, backgroundColourId), MIXORA_COLOUR_ID (AlertWindow, textColourId),
        MIXORA_COLOUR_ID (ProgressBar, backgroundColourId), MIXORA_COLOUR_ID (ProgressBar, foregroundColourId),
        MIXORA_COLOUR_ID (PopupMenu, backgroundColourId), MIXORA_COLOUR_ID (PopupMenu, textColourId),
        MIXORA_COLOUR_ID (PopupMenu, highlightedTextColourId), MIXORA_COLOUR_ID (PopupMenu, highlightedBackgroundColourId),
        MIXORA_COLOUR_ID (PopupMenu, headerTextColourId),
    };
#undef MIXORA_COLOUR_ID

    // Asks first whether the colour was set: for an id it does not know, JUCE's findColour()
    // asserts in debug builds and returns black, which would look like a real entry. Such an id
    // prints "unset" in the third field, where a reader of the output might expect a hex number.
    for (const auto& [name, id] : ids)
        std::cout << "colour\t" << name << "\t" << (lf.isColourSpecified (id) ? hex (lf.findColour (id)) : juce::String ("unset")) << "\n";

    // These colours have no id, so a dash holds the second field and the lines still split into
    // three. A colour's place in the picker is given by its line order alone.
    for (const auto& c : ColourPicker::defaultColours())
        std::cout << "picker\t-\t" << hex (c) << "\n";

    return 0;
}
