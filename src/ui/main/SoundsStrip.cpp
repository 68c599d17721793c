/*
 * Adapts the general strip to the sound pads. Three signals steer it: the strip's own selection
 * shows or hides the hint overlay, the pads' device uid decides on the console label, and the
 * pads' bank lock ends the selection and disables the channel button. The constructor connects
 * them and then applies the uid and the lock by hand; the destructor disconnects them before the
 * members they touch are destroyed.
 */
#include "SoundsStrip.h"

#include <app/shell/InterfaceFonts.h>
#include <devices/session/DeviceKinds.h>

#include <MixoraResources.h>

namespace
{
const juce::Rectangle<int> consoleLabelBounds { 44, 22, 61, 7 };

std::unique_ptr<juce::Drawable> picture (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, static_cast<std::size_t> (size));
}
} // namespace

SoundsStrip::DetailOverlay::DetailOverlay()
{
    setOpaque (true);
    setBufferedToImage (true);
}

void SoundsStrip::DetailOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff262626));
    g.setColour (juce::Colour (0xffbfbfbf));
    g.setFont (getUIFontForPointHeight (14.0f, 0));
    // The box starts above the overlay, so the hint sits 38 pixels above its middle.
    g.drawFittedText (juce::translate ("SOUNDS_STRIP_EDIT_HINT"),
                      juce::Rectangle<int> (10, -28, juce::jmax (getWidth() - 20, 0), juce::jmax (getHeight() - 20, 0)),
                      juce::Justification::centred, 5, 0.0f);
}

SoundsStrip::SoundsStrip (MixoraSession::Channel& channelToShow, MeterLevels levels, Mixer& mixerToUse, MultiTrackRecorder& recorderToUse,
                          MixoraSession& sessionToUse, MixoraSmartPads& pads)
    : Strip (channelToShow, levels, mixerToUse, recorderToUse, sessionToUse, soundsChannelType,
             picture (MixoraResources::SoundsStripIcon_svg, MixoraResources::SoundsStripIcon_svgSize)),
      smartPads (pads),
      consoleLabel (picture (MixoraResources::ConsoleLabel_svg, MixoraResources::ConsoleLabel_svgSize))
{
    // Added after the base class has added its children, so it lies in front of the fader, meter
    // and switches it covers.
    addChildComponent (detailOverlay);
    if (consoleLabel != nullptr)
    {
        consoleLabel->setInterceptsMouseClicks (false, false);
        addChildComponent (*consoleLabel);
        consoleLabel->setBounds (consoleLabelBounds);
    }

    selectedConnection = selected.changed.connect ([this] (bool s) { detailOverlay.setVisible (s); });
    uidConnection = smartPads.sessionUid.changed.connect ([this] (const BaseSessionInfo::UID& uid) { showConsoleLabel (uid); });
    blockedConnection = smartPads.banksLocked.changed.connect ([this] (bool b) { onEditingBlockedChanged (b); });
    showConsoleLabel (smartPads.sessionUid.get());
    onEditingBlockedChanged (smartPads.banksLocked.get());
}

SoundsStrip::~SoundsStrip()
{
    uidConnection.disconnect();
    blockedConnection.disconnect();
    selectedConnection.disconnect();
}

void SoundsStrip::removeFromSession()
{
    session.removeChannel (MixoraSession::soundsUid());
}

void SoundsStrip::showConsoleLabel (const BaseSessionInfo::UID& uid)
{
    if (consoleLabel != nullptr)
        consoleLabel->setVisible (uid.kind == DeviceKind::console);
}

void SoundsStrip::onEditingBlockedChanged (bool blocked)
{
    // The selection is ended first, since a disabled button could no longer be clicked to end it;
    // this also hides the hint through selectedConnection.
    if (blocked && selected.get())
        selected.set (false);
    channelButton.setEnabled (! blocked);
}

void SoundsStrip::resized()
{
    Strip::resized();
    if (consoleLabel != nullptr)
        consoleLabel->setBounds (consoleLabelBounds);
    const auto h = getHeight();
    // The channel button's band ends at 121, so an overlay from 120 down covers all below it. A
    // strip 100 high gets t = 100 and an overlay of no height, not a negative one.
    const auto t = juce::jmin (h, overlayTop);
    detailOverlay.setBounds (0, t, getWidth(), h - t);
}
