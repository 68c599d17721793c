/*
 * Owns the 64 pads and wires each one so that a change of kind or sound file brings its name, live
 * state and first effect input into line. The constructor builds the pads before it connects the
 * reactions, so a setter called by a file load or by the console link runs the same code.
 * Discarded files queue two timed remount requests on one timer, which raises the shared remount
 * flag when they fall due.
 */
#include "SmartPads.h"

#include <algorithm>

SmartPads::SmartPads()
{
    for (int i = 0; i < numPads; ++i)
        pads[(size_t) i] = std::make_unique<SmartPad> (i, &padFolders);

    // Each pad makes four connections, so 64 x 4 = 256 entries avoid any regrowth.
    reactions.reserve ((size_t) numPads * 4);

    for (int i = 0; i < numPads; ++i)
        connectReactions (i);
}

SmartPads::~SmartPads() = default;

SmartPad& SmartPads::getPad (int index)
{
    static SmartPad defaultPad;

    if (index < 0 || index >= juce::jmin (numPads, range.get().numPads))
        return defaultPad;

    return *pads[(size_t) index];
}

void SmartPads::resetAll()
{
    for (auto& pad : pads)
        pad->reset (true);
}

void SmartPads::toData (std::array<SmartPadData, numPads>& data) const
{
    for (size_t i = 0; i < pads.size(); ++i)
        pads[i]->toData (data[i]);
}

// The reactions run during the load and compute names; the stored name survives because
// SmartPad::fromData sets it last.
void SmartPads::fromData (const std::array<SmartPadData, numPads>& data)
{
    for (size_t i = 0; i < pads.size(); ++i)
        pads[i]->fromData (data[i]);
}

void SmartPads::connectReactions (int index)
{
    auto& pad = *pads[(size_t) index];

    // A pad that leaves the empty state starts with its first effect input on mixer input 0.
    reactions.emplace_back (pad.mode.before.connect ([&pad] (SmartPad::ModeType)
    {
        if (pad.mode.get() == SmartPad::ModeType::none && pad.fxInput1.get() != 0)
            pad.fxInput1.set (0);
    }));

    reactions.emplace_back (pad.mode.changed.connect ([this, &pad, index] (SmartPad::ModeType)
    {
        pad.active.set (false);
        pad.progress.set (0.0f);
        // The pad already has its new kind here, so the count in its name includes itself.
        updateName (index);
    }));

    reactions.emplace_back (pad.soundPath.changed.connect ([this, index] (const juce::String&) { updateName (index); }));
    // The second request matters only when the console cleared the flag in between.
    reactions.emplace_back (pad.filesDiscarded.connect ([this]
    {
        remountRequests.add (500);
        remountRequests.add (1500);
    }));
}

void SmartPads::RemountRequests::add (int delayMs)
{
    due.push_back (juce::Time::getMillisecondCounter() + (juce::uint32) delayMs);
    // The counter wraps after about 49.7 days; the signed difference still sorts 0xFFFFFF00 before
    // 0x00000100, since it is -512.
    std::sort (due.begin(), due.end(), [] (juce::uint32 a, juce::uint32 b) { return (juce::int32) (a - b) < 0; });
    schedule();
}

void SmartPads::RemountRequests::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    int dueNow = 0;

    while (! due.empty() && (juce::int32) (now - due.front()) >= 0)
    {
        due.erase (due.begin());
        ++dueNow;
    }

    // Listeners run inside set and may add requests, so the queue is settled and the timer
    // re-armed first.
    schedule();

    for (int i = 0; i < dueNow; ++i)
        remount.set (true);
}

void SmartPads::RemountRequests::schedule()
{
    stopTimer();

    // A time already past, say by 20 ms, gives -20 and becomes 1 ms.
    if (! due.empty())
        startTimer (juce::jmax (1, (int) (juce::int32) (due.front() - juce::Time::getMillisecondCounter())));
}

int SmartPads::countPadsOfMode (SmartPad::ModeType kind) const
{
    int count = 0;

    for (const auto& pad : pads)
        if (pad->mode.get() == kind)
            ++count;

    return count;
}

void SmartPads::updateName (int index)
{
    if (index < 0 || index >= numPads)
        return;

    auto& pad = *pads[(size_t) index];
    const auto kind = pad.mode.get();
    // The number is a count, not an identity: the third pad of a kind gets 3.
    const auto counted = [&] (const juce::String& label) { return label + " " + juce::String (countPadsOfMode (kind)); };

    switch (kind)
    {
        case SmartPad::ModeType::sound:
            if (const auto& path = pad.soundPath.get(); path.isNotEmpty())
                pad.name.set (juce::File::createFileWithoutCheckingPath (path).getFileNameWithoutExtension());
            else
                pad.name.set (counted (juce::translate ("SOUNDPAD_SOUND")));
            break;

        case SmartPad::ModeType::voiceEffect:
            pad.name.set (counted (juce::translate ("VOICE_EFFECT")));
            break;

        case SmartPad::ModeType::mixerAction:
            pad.name.set (counted (juce::translate ("MIXER_ACTION")));
            break;

        case SmartPad::ModeType::midi:
            pad.name.set (counted ("Midi"));
            // The same count picks the controller, so a third MIDI pad starts on 3.
            pad.midiControl.set (countPadsOfMode (kind));
            break;

        case SmartPad::ModeType::phoneBookDial:
            pad.name.set (counted ("Zorvi Phonebook Dial"));
            break;

        case SmartPad::ModeType::none:
        default:
            pad.name.set ({});
            break;
    }
}
