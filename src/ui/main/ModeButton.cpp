/*
 * Makes a button that stands for one page and shows whether that page is the current one. A click
 * only writes the shared mode; the toggle state follows from the mode's change signal, so buttons
 * sharing the property stay in step.
 */
#include "ModeButton.h"

#include <MixoraResources.h>

namespace
{
std::unique_ptr<juce::Drawable> pageGlyph (UIMode mode)
{
    using namespace MixoraResources;
    if (mode == UIMode::liveMixer)
        return juce::Drawable::createFromImageData (MixerView_svg, static_cast<std::size_t> (MixerView_svgSize));
    return juce::Drawable::createFromImageData (RecordingsView_svg, static_cast<std::size_t> (RecordingsView_svgSize));
}
} // namespace

ModeButton::ModeButton (LocalProperty<UIMode>& modeToUse, UIMode shownMode)
    : CircledButton (pageGlyph (shownMode), { 0, 0 }), mode (shownMode), uiMode (modeToUse)
{
    // Sent without notification, since this only mirrors the mode and is not a click.
    modeConnection = uiMode.changed.connect ([this] (UIMode now) { setToggleState (now == mode, juce::dontSendNotification); });
    setToggleState (uiMode.get() == mode, juce::dontSendNotification);
}

void ModeButton::clicked()
{
    uiMode.set (mode);
}

void ModeButton::enablementChanged()
{
    CircledButton::enablementChanged();
    setAlpha (isEnabled() ? 1.0f : 0.5f);
}
