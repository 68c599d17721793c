/*
 * Moves a session between its live channels and a SessionData structure, and writes that structure
 * to the session file. Loading first brings a copy of the data within bounds, applies it entry by
 * entry under bulkUpdate, and then announces the device uids again, which starts the binding from
 * finished channels. Saving runs the other way through the fill functions. An entry's index is its
 * slot in both directions, so a refused entry is blanked in place and those behind it do not move
 * up.
 */
#include "MixoraSession.h"
#include "MixoraSessionRules.h"

#include "MixoraSmartPads.h"
#include "SessionFile.h"

#include <devices/records/OstrelFxDefaults.h>
#include <devices/session/DeviceKinds.h>
#include <engine/InputChannelStrip.h>
#include <engine/SendEffects.h>
#include <sync/LevelScales.h>
#include <sync/PadPalette.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <set>

using namespace MixoraSessionRules;

namespace
{
//==============================================================================
// Bounds of the values a session file may bring. The file is outside input: nothing it holds is used
// as an index or reaches the mixer before it has been brought inside these.

constexpr float lowestLevelDB = -120.0f;        // the bottom of the fader law
constexpr float highestSendDB = 12.0f;          // its top
constexpr float highestDeviceInputDB = 76.0f;   // the widest input range a device slot takes
constexpr int highestPosition = 1000;
// The index is used as mixes[index + 1] when a headphone volume is applied, so the top value of 3
// reaches mixes[4].
constexpr int highestHeadphoneIndex = 3;        // headphone mixes 1 to 4

// Only counts for the log line in loadFrom; nothing is refused as a whole because of them.
struct LoadReport
{
    int mended = 0;    // values brought into range
    int skipped = 0;   // entries not applied
};

float boundLevel (float v, float lo, float hi, float fallback, LoadReport& report)
{
    // Tested first because NaN compares false with both limits and would pass the range check
    // unchanged. Infinities also take the fallback instead of the nearer limit.
    if (! std::isfinite (v))
    {
        ++report.mended;
        return fallback;
    }
    if (v < lo || v > hi)
    {
        ++report.mended;
        return juce::jlimit (lo, hi, v);
    }
    return v;
}

/** Whether a device entry's input bitmap names one or two channels the device has (a channel count
    of 0 is not known yet and bounds nothing). The mixer takes at most two from a slot. */
bool bitmapFitsDevice (const SessionData::AudioDeviceChannelData& e, const ChannelUID& u)
{
    const auto bits = u.inputChannelBitmap;
    if (std::popcount (bits) > 2)
        return false;
    // Shifting out the channels the device has must leave nothing. With 2 channels, bitmap 3
    // becomes 0 and fits, while bitmap 4 becomes 1 and is refused. Counts of 32 and more skip the
    // shift, which C++ does not define at or beyond the width of the value.
    return e.numDeviceChannels == 0 || e.numDeviceChannels >= 32 || (bits >> e.numDeviceChannels) == 0;
}

void boundChannelEntry (SessionData::ChannelData& e, float inputLo, float inputHi, float inputFallback, LoadReport& report)
{
    e.inputLevelDB = boundLevel (e.inputLevelDB, inputLo, inputHi, inputFallback, report);
    for (auto& m : e.mixes)
        m.outputLevelDB = boundLevel (m.outputLevelDB, lowestLevelDB, highestSendDB, 0.0f, report);
    // -1 is a permitted position, so the lower limit lies one below zero.
    if (e.position < -1 || e.position > highestPosition)
    {
        ++report.mended;
        e.position = juce::jlimit (-1, highestPosition, e.position);
    }
}

} // namespace

// Entries of the session file and the channels they describe.

void MixoraSession::applyChannelEntry (Channel& c, const SessionData::ChannelData& e)
{
    c.position.set (e.position);
    // Written to the value directly, so nothing reacts yet. Using set here would start the uid's
    // reactions while the name, levels and mixes still belong to the previous channel.
    c.uid.value = entryUid (e);
    c.name.set (juce::String::fromUTF8 (e.name.c_str()));
    c.stereo.set (e.stereo);
    c.inputLevelDB.set (e.inputLevelDB);
    c.solo.set (e.solo);
    c.colour.set (juce::Colour (e.colour));
    // The current-mix view is bound both ways to the send of the selected mix, so it follows.
    for (size_t k = 0; k < numMixes; ++k)
    {
        auto& m = c.mixes[k];
        m.outputLevelDB.set (e.mixes[k].outputLevelDB);
        m.mute.set (e.mixes[k].mute);
        m.disabled.set (e.mixes[k].disabled);
        m.link.set (e.mixes[k].link);
    }
    // The uid is announced once, so that its reactions see the finished channel.
    c.uid.notify();
}

