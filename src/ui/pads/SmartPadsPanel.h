#pragma once

#include "FillComponent.h"
#include "SmartPadsBank.h"

#include <engine/mixer/Mixer.h>
#include <devices/session/Session.h>
#include <session/MixoraSession.h>
#include <session/MixoraSmartPads.h>
#include <session/MultiTrackRecorder.h>
#include <session/SoundPadAssigner.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Strip;
class SoundsStrip;

/** The pads area of the live page: the strip of the channel that carries the pads' audio (the
    sounds channel, or a console's pads input), then the pad bank. The strip's edit toggle is the
    pads' edit mode. While the sounds channel is disabled in the mix being viewed a half-black veil
    covers the bank and the pads draw grey. Message thread. */
class SmartPadsPanel : public juce::Component
{
public:
    /** Everything referred to must outlive the panel; deviceSession is the presentation control's. */
    SmartPadsPanel (Mixer& mixer, MultiTrackRecorder& recorder, MixoraSession& session, MixoraSmartPads& smartPads,
                    SoundPadAssigner& padAssigner, juce::AudioFormatManager& formats, Session& deviceSession);
    ~SmartPadsPanel() override;

    /** The sounds channel's strip inside the panel; null while there is none. */
    Strip* getSoundsStrip() const noexcept;

    SmartPadsBank& getBank() noexcept { return *bank; }
    FillComponent& getVeil() noexcept { return *veil; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int stripWidth = 146;
    static constexpr juce::uint32 editColour = 0xff262626;
    static constexpr juce::uint32 idleColour = 0xff171717;

private:
    void rebuildSoundsStrip();
    void editModeChanged (bool on);
    void applyMixState();

    Mixer& mixer;
    MultiTrackRecorder& recorder;
    MixoraSession& session;
    MixoraSmartPads& pads;
    std::unique_ptr<SoundsStrip> strip;
    std::unique_ptr<SmartPadsBank> bank;
    std::unique_ptr<FillComponent> veil;
    sigslot::scoped_connection stripEditConnection, stripHeadphoneConnection;
    std::array<sigslot::scoped_connection, 4> connections;

    JUCE_DECLARE_NON_COPYABLE (SmartPadsPanel)
};
