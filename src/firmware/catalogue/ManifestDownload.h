#pragma once

#include <juce_core/juce_core.h>

/** Fetches one manifest from the update service: a blocking GET of the service's address for
    manifestPath, with a 1000 ms connection time-out and no redirect. The body text when the status is
    200, else an empty string; with no update host configured nothing is fetched. Bodies larger than
    maxManifestBytes, and bodies that are no well-formed UTF-8, count as failures. Over https the service's certificate is checked (libcurl's
    default, which nothing here turns off): a service that fails the check gives an empty string. */
juce::String downloadManifest (const juce::String& manifestPath);

/** The update service's host: the build setting, unless setUpdateHostOverride replaced it. */
juce::String getUpdateHost();

/** The scheme of every address of the update service: the build setting ("https"), unless
    setUpdateHostOverride replaced it. */
juce::String getUpdateScheme();

/** An address of the update service: the scheme, "://", then hostAndPath (a manifest's address
    values carry no scheme: "host/path"). */
juce::String makeUpdateAddress (const juce::String& hostAndPath);

/** Replaces scheme and host for the rest of the process: the test build of the program and the tests
    point the program at a local service ("http", "127.0.0.1:<port>"). Message thread, before the
    first fetch. */
void setUpdateHostOverride (const juce::String& scheme, const juce::String& host);

inline constexpr int manifestConnectionTimeoutMs = 1000;
inline constexpr int maxManifestBytes = 4 * 1024 * 1024;
