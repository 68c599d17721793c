/*
 * Feeds embedded sounds to the pad sound assigner one job at a time. Starting fills a queue and
 * feeds the first sound; each end the assigner signals then calls feedNext again while busy is
 * set. When the queue runs dry, busy is cleared by a posted message.
 */
#include "DefaultSoundsAssigner.h"

#include <MixoraResources.h>

#include <juce_events/juce_events.h>

namespace
{
using Press = SmartPad::PressModeType;

struct BuiltInSound
{
    const char* fileName;
    Press pressMode;
};

// In pad order.
constexpr BuiltInSound builtIns[] = {
    { "Airhorn.mp3", Press::oneShot },
    { "Record Scratch.mp3", Press::oneShot },
    { "Fireball.mp3", Press::toggle },
    { "Meow.mp3", Press::toggle },
    { "Surprise!.mp3", Press::toggle },
    { "Ambulance.mp3", Press::toggle },
    { "Rimshot.mp3", Press::oneShot },
    { "Sad Trombone.mp3", Press::toggle },
};

/** The embedded file of that original name; null (size 0) when the build holds none. */
const char* findResource (const char* fileName, int& size)
{
    // Generated resource names differ from file names, so the match goes through the original file
    // name.
    for (int i = 0; i < MixoraResources::namedResourceListSize; ++i)
    {
        const auto* resource = MixoraResources::namedResourceList[i];

        if (juce::String (MixoraResources::getNamedResourceOriginalFilename (resource)) == fileName)
            return MixoraResources::getNamedResource (resource, size);
    }

    size = 0;
    return nullptr;
}
} // namespace

DefaultSoundsAssigner::DefaultSoundsAssigner (SoundPadAssigner& a, SmartPads& pads) : assigner (a), smartPads (pads)
{
    finishedConnection = assigner.finished.connect ([this] (SoundPadAssigner::State)
    {
        // The assigner also signals the user's jobs; outside a feeding run they must not touch the
        // queue.
        if (busy.get())
            feedNext();
    });
}

DefaultSoundsAssigner::~DefaultSoundsAssigner()
{
    // Makes a message still waiting in the queue find null instead of a destroyed feeder.
    masterReference.clear();
}

std::vector<DefaultSound> DefaultSoundsAssigner::builtInSounds()
{
    std::vector<DefaultSound> sounds;

    for (int pad = 0; pad < (int) std::size (builtIns); ++pad)
    {
        int size = 0;
        const auto* data = findResource (builtIns[pad].fileName, size);
        sounds.push_back ({ pad, data, (std::int64_t) size, builtIns[pad].fileName, (int) builtIns[pad].pressMode });
    }

    return sounds;
}

void DefaultSoundsAssigner::assignDefaultSounds()
{
    // Set before feeding, since the finished handler ignores job ends while busy is false.
    busy.set (true);
    queue = builtInSounds();
    feedNext();
}

void DefaultSoundsAssigner::feedNext()
{
    // A job of the user's holds the assigner: its end brings the feeder back.
    if (assigner.isRunning())
        return;

    while (! queue.empty())
    {
        const auto sound = queue.back();
        queue.pop_back();

        // The target pad is set before the job starts. If pad 7's sound cannot start, the target
        // returns to -1 and the loop goes on with pad 6 in the same call; pad 7 keeps its new
        // press mode.
        assigner.targetPad.set (sound.padIndex);
        smartPads.getPad (sound.padIndex).pressMode.set ((SmartPad::PressModeType) sound.pressMode);

        // A job that cannot start reports no end: the next sound goes at once.
        if (sound.data != nullptr && assigner.fromMemory (sound.data, (size_t) sound.size, sound.fileName))
            return;

        assigner.targetPad.set (-1);
    }

    // Posted, so busy stays true until the current call, often a finished handler, has returned.
    juce::MessageManager::callAsync ([target = juce::WeakReference<DefaultSoundsAssigner> (this)]
    {
        if (auto* feeder = target.get())
            feeder->busy.set (false);
    });
}
