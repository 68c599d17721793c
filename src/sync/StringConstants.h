#pragma once

#include <juce_core/juce_core.h>

/** Fixed texts shared across the program: names, manifest keys, settings keys, markers and metadata
    keys. Each is used letter for letter. */
namespace Consts
{
// Program names. The display name also names the documents folder and the session file, and marks the
// program's own virtual endpoints; the earlier name marks the same endpoints.
extern const juce::String programName;
extern const juce::String earlierProgramName;

// Release channels of the firmware manifests.
extern const juce::String testingVersionKey;
extern const juce::String betaVersionKey;
extern const juce::String mainVersionKey;
extern const juce::String closedBetaVersionKey;

// Update service: scheme prefix and the three manifest paths (the host is a build setting).
extern const juce::String httpPrefix;
extern const juce::String devicesManifestPath;
extern const juce::String appManifestPath;
extern const juce::String consoleManifestPath;

// Keys of the settings file.
extern const juce::String outputDeviceKey;
extern const juce::String recordingKey;
extern const juce::String latencyKey;
extern const juce::String closeActionKey;
extern const juce::String tooltipsKey;
extern const juce::String windowStateKey;
extern const juce::String dontCheckManifestKey;
extern const juce::String localContentsPathKey;

// Items at the root of the console's mass-storage volume, and its own folder of pad sounds.
extern const juce::String consoleDriveMarkerPads;
extern const juce::String consoleDriveMarkerDravel;
extern const juce::String consolePadsFolder;

// Recording metadata and the keys of the WAV export's cue, broadcast and iXML chunks.
extern const juce::String recordingMetaFileName;
extern const juce::String ignoreSeekTableKey;
extern const juce::String numCuePointsKey;
extern const juce::String cueKey;
extern const juce::String orderKey;
extern const juce::String cueLabelKey;
extern const juce::String identifierKey;
extern const juce::String textKey;
extern const juce::String bwfXmlKey;
extern const juce::String speedKey;
extern const juce::String timestampSamplesSinceMidnightHiKey;
extern const juce::String timestampSamplesSinceMidnightLoKey;
extern const juce::String bextKey;
extern const juce::String bwfTimeReferenceLowKey;
extern const juce::String bwfTimeReferenceHighKey;

// Prefixes of the drag descriptions of the channel-assignment window.
extern const juce::String availableAudioUidPrefix;
extern const juce::String channelAudioUidPrefix;
extern const juce::String availableVirtualUidPrefix;
extern const juce::String channelVirtualUidPrefix;

// Component IDs that the look-and-feel tests while drawing.
extern const juce::String ignoreEnablementId;
extern const juce::String forceOutlineId;

/** Linear gains below this (10^-5) count as -100 dB. */
extern const float gainFloor;

/** The interface language; empty until start-up sets it from the settings. Message thread only. */
extern juce::String interfaceLanguage;
} // namespace Consts
