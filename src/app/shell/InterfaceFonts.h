#pragma once

#include <juce_graphics/juce_graphics.h>

/** The interface typefaces: one family per script and weight, installed with the program. Hindi uses
    the Devanagari faces, every other language the CJK SC faces; bold is a family of its own and the
    framework's style is always "Regular". Style 0 is regular, 1 bold. */

/** "TALMIR Noto Sans " + "Hindi " (language exactly "hi") or "CJK SC ", + "R" (style 0) or "B"
    (style 1); any other style adds no letter. */
juce::String getUIFontFamilyName (int style, const juce::String& language);

/** The interface font for uiLanguage at a height in pixels. */
juce::Font getUIFont (float height, int style);

/** The interface font for uiLanguage at a height in points. */
juce::Font getUIFontForPointHeight (float pointHeight, int style);

/** The four face names: Hindi regular, Hindi bold, CJK SC regular, CJK SC bold. */
juce::StringArray getRequiredFontNames();

/** True when every required face name is exactly one of the installed typeface names. */
bool areRequiredFontsInstalled();
