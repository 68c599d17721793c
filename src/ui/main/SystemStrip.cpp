/*
 * Switches a strip between its ordinary face and an input view laid over it. The inherited
 * selected property drives this: one slot moves the mixer's meter source, the panels' active flags
 * and the overlay's visibility together. The row's tick then feeds the input meter only while the
 * strip is selected.
 */
#include "SystemStrip.h"

#include "SourceTypeIcon.h"

namespace
{
std::unique_ptr<juce::Drawable> blackened (std::unique_ptr<juce::Drawable> drawable)
{
    // A null drawable passes through untouched.
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colour (0xffffffff), juce::Colour (0xff000000));
    return drawable;
}
} // namespace

SystemStrip::SystemStrip (MixoraSession::Channel& channelToShow, MeterLevels levels, Mixer& mixerToUse, MultiTrackRecorder& recorderToUse,
                          MixoraSession& sessionToUse, int type)
    : Strip (channelToShow, levels, mixerToUse, recorderToUse, sessionToUse, type, nullptr),
      inputMeterPanel (channelToShow, levels, juce::Colour (detailsColour)),
      inputLevelPanel (channelToShow, juce::Colour (detailsColour), juce::Colour (0xff3f4245))
{
    setIcon (blackened (getSourceTypeIcon (type)));

    // The panel fills its whole area: what it covers is not painted.
    detailsPanel.setOpaque (true);
    addChildComponent (detailsPanel);
    detailsPanel.addAndMakeVisible (inputMeterPanel);
    detailsPanel.addAndMakeVisible (inputLevelPanel);

    selectedConnection = selected.changed.connect ([this] (bool s) { onSelectedChanged (s); });
    // Run once by hand so that meter source, flags and visibility agree with the selection before
    // the first change arrives.
    onSelectedChanged (selected.get());
}

SystemStrip::~SystemStrip()
{
    // Released first, so that no late change reaches panels that are being destroyed.
    selectedConnection.disconnect();
    // The channel's meter goes back to its send when the strip goes while its details are shown.
    if (selected.get())
        mixer.setMeterSource (static_cast<MixerChannelTypeMixora> (channelType), 1);
}

void SystemStrip::onSelectedChanged (bool isSelected)
{
    mixer.setMeterSource (static_cast<MixerChannelTypeMixora> (channelType), isSelected ? 0 : 1);
    if (inputMeterPanel.active.get() != isSelected)
        inputMeterPanel.active.set (isSelected);
    if (inputLevelPanel.active.get() != isSelected)
        inputLevelPanel.active.set (isSelected);
    detailsPanel.setVisible (isSelected);
}

void SystemStrip::pollLevels()
{
    Strip::pollLevels();
    if (selected.get())
        inputMeterPanel.refreshMeter();
}

void SystemStrip::resized()
{
    Strip::resized();

    const auto w = getWidth(), h = getHeight();
    // A strip shorter than detailsTop gives the panel height 0, not a negative one; at height 400
    // it covers 140 to 400.
    const auto t = juce::jmin (h, detailsTop);
    detailsPanel.setBounds (0, t, w, h - t);
    // Relative to the panel: at width 148, x is 19.
    const auto x = (w - panelWidth) / 2;
    inputMeterPanel.setBounds (x, 0, panelWidth, 15);
    inputLevelPanel.setBounds (x, 15, panelWidth, 70);
}
