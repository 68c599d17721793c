/*
 * Mirrors the pads between the application's SmartPads and the sync tree of the connected console,
 * in both directions. A change of console UID starts the path: the old console is unbound, a timer
 * waits until the new one is ready, an asynchronous call attaches it, and once the storage root is
 * known the pads are filled from their records and linked. From then on pad signals write to the
 * console's records, while propertyChanged and itemAdded bring console changes to the pads. The
 * suspended flag silences the pad links while a record is copied in.
 */
#include "SmartPadsSyncTreeBridge.h"

#include <sync/Identifiers.h>
#include <sync/PadPalette.h>
#include <sync/StrictUtf8.h>

#include <climits>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
using Pad = DeckSyncTypes::Pad;
using Mode = SmartPad::ModeType;

// Enumeration conversions between the console's values and the application's.
Mode modeFromConsole (Pad::PadTypeIds t)
{
    // The range is checked before the cast, so a kind number this program does not know, such as
    // 6, makes an empty pad instead of an enumerator without a name.
    const auto v = static_cast<int> (t);
    return v >= 0 && v <= 5 ? static_cast<Mode> (v) : Mode::none;
}

Pad::PadTypeIds modeToConsole (Mode m)
{
    const auto v = static_cast<int> (m);
    return static_cast<Pad::PadTypeIds> (v >= 1 && v <= 5 ? v : 0);
}

SmartPad::PressModeType pressModeFromConsole (Pad::PlayModeIds p)
{
    const auto v = static_cast<int> (p);
    // Any number other than 0 or 1 is taken as one-shot, so the pad always gets one of the three
    // named press modes.
    return static_cast<SmartPad::PressModeType> (v == 0 || v == 1 ? v : 2);
}

Pad::PlayModeIds pressModeToConsole (SmartPad::PressModeType p)
{
    const auto v = static_cast<int> (p);
    return static_cast<Pad::PlayModeIds> (v == 0 || v == 1 ? v : 2);
}

// The console numbers back channel 3 and fade 2; the application the other way round.
SmartPad::MixerActionType mixerActionFromConsole (Pad::MixerMode m)
{
    switch (static_cast<int> (m))
    {
        case 0: return SmartPad::MixerActionType::censor;
        case 1: return SmartPad::MixerActionType::trashTalk;
        case 2: return SmartPad::MixerActionType::fadeInOut;
        case 3: return SmartPad::MixerActionType::backChannel;
        case 4: return SmartPad::MixerActionType::ducking;
        // An unknown mixer mode becomes 5, which is none of the named actions, so it is not
        // mistaken for one of them here. Sent back through mixerActionToConsole it would come out
        // as 0.
        default: return static_cast<SmartPad::MixerActionType> (5);
    }
}

Pad::MixerMode mixerActionToConsole (SmartPad::MixerActionType a)
{
    switch (static_cast<int> (a))
    {
        case 1: return Pad::MixerMode (1);
        // Back channel is 2 here and 3 on the console; the next case does the reverse for fading.
        // These two cases must stay the exact inverse of mixerActionFromConsole, or a round trip
        // would swap the actions.
        case 2: return Pad::MixerMode (3);
        case 3: return Pad::MixerMode (2);
        case 4: return Pad::MixerMode (4);
        default: return Pad::MixerMode (0);
    }
}

SmartPad::TriggerModeType triggerModeFromConsole (Pad::TriggerMode t)
{
    return static_cast<int> (t) == 1 ? SmartPad::TriggerModeType::latching : SmartPad::TriggerModeType::momentary;
}

Pad::TriggerMode triggerModeToConsole (SmartPad::TriggerModeType t)
{
    return Pad::TriggerMode (static_cast<int> (t) == 1 ? 1 : 0);
}

SmartPad::MidiModeType midiModeFromConsole (Pad::TriggerType t)
{
    return static_cast<int> (t) == 1 ? SmartPad::MidiModeType::note : SmartPad::MidiModeType::controlChange;
}

Pad::TriggerType midiModeToConsole (SmartPad::MidiModeType m)
{
    return Pad::TriggerType (static_cast<int> (m) == 1 ? 1 : 0);
}

SmartPad::MidiSendType midiSendFromConsole (Pad::TriggerSend s)
{
    const auto v = static_cast<int> (s);
    // Unknown numbers fall back to 0, which is `on`; midiSendToConsole falls back to the same
    // value.
    return static_cast<SmartPad::MidiSendType> (v == 1 || v == 2 ? v : 0);
}

Pad::TriggerSend midiSendToConsole (SmartPad::MidiSendType s)
{
    const auto v = static_cast<int> (s);
    return Pad::TriggerSend (v >= 0 && v <= 2 ? v : 0);
}

/** The console stores a cut-off as the square root of its place in the range. A damaged value
    outside the range is clamped first, so no NaN reaches the console; a NaN sends nothing. */
void sendCutOff (DeckSyncEffects::FrequencyProperty& property, float hz, float low, float high)
{
    if (std::isnan (hz))
        return;

    // For a low cut of 140 Hz in 20 to 500 the place is 120 / 480 = 0.25, and its root 0.5 is
    // sent. The clamp keeps the quotient within 0 to 1, so the root is never taken of a negative
    // number.
    property.setAsync (std::sqrt ((juce::jlimit (low, high, hz) - low) / (high - low)));
}

/** The trigger-mode property of a pad type, or null for types without one. */
SyncProperty<Pad::TriggerMode>* triggerModeOf (Pad& record)
{
    // The switch goes by the console's own type number in the record, not by the application's
    // pad, so the answer fits the record even while the two differ.
    switch (static_cast<int> (record.padType.get()))
    {
        case 2: return &record.padEffectTriggerMode;
        case 3: return &record.padMixerTriggerMode;
        case 4: return &record.padTriggerMode;
        default: return nullptr;
    }
}

