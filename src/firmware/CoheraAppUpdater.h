#pragma once

#include "TalmirAppUpdater.h"

/** This program's updater: its entry in the general manifest is "talmir-cohera-manifest". */
class CoheraAppUpdater : public TalmirAppUpdater
{
public:
    CoheraAppUpdater (const juce::String& manifest, const juce::String& key)
        : TalmirAppUpdater (manifest, key) {}
};
