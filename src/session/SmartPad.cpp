/*
 * Holds the behaviour of one pad, whose state is a set of observable properties. Presses arrive as
 * changes of one property, and the reactions connected at construction turn them into the active
 * state according to the pad's modes. Because setting a property can set others, the order of the
 * assignments matters both when the pad is reset and when it is filled from stored data.
 */
#include "SmartPad.h"

#include <utility>

SmartPad::SmartPad()
{
    connectOwnReactions();
}

SmartPad::SmartPad (int padIndex, const PadFolders* padFolders)
    : index (padIndex), folders (padFolders)
{
    connectOwnReactions();
}

// The reactions hold this and references to the pad's own properties, so they are bound to this
// object's address.
void SmartPad::connectOwnReactions()
{
    ownConnections[0] = pressed.changed.connect (&SmartPad::onPressedChanged, this);
    ownConnections[1] = pressMode.changed.connect (&SmartPad::onPressModeChanged, this);

    // Pitch shift, robot and voice disguise exclude each other: the two others go off before one
    // of them is stored as on.
    const auto exclusive = [] (LocalProperty<bool>& a, LocalProperty<bool>& b)
    {
        // The captures refer to the properties themselves, not to the parameters a and b, so they
        // stay valid after exclusive has returned.
        return [&a, &b] (bool turningOn)
        {
            // Turning off does nothing here, which keeps the three handlers from calling each
            // other in circles. With robot on, switching pitchShift on sets robot to false;
            // robot's own handler sees false and returns, and then pitchShift is stored.
            if (turningOn)
            {
                a.set (false);
                b.set (false);
            }
        };
    };

    ownConnections[2] = pitchShift.enabled.before.connect (exclusive (robot.enabled, voiceDisguise.enabled));
    ownConnections[3] = robot.enabled.before.connect (exclusive (pitchShift.enabled, voiceDisguise.enabled));
    ownConnections[4] = voiceDisguise.enabled.before.connect (exclusive (pitchShift.enabled, robot.enabled));
}

// Sound pads go by pressMode; every other mode, none included, goes by triggerMode. A sound pad
// without a file ignores the press and leaves active as it is.
void SmartPad::onPressedChanged (bool isDown)
{
    if (mode.get() == ModeType::sound)
    {
        if (soundPath.get().isEmpty())
            return;

        switch (pressMode.get())
        {
            case PressModeType::hold:
                active.set (isDown);
                break;
            case PressModeType::toggle:
                // Flips on the release only. One press changes the property twice, so flipping on
                // both changes would cancel out.
                if (! isDown)
                    active.set (! active.get());
                break;
            case PressModeType::oneShot:
                // Every release restarts the sound: off first, so the engine hears a new start.
                if (! isDown)
                {
                    active.set (false);
                    active.set (true);
                }
                break;
            default:
                break;
        }

        return;
    }

    switch (triggerMode.get())
    {
        case TriggerModeType::momentary:
            active.set (isDown);
            break;
        case TriggerModeType::latching:
            if (! isDown)
                active.set (! active.get());
            break;
        default:
            break;
    }
}

void SmartPad::onPressModeChanged (PressModeType newMode)
{
    // Ends what the old press mode left running, for example a toggled sound that no release would
    // stop under hold.
    active.set (false);

    // Toggle leaves replay as the user set it; hold and one-shot switch it on for sound pads.
    if (mode.get() == ModeType::sound && (newMode == PressModeType::hold || newMode == PressModeType::oneShot))
        replay.set (true);
}

// Takes the old path as an argument because reset has cleared the property by then. Only a folder
// that ownFolderHolding returns for this pad is deleted; an empty File means there is none, and
// the files stay. The false keeps the deletion from following symbolic links.
void SmartPad::deleteOwnFolder (const juce::String& oldPath) const
{
    if (folders == nullptr || oldPath.isEmpty())
        return;

    // A failed deletion is of no consequence: the pad is reset all the same.
    if (const auto folder = folders->ownFolderHolding (index, oldPath); folder != juce::File())
        folder.deleteRecursively (false);
}

// With quiet set, the properties are reset but the folders stay and filesDiscarded is not called.
// The colour is not set here. Each path is copied and cleared before its folder goes, so the
// property never names a file already deleted.
void SmartPad::reset (bool quiet)
{
    name.set ({});

    const auto oldSound = soundPath.get();
    soundPath.set ({});

    if (! quiet)
        deleteOwnFolder (oldSound);

    pressMode.set (PressModeType::toggle);
    mode.set (ModeType::none);
    loop.set (false);
    replay.set (true);
    triggerMode.set (TriggerModeType::momentary);
    mixerAction.set (MixerActionType::censor);
    censorCustom.set (false);

    const auto oldCensor = censorPath.get();
    censorPath.set ({});

    if (! quiet)
        deleteOwnFolder (oldCensor);

    fadeInSeconds.set (0.0f);
    fadeOutSeconds.set (0.0f);
    fadeExcludeHost.set (false);
    fxInput1.set (-1);
    fxInput2.set (-1);
    fxInput3.set (-1);
    fxInput4.set (-1);
    fxInputMask.set (0);
    reverb.reset();
    echo.reset();
    pitchShift.reset();
    distortion.reset();
    robot.reset();
    voiceDisguise.reset();
    active.set (false);
    // If the pad is held down, this runs onPressedChanged as a release. The trigger mode is
    // already momentary by now, so active stays off; a latching pad would flip it on.
    pressed.set (false);
    progress.set (0.0f);
    isSupported.set (true);

    if (! quiet)
        filesDiscarded();
}

