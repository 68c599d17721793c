/*
 * Binds one console channel's processing settings to its node in the sync tree and supplies the
 * default and range of each. The chain hands the same tree and channel number to its groups, whose
 * constructors turn them into one property per setting on a shared path. Parameter defaults are
 * written on the stored 0..1 scale, and the two numbers after a default are the ends of its range.
 * Assignment moves only stored values between chains, so each property stays bound to its own
 * node.
 */
#include "ChannelEffectChain.h"

#include <sync/Identifiers.h>

#include <cmath>

// The stored defaults are single-precision expressions, as the console evaluates them: 2/3 is the
// float 0.6666667, so the thresholds show -19.8 dB rather than -20.
namespace
{
// Built on each call, so IDs::CHANNEL is read when a property is constructed and not during this
// file's static initialisation.
std::vector<juce::Identifier> channelPath() { return { IDs::CHANNEL }; }

const float twoThirds = 2.0f / 3.0f;
// Shared by compressor and deesser, whose attack ranges are both 0.1 to 10: 0.1 * 100^x with this
// x is 0.7. The logarithms may be computed at startup, so a chain must not be built by another
// file's static initialiser, which could still read 0 here.
const float attackSevenTenths = std::log10 (7.0f) / 2.0f;
// Fits both release ranges because each spans a factor of 40: 5 * 40^x is 21 for the compressor,
// 50 * 40^x is 210 for the deesser. Changing one end of either range shifts the value this default
// stands for.
const float releaseFactor = std::log10 (4.2f) / std::log10 (40.0f);
} // namespace

// Squaring the ratio default gives 1/6, and 1/6 of the way from 1.5 to 4.5 is 2.
ChannelCompressorProperties::ChannelCompressorProperties (SyncTree* t, int c)
    : on (t, c, channelPath(), IDs::compressorOn, true),
      threshold (t, c, channelPath(), IDs::compressorThreshold, twoThirds, -60.0f, 0.0f),
      ratio (t, c, channelPath(), IDs::compressorRatio, std::sqrt (1.0f / 6.0f), 1.5f, 4.5f),
      attack (t, c, channelPath(), IDs::compressorAttack, attackSevenTenths, 0.1f, 10.0f),
      release (t, c, channelPath(), IDs::compressorRelease, releaseFactor, 5.0f, 200.0f),
      gain (t, c, channelPath(), IDs::compressorGain, 0.222222f, 0.0f, 9.0f)
{
}

// The ratio default squares to 2/9, which lands on 3 between 1 and 10; the frequency default
// solves 1000 * 8^x = 5000.
ChannelDeesserProperties::ChannelDeesserProperties (SyncTree* t, int c)
    : on (t, c, channelPath(), IDs::deesserOn, true),
      threshold (t, c, channelPath(), IDs::deesserThreshold, twoThirds, -60.0f, 0.0f),
      ratio (t, c, channelPath(), IDs::deesserRatio, std::sqrt (2.0f / 9.0f), 1.0f, 10.0f),
      attack (t, c, channelPath(), IDs::deesserAttack, attackSevenTenths, 0.1f, 10.0f),
      release (t, c, channelPath(), IDs::deesserRelease, releaseFactor, 50.0f, 2000.0f),
      gain (t, c, channelPath(), IDs::deesserGain, 0.0f, 0.0f, 9.0f),
      frequency (t, c, channelPath(), IDs::deesserFrequency, std::log10 (5.0f) / std::log10 (8.0f), 1000.0f, 8000.0f)
{
}

// The attack range spans a factor of 10000, hence the division by 4: 0.1 * 10000^x is 30. Hold and
// release share one range, but hold starts at its lower end while 50 * 40^x puts release at 200.
ChannelNoiseGateProperties::ChannelNoiseGateProperties (SyncTree* t, int c)
    : on (t, c, channelPath(), IDs::noiseGateOn, ChannelEffectChain::boardConfiguration != 2),
      threshold (t, c, channelPath(), IDs::noiseGateThreshold, 0.25f, -60.0f, 0.0f),
      attack (t, c, channelPath(), IDs::noiseGateAttack, std::log10 (300.0f) / 4.0f, 0.1f, 1000.0f),
      hold (t, c, channelPath(), IDs::noiseGateHold, 0.0f, 50.0f, 2000.0f),
      release (t, c, channelPath(), IDs::noiseGateRelease, std::log10 (4.0f) / std::log10 (40.0f), 50.0f, 2000.0f),
      range (t, c, channelPath(), IDs::noiseGateRange, 0.3f, 0.0f, 100.0f),
      hysteresis (t, c, channelPath(), IDs::noiseGateHysteresis, 0.2f, 0.0f, 1.0f)
{
}

