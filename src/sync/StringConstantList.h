// The program's fixed texts, each written once. Included by StringConstants.h and
// StringConstants.cpp with MIXORA_STRING_CONSTANT (name, text) defined.

// Program names. The display name also names the documents folder and the session file, and marks the
// program's own virtual endpoints; the earlier name marks the same endpoints.
MIXORA_STRING_CONSTANT (programName, "TALMIR COHERA")
MIXORA_STRING_CONSTANT (earlierProgramName, "Mixora")

// The maker's folder, under which the settings file and the downloads are kept.
MIXORA_STRING_CONSTANT (makerFolderName, "TALMIR")

// Release channels of the firmware manifests.
MIXORA_STRING_CONSTANT (testingVersionKey, "testing-version")
MIXORA_STRING_CONSTANT (betaVersionKey, "beta-version")
MIXORA_STRING_CONSTANT (mainVersionKey, "main-version")
MIXORA_STRING_CONSTANT (closedBetaVersionKey, "closedbeta-version")
MIXORA_STRING_CONSTANT (masterVersionKey, "master-version")
MIXORA_STRING_CONSTANT (desktopMasterVersionKey, "desktop-master-version")

// Keys of a manifest entry: version, archive address and digest address, of a device's firmware and
// of a console's system image.
MIXORA_STRING_CONSTANT (updateVersionKey, "update-version")
MIXORA_STRING_CONSTANT (firmwareUrlKey, "firmware-URL")
MIXORA_STRING_CONSTANT (firmwareDigestKey, "firmware-md5")
MIXORA_STRING_CONSTANT (osVersionKey, "os-version")
MIXORA_STRING_CONSTANT (osUrlKey, "os-URL")
MIXORA_STRING_CONSTANT (osDigestKey, "os-md5")

// Update service: the three manifest paths, fetched in this order (scheme and host are build
// settings): the general one (devices and the application), then the two console families' own.
MIXORA_STRING_CONSTANT (devicesManifestPath, "/talmir-devices-manifest.json")
MIXORA_STRING_CONSTANT (dravelQueltManifestPath, "/manifest.json")
MIXORA_STRING_CONSTANT (dravelAmbrinManifestPath, "/deckquelt-mini-manifest.json")

// Keys of the settings file.
MIXORA_STRING_CONSTANT (outputDeviceKey, "OutputDevice")
MIXORA_STRING_CONSTANT (recordingKey, "Recording")
MIXORA_STRING_CONSTANT (latencyKey, "Latency")
MIXORA_STRING_CONSTANT (closeActionKey, "CloseAction")
MIXORA_STRING_CONSTANT (tooltipsKey, "Tooltips")
MIXORA_STRING_CONSTANT (windowStateKey, "WindowState")
MIXORA_STRING_CONSTANT (dontCheckManifestKey, "DontCheckManifest")
MIXORA_STRING_CONSTANT (localContentsPathKey, "LocalContentsPath")
MIXORA_STRING_CONSTANT (takeOverDefaultDevicesKey, "TakeOverDefaultDevices")

// Items at the root of the console's mass-storage volume, and its own folder of pad sounds.
MIXORA_STRING_CONSTANT (consoleDriveMarkerPads, "pads")
MIXORA_STRING_CONSTANT (consoleDriveMarkerDravel, "Dravel")
MIXORA_STRING_CONSTANT (consolePadsFolder, "/Application/emmc-data/pads")

// Recording metadata and the keys of the WAV export's cue, broadcast and iXML chunks.
MIXORA_STRING_CONSTANT (recordingMetaFileName, "Meta.xml")
MIXORA_STRING_CONSTANT (ignoreSeekTableKey, "ignoreSeekTableKey")
MIXORA_STRING_CONSTANT (numCuePointsKey, "NumCuePoints")
MIXORA_STRING_CONSTANT (cueKey, "Cue")
MIXORA_STRING_CONSTANT (orderKey, "Order")
MIXORA_STRING_CONSTANT (cueLabelKey, "CueLabel")
MIXORA_STRING_CONSTANT (identifierKey, "Identifier")
MIXORA_STRING_CONSTANT (textKey, "Text")
MIXORA_STRING_CONSTANT (bwfXmlKey, "BWFXML")
MIXORA_STRING_CONSTANT (speedKey, "SPEED")
MIXORA_STRING_CONSTANT (timestampSamplesSinceMidnightHiKey, "TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI")
MIXORA_STRING_CONSTANT (timestampSamplesSinceMidnightLoKey, "TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO")
MIXORA_STRING_CONSTANT (bextKey, "BEXT")
MIXORA_STRING_CONSTANT (bwfTimeReferenceLowKey, "BWF_TIME_REFERENCE_LOW")
MIXORA_STRING_CONSTANT (bwfTimeReferenceHighKey, "BWF_TIME_REFERENCE_HIGH")

// Prefixes of the drag descriptions of the channel-assignment window.
MIXORA_STRING_CONSTANT (availableAudioUidPrefix, "availableAudioUID#")
MIXORA_STRING_CONSTANT (channelAudioUidPrefix, "channelAudioUID#")
MIXORA_STRING_CONSTANT (availableVirtualUidPrefix, "availableVirtualUID#")
MIXORA_STRING_CONSTANT (channelVirtualUidPrefix, "channelVirtualUID#")

// Component IDs that the look-and-feel tests while drawing.
MIXORA_STRING_CONSTANT (ignoreEnablementId, "ignoreEnablement")
MIXORA_STRING_CONSTANT (forceOutlineId, "forceOutline")
