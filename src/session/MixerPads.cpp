/*
 * Turns engaged pads into censor audio, action flags and a fade gain. A pad's active signal adds
 * its index to the end of its action's list or takes it out, and the action's handler then works
 * out the result from the whole list, the last entry deciding the settings. The audio thread reads
 * those results through atomics: the flag mirrors, the fade state and the step factors. In return
 * it publishes the fade's level, its end states and a change counter, which a timer turns into
 * fadeActive signals.
 */
#include "MixerPads.h"

#include <platform/audio/RealtimeScope.h>
#include <sync/ThreadStop.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using Action = SmartPad::MixerActionType;
using Trigger = SmartPad::TriggerModeType;

constexpr std::array<int, 48> beepSamples {
    1438, 4321, 7205, 10088, 12971, 15854, 18736, 21620, 24503, 27387, 30270, 32474,
    32766, 31003, 28104, 24885, 21724, 18713, 15809, 12938, 10082, 7209, 4331, 1446,
    -1437, -4322, -7205, -10088, -12973, -15853, -18739, -21620, -24505, -27385, -30272, -32472,
    -32768, -30996, -28110, -24880, -21728, -18712, -15808, -12941, -10082, -7209, -4331, -1448
};

/** A pad's fade time in whole milliseconds. The pads file may hold any float: NaN and negative times
    give 0, and times beyond the int range are held at its end. */
int toMilliseconds (float seconds)
{
    const double ms = (double) seconds * 1000.0;
    // Written as a negated comparison because every comparison with NaN is false; testing ms <= 0
    // would let NaN through to the cast.
    if (! (ms > 0.0))
        return 0;

    // Casting a double beyond the int range is undefined, so the bound is tested before the cast.
    return ms >= (double) std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : (int) ms;
}

/** 2^(1/N) with N = max(1, trunc(ms x rate / 1000)), the per-sample step that doubles the level in N
    samples. */
double doublingStep (int ms, double rate)
{
    // 3000 ms at 48000 Hz gives N = 144000. A time of 0 gives N = 1, a step of about 2, so the
    // fade is over in one sample.
    const double n = std::max (1.0, std::trunc ((double) ms * rate / 1000.0));
    return std::pow (10.0, (double) std::log10 (2.0f) / n);
}
} // namespace

const std::array<float, 48>& MixerPads::beepTable() noexcept
{
    static const std::array<float, 48> table = []
    {
        std::array<float, 48> t {};
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = (float) beepSamples[i] / 32768.0f;
        return t;
    }();

    return table;
}

MixerPads::MixerPads (SmartPads& pads, juce::AudioFormatManager& formats, AudioEngineParams& params)
    : model (pads), engineParams (params), censorFilePlayer (thread, formats, Player::direct)
{
    censorFilePlayer.looping = true;

    juce::AudioBuffer<float> tone (1, (int) beepTable().size());
    juce::FloatVectorOperations::copy (tone.getWritePointer (0), beepTable().data(), tone.getNumSamples());
    beepPlayer.buffer = tone;

    // Each handler sits at its action's enum value, the index groupOf looks it up by. They have to
    // be in place before attachPad runs below, since calling an empty std::function throws.
    groups[(size_t) Action::censor].handler = [this] (std::vector<int>& list) { onCensor (list); };
    groups[(size_t) Action::trashTalk].handler = [this] (std::vector<int>& list) { onTrashTalk (list); };
    groups[(size_t) Action::backChannel].handler = [this] (std::vector<int>& list) { onBackChannel (list); };
    groups[(size_t) Action::fadeInOut].handler = [this] (std::vector<int>& list) { onFadeInOut (list); };
    groups[(size_t) Action::ducking].handler = [this] (std::vector<int>& list) { onDucking (list); };

    for (int i = 0; i < SmartPads::numPads; ++i)
    {
        auto* pad = padAt (i);
        if (pad == nullptr)
            continue;

        // The before signal takes the pad out of its group and drops its connections; the changed
        // signal attaches it again, with its action's defaults, if the new mode is mixer-action.
        modeConnections[0][(size_t) i] = pad->mode.before.connect ([this, i] (SmartPad::ModeType) { detachPad (i); });
        modeConnections[1][(size_t) i] = pad->mode.changed.connect ([this, i] (SmartPad::ModeType m) { attachPad (i, m, true); });
    }

    // The order here is the index order of flagMirrors and has to match the fields of ActionFlags,
    // which getActionFlags fills by position.
    LocalProperty<bool>* flags[] = { &censorActive, &trashTalkActive, &backChannelActive, &duckingActive, &fadeExcludesHost };
    for (size_t k = 0; k < flagMirrors.size(); ++k)
        flagConnections[k] = flags[k]->changed.connect ([this, k] (bool on) { flagMirrors[k] = on; });

    ownConnections[0] = engineParams.sampleRate.changed.connect (&MixerPads::setSampleRate, this);
    ownConnections[1] = engineParams.blockSize.changed.connect (&MixerPads::setBlockSize, this);
    ownConnections[2] = fade.fadeInMs.changed.connect ([this] (int) { updateInFactor(); });
    ownConnections[3] = fade.fadeOutMs.changed.connect ([this] (int) { updateOutFactor(); });
    // The connections above report later changes only, so the rate and block size the engine
    // already has are taken over here.
    setSampleRate (engineParams.sampleRate.get());
    setBlockSize (engineParams.blockSize.get());

    // Pads that are mixer-action pads already (a model loaded before this engine) take part too,
    // keeping the trigger modes and fade times they were loaded with.
    for (int i = 0; i < SmartPads::numPads; ++i)
        if (auto* pad = padAt (i))
            attachPad (i, pad->mode.get(), false);

    thread.startThread();
}