// The frequency default squares to 5/18, and 20 + 180 * 5/18 is 70.
ChannelHighPassProperties::ChannelHighPassProperties (SyncTree* t, int c)
    : on (t, c, channelPath(), IDs::hpfOn, true),
      lowerOn (t, c, channelPath(), IDs::hpfLowerOn, false),
      higherOn (t, c, channelPath(), IDs::hpfHigherOn, false),
      frequency (t, c, channelPath(), IDs::hpfFrequency, std::sqrt (5.0f / 18.0f), 20.0f, 200.0f),
      slope (t, c, channelPath(), IDs::hpfSlope, 1.0f / 3.0f, 6.0f, 24.0f, 1.0f / 3.0f)
{
}

ChannelEqProperties::ChannelEqProperties (SyncTree* t, int c)
    : on (t, c, channelPath(), IDs::eqOn, true),
      lowOn (t, c, channelPath(), IDs::eqLowOn, true),
      lowShelf (t, c, channelPath(), IDs::eqLowShelf, std::sqrt (4.0f / 9.0f), 20.0f, 200.0f),
      lowGain (t, c, channelPath(), IDs::eqLowGain, 0.5f, -12.0f, 12.0f),
      lowQ (t, c, channelPath(), IDs::eqLowQ, 0.2f / 9.9f, 0.1f, 10.0f),
      midOn (t, c, channelPath(), IDs::eqMidOn, true),
      midBell (t, c, channelPath(), IDs::eqMidBell, std::sqrt (1.0f / 9.0f), 200.0f, 2000.0f),
      midGain (t, c, channelPath(), IDs::eqMidGain, 0.5f, -12.0f, 12.0f),
      midQ (t, c, channelPath(), IDs::eqMidQ, 0.4f / 9.9f, 0.1f, 10.0f),
      highOn (t, c, channelPath(), IDs::eqHighOn, true),
      highBell (t, c, channelPath(), IDs::eqHighBell, std::sqrt (0.8f), 2000.0f, 12000.0f),
      highGain (t, c, channelPath(), IDs::eqHighGain, 0.5f, -12.0f, 12.0f),
      highQ (t, c, channelPath(), IDs::eqHighQ, 0.2f / 9.9f, 0.1f, 10.0f)
{
}

// Both tune defaults square to a share of their range: 600 + 4400 * 29/44 is 3500, and 60 + 252 *
// 5/42 is 90.
ChannelExciterProperties::ChannelExciterProperties (SyncTree* t, int c)
    : on (t, c, channelPath(), IDs::ostrelOn, true),
      veylaTune (t, c, channelPath(), IDs::ostrelVeylaTune, std::sqrt (29.0f / 44.0f), 600.0f, 5000.0f),
      veylaMix (t, c, channelPath(), IDs::ostrelVeylaMix, 0.55f, 0.0f, 100.0f),
      dunmorDrive (t, c, channelPath(), IDs::ostrelDunmorDrive, 0.55f, 0.0f, 100.0f),
      dunmorTune (t, c, channelPath(), IDs::ostrelDunmorTune, std::sqrt (5.0f / 42.0f), 60.0f, 312.0f)
{
}

// The pan starts at the middle of its stored scale, left and right at opposite ends.
ChannelPanProperties::ChannelPanProperties (SyncTree* t, int c)
    : on (t, c, channelPath(), IDs::channelPanOn, true),
      pan (t, c, channelPath(), IDs::channelPan, 0.5f, 0.0f, 100.0f),
      left (t, c, channelPath(), IDs::channelPanL, 0.0f, 0.0f, 100.0f),
      right (t, c, channelPath(), IDs::channelPanR, 1.0f, 0.0f, 100.0f)
{
}

ChannelEffectChain::ChannelEffectChain (SyncTree* tree, int channel)
    : compressor (tree, channel),
      deesser (tree, channel),
      noiseGate (tree, channel),
      highPass (tree, channel),
      eq (tree, channel),
      exciter (tree, channel),
      pan (tree, channel)
{
}

ChannelEffectChain& ChannelEffectChain::operator= (const ChannelEffectChain& other)
{
    // A member left out of its group's visit would silently not be copied.
    visit (*this, other, [] (auto& mine, const auto& theirs) { mine.setAsync (theirs.get()); });
    return *this;
}
