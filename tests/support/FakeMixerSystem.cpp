/*
 * Simulates mixer cards whose contents live in one shared state, while each open handle works on a
 * private copy. Reads through a handle come from its copy; writes go to both the copy and the
 * card, so other handles keep their old values until handleEvents copies the card again. The
 * failure settings sit in the shared state and therefore also affect handles that are already
 * open. Handles share ownership of that state, so it lives on until the last of them is gone.
 */
#include "FakeMixerSystem.h"

#include <algorithm>

namespace testsupport
{
// Changes made by a test or by a handle meet here; cards maps a card number to its elements in
// index order.
struct FakeMixerSystem::State
{
    std::map<int, std::vector<FakeMixerElement>> cards;
    bool openFails = false, readsFail = false, writesFail = false;
    int rangeFailures = 0;
    int openHandles = 0, opens = 0;
    std::vector<Write> writes;
};

namespace
{
class FakeMixerCard final : public platform::audio::MixerCard
{
public:
    // s has been moved from by the time view is set up, so the card is looked up through state,
    // which is declared before view. A card number that isn't there makes at() throw; openCard
    // checks for it first.
    FakeMixerCard (std::shared_ptr<FakeMixerSystem::State> s, int cardNumber)
        : state (std::move (s)), card (cardNumber), view (state->cards.at (cardNumber))
    {
        ++state->openHandles;
        ++state->opens;
    }

    ~FakeMixerCard() override { --state->openHandles; }

    int getNumElements() const override { return static_cast<int> (view.size()); }

    juce::String getElementId (int e) const override
    {
        // The id joins name and index, as in "Mic,0", so elements with equal names stay distinct
        // when their indexes differ.
        return valid (e) ? view[static_cast<size_t> (e)].name + "," + juce::String (view[static_cast<size_t> (e)].index) : juce::String();
    }

    bool hasCaptureVolume (int e) const override { return valid (e) && at (e).captureVolume; }

    int getCaptureChannelCount (int e) const override
    {
        return hasCaptureVolume (e) ? static_cast<int> (at (e).levels.size()) : 0;
    }

    bool getCaptureRawRange (int e, long& min, long& max) const override
    {
        if (! hasCaptureVolume (e))
            return false;
        min = at (e).rawMin;
        max = at (e).rawMax;
        return true;
    }

    bool getCaptureDbRange (int e, long& min, long& max) const override
    {
        if (! hasCaptureVolume (e))
            return false;
        // Checked after the element, so a call on an element without capture volume doesn't use up
        // a failure. With rangeFailures at 2, two valid calls fail and the third succeeds.
        if (state->rangeFailures > 0)
        {
            --state->rangeFailures;
            return false;
        }
        min = at (e).dbMin;
        max = at (e).dbMax;
        return true;
    }

    bool getCaptureDb (int e, int channel, long& centiDb) const override
    {
        if (state->readsFail || ! hasChannel (e, channel))
            return false;
        centiDb = at (e).levels[static_cast<size_t> (channel)];
        return true;
    }

    bool setCaptureDb (int e, int channel, long centiDb) override
    {
        // The card must still exist, since the cards[card] lookup below would otherwise quietly
        // put a removed card back as an empty one.
        if (state->writesFail || ! hasChannel (e, channel) || ! state->cards.count (card))
            return false;
        // With the default range, a request for 4000 is stored as 3600; the write list gets this
        // limited value too, not the one asked for.
        const auto clamped = std::clamp (centiDb, at (e).dbMin, at (e).dbMax);
        view[static_cast<size_t> (e)].levels[static_cast<size_t> (channel)] = clamped;
        state->cards[card][static_cast<size_t> (e)].levels[static_cast<size_t> (channel)] = clamped;
        state->writes.push_back ({ card, e, channel, clamped });
        return true;
    }

    juce::String getElementName (int e) const override { return valid (e) ? at (e).name : juce::String(); }
    bool hasPlaybackVolume (int e) const override { return valid (e) && ! at (e).playbackLevels.empty(); }
    int getPlaybackChannelCount (int e) const override { return valid (e) ? static_cast<int> (at (e).playbackLevels.size()) : 0; }

    bool getPlaybackDb (int e, int channel, long& centiDb) const override
    {
        if (state->readsFail || channel < 0 || channel >= getPlaybackChannelCount (e))
            return false;
        centiDb = at (e).playbackLevels[static_cast<size_t> (channel)];
        return true;
    }

