/*
 * Binds one headphone output's type and colour to its tree node, with the constructor's index
 * choosing which node.
 */
#include "HeadphoneProperties.h"

#include <sync/Identifiers.h>

HeadphoneProperties::HeadphoneProperties (SyncTree* tree, int headphone)
    : headphoneType (tree, headphone, { IDs::HEADPHONE }, IDs::headphoneType, HeadphonesType {}),
      headphoneColour (tree, headphone, { IDs::HEADPHONE }, IDs::headphoneColour, juce::Colour())
{
}