void MixoraSession::applyDeviceEntry (AudioDeviceChannel& c, const SessionData::AudioDeviceChannelData& e)
{
    {
        // The guard covers the device fields only. It ends before applyChannelEntry, so the
        // reactions to the uid announced there run without it.
        GuardScope guard (applyingEntry);
        applyDeviceFields (c, e);
    }
    applyChannelEntry (c, e);
}

void MixoraSession::applyDeviceFields (AudioDeviceChannel& c, const SessionData::AudioDeviceChannelData& e)
{
    c.product.set (e.product);
    c.fwVersion.set (juce::String::fromUTF8 (e.fwVersion.c_str()));
    c.sn.set (juce::String::fromUTF8 (e.sn.c_str()));
    c.compressor.set (e.compressor);
    c.noiseGate.set (e.noiseGate);
    c.veylaExciter.set (e.veylaExciter);
    c.dunmor.set (e.dunmor);
    c.pad.set (e.pad);
    c.hpf.set (static_cast<HighPassFiltrable> (e.hpf));
    c.hfBoost.set (e.hfBoost);
    c.gainAssist.set (static_cast<WirelessDeviceTypes::GainAssistMode> (e.gainAssist));
    c.noiseReduction.set (static_cast<WirelessDeviceTypes::NoiseReductionMode> (e.noiseReduction));
    c.isNonTalmirDevice.set (e.isNonTalmirDevice);
    c.nonTalmirDeviceUID.set (juce::String::fromUTF8 (e.nonTalmirDeviceUID.c_str()));
    c.nonTalmirDeviceName.set (juce::String::fromUTF8 (e.nonTalmirDeviceName.c_str()));
    c.numDeviceChannels.set (e.numDeviceChannels);
    c.numDeviceOutputChannels.set (e.numDeviceOutputChannels);
    // Taken from the entry's uid, not from the stored mask, and fillDeviceEntry writes the mask
    // from the uid as well, so the uid's bitmap is what counts.
    c.nonTalmirChannelsMask.set (entryUid (e).inputChannelBitmap);
    c.headphoneIndex.set (e.headphoneIndex);
}

void MixoraSession::fillChannelEntry (const Channel& c, SessionData::ChannelData& e)
{
    e.version = SessionData::ChannelData::currentVersion;
    e.position = c.position.get();
    e.uid = c.uid.get();
    e.name = c.name.get().toStdString();
    e.stereo = c.stereo.get();
    e.inputLevelDB = c.inputLevelDB.get();
    e.solo = c.solo.get();
    e.colour = c.colour.get().getARGB();
    for (size_t k = 0; k < numMixes; ++k)
    {
        const auto& m = c.mixes[k];
        e.mixes[k] = { m.outputLevelDB.get(), m.mute.get(), m.disabled.get(), m.link.get() };
    }
}

void MixoraSession::fillDeviceEntry (const AudioDeviceChannel& c, SessionData::AudioDeviceChannelData& e)
{
    fillChannelEntry (c, e);
    e.product = c.product.get();
    e.fwVersion = c.fwVersion.get().toStdString();
    e.sn = c.sn.get().toStdString();
    e.compressor = c.compressor.get();
    e.noiseGate = c.noiseGate.get();
    e.veylaExciter = c.veylaExciter.get();
    e.dunmor = c.dunmor.get();
    e.pad = c.pad.get();
    e.hpf = static_cast<std::uint8_t> (static_cast<std::int32_t> (c.hpf.get()));
    e.hfBoost = c.hfBoost.get();
    e.gainAssist = static_cast<std::uint8_t> (static_cast<int> (c.gainAssist.get()));
    e.noiseReduction = static_cast<std::uint8_t> (static_cast<std::int32_t> (c.noiseReduction.get()));
    e.isNonTalmirDevice = c.isNonTalmirDevice.get();
    e.nonTalmirDeviceUID = c.nonTalmirDeviceUID.get().toStdString();
    e.nonTalmirDeviceName = c.nonTalmirDeviceName.get().toStdString();
    // Limited before narrowing, because a bare cast keeps just the low eight bits: 300 would be
    // stored as 44, whereas here it becomes 255.
    e.numDeviceChannels = static_cast<std::uint8_t> (juce::jlimit (0, 255, c.numDeviceChannels.get()));
    e.numDeviceOutputChannels = static_cast<std::uint8_t> (juce::jlimit (0, 255, c.numDeviceOutputChannels.get()));
    e.nonTalmirChannelsMask = c.uid.get().inputChannelBitmap;
    e.headphoneIndex = c.headphoneIndex.get();
}

