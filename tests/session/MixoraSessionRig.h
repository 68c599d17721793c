/*
 * Assembles a MixoraSession with everything it depends on, so a test can change session state and
 * read the effect from mixer strips or device records. The constructor calls make(), which creates
 * the session last; the destructor removes it first, then stops the player and its thread.
 */
#pragma once

#include <engine/mixer/Mixer.h>
#include <session/EffectsPads.h>
#include <session/FilePlayer.h>
#include <session/MixerPads.h>
#include <session/MixoraSession.h>
#include <session/MixoraSmartPads.h>
#include <session/MultiTrackRecorder.h>
#include <session/SoundPads.h>

#include <support/FakeSessionDevices.h>
#include <support/TemporaryHome.h>

#include <cmath>
#include <memory>

namespace session_test
{
using UID = BaseSessionInfo::UID;

/** The mixer session over the real mixer and pad engines, fake device records and a steady clock the
    test moves. */
struct MixoraSessionRig
{
    MixoraSessionRig() { make(); }

    ~MixoraSessionRig()
    {
        // The session goes while the mixer, pads and devices it was given still exist. The player
        // stops before its thread is told to exit, and -1 waits without a timeout.
        session.reset();
        filePlayer.stop();
        thread.signalThreadShouldExit();
        thread.waitForThreadToExit (-1);
    }

    void make()
    {
        // Ends the old session before a new one is built on the same mixer and devices. Their
        // state and channelsChangedCount carry over.
        session.reset();
        // The clock reads now at each call, so a test moves time by assigning to it.
        session = std::make_unique<MixoraSession> (MixoraSession::Services {
            devices, &mixer, pads, uiMode, suspended, &mixerPads.fadeActive, {}, [this] { return now; } });
        changes = session->channelsChanged.connect ([this] { ++channelsChangedCount; });
    }

    MixoraSession& s() { return *session; }
    MixoraSession::AudioDeviceChannel& slot (int i) { return s().deviceChannels[static_cast<size_t> (i)]; }

    /** A present, ready device of kind and product, added as a channel; returns its uid. */
    ChannelUID plug (int deviceId, int kind, std::uint16_t product, std::uint32_t mask = 1, bool ready = true)
    {
        // The record comes first, so the channel finds its device when it is added.
        devices.addDevice ({ deviceId, kind }, product, ready);
        const ChannelUID u { { deviceId, kind }, mask };
        s().addChannel (u);
        return u;
    }

    StereoChannelStrip& strip (int input, int mix)
    {
        return *mixer.getMix (static_cast<MixTypeMixora> (mix))->getStrip (static_cast<MixerChannelTypeMixora> (input));
    }

    InputChannelStrip& inputStrip (int input) { return *mixer.getInputs().at (static_cast<MixerChannelTypeMixora> (input)); }

    // Members are built in this order and destroyed in reverse: home must precede the recorder,
    // which takes its path, and the mixer must follow the engines passed to it.
    testsupport::TemporaryHome home;
    AudioEngineParams params;
    juce::AudioFormatManager formats;
    juce::TimeSliceThread thread { "SessionTestThread" };
    FilePlayer filePlayer { thread, formats };
    MixoraSmartPads pads;
    SoundPads soundPads { pads, formats, params };
    MixerPads mixerPads { pads, formats, params };
    EffectsPads<16> effectsPads { pads };
    MultiTrackRecorder recorder { home.getHome().getFullPathName(), thread, formats, 15, true };
    Mixer mixer { params, filePlayer, soundPads, mixerPads, effectsPads, recorder };
    testsupport::FakeSessionDevices devices;
    LocalProperty<UIMode> uiMode { UIMode::liveMixer };
    LocalProperty<bool> suspended { false };
    std::uint32_t now = 1000;
    std::unique_ptr<MixoraSession> session;
    int channelsChangedCount = 0;
    sigslot::scoped_connection changes;
};

// Converts decibels to amplitude: 0 gives 1, -20 gives 0.1 and -60 gives 0.001.
inline float gainOf (float dB) { return std::pow (10.0f, dB / 20.0f); }
} // namespace session_test
