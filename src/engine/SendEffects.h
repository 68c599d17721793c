#pragma once

#include "CReverb.h"
#include "DelayAudioProcessor.h"
#include "Effects.h"
#include "GateStereoDspProcess.h"
#include "MegaphoneAudioProcessor.h"
#include "PitchShiftAudioProcessor.h"
#include "StereoLowpass.h"
#include "VocoderStereo.h"
#include "VoiceDisguiseAudioProcessor.h"
#include "VoiceEffectSettings.h"

#include <memory>
#include <mutex>

/** The voice effects of one mixer input: gate, pitch shift, megaphone, voice disguise, robot, a 4 kHz
    low-pass, echo and reverb, in that order, on the input's VoiceEffectSettings. The robot brings the
    gate and the low-pass with it. Built and wired on the message thread; run by the input strip on the
    audio thread. */
class SendEffects : public Effects
{
public:
    /** settings must outlive the chain. */
    SendEffects (AudioEngineParams& params, VoiceEffectSettings& settings);

    void buildChain() override;

    GateSettings gateSettings;   // the chain's own gate settings; only `on` ever changes
    std::unique_ptr<DelayAudioProcessor> echo;
    std::unique_ptr<CReverb> reverb;
    std::unique_ptr<PitchShiftAudioProcessor> pitchShift;
    std::unique_ptr<MegaphoneAudioProcessor> megaphone;
    std::unique_ptr<VoiceDisguiseAudioProcessor> voiceDisguise;
    std::unique_ptr<VocoderStereo> robot;
    std::unique_ptr<StereoLowpass> lowPass;
    std::unique_ptr<GateStereoDspProcess> gate;

    /** True while none of pitch shift, megaphone, voice disguise and robot is on. Set on the message
        thread under its own mutex; the mixer session reads it. */
    Property_Base<std::recursive_mutex, bool> noVoiceEffect;

private:
    void refreshNoVoiceEffect();
    void onRobotChanged (bool on);

    VoiceEffectSettings* record;
    sigslot::scoped_connection pitchOn, megaphoneOn, disguiseOn, robotOn;
};
