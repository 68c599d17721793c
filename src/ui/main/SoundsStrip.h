#pragma once

#include "Strip.h"

#include <session/MixoraSmartPads.h>

#include <memory>

/** The strip of the sound-pads channel, built, owned and placed by the sound-pads panel with the
    session's sounds channel or the console's pads channel. Selecting it (its channel button) opens
    the pads' editing: a hint then stands below the channel button in place of the fader, meter and
    switches. A small label marks it while the console plays the pads, and while the pads' bank is
    locked it cannot be selected. Its remove button always removes the session's sounds channel.
    Message thread. */
class SoundsStrip : public Strip
{
public:
    /** The hint shown while the strip is selected. */
    class DetailOverlay : public juce::Component
    {
    public:
        DetailOverlay();
        void paint (juce::Graphics& g) override;
    };

    /** As Strip's, channel type 16; smartPads must outlive the strip. meterLevels may be empty (an
        empty meter). */
    SoundsStrip (MixoraSession::Channel& channel, MeterLevels meterLevels, Mixer& mixer, MultiTrackRecorder& recorder,
                 MixoraSession& session, MixoraSmartPads& smartPads);
    ~SoundsStrip() override;

    /** Removes the session's sounds channel, whatever channel the strip shows. */
    void removeFromSession() override;
    void resized() override;

    static constexpr int soundsChannelType = 16;
    static constexpr int overlayTop = 120;

protected:
    /** The console label shows while the pads' device is a console (kind 1). */
    void showConsoleLabel (const BaseSessionInfo::UID& uid);
    /** A locked bank deselects the strip and disables its channel button until it is unlocked. */
    void onEditingBlockedChanged (bool blocked);

    MixoraSmartPads& smartPads;
    DetailOverlay detailOverlay;
    std::unique_ptr<juce::Drawable> consoleLabel;

private:
    sigslot::scoped_connection selectedConnection;
    sigslot::scoped_connection uidConnection, blockedConnection;

    JUCE_DECLARE_NON_COPYABLE (SoundsStrip)
};
