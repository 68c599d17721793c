/*
 * Pins the number and spelling of the identifiers used as names in the sync tree, and the gain
 * that counts as the floor.
 */
#include <sync/Identifiers.h>
#include <sync/StringConstants.h>

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <set>

TEST (Identifiers, TextsAreExactAndDistinct)
{
    EXPECT_EQ (IDs::all().size(), 521u);

    std::set<juce::String> texts;
    for (const auto& id : IDs::all())
        texts.insert (id.toString());
    // A set drops duplicates, so equal sizes mean that no two identifiers share a text.
    EXPECT_EQ (texts.size(), IDs::all().size());

    // These spellings are the names themselves; a corrected one would be a different identifier
    // and would miss the stored property.
    EXPECT_EQ (IDs::usbHostUnspportedFirmware.toString(), "usbHostUnspportedFirmware");
    EXPECT_EQ (IDs::audioOuputLatency.toString(), "audioOuputLatency");
    EXPECT_EQ (IDs::streammixmixLevel.toString(), "streammixmixLevel");
    EXPECT_NE (IDs::hwScreenBrightness, IDs::screenBrightness);
    EXPECT_EQ (IDs::EFFECTS_PARAMETERS.toString(), "EFFECTS_PARAMETERS");

    // pooled: an identifier made from the same text elsewhere is the same identifier
    EXPECT_EQ (IDs::padColourIndex, juce::Identifier ("padColourIndex"));
    EXPECT_NE (IDs::padColourIndex, juce::Identifier ("padcolourindex"));
}

TEST (Identifiers, GainFloorIsMinusOneHundredDecibels)
{
    // The limit of -1000 lies far below the expected result, so the -100 comes from the gain
    // itself and not from clamping.
    EXPECT_FLOAT_EQ (juce::Decibels::gainToDecibels (Consts::gainFloor, -1000.0f), -100.0f);
}
