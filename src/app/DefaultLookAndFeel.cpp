/*
 * Returns a stock LookAndFeel_V4 with native alert windows off, owned by the caller.
 */
#include "DefaultLookAndFeel.h"

std::unique_ptr<juce::LookAndFeel> createDefaultLookAndFeel (const juce::String&)
{
    auto lookAndFeel = std::make_unique<juce::LookAndFeel_V4>();
    lookAndFeel->setUsingNativeAlertWindows (false);
    return lookAndFeel;
}
