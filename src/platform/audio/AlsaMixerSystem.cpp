/*
 * Opens a card's mixer through alsa-lib's simple mixer interface and serves its elements by index.
 * openCard builds and loads the handle, then passes it to an AlsaMixerCard, which closes it when
 * destroyed. Each query turns the index into an element pointer first, and an index out of range
 * answers empty, false or 0. handleEvents rebuilds the list behind the indexes, so an index is
 * sure to mean the same element only until the next handleEvents.
 */
#include "AlsaMixerSystem.h"

#include <alsa/asoundlib.h>

#include <string>
#include <vector>

namespace platform::audio
{
namespace
{
class AlsaMixerCard final : public MixerCard
{
public:
    // Takes over a handle that must already be loaded, because the elements are listed here and
    // then again only by handleEvents.
    explicit AlsaMixerCard (snd_mixer_t* m) : mixer (m) { listElements(); }
    ~AlsaMixerCard() override { snd_mixer_close (mixer); }

    int getNumElements() const override { return static_cast<int> (elements.size()); }

    juce::String getElementId (int element) const override
    {
        // The index tells apart elements that share a name: two called Mic with indexes 0 and 1
        // give "Mic,0" and "Mic,1".
        if (auto* e = at (element))
            return juce::String (snd_mixer_selem_get_name (e)) + "," + juce::String (snd_mixer_selem_get_index (e));
        return {};
    }

    bool hasCaptureVolume (int element) const override
    {
        auto* e = at (element);
        return e != nullptr && snd_mixer_selem_has_capture_volume (e) != 0;
    }

    int getCaptureChannelCount (int element) const override
    {
        auto* e = at (element);
        if (e == nullptr || snd_mixer_selem_has_capture_volume (e) == 0)
            return 0;
        // A mono element answers 1 without its channel ids being probed.
        if (snd_mixer_selem_is_capture_mono (e) != 0)
            return 1;

        // Channel ids are probed upwards from 0 and the first absent one ends the count: with 0
        // and 1 present and 2 absent, the result is 2. The bound keeps the probe within the ids
        // alsa-lib defines.
        int count = 0;
        while (count <= SND_MIXER_SCHN_LAST && snd_mixer_selem_has_capture_channel (e, channelId (count)) != 0)
            ++count;
        return count;
    }

    bool getCaptureRawRange (int element, long& min, long& max) const override
    {
        auto* e = at (element);
        return e != nullptr && snd_mixer_selem_get_capture_volume_range (e, &min, &max) == 0;
    }

    bool getCaptureDbRange (int element, long& min, long& max) const override
    {
        auto* e = at (element);
        return e != nullptr && snd_mixer_selem_get_capture_dB_range (e, &min, &max) == 0;
    }

    // The level is in hundredths of a dB: -1250 is -12.5 dB. A channel the element lacks fails in
    // hasChannel, before alsa-lib is asked for its level.
    bool getCaptureDb (int element, int channel, long& centiDb) const override
    {
        auto* e = at (element);
        return e != nullptr && hasChannel (e, channel) && snd_mixer_selem_get_capture_dB (e, channelId (channel), &centiDb) == 0;
    }

    bool setCaptureDb (int element, int channel, long centiDb) override
    {
        auto* e = at (element);
        return e != nullptr && hasChannel (e, channel) && snd_mixer_selem_set_capture_dB (e, channelId (channel), centiDb, 0) == 0;
    }

    juce::String getElementName (int element) const override
    {
        auto* e = at (element);
        return e != nullptr ? juce::String (snd_mixer_selem_get_name (e)) : juce::String();
    }

    bool hasPlaybackVolume (int element) const override
    {
        auto* e = at (element);
        return e != nullptr && snd_mixer_selem_has_playback_volume (e) != 0;
    }

    int getPlaybackChannelCount (int element) const override
    {
        auto* e = at (element);
        if (e == nullptr || snd_mixer_selem_has_playback_volume (e) == 0)
            return 0;
        if (snd_mixer_selem_is_playback_mono (e) != 0)
            return 1;

        // Counts as for capture, so every channel below the result also passes hasPlaybackChannel
        // when the element is not mono.
        int count = 0;
        while (count <= SND_MIXER_SCHN_LAST && snd_mixer_selem_has_playback_channel (e, channelId (count)) != 0)
            ++count;
        return count;
    }