/** The canonical form of an existing path, or empty. */
juce::String realPathOf (const juce::File& f)
{
    // With a null buffer realpath allocates the result with malloc, so the pointer is released
    // with free. A path that cannot be resolved gives null and therefore an empty string.
    std::unique_ptr<char, decltype (&std::free)> resolved (::realpath (f.getFullPathName().toRawUTF8(), nullptr), &std::free);
    return resolved != nullptr ? juce::String::fromUTF8 (resolved.get()) : juce::String();
}

bool isSameOrBelow (const juce::String& path, const juce::String& folder)
{
    // The slash is added before the prefix test so that only whole folder names match:
    // "/mnt/cards/a" is not below "/mnt/card", although the plain text starts the same.
    return path == folder || path.startsWith (folder.endsWithChar ('/') ? folder : folder + "/");
}

juce::String withoutTrailingSlash (juce::String path)
{
    // The length test keeps a lone "/" as it is; "/mnt/card//" becomes "/mnt/card".
    while (path.length() > 1 && path.endsWithChar ('/'))
        path = path.dropLastCharacters (1);

    return path;
}
} // namespace

// Kept without a slash at the end: toAppPath adds one for its prefix test, and toConsolePath
// appends a remainder that already begins with one.
const juce::String SmartPadsSyncTreeBridge::consolePadFolder { "/Application/emmc-data/pads" };

// The constructor only subscribes. Binding starts with the next change of the UID, where the
// `before` handler still sees the old console and the `changed` handler gets the new one.
SmartPadsSyncTreeBridge::SmartPadsSyncTreeBridge (DeviceLookups& deviceSession, SmartPads& pads, LocalProperty<UID>& uid)
    : session (deviceSession),
      smartPads (pads),
      consoleUid (uid),
      soundPads (&deviceSession.getSyncClient(), { IDs::SOUNDPADS, IDs::PAD }),
      padEffects (&deviceSession.getSyncClient(), { IDs::PADEFFECTS, IDs::EFFECTS_PARAMETERS }),
      selectedBank (&deviceSession.getSyncClient(), { IDs::GUI }, IDs::selectedBank, 0),
      padActiveEdit (&deviceSession.getSyncClient(), { IDs::GUI }, IDs::padActiveEdit, -1),
      remountPadStorage (&deviceSession.getSyncClient(), { IDs::SYSTEM }, IDs::remountPadStorage, false)
{
    consoleUidConnections[0] = consoleUid.changed.connect (&SmartPadsSyncTreeBridge::consoleUidChanged, this);
    consoleUidConnections[1] = consoleUid.before.connect (&SmartPadsSyncTreeBridge::consoleUidChanging, this);
    session.getSyncClient().addListener (this);
}

SmartPadsSyncTreeBridge::~SmartPadsSyncTreeBridge()
{
    // The handler ignores its argument and works on the console still stored in consoleUid.
    // Calling it here takes this object off the listener lists of the records and properties
    // before its members go.
    consoleUidChanging (UID::invalid());
    session.getSyncClient().removeListener (this);
    stopTimer();
}

//==============================================================================
juce::String SmartPadsSyncTreeBridge::toAppPath (const juce::String& consolePath, const juce::String& storageRoot)
{
    // Text that is not shortest-form UTF-8 is refused before any string operation copies it.
    if (const auto* raw = consolePath.toRawUTF8(); ! StrictUtf8::isValid (raw, std::strlen (raw)))
        return {};

    // Swaps the console's folder prefix for the local root:
    // "/Application/emmc-data/pads/7/horn.wav" with root "/mnt/card/" becomes
    // "/mnt/card/7/horn.wav". A path outside the console's folder, or a root that is not absolute,
    // gives an empty string.
    const auto prefix = consolePadFolder + "/";
    const auto rootText = withoutTrailingSlash (storageRoot);

    if (! rootText.startsWithChar ('/') || ! consolePath.startsWith (prefix))
        return {};

    const auto relative = consolePath.substring (prefix.length());
    juce::StringArray steps;
    steps.addTokens (relative, "/", {});

    if (steps.isEmpty())
        return {};

    // Each step must be a real name. "a//b" has an empty step, and ".." would climb out of the
    // folder once juce::File resolves it, so either refuses the whole path.
    for (const auto& step : steps)
        if (step.isEmpty() || step == "." || step == "..")
            return {};

    const juce::File root (rootText);
    const auto result = juce::File (root.getFullPathName() + "/" + relative);

    // juce::File may have rewritten the text while normalising it, so the finished path is
    // compared with the root once more.
    if (! result.getFullPathName().startsWith (root.getFullPathName() + "/"))
        return {};

    // Through the links on the way, the deepest existing part must still lie inside the root.
    auto f = result;

    // Climbs from the file towards the root, at most one level per step, and stops at the first
    // part found on disk. A path of which nothing exists below the root passes, because a file may
    // be named before it has arrived.
    for (int i = 0; i < steps.size(); ++i, f = f.getParentDirectory())
    {
        // exists() follows links, so a link with a missing target is caught by the second test.
        // realpath then fails for it and the path is refused.
        if (f.exists() || f.isSymbolicLink())
        {
            // The root is resolved as well, because it may itself lie behind a link; comparing a
            // resolved part with an unresolved root would then refuse good paths.
            const auto realRoot = realPathOf (root);
            const auto realPart = realPathOf (f);

            if (realRoot.isEmpty() || realPart.isEmpty() || ! isSameOrBelow (realPart, realRoot))
                return {};

            break;
        }
    }

    // The unresolved path is returned on purpose: toConsolePath needs it to start with the root as
    // given in order to turn it back.
    return result.getFullPathName();
}

