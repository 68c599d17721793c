/*
 * Builds one input's voice effects on its settings record and lines them up as a processor chain.
 * Signals from the settings keep two derived things current: noVoiceEffect, and the gate and
 * low-pass, which follow the robot switch. The constructor creates the processors, and buildChain
 * then registers and prepares them.
 */
#include "SendEffects.h"

#include <cmath>

SendEffects::SendEffects (AudioEngineParams& params, VoiceEffectSettings& settings)
    : Effects (params),
      echo (std::make_unique<DelayAudioProcessor> (settings.echo)),
      reverb (std::make_unique<CReverb> (settings.reverb)),
      pitchShift (std::make_unique<PitchShiftAudioProcessor> (settings.pitchShift)),
      megaphone (std::make_unique<MegaphoneAudioProcessor> (settings.megaphone)),
      voiceDisguise (std::make_unique<VoiceDisguiseAudioProcessor> (settings.voiceDisguise)),
      robot (std::make_unique<VocoderStereo> (settings.robot)),
      lowPass (std::make_unique<StereoLowpass>()),
      gate (std::make_unique<GateStereoDspProcess> (gateSettings)),
      record (&settings)
{
    // The low-pass starts out of the path; onRobotChanged later switches it through parameter 0.
    lowPass->bypassed.set (true);

    pitchOn = settings.pitchShift.enabled.changed.connect ([this] (bool) { refreshNoVoiceEffect(); });
    megaphoneOn = settings.megaphone.enabled.changed.connect ([this] (bool) { refreshNoVoiceEffect(); });
    disguiseOn = settings.voiceDisguise.enabled.changed.connect ([this] (bool) { refreshNoVoiceEffect(); });
    robotOn = settings.robot.enabled.changed.connect ([this] (bool r) { onRobotChanged (r); });

    // The connections above report changes only, so the starting value is worked out here.
    refreshNoVoiceEffect();

    // Placeholders until the gate's first block delivers gateSettings through its relays.
    gate->setParameters (5.0f / 12.0f, std::log10 (300.0f) / std::log10 (10000.0f), 0.0f,
                         std::log10 (4.0f) / std::log10 (40.0f), 0.9f, 0.2f);
}

void SendEffects::buildChain()
{
    // List order is chain order. processors receives plain pointers while the unique_ptr members
    // keep ownership, and a second call would append the chain again.
    for (FxBase* p : std::initializer_list<FxBase*> { gate.get(), pitchShift.get(), megaphone.get(), voiceDisguise.get(),
                                                      robot.get(), lowPass.get(), echo.get(), reverb.get() })
        processors.push_back (p);

    prepare();
}

void SendEffects::refreshNoVoiceEffect()
{
    const bool v = ! (record->pitchShift.enabled.value || record->megaphone.enabled.value || record->voiceDisguise.enabled.value
                      || record->robot.enabled.value);
    noVoiceEffect.set (v);
}

void SendEffects::onRobotChanged (bool on)
{
    // Parameter 0 runs opposite to the robot switch: 0 when it is on, 1 when it is off.
    lowPass->parameter (0).setValue (on ? 0.0f : 1.0f);
    gateSettings.on.set (on);
    refreshNoVoiceEffect();
}