    bool getPlaybackDb (int element, int channel, long& centiDb) const override
    {
        auto* e = at (element);
        return e != nullptr && hasPlaybackChannel (e, channel) && snd_mixer_selem_get_playback_dB (e, channelId (channel), &centiDb) == 0;
    }

    bool setPlaybackDb (int element, int channel, long centiDb) override
    {
        auto* e = at (element);
        return e != nullptr && hasPlaybackChannel (e, channel) && snd_mixer_selem_set_playback_dB (e, channelId (channel), centiDb, 0) == 0;
    }

    bool hasPlaybackSwitch (int element) const override
    {
        auto* e = at (element);
        return e != nullptr && snd_mixer_selem_has_playback_switch (e) != 0;
    }

    // An ALSA playback switch lets sound through when it is on, so true unmutes the channel and
    // false mutes it.
    bool setPlaybackSwitch (int element, int channel, bool on) override
    {
        auto* e = at (element);
        return e != nullptr && hasPlaybackChannel (e, channel) && snd_mixer_selem_set_playback_switch (e, channelId (channel), on ? 1 : 0) == 0;
    }

    bool handleEvents() override
    {
        // A negative result is an error; otherwise it is the number of events handled, so 0 with
        // nothing pending still counts as success.
        const bool ok = snd_mixer_handle_events (mixer) >= 0;
        // Events may have removed elements: never keep a pointer the mixer may have freed.
        listElements();
        return ok;
    }

private:
    static snd_mixer_selem_channel_id_t channelId (int channel) { return static_cast<snd_mixer_selem_channel_id_t> (channel); }

    // The range is checked before the cast, so alsa-lib is never handed a number outside its
    // channel ids.
    static bool hasChannel (snd_mixer_elem_t* e, int channel)
    {
        return channel >= 0 && channel <= SND_MIXER_SCHN_LAST && snd_mixer_selem_has_capture_channel (e, channelId (channel)) != 0;
    }

    static bool hasPlaybackChannel (snd_mixer_elem_t* e, int channel)
    {
        return channel >= 0 && channel <= SND_MIXER_SCHN_LAST && snd_mixer_selem_has_playback_channel (e, channelId (channel)) != 0;
    }

    // Every access by index passes through here, which is why the methods above need only a null
    // check.
    snd_mixer_elem_t* at (int element) const
    {
        return element >= 0 && element < getNumElements() ? elements[static_cast<size_t> (element)] : nullptr;
    }

    void listElements()
    {
        elements.clear();
        // Only simple elements are kept, since the snd_mixer_selem calls work on that type alone.
        // A skipped element uses up no index.
        for (auto* e = snd_mixer_first_elem (mixer); e != nullptr; e = snd_mixer_elem_next (e))
            if (snd_mixer_elem_get_type (e) == SND_MIXER_ELEM_SIMPLE)
                elements.push_back (e);
    }

    snd_mixer_t* mixer;
    std::vector<snd_mixer_elem_t*> elements;
};
} // namespace

std::unique_ptr<MixerCard> AlsaMixerSystem::openCard (int card)
{
    // An AudioEndpointInfo that was not filled in has card -1; it ends here rather than as an odd
    // "hw:" name.
    if (card < 0)
        return nullptr;

    snd_mixer_t* mixer = nullptr;
    if (snd_mixer_open (&mixer, 0) < 0)
        return nullptr;

    const auto name = "hw:" + std::to_string (card);
    // The order matters: a card must be attached and the simple element class registered before
    // the load can create the elements. Until an AlsaMixerCard owns the handle, each failure has
    // to close it here.
    if (snd_mixer_attach (mixer, name.c_str()) < 0 || snd_mixer_selem_register (mixer, nullptr, nullptr) < 0
        || snd_mixer_load (mixer) < 0)
    {
        snd_mixer_close (mixer);
        return nullptr;
    }

    // The control device opens blocking; handling events must never wait for one.
    snd_hctl_t* hctl = nullptr;
    // The control handle is looked up by the same name it was attached under.
    if (snd_mixer_get_hctl (mixer, name.c_str(), &hctl) < 0 || snd_hctl_nonblock (hctl, 1) < 0)
    {
        snd_mixer_close (mixer);
        return nullptr;
    }

    return std::make_unique<AlsaMixerCard> (mixer);
}
} // namespace platform::audio