// The inverse of toAppPath: with root "/mnt/card", "/mnt/card/7/horn.wav" becomes
// "/Application/emmc-data/pads/7/horn.wav". A path that is not below the root, an empty one
// included, is passed on unchanged.
juce::String SmartPadsSyncTreeBridge::toConsolePath (const juce::String& appPath, const juce::String& storageRoot)
{
    const auto rootText = withoutTrailingSlash (storageRoot);

    // With "/" as root every absolute path would count as lying in the console's storage, so such
    // a root translates nothing.
    if (rootText.isEmpty() || rootText == "/" || ! appPath.startsWith (rootText + "/"))
        return appPath;

    return consolePadFolder + appPath.substring (rootText.length());
}

//==============================================================================
void SmartPadsSyncTreeBridge::disconnectConsoleLinks()
{
    for (int i = 0; i < 5; ++i)
        links[(size_t) i].disconnect();

    selectedBank.removeListener (this);
    padActiveEdit.removeListener (this);
    remountPadStorage.removeListener (this);
}

// Runs before the UID is replaced, so consoleUid.get() still names the console being left. The
// pads are unbound while that console's records can still be reached.
void SmartPadsSyncTreeBridge::consoleUidChanging (const UID&)
{
    disconnectConsoleLinks();
    unbindAllPads();

    // There may be no old console, as on the first connection, and then there are no settings to
    // write to.
    if (const auto old = consoleUid.get(); old.isValid())
        session.getConsoleSettings (old).padSyncState.set (0);
}

void SmartPadsSyncTreeBridge::consoleUidChanged (const UID& newUid)
{
    disconnectConsoleLinks();
    stopTimer();

    if (! newUid.isValid())
    {
        // The links to the console were cut above, so these defaults stay local. The pads
        // themselves are not reset here and keep what they hold; bindAllPads clears them when the
        // next console is bound.
        smartPads.selectedBank.set (0);
        smartPads.selectedPad.set (-1);
        smartPads.state.set (SmartPads::StateType::ready);
        smartPads.banksLocked.set (false);
        return;
    }

    smartPads.state.set (SmartPads::StateType::syncing);
    // The timer starts before the direct call because timerCallback stops it when the console is
    // ready. The other way round, a console ready at once would leave it running.
    startTimer (200);
    timerCallback();
}

void SmartPadsSyncTreeBridge::timerCallback()
{
    const auto console = consoleUid.get();

    // Returning without stopping the timer makes this a poll: the question is put again every 200
    // ms until the console's input is ready.
    if (! session.isInputReady (console))
        return;

    auto storage = session.getConsoleSettings (console);

    // The signal is connected before the current value is tested, so storage that becomes
    // available later is noticed as well. Both routes may post an attach for the same console;
    // attachConsole lets only the first one through.
    links[0] = storage.storageAvailable.changed.connect ([this, console] (bool available)
    {
        if (available && smartPads.state.get() == SmartPads::StateType::syncing)
            postAttachConsole (console);
    });

    if (storage.storageAvailable.get() && smartPads.state.get() == SmartPads::StateType::syncing)
        postAttachConsole (console);

    stopTimer();
}

void SmartPadsSyncTreeBridge::postAttachConsole (const UID& console)
{
    // The bridge may be gone, or following another console, by the time the call runs.
    juce::MessageManager::callAsync ([bridge = juce::WeakReference<SmartPadsSyncTreeBridge> (this), console]
    {
        if (auto* b = bridge.get())
            b->attachConsole (console);
    });
}

void SmartPadsSyncTreeBridge::attachConsole (const UID& console)
{
    // The call arrives later through the message queue, so both conditions are checked again. The
    // first attach moves the state on to mounting, which makes a second one queued for the same
    // console return here.
    if (smartPads.state.get() != SmartPads::StateType::syncing || consoleUid.get() != console)
        return;

    smartPads.state.set (SmartPads::StateType::mounting);

    auto storage = session.getConsoleSettings (console);
    storage.padSyncState.set (2);
    // The root may still be empty at this point. The direct call then returns without effect, and
    // the signal runs bindPads when the console reports a root.
    links[1] = storage.storageRoot.changed.connect (&SmartPadsSyncTreeBridge::bindPads, this);
    bindPads (storage.storageRoot.get());
}

// Does the binding once per attach: it needs a root that is not empty and the mounting state, and
// it ends in ready, so a later change of the root returns at the first test.
void SmartPadsSyncTreeBridge::bindPads (const juce::String& root)
{
    if (root.isEmpty() || smartPads.state.get() != SmartPads::StateType::mounting)
        return;

    // These values are set before the links below exist, so they do not travel to the console
    // through them; bank 0 and "no editor" are sent explicitly further down.
    smartPads.selectedBank.set (0);
    smartPads.selectedPad.set (-1);
    smartPads.remountPadStorage.set (remountPadStorage.get());

    links[2] = smartPads.selectedBank.changed.connect ([this] (int bank)
    {
        // The comparison ends the circle: a bank that came from the console through
        // propertyChanged already equals the console's value and is not sent back. The next two
        // links do the same for their values.
        if (selectedBank.get() != bank)
            selectedBank.setAsync (bank);
    });

    links[3] = smartPads.selectedPad.changed.connect ([this] (int pad)
    {
        if (padActiveEdit.get() != pad)
            padActiveEdit.setAsync (pad);
    });

    links[5] = smartPads.remountPadStorage.changed.connect ([this] (bool remount)
    {
        if (remountPadStorage.get() != remount)
            remountPadStorage.setAsync (remount);
    });

    auto& locked = session.getBanksLockedFlag (consoleUid.get());
    links[4] = locked.changed.connect ([this] (bool on) { smartPads.banksLocked.set (on); });
    // The signal reports only later changes, so the present lock is copied once by hand.
    smartPads.banksLocked.set (locked.get());

    // The console is brought to the same starting point as the application, bank 0 with no pad
    // open for editing, whatever it showed before.
    selectedBank.setAsync (0);
    padActiveEdit.setAsync (-1);

    selectedBank.addListener (this);
    padActiveEdit.addListener (this);
    remountPadStorage.addListener (this);

    bindAllPads();

    // Ready comes last, so the bank does not show the pads as usable until they hold the console's
    // values.
    smartPads.state.set (SmartPads::StateType::ready);
}

