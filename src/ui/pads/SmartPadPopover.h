#pragma once

#include <session/MixoraSession.h>
#include <session/MixoraSmartPads.h>
#include <session/SoundPadAssigner.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The editor of the selected pad, owned by the pad bank and never one of its children: for now it
    shows nothing and opens nowhere. Message thread. */
class SmartPadPopover : public juce::Component
{
public:
    /** Everything referred to must outlive the pop-over. */
    SmartPadPopover (MixoraSession& session, MixoraSmartPads& smartPads, SoundPadAssigner& padAssigner,
                     juce::AudioFormatManager& formats);

private:
    MixoraSmartPads& smartPads;
    SoundPadAssigner& assigner;

    JUCE_DECLARE_NON_COPYABLE (SmartPadPopover)
};