MixerPads::~MixerPads()
{
    // The pad connections go first, so that no pad signal can start a player again while the
    // players are being stopped. The thread ends after the file player that uses it has stopped.
    for (auto& perPad : padConnections)
        for (auto& c : perPad)
            c.disconnect();

    for (auto& perPad : modeConnections)
        for (auto& c : perPad)
            c.disconnect();

    censorFilePlayer.stop();
    beepPlayer.stop();
    stopThreadAndWait (thread);
}

SmartPad* MixerPads::padAt (int index)
{
    // A pad that reports another index than the one asked for counts as not found, so callers test
    // for null instead of checking the range.
    auto& pad = model.getPad (index);
    return pad.getIndex() == index ? &pad : nullptr;
}

MixerPads::ActionGroup* MixerPads::groupOf (SmartPad& pad) noexcept
{
    // The pads file can hold any action: one outside the five belongs to no group.
    const int action = (int) pad.mixerAction.get();
    return action >= 0 && action < numActions ? &groups[(size_t) action] : nullptr;
}

bool MixerPads::removeFrom (ActionGroup& group, int index)
{
    const auto it = std::find (group.activePads.begin(), group.activePads.end(), index);
    if (it == group.activePads.end())
        return false;

    // Erasing keeps the order of the rest, so back() is still the pad that engaged last.
    group.activePads.erase (it);
    return true;
}

void MixerPads::attachPad (int index, SmartPad::ModeType mode, bool giveDefaults)
{
    auto* pad = padAt (index);
    if (pad == nullptr || mode != SmartPad::ModeType::mixerAction)
        return;

    // Assigning to a scoped connection drops the one it held, so attaching a pad twice leaves a
    // single set of reactions.
    padConnections[0][(size_t) index] = pad->mixerAction.before.connect ([this, index] (Action) { leaveGroup (index); });
    padConnections[1][(size_t) index] = pad->mixerAction.changed.connect ([this, index] (Action) { applyActionDefaults (index); });
    padConnections[2][(size_t) index] = pad->active.changed.connect ([this, index] (bool a) { onActiveChanged (index, a); });

    if (giveDefaults)
        applyActionDefaults (index);

    // A pad that is already active sends no change signal, so it is entered by hand;
    // onActiveChanged does not list it twice.
    if (pad->active.get())
        onActiveChanged (index, true);
}

void MixerPads::detachPad (int index)
{
    for (auto& perPad : padConnections)
        perPad[(size_t) index].disconnect();

    // A handler runs only where the pad was found. Running onCensor without need would stop and
    // restart a censor sound that another pad is holding.
    for (auto& group : groups)
        if (removeFrom (group, index))
            group.handler (group.activePads);
}