void SmartPadsSyncTreeBridge::bindAllPads()
{
    // Empties the pads so that one without a console record does not keep the previous console's
    // sound. This has to come before connectPadLinks: with links in place, the change to the empty
    // kind would reach applyModeChange and remove the console's records.
    smartPads.resetAll();

    const auto root = session.getConsoleSettings (consoleUid.get()).storageRoot.get();

    for (int i = 0; i < SmartPads::numPads; ++i)
    {
        if (padFor (i) == nullptr)
            continue;

        // The record is copied in before the pad's links are made. A pad without a record is
        // linked all the same, so choosing a kind for it later can create one.
        if (auto record = soundPads.findByIndex (i))
            attachRecord (*record);

        connectPadLinks (i, root);
    }

    // The records already there were attached in the loop; from here on new ones arrive through
    // itemAdded.
    soundPads.addListener (this);
}

// Cuts both directions: first the pads' signals to the console, then this object's listeners on
// every record, and last the listener for records that come and go.
void SmartPadsSyncTreeBridge::unbindAllPads()
{
    for (auto& pad : padLinks)
        for (auto& link : pad)
            link.disconnect();

    forEachConsolePad ([this] (Pad& record) { detachRecord (record); });
    soundPads.removeListener (this);
}

SmartPad* SmartPadsSyncTreeBridge::padFor (int index)
{
    // Indices past the model's range lead to the shared default pad, which takes no console values.
    auto& pad = smartPads.getPad (index);
    return pad.getIndex() == index ? &pad : nullptr;
}

//==============================================================================
void SmartPadsSyncTreeBridge::forEachConsolePad (const std::function<void (Pad&)>& function) const
{
    // The records, one per "PAD" child with an integer index, in child order.
    std::vector<std::shared_ptr<Pad>> records;

    // The records are gathered first and visited afterwards, so the visiting function may change
    // the tree without disturbing the walk. The shared pointers keep each record alive until its
    // turn is over.
    DeckSyncTypes::SoundPads::forEachChildOfType (soundPads.getParent(), IDs::PAD, [&] (const juce::ValueTree& child)
    {
        if (const auto* index = child.getPropertyPointer (IDs::padIdx); index != nullptr && index->isInt())
            if (auto record = soundPads[(int) *index])
                records.push_back (std::move (record));
    });

    for (const auto& record : records)
        function (*record);
}

int SmartPadsSyncTreeBridge::firstUnusedColourIndex() const
{
    std::array<bool, padPalette.size()> taken {};

    forEachConsolePad ([&taken] (Pad& record)
    {
        // An index outside the palette occupies no colour and would also overrun the array, so it
        // is passed over.
        if (const auto c = record.padColourIndex.get(); c >= 0 && c < (int) taken.size())
            taken[(size_t) c] = true;
    });

    for (size_t i = 0; i < taken.size(); ++i)
        if (! taken[i])
            return (int) i;

    // With the whole palette in use, a new pad shares the first colour.
    return 0;
}

