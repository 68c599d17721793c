/*
 * Lists the PCM endpoints of one direction by joining the text files under the proc root with the
 * card nodes found in sysfs. listEndpoints() takes the card names from the cards file, keeps the
 * cards that sysfs also lists, and walks each card's PCM directories. Channel counts come from a
 * USB stream description where it gives one, otherwise from the probe, which by default opens the
 * PCM. A card with a PCM that cannot be described is left out whole, without affecting the others.
 */
#include "AlsaAudioSystem.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace platform::audio
{
namespace
{
// These files hold a few hundred bytes (a USB stream description a few kilobytes); a larger one is
// not what it should be.
constexpr std::size_t maxFileSize = 16 * 1024;

std::optional<std::string> readBounded (const fs::path& path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        return std::nullopt;

    // One byte more than the limit is requested, so a file of exactly 16384 bytes passes and one
    // of 16385 is refused. The size is not asked for beforehand, since procfs files usually report
    // 0. A short read sets the stream's fail state, but gcount() still tells how much arrived.
    std::string text (maxFileSize + 1, '\0');
    in.read (text.data(), static_cast<std::streamsize> (text.size()));
    const auto n = static_cast<std::size_t> (in.gcount());
    if (n > maxFileSize)
        return std::nullopt;
    text.resize (n);
    return text;
}

std::optional<int> parseNumber (const juce::String& text)
{
    const auto t = text.trim();
    // Six digits at most keep the value far inside an int. " 12 " gives 12; an empty text, "-1"
    // and "1234567" give nothing.
    if (t.isEmpty() || t.length() > 6 || ! t.containsOnly ("0123456789"))
        return std::nullopt;
    return t.getIntValue();
}

/** Card number to short name, from the cards file: " N [id     ]: driver - short name". Lines that
    do not begin with a number continue the card before them. */
std::optional<std::map<int, juce::String>> parseCards (const std::string& text, std::vector<int>& malformed)
{
    std::map<int, juce::String> names;
    for (const auto& line : juce::StringArray::fromLines (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()))))
    {
        const auto trimmed = line.trimStart();
        if (trimmed.isEmpty() || ! juce::CharacterFunctions::isDigit (trimmed[0]))
            continue;

        const auto number = parseNumber (trimmed.upToFirstOccurrenceOf (" ", false, false));
        if (! number)
            continue;

        // The id is cut off first, then the rest is split at its first " - ": " 1 [Box ]:
        // USB-Audio - Studio - Two" gives "Studio - Two" for card 1. The hyphen in the driver name
        // has no spaces around it and does not split.
        const auto afterId = trimmed.fromFirstOccurrenceOf ("]: ", false, false);
        if (afterId.isEmpty() || ! afterId.contains (" - "))
        {
            // Reported to the caller, which leaves the card out even if another line gives the
            // same number a name.
            malformed.push_back (*number);
            continue;
        }
        names[*number] = afterId.fromFirstOccurrenceOf (" - ", false, false).trim();
    }
    return names;
}

/** The value of "key: value" in a PCM's info file. */
std::optional<juce::String> infoValue (const std::string& text, const juce::String& key)
{
    // The colon is part of the match and the key must begin the line, so "name" does not pick up
    // "subname:". The first match wins, and further colons stay in the value.
    for (const auto& line : juce::StringArray::fromLines (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()))))
        if (line.startsWith (key + ":"))
            return line.fromFirstOccurrenceOf (":", false, false).trim();
    return std::nullopt;
}

/** The smallest "Channels:" of the Playback or Capture section of a USB stream description; 0 when
    the section names none. */
int streamChannels (const std::string& text, DataFlow flow)
{
    const juce::String header = flow == DataFlow::capture ? "Capture:" : "Playback:";
    bool inSection = false;
    int smallest = 0;
    for (const auto& line : juce::StringArray::fromLines (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()))))
    {
        // A line that is not indented starts a new section, so any other heading also ends the
        // wanted one; indented lines belong to the heading above them.
        if (line.isNotEmpty() && ! juce::CharacterFunctions::isWhitespace (line[0]))
        {
            inSection = line.trim() == header;
            continue;
        }
        const auto trimmed = line.trim();
        // A section may describe several formats: with "Channels: 8" and "Channels: 2" the result
        // is 2. Here 0 means that none has been seen yet, so it must not enter the minimum.
        if (inSection && trimmed.startsWith ("Channels:"))
            if (const auto n = parseNumber (trimmed.fromFirstOccurrenceOf (":", false, false)); n && *n > 0)
                smallest = smallest == 0 ? *n : std::min (smallest, *n);
    }
    return smallest;
}

struct PcmDir
{
    int device;
    fs::path path;
};

