/*
 * Plays the files of pads in sound mode, with one player per pad, all mixed into the block the
 * audio callback hands over. While playback is enabled, changes to a pad's properties are
 * forwarded to its player, and the player's `playing` is written back to the pad's `active`, so a
 * press and a sound that ends by itself meet in the same flag. A timer copies player progress to
 * the selected bank's pads, and that progress change in turn triggers the check for the end of the
 * pad's region. Handlers belong to three sets: the object's own, those living while enabled, and
 * those living while a pad is in sound mode.
 */
#include "SoundPads.h"

#include <platform/audio/RealtimeScope.h>
#include <sync/ThreadStop.h>

#include <cmath>

namespace
{
using Mode = SmartPad::ModeType;
using Press = SmartPad::PressModeType;

/** A region point as a fraction of the file: NaN gives the default, anything else is held in 0..1. */
double regionPoint (float value, double fallback)
{
    // The NaN test has to come first: each comparison with NaN is false, so jlimit would hand it
    // back unchanged. 1.5 becomes 1.0.
    return std::isnan (value) ? fallback : juce::jlimit (0.0, 1.0, (double) value);
}
} // namespace

SoundPads::SoundPads (SmartPads& pads, juce::AudioFormatManager& formats, AudioEngineParams& params)
    : model (pads)
{
    for (auto& player : players)
        player = std::make_unique<FilePlayer> (thread, formats, Player::mixed, Player::defaultGain);

    // The signals report only later changes, so the current rate and block size are pushed by
    // hand, as is `enabled` below.
    setSampleRate (params.sampleRate.get());
    setBlockSize (params.blockSize.get());
    ownConnections[0] = params.sampleRate.changed.connect (&SoundPads::setSampleRate, this);
    ownConnections[1] = params.blockSize.changed.connect (&SoundPads::setBlockSize, this);
    // A bank switch refreshes the newly selected pads at once instead of at the next timer tick.
    ownConnections[2] = model.selectedBank.changed.connect ([this] (int)
    {
        if (enabled.get())
            timerCallback();
    });
    ownConnections[3] = enabled.changed.connect (&SoundPads::setEnabled, this);
    setEnabled (enabled.get());

    if (! thread.isThreadRunning())
        thread.startThread();
}

SoundPads::~SoundPads()
{
    // Timer and connections go before the players, because their handlers dereference them. The
    // players in turn go before the thread they were given is stopped.
    stopTimer();

    for (auto& c : ownConnections)
        c.disconnect();

    for (auto& perPad : enabledConnections)
        for (auto& c : perPad)
            c.disconnect();

    for (auto& perPad : padConnections)
        for (auto& c : perPad)
            c.disconnect();

    for (auto& player : players)
        player.reset();

    stopThreadAndWait (thread);
}

FilePlayer& SoundPads::getPlayer (int index) noexcept
{
    jassert (index >= 0 && index < SmartPads::numPads);
    return *players[(size_t) juce::jlimit (0, SmartPads::numPads - 1, index)];
}

// The model answers an index beyond the pads in use with a shared default pad, recognisable by its
// differing index. Null makes callers skip it, so no handler is hooked to that pad and nothing is
// written to it.
SmartPad* SoundPads::padAt (int index)
{
    auto& pad = model.getPad (index);
    return pad.getIndex() == index ? &pad : nullptr;
}

void SoundPads::renderNextBlock (juce::AudioBuffer<float>& block) noexcept
{
    const platform::audio::RealtimeScope realtime;
    // The players render into the same block in turn, so it must start out silent, not with the
    // caller's old samples.
    block.clear();

    for (auto& player : players)
        player->renderNextBlock (block);
}

void SoundPads::setSampleRate (double rate)
{
    for (auto& player : players)
        player->sampleRate = rate;
}

void SoundPads::setBlockSize (juce::uint64 size)
{
    for (auto& player : players)
        player->blockSize = size;
}