void SmartPadsSyncTreeBridge::attachRecord (Pad& record)
{
    // Copying values in fires the pad's signals, and the flag keeps them from being written
    // straight back to the console. The former value is kept and restored, not just cleared, so an
    // attach that runs inside another leaves the outer one suspended.
    const auto wasSuspended = std::exchange (suspended, true);
    const auto index = record.padIdx.get();
    auto* pad = padFor (index);

    if (pad == nullptr)
    {
        // This early way out must restore the flag as well, or no pad would write to the console
        // any more.
        suspended = wasSuspended;
        return;
    }

    auto& p = *pad;
    const bool isNew = static_cast<int> (record.padType.get()) == 0;

    // A record the console has only just made becomes a sound pad with a free colour. This writes to
    // the console at every binding.
    if (isNew)
    {
        // The defaults are written before the copying below, so the pad reads them back like those
        // of any other record: the whole file from 0 to 1, without a fade inside it.
        record.padType.set (Pad::PadTypeIds (1));
        record.padEnvStart.set (0.0);
        record.padEnvStop.set (1.0);
        record.padEnvFadeIn.set (0.0);
        record.padEnvFadeOut.set (1.0);
        record.padColourIndex.set (firstUnusedColourIndex());
    }

    // Of the mixer pads (type 3) only those with mode 0, the censor, count as supported; types
    // other than 3 are not restricted here.
    p.isSupported.set (! (static_cast<int> (record.padType.get()) == 3 && static_cast<int> (record.padMixerMode.get()) != 0));
    // The kind goes first because the model reacts to it by clearing `active` and `progress` and
    // computing a name. The press mode follows for a similar reason, as its change ends `active`.
    // The console's values for these are applied further down and would be lost in the opposite
    // order.
    p.mode.set (modeFromConsole (record.padType.get()));
    p.pressMode.set (pressModeFromConsole (record.padPlayMode.get()));

    // An index outside the palette names no colour: the pad keeps its own.
    if (const auto c = record.padColourIndex.get(); c >= 0 && c < (int) padPalette.size())
        p.colour.set (juce::Colour (padPalette[(size_t) c]));

    const auto root = session.getConsoleSettings (consoleUid.get()).storageRoot.get();
    // A console path that toAppPath refuses leaves the pad with an empty path, so the pad names no
    // file outside the storage root.
    p.soundPath.set (toAppPath (record.padFilePath.get(), root));
    p.loop.set (record.padLoop.get());
    p.replay.set (record.padReplay.get());
    p.mixerAction.set (mixerActionFromConsole (record.padMixerMode.get()));
    p.censorCustom.set (record.padMixerCensorCustom.get());
    p.censorPath.set (toAppPath (record.padMixerCensorFilePath.get(), root));
    // The console keeps the fades of the sound envelope and the fade times of a mixer pad in the
    // same two properties, so a sound pad's default of 1.0 also arrives here as one second of
    // fade-out.
    p.fadeInSeconds.set ((float) record.padEnvFadeIn.get());
    p.fadeOutSeconds.set ((float) record.padEnvFadeOut.get());
    p.fadeExcludeHost.set (record.padMixerFadeExcludeHost.get());
    p.fxInputMask.set (record.padEffectInput.get());

    // A voice-effect pad whose effect set the console lacks keeps its own values.
    if (p.mode.get() == Mode::voiceEffect)
    {
        if (auto effects = padEffects.findByIndex (index))
        {
            auto& e = *effects;
            p.reverb.enabled.set (e.reverb.on.get());
            // The pad holds cut-offs in hertz while the console stores a place between 0 and 1, so
            // the scaled getter is used for reading, as the counterpart of sendCutOff.
            p.reverb.mix.set (e.reverb.mix.getScaledValue());
            p.reverb.lowCut.set (e.reverb.lowCut.getScaledValue());
            p.reverb.highCut.set (e.reverb.highCut.getScaledValue());
            p.reverb.model.set (e.reverb.model.getScaledValue());
            p.echo.enabled.set (e.echo.on.get());
            p.echo.lowCut.set (e.echo.lowCut.getScaledValue());
            p.echo.highCut.set (e.echo.highCut.getScaledValue());
            p.echo.delay.set (e.echo.delay.getScaledValue());
            p.echo.mix.set (e.echo.mix.getScaledValue());
            p.echo.decay.set (e.echo.decay.getScaledValue());
            p.pitchShift.enabled.set (e.pitchShift.on.get());
            p.pitchShift.semitones.set (e.pitchShift.semitones.get());
            p.distortion.enabled.set (e.distortion.on.get());
            p.distortion.intensity.set (e.distortion.intensity.get());
            p.robot.enabled.set (e.robot.on.get());
            p.robot.mix.set (e.robot.mix.get());
            p.voiceDisguise.enabled.set (e.voiceDisguise.on.get());
        }
    }

    p.isInternal.set (record.padIsInternal.get());

    // The model has computed a name from the kind and the file by now. A new record receives that
    // name; for an existing one the console's name replaces it, which is why this comes after the
    // kind and the path.
    if (isNew)
        record.padName.setAsync (p.name.get());
    else
        p.name.set (record.padName.get());

    // This object listens to several value types, one listener base for each; the casts pick the
    // base that fits the property. detachRecord has to remove exactly this list, so a property
    // added here needs its line there.
    record.padActive.addListener (static_cast<SyncPropertyBase<bool>::Listener*> (this));
    record.padTriggerCustom.addListener (static_cast<SyncPropertyBase<bool>::Listener*> (this));
    record.padProgress.addListener (static_cast<SyncPropertyBase<double>::Listener*> (this));
    record.padEffectTriggerMode.addListener (static_cast<SyncPropertyBase<Pad::TriggerMode>::Listener*> (this));
    record.padMixerTriggerMode.addListener (static_cast<SyncPropertyBase<Pad::TriggerMode>::Listener*> (this));
    record.padTriggerMode.addListener (static_cast<SyncPropertyBase<Pad::TriggerMode>::Listener*> (this));
    record.padTriggerType.addListener (static_cast<SyncPropertyBase<Pad::TriggerType>::Listener*> (this));
    record.padTriggerSend.addListener (static_cast<SyncPropertyBase<Pad::TriggerSend>::Listener*> (this));
    record.padTriggerControl.addListener (static_cast<SyncPropertyBase<int>::Listener*> (this));
    record.padTriggerChannel.addListener (static_cast<SyncPropertyBase<int>::Listener*> (this));
    record.padTriggerOn.addListener (static_cast<SyncPropertyBase<int>::Listener*> (this));
    record.padTriggerOff.addListener (static_cast<SyncPropertyBase<int>::Listener*> (this));

    // Listeners hear only about later changes, so the handlers are called once by hand to bring in
    // the present values. That keeps the conversions, and the choice among the three trigger
    // modes, in one place.
    propertyChanged (static_cast<SyncPropertyBase<bool>&> (record.padActive));
    propertyChanged (static_cast<SyncPropertyBase<double>&> (record.padProgress));
    propertyChanged (static_cast<SyncPropertyBase<Pad::TriggerMode>&> (record.padEffectTriggerMode));
    propertyChanged (static_cast<SyncPropertyBase<Pad::TriggerMode>&> (record.padMixerTriggerMode));
    propertyChanged (static_cast<SyncPropertyBase<Pad::TriggerMode>&> (record.padTriggerMode));
    propertyChanged (static_cast<SyncPropertyBase<Pad::TriggerType>&> (record.padTriggerType));
    propertyChanged (static_cast<SyncPropertyBase<Pad::TriggerSend>&> (record.padTriggerSend));
    propertyChanged (static_cast<SyncPropertyBase<bool>&> (record.padTriggerCustom));
    propertyChanged (static_cast<SyncPropertyBase<int>&> (record.padTriggerControl));
    propertyChanged (static_cast<SyncPropertyBase<int>&> (record.padTriggerChannel));
    propertyChanged (static_cast<SyncPropertyBase<int>&> (record.padTriggerOn));
    propertyChanged (static_cast<SyncPropertyBase<int>&> (record.padTriggerOff));

    suspended = wasSuspended;
}