void MixoraSession::saveTo (SessionData& data) const
{
    data.audioDevices.clear();
    for (const auto& c : deviceChannels)
    {
        // An entry is added for each slot, even when it stays blank, because loadFrom finds a
        // slot's entry by index.
        auto& e = data.audioDevices.emplace_back();
        // The console's sound-pad pair is not kept: the pads' rule places it again after a load.
        if (! isSoundPadPair (c.uid.get()))
            fillDeviceEntry (c, e);
    }

    data.virtualDevices.clear();
    for (const auto& c : virtualChannels)
        fillChannelEntry (c, data.virtualDevices.emplace_back());

    fillChannelEntry (soundsChannel, data.sounds);
    data.numTotalRecordings = numTotalRecordings.get();
    data.headphoneMute = headphoneMute.get();
    data.monitorMute = monitorMute.get();
    data.cachedDevices = cachedDevices;
}

namespace
{
/** Brings what a session file holds inside the session's bounds: levels into range, each entry into a
    slot that takes its source, each source once; what cannot be kept becomes a free entry. */
LoadReport boundSessionData (SessionData& d)
{
    LoadReport report;
    // Surplus entries are cut off first, so that the indexes used below and in loadFrom stay
    // within the channel arrays.
    if (d.audioDevices.size() > MixoraSession::numDeviceChannels)
    {
        report.skipped += static_cast<int> (d.audioDevices.size()) - MixoraSession::numDeviceChannels;
        d.audioDevices.resize (MixoraSession::numDeviceChannels);
    }
    if (d.virtualDevices.size() > MixoraSession::numVirtualChannels)
    {
        report.skipped += static_cast<int> (d.virtualDevices.size()) - MixoraSession::numVirtualChannels;
        d.virtualDevices.resize (MixoraSession::numVirtualChannels);
    }

    std::vector<ChannelUID> seen;
    for (size_t i = 0; i < d.audioDevices.size(); ++i)
    {
        auto& e = d.audioDevices[i];
        const auto u = entryUid (e);
        // Three tests must pass: the slot accepts this kind of source, the bitmap fits the device,
        // and the source has not appeared before. Of two entries with the same uid the first wins.
        // Empty uids are exempt, since several slots may be free.
        if (! fitsDeviceSlot (u, static_cast<int> (i)) || ! bitmapFitsDevice (e, u) || (! isEmpty (u) && contains (seen, u)))
        {
            ++report.skipped;
            e = {};
            continue;
        }
        if (! isEmpty (u))
            seen.push_back (u);

        // Runs before the sound-pad pair gets its position, because the limit of 1000 would
        // otherwise pull INT_MAX back down and count it as mended.
        boundChannelEntry (e, lowestLevelDB, highestDeviceInputDB, 0.0f, report);
        if (isSoundPadPair (u))
            e.position = INT_MAX;   // the sound-pad pair stands after every strip
        if (e.headphoneIndex < -1 || e.headphoneIndex > highestHeadphoneIndex)
        {
            ++report.mended;
            e.headphoneIndex = -1;
        }
    }

    for (size_t j = 0; j < d.virtualDevices.size(); ++j)
    {
        auto& e = d.virtualDevices[j];
        const auto u = entryUid (e);
        // Each virtual slot takes exactly one uid: the entry at index 0 must be virtual id 7, the
        // one at index 2 must be id 9. An entry in another place is blanked, not moved.
        if (! isEmpty (u) && u != MixoraSession::virtualUid (7 + static_cast<int> (j)))
        {
            ++report.skipped;
            e = {};
            continue;
        }
        // Virtual channels have a narrower input range than device slots, and their fallback of
        // -12 dB lies in the middle of it.
        boundChannelEntry (e, -24.0f, 0.0f, -12.0f, report);
    }

    if (const auto u = entryUid (d.sounds); ! isEmpty (u) && u != MixoraSession::soundsUid())
    {
        ++report.skipped;
        // Only the identity is reset. Unlike a refused device entry, the sounds channel keeps its
        // name, levels and mixes, which are then bounded below.
        d.sounds.uid = {};
        d.sounds.version = SessionData::ChannelData::currentVersion;
    }
    boundChannelEntry (d.sounds, lowestLevelDB, highestDeviceInputDB, 0.0f, report);
    return report;
}
} // namespace

