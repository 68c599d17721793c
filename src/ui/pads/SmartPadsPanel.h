#pragma once

#include <engine/mixer/Mixer.h>
#include <session/MixoraSession.h>
#include <session/MixoraSmartPads.h>
#include <session/MultiTrackRecorder.h>
#include <session/SoundPadAssigner.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

class Strip;

/** The pads area of the live page, beside the strip row while the sounds channel is assigned. For
    now an empty panel without its sounds strip. Message thread. */
class SmartPadsPanel : public juce::Component
{
public:
    /** Everything referred to must outlive the panel. */
    SmartPadsPanel (Mixer& mixer, MultiTrackRecorder& recorder, MixoraSession& session, MixoraSmartPads& smartPads,
                    SoundPadAssigner& padAssigner, juce::AudioFormatManager& formats);

    /** The sounds channel's strip inside the panel; null while there is none. */
    Strip* getSoundsStrip() const noexcept { return nullptr; }

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE (SmartPadsPanel)
};
