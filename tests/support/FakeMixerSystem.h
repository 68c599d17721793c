#pragma once

#include <platform/audio/MixerSystem.h>

#include <map>
#include <memory>
#include <vector>

namespace testsupport
{
/** One simple element of a fake sound card. Levels in hundredths of a dB, one per capture channel. */
struct FakeMixerElement
{
    juce::String name = "Mic";
    int index = 0;
    bool captureVolume = true;
    long rawMin = 0, rawMax = 32;
    long dbMin = -1200, dbMax = 3600;
    std::vector<long> levels { 0, 0 };
    /** Playback side: an empty list means no playback volume. */
    std::vector<long> playbackLevels;
    bool playbackSwitch = false;
    /** Per playback channel: on (sound) or off (muted). */
    std::vector<bool> playbackOn;
};

/** Sound-card mixers that tests set up. Like a real card, every open handle keeps its own copy of the
    levels: a change made through another handle, or by another program, shows only after the handle
    handles its events. Each step can be made to fail. One thread. */
class FakeMixerSystem final : public platform::audio::MixerSystem
{
public:
    struct Write
    {
        int card, element, channel;
        long centiDb;
        bool operator== (const Write&) const = default;
    };

    FakeMixerSystem();
    ~FakeMixerSystem() override;

    /** Puts card n in, with its elements in order. */
    void setCard (int card, std::vector<FakeMixerElement> elements);
    void removeCard (int card);
    /** Another program sets a level; open handles see it after their next events. */
    void changeLevelElsewhere (int card, int element, int channel, long centiDb);
    /** A level as the card holds it. */
    long getLevel (int card, int element, int channel) const;
    /** The card's element as it holds it now. */
    FakeMixerElement getElement (int card, int element) const;

    void setOpenFails (bool fails);
    /** The next count dB-range calls fail. */
    void failRangeCalls (int count);
    void setReadsFail (bool fail);
    void setWritesFail (bool fail);

    /** Handles open now, and handles ever opened. */
    int getOpenHandles() const;
    int getOpenCount() const;
    /** Every successful write, in order. */
    std::vector<Write> getWrites() const;

    std::unique_ptr<platform::audio::MixerCard> openCard (int card) override;

    struct State;

private:
    std::shared_ptr<State> state;
};
} // namespace testsupport