// Takes back the registrations of attachRecord one by one. The pad's values are left as they are.
void SmartPadsSyncTreeBridge::detachRecord (Pad& record)
{
    record.padActive.removeListener (static_cast<SyncPropertyBase<bool>::Listener*> (this));
    record.padTriggerCustom.removeListener (static_cast<SyncPropertyBase<bool>::Listener*> (this));
    record.padProgress.removeListener (static_cast<SyncPropertyBase<double>::Listener*> (this));
    record.padEffectTriggerMode.removeListener (static_cast<SyncPropertyBase<Pad::TriggerMode>::Listener*> (this));
    record.padMixerTriggerMode.removeListener (static_cast<SyncPropertyBase<Pad::TriggerMode>::Listener*> (this));
    record.padTriggerMode.removeListener (static_cast<SyncPropertyBase<Pad::TriggerMode>::Listener*> (this));
    record.padTriggerType.removeListener (static_cast<SyncPropertyBase<Pad::TriggerType>::Listener*> (this));
    record.padTriggerSend.removeListener (static_cast<SyncPropertyBase<Pad::TriggerSend>::Listener*> (this));
    record.padTriggerControl.removeListener (static_cast<SyncPropertyBase<int>::Listener*> (this));
    record.padTriggerChannel.removeListener (static_cast<SyncPropertyBase<int>::Listener*> (this));
    record.padTriggerOn.removeListener (static_cast<SyncPropertyBase<int>::Listener*> (this));
    record.padTriggerOff.removeListener (static_cast<SyncPropertyBase<int>::Listener*> (this));
}

//==============================================================================
void SmartPadsSyncTreeBridge::connectPadLinks (int index, const juce::String& root)
{
    // The index must lead to a real pad, since the pointer is used unchecked; bindAllPads skips
    // the others before it calls this.
    auto& p = *padFor (index);
    auto& slots = padLinks[(size_t) index];
    size_t n = 0;

    // A slot writes the console record of its pad; quiet while console values are copied in, and
    // for a pad the console has no record of.
    const auto onRecord = [this, index] (auto&& write)
    {
        // The record is looked up at each signal and not captured, because records are created and
        // removed while the links stay. A pad whose record is missing simply writes nothing.
        return [this, index, write] (const auto& value)
        {
            if (suspended)
                return;

            if (auto record = soundPads.findByIndex (index))
                write (*record, value);
        };
    };

    // The same wrapper for the effect sets, which live in an array of their own. applyModeChange
    // keeps such a set for voice-effect pads, so on other kinds these links usually find nothing
    // to write.
    const auto onEffects = [this, index] (auto&& write)
    {
        return [this, index, write] (const auto& value)
        {
            if (suspended)
                return;

            if (auto effects = padEffects.findByIndex (index))
                write (*effects, value);
        };
    };

    using Effects = DeckSyncEffects::EffectsParameters<0>;

    // The kind cannot use onRecord: choosing one for an empty pad must work without a record,
    // since that is how the record gets made.
    slots[n++] = p.mode.changed.connect ([this, index] (Mode m)
    {
        if (! suspended)
            applyModeChange (index, m);
    });

    // The root is captured by value, so the link translates paths with the root of this binding. A
    // new file also starts with the full play region, as a region chosen for the former file has
    // no meaning for it.
    slots[n++] = p.soundPath.changed.connect (onRecord ([root] (Pad& r, const juce::String& path)
    {
        r.padFilePath.setAsync (toConsolePath (path, root));
        r.padEnvStart.set (0.0);
        r.padEnvStop.set (1.0);
        r.padEnvFadeIn.set (0.0);
        r.padEnvFadeOut.set (1.0);
    }));

    slots[n++] = p.pressMode.changed.connect (onRecord ([] (Pad& r, SmartPad::PressModeType m) { r.padPlayMode.setAsync (pressModeToConsole (m)); }));
    slots[n++] = p.name.changed.connect (onRecord ([] (Pad& r, const juce::String& name) { r.padName.setAsync (name); }));

    slots[n++] = p.colour.changed.connect (onRecord ([] (Pad& r, const juce::Colour& colour)
    {
        // A colour outside the palette is not sent: the console keeps its index.
        for (size_t i = 0; i < padPalette.size(); ++i)
            if (colour.getARGB() == padPalette[i])
                r.padColourIndex.setAsync ((int) i);
    }));

    slots[n++] = p.loop.changed.connect (onRecord ([] (Pad& r, bool on) { r.padLoop.setAsync (on); }));
    slots[n++] = p.replay.changed.connect (onRecord ([] (Pad& r, bool on) { r.padReplay.setAsync (on); }));

    slots[n++] = p.triggerMode.changed.connect (onRecord ([] (Pad& r, SmartPad::TriggerModeType t)
    {
        // The console has three trigger-mode properties and the record's type decides which one is
        // meant. For a type without one, such as a sound pad, nothing is sent.
        if (auto* property = triggerModeOf (r))
            property->setAsync (triggerModeToConsole (t));
    }));

    slots[n++] = p.mixerAction.changed.connect (onRecord ([] (Pad& r, SmartPad::MixerActionType a) { r.padMixerMode.setAsync (mixerActionToConsole (a)); }));
    slots[n++] = p.censorCustom.changed.connect (onRecord ([] (Pad& r, bool on) { r.padMixerCensorCustom.setAsync (on); }));
    slots[n++] = p.censorPath.changed.connect (onRecord ([root] (Pad& r, const juce::String& path)
    {
        r.padMixerCensorFilePath.setAsync (toConsolePath (path, root));
    }));
    slots[n++] = p.fadeInSeconds.changed.connect (onRecord ([] (Pad& r, float s) { r.padEnvFadeIn.setAsync ((double) s); }));
    slots[n++] = p.fadeOutSeconds.changed.connect (onRecord ([] (Pad& r, float s) { r.padEnvFadeOut.setAsync ((double) s); }));
    slots[n++] = p.fadeExcludeHost.changed.connect (onRecord ([] (Pad& r, bool on) { r.padMixerFadeExcludeHost.setAsync (on); }));
    slots[n++] = p.fxInputMask.changed.connect (onRecord ([] (Pad& r, int mask) { r.padEffectInput.setAsync (mask); }));

    slots[n++] = p.reverb.enabled.changed.connect (onEffects ([] (Effects& e, bool on) { e.reverb.on.setAsync (on); }));
    slots[n++] = p.reverb.mix.changed.connect (onEffects ([] (Effects& e, float v) { e.reverb.mix.setAsync (v); }));
    // The limits match the older file scale: 20 + 480 = 500 Hz for the low cut, and 1000 + 19000 =
    // 20000 Hz for the high cut below.
    slots[n++] = p.reverb.lowCut.changed.connect (onEffects ([] (Effects& e, float hz) { sendCutOff (e.reverb.lowCut, hz, 20.0f, 500.0f); }));
    slots[n++] = p.reverb.highCut.changed.connect (onEffects ([] (Effects& e, float hz) { sendCutOff (e.reverb.highCut, hz, 1000.0f, 20000.0f); }));
    slots[n++] = p.reverb.model.changed.connect (onEffects ([] (Effects& e, float v) { e.reverb.model.setAsync (v); }));
    slots[n++] = p.echo.enabled.changed.connect (onEffects ([] (Effects& e, bool on) { e.echo.on.setAsync (on); }));
    slots[n++] = p.echo.lowCut.changed.connect (onEffects ([] (Effects& e, float hz) { sendCutOff (e.echo.lowCut, hz, 20.0f, 500.0f); }));
    slots[n++] = p.echo.highCut.changed.connect (onEffects ([] (Effects& e, float hz) { sendCutOff (e.echo.highCut, hz, 1000.0f, 20000.0f); }));
    slots[n++] = p.echo.delay.changed.connect (onEffects ([] (Effects& e, float v) { e.echo.delay.setAsync (v); }));
    slots[n++] = p.echo.mix.changed.connect (onEffects ([] (Effects& e, float v) { e.echo.mix.setAsync (v); }));
    slots[n++] = p.echo.decay.changed.connect (onEffects ([] (Effects& e, float v) { e.echo.decay.setAsync (v); }));
    slots[n++] = p.pitchShift.enabled.changed.connect (onEffects ([] (Effects& e, bool on) { e.pitchShift.on.setAsync (on); }));
    slots[n++] = p.pitchShift.semitones.changed.connect (onEffects ([] (Effects& e, float v) { e.pitchShift.semitones.setAsync (v); }));
    slots[n++] = p.distortion.enabled.changed.connect (onEffects ([] (Effects& e, bool on) { e.distortion.on.setAsync (on); }));
    slots[n++] = p.distortion.intensity.changed.connect (onEffects ([] (Effects& e, float v) { e.distortion.intensity.setAsync (v); }));
    slots[n++] = p.robot.enabled.changed.connect (onEffects ([] (Effects& e, bool on) { e.robot.on.setAsync (on); }));
    slots[n++] = p.robot.mix.changed.connect (onEffects ([] (Effects& e, float v) { e.robot.mix.setAsync (v); }));
    slots[n++] = p.voiceDisguise.enabled.changed.connect (onEffects ([] (Effects& e, bool on) { e.voiceDisguise.on.setAsync (on); }));

    slots[n++] = p.midiMode.changed.connect (onRecord ([] (Pad& r, SmartPad::MidiModeType m) { r.padTriggerType.setAsync (midiModeToConsole (m)); }));
    slots[n++] = p.midiSend.changed.connect (onRecord ([] (Pad& r, SmartPad::MidiSendType s) { r.padTriggerSend.setAsync (midiSendToConsole (s)); }));
    slots[n++] = p.midiCustom.changed.connect (onRecord ([] (Pad& r, bool on) { r.padTriggerCustom.setAsync (on); }));
    slots[n++] = p.midiControl.changed.connect (onRecord ([] (Pad& r, int v) { r.padTriggerControl.setAsync (v); }));
    slots[n++] = p.midiChannel.changed.connect (onRecord ([] (Pad& r, int v) { r.padTriggerChannel.setAsync (v); }));
    slots[n++] = p.midiOnValue.changed.connect (onRecord ([] (Pad& r, int v) { r.padTriggerOn.setAsync (v); }));
    slots[n++] = p.midiOffValue.changed.connect (onRecord ([] (Pad& r, int v) { r.padTriggerOff.setAsync (v); }));
    slots[n++] = p.isInternal.changed.connect (onRecord ([] (Pad& r, bool on) { r.padIsInternal.setAsync (on); }));

    // Each slot is filled in turn, so a link added above also needs linksPerPad raised by one.
    jassert (n == (size_t) linksPerPad);
}

