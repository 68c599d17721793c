#pragma once

#include "PadFolders.h"
#include "SmartPadData.h"

#include <sync/PadDistortionParams.h>
#include <sync/PadEchoParams.h>
#include <sync/PadPitchShiftParams.h>
#include <sync/PadReverbParams.h>
#include <sync/PadRobotParams.h>
#include <sync/PadVoiceDisguiseParams.h>

#include <juce_graphics/juce_graphics.h>

#include <array>

/** One of the 64 smart pads: its configuration (kind, sound, modes, effects, MIDI) and its live state
    (`pressed`, `active`, `progress`) as observable values. The pad turns its own presses into
    `active` by its kind and press or trigger mode, keeps pitch shift, robot and voice disguise
    exclusive, and ends `active` when its press mode changes. The engines, views, key listener and
    console link set its values directly. Message thread only. */
class SmartPad
{
public:
    // The values are stored in the pads file and mirrored to the console.
    enum class ModeType : int { none = 0, sound = 1, voiceEffect = 2, mixerAction = 3, midi = 4, phoneBookDial = 5 };
    enum class PressModeType : int { toggle = 0, hold = 1, oneShot = 2 };
    enum class TriggerModeType : int { momentary = 0, latching = 1 };
    enum class MixerActionType : int { censor = 0, trashTalk = 1, backChannel = 2, fadeInOut = 3, ducking = 4 };
    enum class MidiModeType : int { controlChange = 0, note = 1 };
    enum class MidiSendType : int { on = 0, off = 1, onAndOff = 2 };

    /** A pad that belongs to no model and owns no folder (the shared default pad). */
    SmartPad();

    /** Pad number index of a model; folders tells which of its files' folders it may delete. */
    SmartPad (int index, const PadFolders* folders);

    /** Back to the initial configuration; colour, envelope, phone-book entry, MIDI and `isInternal`
        stay. Unless quiet, the folders holding the old sound and censor files are deleted when they
        are this pad's own, and `filesDiscarded` is emitted. */
    void reset (bool quiet);

    /** Copies the saved members into data, without notifications; the versions stay as they are. */
    void toData (SmartPadData& data) const;

    /** Sets the saved members from data through their setters, the name last, then `isSupported`. */
    void fromData (const SmartPadData& data);

    /** The pad's number in its model, -1 for the default pad. */
    int getIndex() const noexcept { return index; }

    LocalProperty<juce::String> name;
    LocalProperty<juce::Colour> colour;
    LocalProperty<juce::String> soundPath;
    LocalProperty<PressModeType> pressMode { PressModeType::toggle };
    LocalProperty<ModeType> mode { ModeType::none };
    LocalProperty<bool> loop { false };
    LocalProperty<bool> replay { true };                 // false: a sound continues where it stopped
    LocalProperty<float> envStart { 0.0f };              // play region and fades, fractions of the file
    LocalProperty<float> envFadeIn { 0.0f };
    LocalProperty<float> envFadeOut { 1.0f };
    LocalProperty<float> envStop { 1.0f };
    LocalProperty<TriggerModeType> triggerMode { TriggerModeType::momentary };
    LocalProperty<MixerActionType> mixerAction { MixerActionType::censor };
    LocalProperty<bool> censorCustom { false };          // the censor plays censorPath, not the beep
    LocalProperty<juce::String> censorPath;
    LocalProperty<float> fadeInSeconds { 0.0f };
    LocalProperty<float> fadeOutSeconds { 0.0f };
    LocalProperty<bool> fadeExcludeHost { false };       // the host microphone is not faded
    LocalProperty<int> fxInput1 { -1 };                  // mixer inputs a voice-effect pad acts on, -1 none
    LocalProperty<int> fxInput2 { -1 };
    LocalProperty<int> fxInput3 { -1 };
    LocalProperty<int> fxInput4 { -1 };
    LocalProperty<int> fxInputMask { 0 };                // console inputs, bits 0 to 2; not saved
    LocalProperty<int> phoneBookEntry { 0 };
    PadReverbParams reverb;
    PadEchoParams echo;
    PadPitchShiftParams pitchShift;
    PadDistortionParams distortion;
    PadRobotParams robot;
    PadVoiceDisguiseParams voiceDisguise;
    LocalProperty<MidiModeType> midiMode { MidiModeType::controlChange };
    LocalProperty<MidiSendType> midiSend { MidiSendType::onAndOff };
    LocalProperty<bool> midiCustom { false };
    LocalProperty<int> midiControl { 0 };                // controller or note number
    LocalProperty<int> midiChannel { 1 };
    LocalProperty<int> midiOnValue { 127 };
    LocalProperty<int> midiOffValue { 0 };
    LocalProperty<bool> isInternal { false };            // the console's own sound
    LocalProperty<bool> active { false };                // engaged: sound playing, action or effect applied
    LocalProperty<bool> pressed { false };               // the button is held down
    LocalProperty<float> progress { 0.0f };              // play position of a sound pad, 0..1
    LocalProperty<bool> isSupported { true };            // false: the console uses a function this program lacks
    sigslot::signal_base<sigslot::detail::null_mutex> filesDiscarded;   // a non-quiet reset dropped the files

private:
    void connectOwnReactions();
    void onPressedChanged (bool isDown);
    void onPressModeChanged (PressModeType newMode);
    void deleteOwnFolder (const juce::String& oldPath) const;

    int index = -1;
    const PadFolders* folders = nullptr;
    std::array<sigslot::scoped_connection, 5> ownConnections;

    JUCE_DECLARE_NON_COPYABLE (SmartPad)
};
