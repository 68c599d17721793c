#pragma once

#include <sync/DeckSyncTypes.h>
#include <sync/SyncColourConversion.h>
#include <sync/SyncProperty.h>

/** One headphone output of the console: the headphone-th "HEADPHONE" node. */
class HeadphoneProperties
{
public:
    HeadphoneProperties (SyncTree* tree, int headphone);

    SyncProperty<HeadphonesType> headphoneType;
    SyncProperty<juce::Colour> headphoneColour;   // transparent black by default

private:
    JUCE_DECLARE_NON_COPYABLE (HeadphoneProperties)
};
