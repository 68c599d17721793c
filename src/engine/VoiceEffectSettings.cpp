/*
 * Keeps a set of effect settings in step with a pad's effect slot by forwarding each change signal
 * into the matching property here. The connections are kept in the record, so forwarding ends when
 * it is destroyed. A reset copies values only and leaves the connections in place, so later slot
 * changes still arrive.
 */
#include "VoiceEffectSettings.h"

namespace
{
template <typename T>
sigslot::scoped_connection follow (LocalProperty<T>& from, LocalProperty<T>& to)
{
    // The lambda holds a reference to the target property, so the connection must not outlive it;
    // slotConnections is declared last in the record and is therefore destroyed first.
    return from.changed.connect ([&to] (T v) { to.set (v); });
}
} // namespace

void VoiceEffectSettings::resetToDefaults()
{
    const VoiceEffectSettings defaults;
    echo.assign (defaults.echo);
    reverb.assign (defaults.reverb);
    pitchShift.assign (defaults.pitchShift);
    gate.assign (defaults.gate);
    megaphone.assign (defaults.megaphone);
    voiceDisguise.assign (defaults.voiceDisguise);
    robot.assign (defaults.robot);
}

void VoiceEffectSettings::bindToSlot (PadEffectSlot& slot)
{
    // Connections are appended: a second call adds another slot to follow and does not release the
    // first.
    auto& c = slotConnections;
    c.push_back (follow (slot.reverb.enabled, reverb.enabled));
    c.push_back (follow (slot.reverb.mix, reverb.mix));
    c.push_back (follow (slot.reverb.lowCut, reverb.lowCut));
    c.push_back (follow (slot.reverb.highCut, reverb.highCut));
    c.push_back (follow (slot.reverb.model, reverb.model));

    c.push_back (follow (slot.echo.enabled, echo.enabled));
    c.push_back (follow (slot.echo.lowCut, echo.lowCut));
    c.push_back (follow (slot.echo.highCut, echo.highCut));
    c.push_back (follow (slot.echo.delay, echo.delay));
    c.push_back (follow (slot.echo.mix, echo.mix));
    c.push_back (follow (slot.echo.decay, echo.decay));

    c.push_back (follow (slot.pitchShift.enabled, pitchShift.enabled));
    c.push_back (follow (slot.pitchShift.semitones, pitchShift.semitones));

    // The slot's distortion settings drive the megaphone record, the one pair whose names differ.
    c.push_back (follow (slot.distortion.enabled, megaphone.enabled));
    c.push_back (follow (slot.distortion.intensity, megaphone.intensity));

    c.push_back (follow (slot.voiceDisguise.enabled, voiceDisguise.enabled));

    c.push_back (follow (slot.robot.enabled, robot.enabled));
    c.push_back (follow (slot.robot.mix, robot.mix));
}