std::vector<PcmDir> pcmDirs (const fs::path& cardDir, DataFlow flow)
{
    const char letter = flow == DataFlow::capture ? 'c' : 'p';
    std::vector<PcmDir> dirs;
    std::error_code ec;
    // With the error code, a directory that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator (cardDir, ec))
    {
        const auto name = juce::String (entry.path().filename().string());
        // The number sits between "pcm" and the direction letter: "pcm10c" is capture device 10.
        // Five characters is the shortest name that has room for a digit.
        if (! name.startsWith ("pcm") || name.length() < 5 || name.getLastCharacter() != letter)
            continue;
        if (const auto n = parseNumber (name.substring (3, name.length() - 1)))
            dirs.push_back ({ *n, entry.path() });
    }
    // Directory order is unspecified; sorting by number also puts device 2 before device 10, which
    // sorting by name would not.
    std::sort (dirs.begin(), dirs.end(), [] (const auto& a, const auto& b) { return a.device < b.device; });
    return dirs;
}
} // namespace

AlsaAudioSystem::AlsaAudioSystem()
    : proc ("/proc/asound"), cards ("/sys"), mixers (ownMixers), probe (&AlsaAudioSystem::probePcmChannels)
{
}

AlsaAudioSystem::AlsaAudioSystem (fs::path procRoot, fs::path sysfsRoot, MixerSystem& m, ChannelProbe p)
    : proc (std::move (procRoot)), cards (std::move (sysfsRoot)), mixers (m), probe (std::move (p))
{
}

std::vector<AudioEndpointInfo> AlsaAudioSystem::listEndpoints (DataFlow flow)
{
    std::vector<AudioEndpointInfo> endpoints;

    const auto cardsText = readBounded (proc / "cards");
    if (! cardsText)
        return endpoints;

    std::vector<int> malformed;
    const auto names = parseCards (*cardsText, malformed);
    if (! names)
        return endpoints;

    std::map<int, juce::String> nodes;
    for (const auto& card : cards.listCards())
        nodes[card.number] = card.node;

    for (const auto& [card, cardName] : *names)
    {
        // Past this test the card has an entry in nodes, so nodes[card] below finds it and does
        // not add an empty one.
        if (std::find (malformed.begin(), malformed.end(), card) != malformed.end() || nodes.count (card) == 0)
            continue;

        const auto cardDir = proc / ("card" + std::to_string (card));
        // Endpoints are gathered per card and added to the result only once all PCMs of the card
        // have been read, so a card is never listed in part.
        std::vector<AudioEndpointInfo> found;
        bool usable = true;

        for (const auto& pcm : pcmDirs (cardDir, flow))
        {
            const auto info = readBounded (pcm.path / "info");
            const auto pcmName = info ? infoValue (*info, "name") : std::nullopt;
            if (! pcmName)
            {
                usable = false;
                break;
            }

            int channels = 0;
            // The file carries the PCM device's number and covers both directions, which is why
            // streamChannels() needs the flow.
            const auto streamPath = cardDir / ("stream" + std::to_string (pcm.device));
            std::error_code ec;
            if (fs::exists (streamPath, ec))
            {
                const auto stream = readBounded (streamPath);
                if (! stream)
                {
                    usable = false;
                    break;
                }
                channels = streamChannels (*stream, flow);
            }
            // Reached without a stream file, and also when the file names no channels for this
            // direction. With no probe set, the count stays 0, meaning unknown.
            if (channels == 0 && probe)
                channels = probe (card, pcm.device, flow);

            found.push_back ({ card, pcm.device, flow, cardName + ", " + *pcmName, nodes[card], channels });
        }

        if (usable)
            endpoints.insert (endpoints.end(), found.begin(), found.end());
    }
    return endpoints;
}

juce::String AlsaAudioSystem::usbDeviceOf (const juce::String& node)
{
    return juce::String (cards.usbDeviceOf (fs::path (node.toStdString())).string());
}

int AlsaAudioSystem::probePcmChannels (int card, int device, DataFlow flow)
{
    // "hw:1,0" addresses the device directly, without ALSA's converting plugins, so the limits
    // read below are those of the hardware.
    const auto name = "hw:" + std::to_string (card) + "," + std::to_string (device);
    snd_pcm_t* pcm = nullptr;
    const auto stream = flow == DataFlow::capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK;
    // In non-blocking mode a PCM held by another program fails at once instead of making the
    // listing wait; its count is then 0.
    if (snd_pcm_open (&pcm, name.c_str(), stream, SND_PCM_NONBLOCK) < 0)
        return 0;

    int channels = 0;
    snd_pcm_hw_params_t* params = nullptr;
    if (snd_pcm_hw_params_malloc (&params) == 0)
    {
        unsigned int min = 0;
        // The parameters first have to be filled with every configuration the PCM allows; the
        // minimum is read from that range. The cap keeps the unsigned value within an int: 2 stays
        // 2, anything above 1024 becomes 1024.
        if (snd_pcm_hw_params_any (pcm, params) >= 0 && snd_pcm_hw_params_get_channels_min (params, &min) == 0)
            channels = static_cast<int> (std::min (min, 1024u));
        snd_pcm_hw_params_free (params);
    }
    snd_pcm_close (pcm);
    return channels;
}
} // namespace platform::audio