void SoundPads::setEnabled (bool shouldBeEnabled)
{
    // Both directions start from a clean slate, so enabling twice does not leave two sets of these
    // handlers. The connection to `enabled` itself is in ownConnections and survives, which lets
    // playback be switched on again.
    stopTimer();

    for (auto& perPad : enabledConnections)
        for (auto& c : perPad)
            c.disconnect();

    if (! shouldBeEnabled)
    {
        for (int i = 0; i < SmartPads::numPads; ++i)
            releasePad (i);

        return;
    }

    for (int i = 0; i < SmartPads::numPads; ++i)
    {
        auto* pad = padAt (i);
        if (pad == nullptr)
            continue;

        const auto k = (size_t) i;
        enabledConnections[0][k] = players[k]->playing.changed.connect ([this, i] (bool playing) { onPlayerPlaying (i, playing); });
        // `before` tears down the old mode and `changed` sets up the new one. Releasing after
        // connecting would drop the fresh handlers.
        enabledConnections[1][k] = pad->mode.before.connect ([this, i] (Mode) { releasePad (i); });
        enabledConnections[2][k] = pad->mode.changed.connect ([this, i] (Mode m) { connectPad (i, m); });
        enabledConnections[3][k] = pad->progress.changed.connect ([this, i] (float x) { onProgress (i, x); });
        connectPad (i, pad->mode.get());
    }

    startTimer (200);
}

// Hooks up a pad only for sound mode, then pushes its current path, loop and region to the player,
// since the handlers cover later changes only.
void SoundPads::connectPad (int index, Mode mode)
{
    auto* pad = padAt (index);
    if (pad == nullptr || mode != Mode::sound)
        return;

    auto& player = *players[(size_t) index];
    const auto k = (size_t) index;
    const auto region = [this, index] (float) { updatePoints (index); };

    padConnections[0][k] = pad->loop.changed.connect ([this, index] (bool) { updateLoop (index); });
    padConnections[1][k] = pad->pressMode.changed.connect ([this, index, &player] (Press)
    {
        updateLoop (index);
        player.stop();
    });
    padConnections[2][k] = pad->active.changed.connect ([this, index] (bool a) { onPressed (index, a); });
    padConnections[3][k] = pad->replay.changed.connect ([&player] (bool) { player.stop(); });
    padConnections[4][k] = pad->soundPath.changed.connect ([&player] (const juce::String& path) { player.fileName = path; });
    padConnections[5][k] = pad->envStart.changed.connect (region);
    padConnections[6][k] = pad->envFadeIn.changed.connect (region);
    padConnections[7][k] = pad->envFadeOut.changed.connect (region);
    padConnections[8][k] = pad->envStop.changed.connect (region);

    player.fileName = pad->soundPath.get();
    updateLoop (index);
    updatePoints (index);
}

// The pad's handlers go before the stop, so an `active` cleared by the stopping player does not
// come back through onPressed.
void SoundPads::releasePad (int index)
{
    for (auto& perPad : padConnections)
        perPad[(size_t) index].disconnect();

    players[(size_t) index]->stop();
}

void SoundPads::updateLoop (int index)
{
    if (auto* pad = padAt (index))
        players[(size_t) index]->looping = pad->loop.get() && pad->pressMode.get() != Press::oneShot;
}

void SoundPads::updatePoints (int index)
{
    auto* pad = padAt (index);
    if (pad == nullptr || pad->mode.get() != Mode::sound)
        return;

    // The points come from the console or the views unchecked: NaN or out-of-range fractions would
    // turn into out-of-range sample positions.
    auto& player = *players[(size_t) index];
    // The defaults span the whole file: start and fade-in at 0, fade-out and stop at 1.
    player.fadeInStart = regionPoint (pad->envStart.get(), 0.0);
    player.fadeInEnd = regionPoint (pad->envFadeIn.get(), 0.0);
    player.fadeOutStart = regionPoint (pad->envFadeOut.get(), 1.0);
    player.fadeOutEnd = regionPoint (pad->envStop.get(), 1.0);
}

