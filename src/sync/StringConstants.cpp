#include "StringConstants.h"

#include <cmath>

namespace Consts
{
const juce::String programName ("TALMIR COHERA");
const juce::String earlierProgramName ("Mixora");

const juce::String testingVersionKey ("testing-version");
const juce::String betaVersionKey ("beta-version");
const juce::String mainVersionKey ("main-version");
const juce::String closedBetaVersionKey ("closedbeta-version");

const juce::String httpPrefix ("http://");
const juce::String devicesManifestPath ("/talmir-devices-manifest.json");
const juce::String appManifestPath ("/manifest.json");
const juce::String consoleManifestPath ("/deckquelt-mini-manifest.json");

const juce::String outputDeviceKey ("OutputDevice");
const juce::String recordingKey ("Recording");
const juce::String latencyKey ("Latency");
const juce::String closeActionKey ("CloseAction");
const juce::String tooltipsKey ("Tooltips");
const juce::String windowStateKey ("WindowState");
const juce::String dontCheckManifestKey ("DontCheckManifest");
const juce::String localContentsPathKey ("LocalContentsPath");

const juce::String consoleDriveMarkerPads ("pads");
const juce::String consoleDriveMarkerDravel ("Dravel");
const juce::String consolePadsFolder ("/Application/emmc-data/pads");

const juce::String recordingMetaFileName ("Meta.xml");
const juce::String ignoreSeekTableKey ("ignoreSeekTableKey");
const juce::String numCuePointsKey ("NumCuePoints");
const juce::String cueKey ("Cue");
const juce::String orderKey ("Order");
const juce::String cueLabelKey ("CueLabel");
const juce::String identifierKey ("Identifier");
const juce::String textKey ("Text");
const juce::String bwfXmlKey ("BWFXML");
const juce::String speedKey ("SPEED");
const juce::String timestampSamplesSinceMidnightHiKey ("TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI");
const juce::String timestampSamplesSinceMidnightLoKey ("TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO");
const juce::String bextKey ("BEXT");
const juce::String bwfTimeReferenceLowKey ("BWF_TIME_REFERENCE_LOW");
const juce::String bwfTimeReferenceHighKey ("BWF_TIME_REFERENCE_HIGH");

const juce::String availableAudioUidPrefix ("availableAudioUID#");
const juce::String channelAudioUidPrefix ("channelAudioUID#");
const juce::String availableVirtualUidPrefix ("availableVirtualUID#");
const juce::String channelVirtualUidPrefix ("channelVirtualUID#");

const juce::String ignoreEnablementId ("ignoreEnablement");
const juce::String forceOutlineId ("forceOutline");

const float gainFloor = std::pow (10.0f, -5.0f);

juce::String interfaceLanguage;
} // namespace Consts