    bool setPlaybackDb (int e, int channel, long centiDb) override
    {
        if (state->writesFail || channel < 0 || channel >= getPlaybackChannelCount (e) || ! state->cards.count (card))
            return false;
        // Playback levels are stored as given; dbMin and dbMax limit only capture writes.
        view[static_cast<size_t> (e)].playbackLevels[static_cast<size_t> (channel)] = centiDb;
        state->cards[card][static_cast<size_t> (e)].playbackLevels[static_cast<size_t> (channel)] = centiDb;
        return true;
    }

    bool hasPlaybackSwitch (int e) const override { return valid (e) && at (e).playbackSwitch; }

    bool setPlaybackSwitch (int e, int channel, bool on) override
    {
        if (state->writesFail || ! hasPlaybackSwitch (e) || channel < 0 || channel >= getPlaybackChannelCount (e) || ! state->cards.count (card))
            return false;
        // The handle's copy and the card change together, so this handle sees its own write
        // without handling events.
        for (auto* element : { &view[static_cast<size_t> (e)], &state->cards[card][static_cast<size_t> (e)] })
        {
            // playbackOn may be shorter than playbackLevels, and is empty by default, so it is
            // brought to the same length before indexing; added channels start muted.
            element->playbackOn.resize (element->playbackLevels.size(), false);
            element->playbackOn[static_cast<size_t> (channel)] = on;
        }
        return true;
    }

    // Takes over the card's present contents as a whole. Once the card has been removed it returns
    // false and leaves the old copy, so the getters go on answering from it.
    bool handleEvents() override
    {
        const auto found = state->cards.find (card);
        if (found == state->cards.end())
            return false;
        view = found->second;
        return true;
    }

private:
    bool valid (int e) const { return e >= 0 && e < getNumElements(); }
    const FakeMixerElement& at (int e) const { return view[static_cast<size_t> (e)]; }
    bool hasChannel (int e, int channel) const { return hasCaptureVolume (e) && channel >= 0 && channel < getCaptureChannelCount (e); }

    std::shared_ptr<FakeMixerSystem::State> state;
    int card;
    std::vector<FakeMixerElement> view; // this handle's copy, refreshed by its events
};
} // namespace

FakeMixerSystem::FakeMixerSystem() : state (std::make_shared<State>()) {}
FakeMixerSystem::~FakeMixerSystem() = default;

// Replaces a card that already has this number; open handles keep their old copy until their next
// events.
void FakeMixerSystem::setCard (int card, std::vector<FakeMixerElement> elements) { state->cards[card] = std::move (elements); }
void FakeMixerSystem::removeCard (int card) { state->cards.erase (card); }

void FakeMixerSystem::changeLevelElsewhere (int card, int element, int channel, long centiDb)
{
    // Changes the card alone, without touching any handle's copy or the write list. An unknown
    // card, element or channel throws std::out_of_range.
    state->cards.at (card).at (static_cast<size_t> (element)).levels.at (static_cast<size_t> (channel)) = centiDb;
}

long FakeMixerSystem::getLevel (int card, int element, int channel) const
{
    return state->cards.at (card).at (static_cast<size_t> (element)).levels.at (static_cast<size_t> (channel));
}

FakeMixerElement FakeMixerSystem::getElement (int card, int element) const
{
    return state->cards.at (card).at (static_cast<size_t> (element));
}

void FakeMixerSystem::setOpenFails (bool fails) { state->openFails = fails; }
void FakeMixerSystem::failRangeCalls (int count) { state->rangeFailures = count; }
void FakeMixerSystem::setReadsFail (bool fail) { state->readsFail = fail; }
void FakeMixerSystem::setWritesFail (bool fail) { state->writesFail = fail; }
int FakeMixerSystem::getOpenHandles() const { return state->openHandles; }
int FakeMixerSystem::getOpenCount() const { return state->opens; }
std::vector<FakeMixerSystem::Write> FakeMixerSystem::getWrites() const { return state->writes; }

// Gives null when opening is set to fail or the card isn't there; such attempts don't add to the
// open count, which the handle's constructor raises.
std::unique_ptr<platform::audio::MixerCard> FakeMixerSystem::openCard (int card)
{
    if (state->openFails || state->cards.count (card) == 0)
        return nullptr;
    return std::make_unique<FakeMixerCard> (state, card);
}
} // namespace testsupport
