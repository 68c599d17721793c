// Prints "installed" or "missing": the program's start-up font check in a process of its own, so a
// test can narrow the framework's font scan (JUCE_FONT_PATH) without touching the installed fonts.

#include <app/shell/InterfaceFonts.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    std::printf ("%s\n", areRequiredFontsInstalled() ? "installed" : "missing");
    return 0;
}
