#pragma once

#include "PodcastsContent.h"

/** A recording's "Meta.xml": its entry in the recordings list. Saved atomically (a temporary file
    renamed over the old one); a file that is missing, damaged or incomplete loads as the default entry
    and false. */
bool saveRecordingMeta (const PodcastsContent::Item& item, juce::String path);
bool loadRecordingMeta (PodcastsContent::Item& item, juce::String path);

/** The base name of a recording's stereo-mix file, from the localisation table. */
juce::String getStereoMixRecordingName();