void SoundPads::onPressed (int index, bool pressed)
{
    auto* pad = padAt (index);
    if (pad == nullptr || pad->soundPath.get().isEmpty())
        return;

    auto& player = *players[(size_t) index];
    // Decides what a release does: stop for replay and one-shot pads, otherwise pause, so that the
    // next press resumes.
    const bool restart = pad->replay.get() || pad->pressMode.get() == Press::oneShot;

    if (pressed)
    {
        if (player.getLengthInSamples() > 0)
        {
            // The live position, not the progress that the player's timer copies 50 ms late: a pad
            // paused just after its start would otherwise start over.
            const auto length = player.getLengthInSamples();
            // With a length of 480000 and a start of 0.25, a position of 100000 (about 0.21) moves
            // to 120000, while one of 240000 (0.5) resumes where it is. The length check above
            // keeps the division from zero.
            if (player.fadeInStart >= (double) player.getPosition() / (double) length)
                player.setPosition ((juce::int64) (player.fadeInStart * (double) length));

            player.play();
        }

        // A file that is missing, unreadable or empty plays nothing: the pad does not stay engaged.
        if (! player.isPlaying())
        {
            // Only the last failing path is remembered for a pad, so repeated presses on the same
            // file log once.
            if (reportedFailures[(size_t) index] != pad->soundPath.get())
            {
                reportedFailures[(size_t) index] = pad->soundPath.get();
                juce::Logger::writeToLog ("Sound pad " + juce::String (index + 1) + " cannot play " + pad->soundPath.get());
            }

            pad->active = false;
            return;
        }
    }
    else if (restart)
    {
        player.stop();
    }
    else
    {
        player.pause();
    }

    refreshProgress (index);
}

void SoundPads::onPlayerPlaying (int index, bool playing)
{
    if (auto* pad = padAt (index))
        pad->active = playing;
}

void SoundPads::refreshProgress (int index)
{
    auto* pad = padAt (index);
    if (pad == nullptr || pad->mode.get() != Mode::sound)
        return;

    // A paused pad shows 0 although its player keeps the position. Changing this value is also
    // what sets off onProgress.
    pad->progress = pad->active.get() ? players[(size_t) index]->progress.get() : 0.0f;
}

void SoundPads::timerCallback()
{
    // The range and the bank come from the console: positions outside the 64 pads are skipped.
    const auto range = model.range.get();
    const juce::int64 perBank = juce::jlimit (0, SmartPads::numPads, range.padsPerBank);
    // With 8 pads per bank, bank 2 covers 16 to 23, and bank 9 starts at 72 and refreshes nothing.
    // The 64-bit product cannot overflow, whatever bank number arrives.
    const juce::int64 first = perBank * (juce::int64) model.selectedBank.get();

    for (juce::int64 k = 0; k < perBank; ++k)
        if (const auto i = first + k; i >= 0 && i < SmartPads::numPads)
            refreshProgress ((int) i);
}

void SoundPads::onProgress (int index, float progress)
{
    auto* pad = padAt (index);
    if (pad == nullptr || pad->mode.get() != Mode::sound || ! pad->active.get())
        return;

    // As the player itself reads it, an end of 0 is the end of the file.
    auto& player = *players[(size_t) index];
    // With an end of 0.8, progress of 0.79 plays on and 0.8 ends the pass.
    if ((double) progress < (player.fadeOutEnd == 0.0 ? 1.0 : player.fadeOutEnd))
        return;

    // Only a looping player goes round again: a one-shot pad never loops, whatever its `loop`.
    player.stop();

    if (player.looping.get())
    {
        // A new pass begins at the region's start, not the file's: with 0.25 and 0.8 it repeats
        // just that stretch.
        player.setPositionNormalised (player.fadeInStart);
        player.play();
    }
}
