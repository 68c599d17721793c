#pragma once

#include "PodcastsContent.h"

/** Replaces a recording's "Meta.xml" (path is the file's, not the folder's) with its entry,
    atomically; false when the file could not be written, the old file then being as it was. */
bool saveRecordingMeta (const PodcastsContent::Item& item, juce::String path);

/** Reads a recording's "Meta.xml". A file that is missing, damaged or incomplete gives false and the
    default entry; a damaged one (a text not in strict UTF-8 or a number that does not parse whole
    included) is also set aside as "Meta.xml.damaged". */
bool loadRecordingMeta (PodcastsContent::Item& item, juce::String path);

/** The base name of a recording's stereo-mix file, from the localisation table. */
juce::String getStereoMixRecordingName();
