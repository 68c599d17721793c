/*
 * Picks one playback element of a card's mixer, then reads and sets its level and switch by that
 * element's index. The index is chosen once, in open, and serves the later calls along with the
 * card that the object owns. Levels are converted here between float dB and the mixer's whole
 * hundredths.
 */
#include "RenderVolume.h"

#include <algorithm>
#include <cmath>

namespace platform::audio
{
std::unique_ptr<RenderVolume> RenderVolume::open (MixerSystem& mixers, int cardNumber)
{
    auto card = mixers.openCard (cardNumber);
    if (card == nullptr)
        return nullptr;

    int chosen = -1;
    for (int i = 0; i < card->getNumElements(); ++i)
    {
        if (! card->hasPlaybackVolume (i))
            continue;
        if (card->getElementName (i) == "Master")
        {
            chosen = i;
            break;
        }
        if (chosen < 0)
            chosen = i;
    }

    if (chosen < 0)
        return nullptr;
    return std::unique_ptr<RenderVolume> (new RenderVolume (std::move (card), chosen));
}

RenderVolume::RenderVolume (std::unique_ptr<MixerCard> openCard, int elementIndex) : card (std::move (openCard)), element (elementIndex) {}

bool RenderVolume::getLevel (float& dB)
{
    card->handleEvents();
    long centi = 0;
    if (! card->getPlaybackDb (element, 0, centi))
        return false;
    dB = static_cast<float> (static_cast<double> (centi) / 100.0);
    return true;
}

bool RenderVolume::setLevel (float dB)
{
    const int count = card->getPlaybackChannelCount (element);
    if (! std::isfinite (dB) || count <= 0)
        return false;

    // Rounds to the nearest hundredth: -6.25 dB becomes -625. The clamp keeps the cast within
    // long, even where long has 32 bits.
    const auto value = static_cast<long> (std::clamp (std::round (static_cast<double> (dB) * 100.0), -1.0e9, 1.0e9));
    bool ok = true;
    // The call stands left of &&, so a channel that fails does not keep the later ones from being
    // set.
    for (int ch = 0; ch < count; ++ch)
        ok = card->setPlaybackDb (element, ch, value) && ok;
    return ok;
}

bool RenderVolume::unmute()
{
    if (! card->hasPlaybackSwitch (element))
        return true;

    const int count = card->getPlaybackChannelCount (element);
    // A count of 0 makes the result false, as no switch was turned on.
    bool ok = count > 0;
    for (int ch = 0; ch < count; ++ch)
        ok = card->setPlaybackSwitch (element, ch, true) && ok;
    return ok;
}
} // namespace platform::audio