// Runs on the action's before signal, while groupOf still finds the old group. The pad leaves the
// list before active is cleared, so the onActiveChanged this sets off finds nothing to remove and
// the handler runs once.
void MixerPads::leaveGroup (int index)
{
    auto* pad = padAt (index);
    if (pad == nullptr)
        return;

    if (auto* group = groupOf (*pad); group != nullptr && removeFrom (*group, index))
        group->handler (group->activePads);

    pad->active = false;
    pad->progress = 0.0f;
}

void MixerPads::onActiveChanged (int index, bool isActive)
{
    auto* pad = padAt (index);
    auto* group = pad != nullptr ? groupOf (*pad) : nullptr;
    if (group == nullptr)
        return;

    if (isActive)
    {
        // Pads 3 and then 7 give the list {3, 7} and 7 decides; when 7 is released, 3 decides
        // again. A pad already listed keeps its place.
        if (std::find (group->activePads.begin(), group->activePads.end(), index) == group->activePads.end())
            group->activePads.push_back (index);

        group->handler (group->activePads);
    }
    else if (removeFrom (*group, index))
    {
        group->handler (group->activePads);
    }
}

void MixerPads::applyActionDefaults (int index)
{
    auto* pad = padAt (index);
    if (pad == nullptr)
        return;

    switch (pad->mixerAction.get())
    {
        case Action::backChannel:
            pad->triggerMode = Trigger::latching;
            break;
        case Action::fadeInOut:
            pad->triggerMode = Trigger::latching;
            pad->fadeInSeconds = 3.0f;
            pad->fadeOutSeconds = 3.0f;
            pad->fadeExcludeHost = false;
            break;
        case Action::censor:
        case Action::trashTalk:
        case Action::ducking:
            pad->triggerMode = Trigger::momentary;
            break;
        // An action outside the five leaves the pad's trigger mode and fade times as they are.
        default:
            break;
    }
}

void MixerPads::onCensor (std::vector<int>& pads)
{
    // Both players stop on every change of the list, so the beep and the file never sound together
    // when the deciding pad changes from one to the other.
    censorFilePlayer.stop();
    beepPlayer.stop();

    if (! pads.empty())
    {
        auto& newest = model.getPad (pads.back());

        if (newest.censorCustom.get())
        {
            // Announced even when equal, so the file is opened afresh: it may have been replaced.
            censorFilePlayer.fileName.assign (newest.censorPath.get());

            // A file that cannot be read, or holds nothing, plays nothing.
            if (censorFilePlayer.getLengthInSamples() > 0)
                censorFilePlayer.play();
        }
        else
        {
            beepPlayer.play();
        }
    }

    // Set last, so that when the first pad engages the audio thread sees the flag after the sound
    // has been chosen and started.
    censorActive = ! pads.empty();
}

void MixerPads::onTrashTalk (std::vector<int>& pads) { trashTalkActive = ! pads.empty(); }
void MixerPads::onBackChannel (std::vector<int>& pads) { backChannelActive = ! pads.empty(); }
void MixerPads::onDucking (std::vector<int>& pads) { duckingActive = ! pads.empty(); }

void MixerPads::onFadeInOut (std::vector<int>& pads)
{
    if (pads.empty())
    {
        // Only the state changes here. The fade times and fadeExcludesHost stay as the last
        // deciding pad left them, so the way back uses that pad's fade-in time.
        fade.state = FadeProcessor::fadingIn;
        return;
    }

    auto& newest = model.getPad (pads.back());
    // The times come before the state: their changed signals update the factors, which are then in
    // place when the audio thread sees the fade begin.
    fade.fadeInMs = toMilliseconds (newest.fadeInSeconds.get());
    fade.fadeOutMs = toMilliseconds (newest.fadeOutSeconds.get());
    fade.state = FadeProcessor::fadingOut;
    fadeExcludesHost = newest.fadeExcludeHost.get();
}

void MixerPads::setSampleRate (double rate)
{
    censorFilePlayer.sampleRate = rate;
    beepPlayer.sampleRate = rate;
    updateInFactor();
    updateOutFactor();
}

void MixerPads::setBlockSize (juce::uint64 size)
{
    censorFilePlayer.blockSize = size;
    beepPlayer.blockSize = size;
}

