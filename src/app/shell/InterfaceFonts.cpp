/*
 * Builds each family name from language and weight, makes fonts from it for the current
 * uiLanguage, and checks those same names against the installed typefaces, so both sides use one
 * spelling.
 */
#include "InterfaceFonts.h"
#include "Localisation.h"

juce::String getUIFontFamilyName (int style, const juce::String& language)
{
    juce::String name ("TALMIR Noto Sans ");
    name << (language == "hi" ? "Hindi " : "CJK SC ");

    if (style == 0)
        name << "R";
    else if (style == 1)
        name << "B";

    return name;
}

juce::Font getUIFont (float height, int style)
{
    return juce::Font (getUIFontFamilyName (style, uiLanguage), "Regular", height);
}

juce::Font getUIFontForPointHeight (float pointHeight, int style)
{
    // The height of 1.0f is a placeholder that withPointHeight replaces; family and style carry
    // over.
    return getUIFont (1.0f, style).withPointHeight (pointHeight);
}

juce::StringArray getRequiredFontNames()
{
    return { getUIFontFamilyName (0, "hi"), getUIFontFamilyName (1, "hi"),
             getUIFontFamilyName (0, "en"), getUIFontFamilyName (1, "en") };
}

bool areRequiredFontsInstalled()
{
    const auto installed = juce::Font::findAllTypefaceNames();

    for (const auto& name : getRequiredFontNames())
        if (! installed.contains (name))
            return false;

    return true;
}