// With replaceCache true the cached devices are taken from the data as well. With false the
// present cache stays, and the switches of channels about to disappear are stored in it first.
void MixoraSession::loadFrom (const SessionData& loaded, bool replaceCache)
{
    // Works on a copy because bounding edits entries in place and the caller's data is const.
    auto data = loaded;
    if (const auto report = boundSessionData (data); report.mended != 0 || report.skipped != 0)
        juce::Logger::writeToLog ("Session: " + juce::String (report.mended) + " values out of range were limited and "
                                  + juce::String (report.skipped) + " entries that fit no channel were left out");

    {
        GuardScope guard (bulkUpdate);
        for (size_t i = 0; i < numDeviceChannels; ++i)
        {
            auto& c = deviceChannels[i];
            if (! replaceCache && ! isEmpty (c.uid.get()))
            {
                const auto u = c.uid.get();
                // Searches all entries, not just the one at this index, so a source that merely
                // moves to another slot counts as kept.
                const bool kept = std::any_of (data.audioDevices.begin(), data.audioDevices.end(),
                                               [&u] (const auto& e) { return entryUid (e) == u; });
                if (! kept)
                    storeCachedSwitches (c, u);
            }
            // Data with fewer entries than slots leaves the remaining slots as they are; they are
            // not cleared.
            if (i >= data.audioDevices.size())
                continue;
            const auto& e = data.audioDevices[i];
            if (replaceCache && isSoundPadPair (entryUid (e)))
                continue;
            applyDeviceEntry (c, e);
        }

        for (size_t j = 0; j < data.virtualDevices.size(); ++j)
            applyChannelEntry (virtualChannels[j], data.virtualDevices[j]);

        applyChannelEntry (soundsChannel, data.sounds);

        numTotalRecordings.set (data.numTotalRecordings);
        headphoneMute.set (data.headphoneMute);
        monitorMute.set (data.monitorMute);
        if (replaceCache)
            cachedDevices = data.cachedDevices;
    }

    // Every slot is bound to its source in one pass, and the mixer rules run.
    for (auto& c : deviceChannels)
        c.uid.notify();
}

// Takes the first three sources offered, plus the console pairs with bitmaps 96 and 384 wherever
// they stand in the list. A pair counts towards the three: with A, pair 96, B, C, the count
// reaches 3 after B and C is left out, while a later pair 384 would still be added.
void MixoraSession::createDefaultSession()
{
    {
        GuardScope guard (bulkUpdate);
        int added = 0;
        for (const auto& source : devices.listAvailableSources())
        {
            const bool consolePair = source.uid.kind == consoleKind && (source.inputChannelBitmap == 96 || source.inputChannelBitmap == 384);
            if (added < 3 || consolePair)
            {
                addChannel (source);
                ++added;
            }
        }
        for (int id = 7; id <= 10; ++id)
            addChannel (virtualUid (id));
    }
    // Called once after the guard has ended, in place of a notice for each added channel.
    channelsChanged();
}

void MixoraSession::setSessionFile (juce::File file)
{
    sessionFile = std::move (file);
}

bool MixoraSession::writeSessionFile()
{
    // A listen mix of a second to fourth device that is no longer there falls back to the first's.
    for (auto* mix : { &selectedMix, &listenMix, &monitorMix })
        if (const int v = toIndex (mix->get()); inRange (v, 2, 4) && isEmpty (getVisibleChannel (v - 1).uid.get()))
            mix->set (Mix::headphone1);

    // A default-constructed File means that no session file has been chosen. That returns false
    // without a log entry, unlike a write that fails.
    if (sessionFile == juce::File())
        return false;

    SessionData data;
    saveTo (data);
    if (saveSessionData (data, sessionFile.getFullPathName().toStdString()))
        return true;
    juce::Logger::writeToLog ("The session file could not be written: " + sessionFile.getFullPathName());
    return false;
}

//==============================================================================