// Leaves out active, pressed, progress, isSupported and fxInputMask. Enums are stored as integers
// and texts as UTF-8, the form fromData expects.
void SmartPad::toData (SmartPadData& data) const
{
    data.name = name.get().toStdString();
    data.colour = colour.get().getARGB();
    data.soundPath = soundPath.get().toStdString();
    data.pressMode = static_cast<std::int32_t> (pressMode.get());
    data.mode = static_cast<std::int32_t> (mode.get());
    data.loop = loop.get();
    data.replay = replay.get();
    data.triggerMode = static_cast<std::int32_t> (triggerMode.get());
    data.mixerAction = static_cast<std::int32_t> (mixerAction.get());
    data.censorCustom = censorCustom.get();
    data.censorPath = censorPath.get().toStdString();
    data.fadeInSeconds = fadeInSeconds.get();
    data.fadeOutSeconds = fadeOutSeconds.get();
    data.fadeExcludeHost = fadeExcludeHost.get();
    data.fxInput1 = fxInput1.get();
    data.fxInput2 = fxInput2.get();
    data.fxInput3 = fxInput3.get();
    data.fxInput4 = fxInput4.get();

    data.reverb.on = reverb.enabled.get();
    data.reverb.mix = reverb.mix.get();
    data.reverb.lowCut = reverb.lowCut.get();
    data.reverb.highCut = reverb.highCut.get();
    data.reverb.model = reverb.model.get();

    data.echo.on = echo.enabled.get();
    data.echo.lowCut = echo.lowCut.get();
    data.echo.highCut = echo.highCut.get();
    data.echo.delay = echo.delay.get();
    data.echo.mix = echo.mix.get();
    data.echo.decay = echo.decay.get();

    data.pitchShift.on = pitchShift.enabled.get();
    data.pitchShift.semitones = pitchShift.semitones.get();
    data.distortion.on = distortion.enabled.get();
    data.distortion.intensity = distortion.intensity.get();
    data.robot.on = robot.enabled.get();
    data.robot.mix = robot.mix.get();
    data.voiceDisguise.on = voiceDisguise.enabled.get();
}

void SmartPad::fromData (const SmartPadData& data)
{
    colour.set (juce::Colour (data.colour));
    soundPath.set (juce::String::fromUTF8 (data.soundPath.c_str()));
    // Clamped to the three press modes: 7 becomes 2 and -1 becomes 0. A change runs
    // onPressModeChanged, which stops the pad and may switch replay on, so the stored replay has
    // to be set after this line.
    pressMode.set (static_cast<PressModeType> (juce::jlimit (0, 2, static_cast<int> (data.pressMode))));
    mode.set (static_cast<ModeType> (data.mode));
    loop.set (data.loop);
    replay.set (data.replay);
    triggerMode.set (static_cast<TriggerModeType> (data.triggerMode));
    mixerAction.set (static_cast<MixerActionType> (data.mixerAction));
    censorCustom.set (data.censorCustom);
    censorPath.set (juce::String::fromUTF8 (data.censorPath.c_str()));
    fadeInSeconds.set (data.fadeInSeconds);
    fadeOutSeconds.set (data.fadeOutSeconds);
    fadeExcludeHost.set (data.fadeExcludeHost);
    fxInput1.set (data.fxInput1);
    fxInput2.set (data.fxInput2);
    fxInput3.set (data.fxInput3);
    fxInput4.set (data.fxInput4);

    reverb.enabled.set (data.reverb.on);
    reverb.mix.set (data.reverb.mix);
    reverb.lowCut.set (data.reverb.lowCut);
    reverb.highCut.set (data.reverb.highCut);
    reverb.model.set (data.reverb.model);

    echo.enabled.set (data.echo.on);
    echo.lowCut.set (data.echo.lowCut);
    echo.highCut.set (data.echo.highCut);
    echo.delay.set (data.echo.delay);
    echo.mix.set (data.echo.mix);
    echo.decay.set (data.echo.decay);

    // Should the data have several of the three exclusive effects on, the last one set wins: with
    // pitchShift and robot both on, setting robot switches pitchShift off again.
    pitchShift.enabled.set (data.pitchShift.on);
    pitchShift.semitones.set (data.pitchShift.semitones);
    distortion.enabled.set (data.distortion.on);
    distortion.intensity.set (data.distortion.intensity);
    robot.enabled.set (data.robot.on);
    robot.mix.set (data.robot.mix);
    voiceDisguise.enabled.set (data.voiceDisguise.on);

    // Last, so the saved name replaces the one the kind and file changes computed.
    name.set (juce::String::fromUTF8 (data.name.c_str()));
    isSupported.set (true);
}
