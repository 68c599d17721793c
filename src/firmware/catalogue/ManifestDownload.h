#pragma once

#include <juce_core/juce_core.h>

/** Fetches one manifest from the update service: a blocking HTTP GET with a 1000 ms connection
    time-out. The body text when the status is 200, else an empty string; with no update host
    configured nothing is fetched. Bodies larger than maxManifestBytes count as failures. */
juce::String downloadManifest (const juce::String& manifestPath);

/** The update service's host: the build setting, unless setUpdateHostOverride replaced it. */
juce::String getUpdateHost();

/** Replaces the update host for the rest of the process (the test build's own entry uses it). */
void setUpdateHostOverride (const juce::String& host);

inline constexpr int manifestConnectionTimeoutMs = 1000;
inline constexpr int maxManifestBytes = 4 * 1024 * 1024;