// Carries a new kind of pad to the console. The empty kind removes the record, a pad without a
// record gets one, and a pad with a record has its type changed; then the effect set is created or
// removed to suit the kind.
void SmartPadsSyncTreeBridge::applyModeChange (int index, Mode m)
{
    auto record = soundPads.findByIndex (index);

    if (m == Mode::none)
    {
        // Without a record there is nothing to remove.
        if (record != nullptr)
        {
            soundPads.removeItem (soundPads.keyForIndex (index));
            padEffects.removeItem (index);
        }

        return;
    }

    if (record == nullptr)
    {
        // The new record is announced at once, so the pad takes its defaults (a sound pad) right here.
        auto created = soundPads[index];

        if (created == nullptr)
            created = soundPads.addItem (index);

        // Writing the index ties the new record to its pad; the other handlers find the pad
        // through padIdx.
        created->padIdx.setAsync (index);
    }
    else
    {
        record->padType.setAsync (modeToConsole (m));

        // A change of kind starts from fixed defaults and does not carry over the trigger mode of
        // the former kind. Voice-effect and dial pads start latching (1), mixer and MIDI pads
        // momentary (0); MIDI and dial use the same console property.
        switch (m)
        {
            case Mode::sound:
                record->padEnvStart.setAsync (0.0);
                record->padEnvStop.setAsync (1.0);
                record->padEnvFadeIn.setAsync (0.0);
                record->padEnvFadeOut.setAsync (1.0);
                break;
            case Mode::voiceEffect:
                record->padEffectTriggerMode.set (Pad::TriggerMode (1));
                break;
            case Mode::mixerAction:
                record->padMixerTriggerMode.set (Pad::TriggerMode (0));
                break;
            case Mode::midi:
                record->padTriggerMode.set (Pad::TriggerMode (0));
                break;
            case Mode::phoneBookDial:
                record->padTriggerMode.set (Pad::TriggerMode (1));
                break;
            case Mode::none:
            default:
                break;
        }
    }

    if (m == Mode::voiceEffect)
    {
        // An existing set is kept with its values; only a missing one is added. On every other
        // kind the set is removed, so a pad that later returns to voice effects begins with a new
        // set.
        if (! padEffects.contains (index))
            padEffects.addItem (index);
    }
    else
    {
        padEffects.removeItem (index);
    }
}