// The factors follow the fade times and the rate alike, so a pad whose time was 0 from the start
// still fades within one sample once the rate is known. Nothing changes while the rate is unknown.
void MixerPads::updateInFactor()
{
    const double rate = engineParams.sampleRate.get();
    if (rate > 0.0)
        fade.inFactor = doublingStep (fade.fadeInMs.get(), rate);
}

void MixerPads::updateOutFactor()
{
    const double rate = engineParams.sampleRate.get();
    // The reciprocal halves the level over N samples, which takes it from 2 down to 1.
    if (rate > 0.0)
        fade.outFactor = 1.0 / doublingStep (fade.fadeOutMs.get(), rate);
}

MixerPads::ActionFlags MixerPads::getActionFlags() const noexcept
{
    // Each mirror is loaded on its own, so a set read while several flags are changing can hold
    // both old and new values.
    return { flagMirrors[0].load(), flagMirrors[1].load(), flagMirrors[2].load(), flagMirrors[3].load(), flagMirrors[4].load() };
}

void MixerPads::renderCensor (juce::AudioBuffer<float>& buffer) noexcept
{
    const platform::audio::RealtimeScope realtime;
    buffer.clear();
    beepPlayer.renderNextBlock (buffer);
    censorFilePlayer.renderNextBlock (buffer);
}

void MixerPads::processFade (juce::AudioBuffer<float>& gains) noexcept
{
    const platform::audio::RealtimeScope realtime;
    const int n = gains.getNumSamples();
    if (gains.getNumChannels() == 0 || n == 0)
        return;

    // The shared values are read once, so one block works with one state and one pair of factors
    // even if the message thread changes them meanwhile.
    const int startState = fade.state.load();
    int state = startState;
    double level = fade.level.load();
    const double in = fade.inFactor.load(), out = fade.outFactor.load();
    float* gain = gains.getWritePointer (0);

    for (int i = 0; i < n; ++i)
    {
        switch (state)
        {
            case FadeProcessor::idle:
                // Idle leaves the level where it is: the initial 2 gives a gain of 1, and a level
                // of 1.5 would give 0.25.
                gain[i] = (float) ((level - 1.0) * (level - 1.0));
                break;
            case FadeProcessor::fadingIn:
                // A fade reversed midway goes on from the current level, so the gain does not
                // jump.
                level *= in;
                if (level >= 2.0)
                {
                    // The exact 2 keeps the gain from passing 1 and makes the level < 2 test after
                    // the loop report the fade as over.
                    level = 2.0;
                    state = FadeProcessor::fullyOn;
                }
                gain[i] = (float) ((level - 1.0) * (level - 1.0));
                break;
            case FadeProcessor::fadingOut:
                level *= out;
                if (level <= 1.0)
                {
                    // Silence lies at level 1, not 0, because multiplying 0 by the fade-in factor
                    // would never raise it again.
                    level = 1.0;
                    state = FadeProcessor::fullyOff;
                }
                gain[i] = (float) ((level - 1.0) * (level - 1.0));
                break;
            case FadeProcessor::fullyOn:
                gain[i] = 1.0f;
                break;
            default:
                gain[i] = 0.0f;
                break;
        }
    }

    fade.level = level;

    // The hand-over comes before the end state is published, so a reader that sees the end state
    // sees the change count that goes with it.
    if (const bool isActive = level < 2.0; isActive != fadeActiveHanded)
    {
        // The comparison is made once per block on the final level, so a block counts at most one
        // change.
        fadeActiveHanded = isActive;
        fadeActiveChanges.fetch_add (1);
    }

    // A press or release during the block wins over the end state this block reached.
    int expected = startState;
    // The exchange stores only while the state still equals startState. If it fails, the next
    // block follows the new state from the level saved above.
    fade.state.compare_exchange_strong (expected, state);
}

// The count is read once, so changes that arrive during the loop wait for the next poll. Comparing
// with != instead of < keeps the loop right when the 32-bit counter wraps to 0.
void MixerPads::takeFadeActiveChanges()
{
    // Each change the audio thread counted is one set here: true, false, true, ... from false.
    for (const auto count = fadeActiveChanges.load(); fadeActiveChangesSeen != count; ++fadeActiveChangesSeen)
        fadeActive = ! fadeActive.get();
}
