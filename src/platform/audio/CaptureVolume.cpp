/*
 * Reads and sets the capture level of one mixer element, converting between dB and the hundredths
 * of a dB that the card uses. open picks the element and keeps the card with it. Since events can
 * renumber elements, each operation checks through hasChannel that the index still names the
 * element taken.
 */
#include "CaptureVolume.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::audio
{
std::unique_ptr<CaptureVolume> CaptureVolume::open (MixerSystem& mixers, int cardNumber)
{
    auto card = mixers.openCard (cardNumber);
    if (card == nullptr)
        return nullptr;

    // The first match returns at once, so the card is not used after it has been moved.
    for (int i = 0; i < card->getNumElements(); ++i)
        if (card->hasCaptureVolume (i))
            return std::unique_ptr<CaptureVolume> (new CaptureVolume (std::move (card), i));

    return nullptr;
}

// The id is read from the member card, because the parameter is empty once moved; this relies on
// card being declared before elementId.
CaptureVolume::CaptureVolume (std::unique_ptr<MixerCard> openCard, int elementIndex)
    : card (std::move (openCard)), element (elementIndex), elementId (card->getElementId (elementIndex))
{
}

bool CaptureVolume::hasHardwareVolume() const
{
    // Events can renumber the elements: the index counts only while it names the element taken.
    return card->getElementId (element) == elementId && card->hasCaptureVolume (element);
}

int CaptureVolume::getChannelCount() const
{
    return hasHardwareVolume() ? card->getCaptureChannelCount (element) : 0;
}

bool CaptureVolume::hasChannel (std::uint8_t channel) const
{
    const int count = getChannelCount();
    return channel == 0 ? count > 0 : channel <= count;
}

bool CaptureVolume::getRange (std::uint8_t channel, float& minDb, float& maxDb, float& stepDb) const
{
    if (! hasChannel (channel))
        return false;

    long rawMin = 0, rawMax = 0, dbMin = 0, dbMax = 0;
    if (! card->getCaptureRawRange (element, rawMin, rawMax) || ! card->getCaptureDbRange (element, dbMin, dbMax))
        return false;
    // An empty raw range would divide by zero below. Equal dB limits are allowed and give a step
    // of 0.
    if (rawMax <= rawMin || dbMax < dbMin)
        return false;

    minDb = static_cast<float> (static_cast<double> (dbMin) / 100.0);
    maxDb = static_cast<float> (static_cast<double> (dbMax) / 100.0);
    // For a raw range of 0 to 64 and -1600 to 1600 hundredths, the step is 32 dB / 64 = 0.5 dB.
    stepDb = static_cast<float> (static_cast<double> (dbMax - dbMin) / 100.0 / static_cast<double> (rawMax - rawMin));
    return true;
}

bool CaptureVolume::setLevel (std::uint8_t channel, float dB)
{
    if (! std::isfinite (dB) || ! hasChannel (channel))
        return false;

    // Rounding makes -12.34 dB exactly -1234. The clamp keeps the value within a 32-bit long, so
    // the cast cannot overflow.
    const double centi = std::round (static_cast<double> (dB) * 100.0);
    const long value = static_cast<long> (std::clamp (centi, -1.0e9, 1.0e9));

    if (channel > 0)
        return card->setCaptureDb (element, channel - 1, value);

    bool ok = true;
    const int count = getChannelCount();
    // The write stands before "&& ok" so that a failed channel does not stop the later ones from
    // being set.
    for (int ch = 0; ch < count; ++ch)
        ok = card->setCaptureDb (element, ch, value) && ok;
    return ok;
}

bool CaptureVolume::getLevel (std::uint8_t channel, float& dB)
{
    // Events come first because they may renumber the elements; the channel check after them sees
    // the new list.
    card->handleEvents();

    if (! hasChannel (channel))
        return false;

    long centi = 0;
    if (! card->getCaptureDb (element, channel == 0 ? 0 : channel - 1, centi))
        return false;

    dB = static_cast<float> (static_cast<double> (centi) / 100.0);
    return true;
}
} // namespace platform::audio