//==============================================================================
void SmartPadsSyncTreeBridge::propertyChanged (SyncPropertyBase<int>& property)
{
    // Many properties of this type share one handler, so the address tells which one changed. The
    // two that belong to no pad are dealt with first, before the search through the pad records.
    if (&property == &selectedBank)
    {
        smartPads.selectedBank.set (property.get());
        return;
    }

    if (&property == &padActiveEdit)
    {
        smartPads.selectedPad.set (property.get());
        return;
    }

    const auto [record, key] = soundPads.findByProperty (property);
    juce::ignoreUnused (key);

    // A property that no record owns is ignored, for example one whose record has already left the
    // array.
    if (record == nullptr)
        return;

    auto* p = padFor (record->padIdx.get());

    if (p == nullptr)
        return;

    const auto value = property.get();

    // The address is compared again, now with the members of the record that was found; another
    // integer property of the record matches none of these and has no effect.
    if (&property == &record->padTriggerControl)
        p->midiControl.set (value);
    else if (&property == &record->padTriggerChannel)
        p->midiChannel.set (value);
    else if (&property == &record->padTriggerOn)
        p->midiOnValue.set (value);
    else if (&property == &record->padTriggerOff)
        p->midiOffValue.set (value);
}

void SmartPadsSyncTreeBridge::propertyChanged (SyncPropertyBase<bool>& property)
{
    // This flag belongs to the console as a whole. Taking it over lets the console clear it after
    // a remount, so that a later request is a change again and gets sent.
    if (&property == &remountPadStorage)
    {
        smartPads.remountPadStorage.set (property.get());
        return;
    }

    const auto [record, key] = soundPads.findByProperty (property);
    juce::ignoreUnused (key);

    if (record == nullptr)
        return;

    // The pad is found through the index stored in the record; records for pads past the bank's
    // range are left out here.
    if (auto* p = padFor (record->padIdx.get()))
    {
        if (&property == &record->padActive)
            p->active.set (property.get());
        else if (&property == &record->padTriggerCustom)
            p->midiCustom.set (property.get());
    }
}

void SmartPadsSyncTreeBridge::propertyChanged (SyncPropertyBase<double>& property)
{
    const auto [record, key] = soundPads.findByProperty (property);
    juce::ignoreUnused (key);

    if (record == nullptr || &property != &record->padProgress)
        return;

    // The compared set stores a NaN on either side: NaN equals nothing.
    if (auto* p = padFor (record->padIdx.get()))
        p->progress.set ((float) property.get());
}

void SmartPadsSyncTreeBridge::propertyChanged (SyncPropertyBase<Pad::TriggerType>& property)
{
    const auto [record, key] = soundPads.findByProperty (property);
    juce::ignoreUnused (key);

    // Other properties of this type are filtered out by the address before the pad is touched; the
    // number is then converted, so an unknown trigger type arrives as a control change.
    if (record != nullptr && &property == &record->padTriggerType)
        if (auto* p = padFor (record->padIdx.get()))
            p->midiMode.set (midiModeFromConsole (property.get()));
}

void SmartPadsSyncTreeBridge::propertyChanged (SyncPropertyBase<Pad::TriggerSend>& property)
{
    const auto [record, key] = soundPads.findByProperty (property);
    juce::ignoreUnused (key);

    if (record != nullptr && &property == &record->padTriggerSend)
        if (auto* p = padFor (record->padIdx.get()))
            p->midiSend.set (midiSendFromConsole (property.get()));
}

void SmartPadsSyncTreeBridge::propertyChanged (SyncPropertyBase<Pad::TriggerMode>& property)
{
    const auto [record, key] = soundPads.findByProperty (property);
    juce::ignoreUnused (key);

    if (record == nullptr)
        return;

    // Only the trigger mode of the pad's own type counts; it is announced even when unchanged.
    if (auto* own = triggerModeOf (*record); own != nullptr && &property == own)
        if (auto* p = padFor (record->padIdx.get()))
            p->triggerMode.assign (triggerModeFromConsole (property.get()));
}

void SmartPadsSyncTreeBridge::itemAdded (SyncArray::Indexed<Pad>&, Pad& record)
{
    // The pad's own links were made for its index at binding, with or without a record, so a new
    // record needs only its values and listeners.
    attachRecord (record);
}

void SmartPadsSyncTreeBridge::itemRemoved (SyncArray::Indexed<Pad>&, Pad& record)
{
    detachRecord (record);
}

void SmartPadsSyncTreeBridge::activeConnectionDropped()
{
    // The client holds back outgoing changes until the next full sync, so these local removals
    // never reach the console; that sync brings its pads back through itemAdded.
    auto padsNode = soundPads.getParent();
    auto effectsNode = padEffects.getParent();
    // A ValueTree is a handle to shared data, so removing children through this local variable
    // empties the real tree. The null argument means that no undo manager records the removal.
    padsNode.removeAllChildren (nullptr);
    effectsNode.removeAllChildren (nullptr);
}
