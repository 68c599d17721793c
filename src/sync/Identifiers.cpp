#include "Identifiers.h"

namespace IDs
{
const juce::Identifier Dravel ("Dravel");
const juce::Identifier PHYSICALINTERFACE ("PHYSICALINTERFACE");
const juce::Identifier hardwareLayout ("hardwareLayout");
const juce::Identifier onOffSw ("onOffSw");
const juce::Identifier hwScreenBrightness ("hwScreenBrightness");
const juce::Identifier POT ("POT");
const juce::Identifier potMin ("potMin");
const juce::Identifier potMax ("potMax");
const juce::Identifier potLevel ("potLevel");
const juce::Identifier FADER ("FADER");
const juce::Identifier faderMin ("faderMin");
const juce::Identifier faderMax ("faderMax");
const juce::Identifier faderLevel ("faderLevel");
const juce::Identifier METER ("METER");
const juce::Identifier meterStereo ("meterStereo");
const juce::Identifier meterPeakL ("meterPeakL");
const juce::Identifier meterLevelL ("meterLevelL");
const juce::Identifier meterPeakR ("meterPeakR");
const juce::Identifier meterLevelR ("meterLevelR");
const juce::Identifier PADBUTTON ("PADBUTTON");
const juce::Identifier padButtonPressed ("padButtonPressed");
const juce::Identifier padButtonPreview ("padButtonPreview");
const juce::Identifier SOLOMUTEBUTTON ("SOLOMUTEBUTTON");
const juce::Identifier soloPressed ("soloPressed");
const juce::Identifier mutePressed ("mutePressed");
const juce::Identifier EMERGENCYMUTE ("EMERGENCYMUTE");
const juce::Identifier emergencyMuteActive ("emergencyMuteActive");
const juce::Identifier RECBUTTON ("RECBUTTON");
const juce::Identifier recButtonPressed ("recButtonPressed");
const juce::Identifier ENCODER ("ENCODER");
const juce::Identifier encoderColour ("encoderColour");
const juce::Identifier encoderSignal ("encoderSignal");
const juce::Identifier encoderPressed ("encoderPressed");
const juce::Identifier GUI ("GUI");
const juce::Identifier lang ("lang");
const juce::Identifier broadcastMeters ("broadcastMeters");
const juce::Identifier selectedBank ("selectedBank");
const juce::Identifier padActiveEdit ("padActiveEdit");
const juce::Identifier autoBrightness ("autoBrightness");
const juce::Identifier screenBrightness ("screenBrightness");
const juce::Identifier inactiveButtonsBrightness ("inactiveButtonsBrightness");
const juce::Identifier activeButtonsBrightness ("activeButtonsBrightness");
const juce::Identifier screenDimAfterSeconds ("screenDimAfterSeconds");
const juce::Identifier screenTouched ("screenTouched");
const juce::Identifier clock24Hour ("clock24Hour");
const juce::Identifier metering ("metering");
const juce::Identifier debugMode ("debugMode");
const juce::Identifier eqParamModeHigh ("eqParamModeHigh");
const juce::Identifier eqParamModeMid ("eqParamModeMid");
const juce::Identifier eqParamModeLow ("eqParamModeLow");
const juce::Identifier APP ("APP");
const juce::Identifier appOutputDevice ("appOutputDevice");
const juce::Identifier appMonitorMix ("appMonitorMix");
const juce::Identifier appRecording ("appRecording");
const juce::Identifier appCompression ("appCompression");
const juce::Identifier DUCKER ("DUCKER");
const juce::Identifier duckerDepth ("duckerDepth");
const juce::Identifier HEADPHONE ("HEADPHONE");
const juce::Identifier headphoneType ("headphoneType");
const juce::Identifier headphoneColour ("headphoneColour");
const juce::Identifier MIXMINUSES ("MIXMINUSES");
const juce::Identifier outputMixMinus ("outputMixMinus");
const juce::Identifier OUTPUT ("OUTPUT");
const juce::Identifier outputMonAutoMute ("outputMonAutoMute");
const juce::Identifier outputMonAutoMuteActive ("outputMonAutoMuteActive");
const juce::Identifier outputMonMute ("outputMonMute");
const juce::Identifier outputMonFixed ("outputMonFixed");
const juce::Identifier outputMonLevel ("outputMonLevel");
const juce::Identifier outputBTAutoMute ("outputBTAutoMute");
const juce::Identifier outputBTAutoMuteActive ("outputBTAutoMuteActive");
const juce::Identifier outputBTMute ("outputBTMute");
const juce::Identifier outputBTLevel ("outputBTLevel");
const juce::Identifier outputMultiMode ("outputMultiMode");
const juce::Identifier outputMultiBypass ("outputMultiBypass");
const juce::Identifier outputPrefader ("outputPrefader");
const juce::Identifier recordingCompressionQuality ("recordingCompressionQuality");
const juce::Identifier recordingMultitrackMode ("recordingMultitrackMode");
const juce::Identifier recordingProcessingBypass ("recordingProcessingBypass");
const juce::Identifier MASTERCHANNEL ("MASTERCHANNEL");
const juce::Identifier masterSembrolOn ("masterSembrolOn");
const juce::Identifier masterSembrolThreshold ("masterSembrolThreshold");
const juce::Identifier masterSembrolAttack ("masterSembrolAttack");
const juce::Identifier masterSembrolGain ("masterSembrolGain");
const juce::Identifier masterSembrolRelease ("masterSembrolRelease");
const juce::Identifier masterDelayOn ("masterDelayOn");
const juce::Identifier masterDelaySeconds ("masterDelaySeconds");
const juce::Identifier SYSTEM ("SYSTEM");
const juce::Identifier systemMidiControl ("systemMidiControl");
const juce::Identifier systemChannelSelected ("systemChannelSelected");
const juce::Identifier systemMixSelected ("systemMixSelected");
const juce::Identifier systemFirmwareVersion ("systemFirmwareVersion");
const juce::Identifier systemSerialNumber ("systemSerialNumber");
const juce::Identifier systemDateTime24h ("systemDateTime24h");
const juce::Identifier systemDateTimezone ("systemDateTimezone");
const juce::Identifier systemDateTimeDaylightSavings ("systemDateTimeDaylightSavings");
const juce::Identifier systemDateTimeOnHome ("systemDateTimeOnHome");
const juce::Identifier systemBetaMode ("systemBetaMode");
const juce::Identifier systemHapticSetting ("systemHapticSetting");
const juce::Identifier systemRecButtonSetting ("systemRecButtonSetting");
const juce::Identifier appUpdateAvailable ("appUpdateAvailable");
const juce::Identifier osUpdateAvailable ("osUpdateAvailable");
const juce::Identifier updateDownloaded ("updateDownloaded");
const juce::Identifier updateDownloadProgress ("updateDownloadProgress");
const juce::Identifier updateInstalledProgress ("updateInstalledProgress");
const juce::Identifier downloadInitiateRequested ("downloadInitiateRequested");
const juce::Identifier downloadCancelRequested ("downloadCancelRequested");
const juce::Identifier updateCheckRequested ("updateCheckRequested");
const juce::Identifier updateChecking ("updateChecking");
const juce::Identifier updateNoInternet ("updateNoInternet");
const juce::Identifier updateInitiateRequested ("updateInitiateRequested");
const juce::Identifier updateComplete ("updateComplete");
const juce::Identifier updateRebootRequested ("updateRebootRequested");
const juce::Identifier updateResetDeviceRequested ("updateResetDeviceRequested");
const juce::Identifier updateResetAppRequested ("updateResetAppRequested");
const juce::Identifier updateResetAfterFWURequested ("updateResetAfterFWURequested");
const juce::Identifier updateVersion ("updateVersion");
const juce::Identifier updateViaUSB ("updateViaUSB");
const juce::Identifier engineMode ("engineMode");
const juce::Identifier powerOffRequest ("powerOffRequest");
const juce::Identifier assignableMeterSource ("assignableMeterSource");
const juce::Identifier lastRecordingID ("lastRecordingID");
const juce::Identifier transferModeType ("transferModeType");
const juce::Identifier disableAllHeadphoneOutputs ("disableAllHeadphoneOutputs");
const juce::Identifier disableAllLineoutOutputs ("disableAllLineoutOutputs");
const juce::Identifier disableAllPhysicalButtons ("disableAllPhysicalButtons");
const juce::Identifier remountPadStorage ("remountPadStorage");
const juce::Identifier usb1Connected ("usb1Connected");
const juce::Identifier badPadDetected ("badPadDetected");
const juce::Identifier shareAnom ("shareAnom");
const juce::Identifier shareResource ("shareResource");
const juce::Identifier boardType ("boardType");
const juce::Identifier usbHostOnUsb2 ("usbHostOnUsb2");
const juce::Identifier usbHostUnspportedFirmware ("usbHostUnspportedFirmware");
const juce::Identifier coheraMode ("coheraMode");
const juce::Identifier presenterMode ("presenterMode");
const juce::Identifier presenterSoftware ("presenterSoftware");
const juce::Identifier NETWORK ("NETWORK");
const juce::Identifier ipAddress ("ipAddress");
const juce::Identifier subnetMask ("subnetMask");
const juce::Identifier gateway ("gateway");
const juce::Identifier primaryDns ("primaryDns");
const juce::Identifier secondaryDns ("secondaryDns");
const juce::Identifier staticIpSet ("staticIpSet");
const juce::Identifier wifi ("wifi");
const juce::Identifier wifiIpAddress ("wifiIpAddress");
const juce::Identifier wifiSubnetMask ("wifiSubnetMask");
const juce::Identifier wifiGateway ("wifiGateway");
const juce::Identifier wifiSSID ("wifiSSID");
const juce::Identifier wifiPSK ("wifiPSK");
const juce::Identifier wifiIncorrectPSK ("wifiIncorrectPSK");
const juce::Identifier wifiDHCP ("wifiDHCP");
const juce::Identifier wifiScan ("wifiScan");
const juce::Identifier wiredConnected ("wiredConnected");
const juce::Identifier cellUSBFound ("cellUSBFound");
const juce::Identifier cellEnabled ("cellEnabled");
const juce::Identifier cellAPN ("cellAPN");
const juce::Identifier cellIpAddress ("cellIpAddress");
const juce::Identifier cellSubnetMask ("cellSubnetMask");
const juce::Identifier cellGateway ("cellGateway");
const juce::Identifier wifiScan1 ("wifiScan1");
const juce::Identifier wifiScan2 ("wifiScan2");
const juce::Identifier wifiScan3 ("wifiScan3");
const juce::Identifier wifiScan4 ("wifiScan4");
const juce::Identifier wifiScan5 ("wifiScan5");
const juce::Identifier wifiScan6 ("wifiScan6");
const juce::Identifier wifiScan7 ("wifiScan7");
const juce::Identifier wifiScan8 ("wifiScan8");
const juce::Identifier wifiScan9 ("wifiScan9");
const juce::Identifier wifiScan10 ("wifiScan10");
const juce::Identifier WIFISCANRESULT ("WIFISCANRESULT");
const juce::Identifier wifiScanResultSSID ("wifiScanResultSSID");
const juce::Identifier btDoScan ("btDoScan");
const juce::Identifier btDoPair ("btDoPair");
const juce::Identifier btPairCode ("btPairCode");
const juce::Identifier btDoUnPair ("btDoUnPair");
const juce::Identifier btDoConnect ("btDoConnect");
const juce::Identifier btDoDisconnect ("btDoDisconnect");
const juce::Identifier btVisible ("btVisible");
const juce::Identifier btConnectedAddress ("btConnectedAddress");
const juce::Identifier btConnectedType ("btConnectedType");
const juce::Identifier btPairedNumber1 ("btPairedNumber1");
const juce::Identifier btPairedNumber2 ("btPairedNumber2");
const juce::Identifier btPairedNumber3 ("btPairedNumber3");
const juce::Identifier btPairedNumber4 ("btPairedNumber4");
const juce::Identifier btPairedNumber5 ("btPairedNumber5");
const juce::Identifier btScan1 ("btScan1");
const juce::Identifier btScan2 ("btScan2");
const juce::Identifier btScan3 ("btScan3");
const juce::Identifier btScan4 ("btScan4");
const juce::Identifier btScan5 ("btScan5");
const juce::Identifier btScan6 ("btScan6");
const juce::Identifier btScan7 ("btScan7");
const juce::Identifier btScan8 ("btScan8");
const juce::Identifier btScan9 ("btScan9");
const juce::Identifier btScan10 ("btScan10");
const juce::Identifier STORAGEVOLUME ("STORAGEVOLUME");
const juce::Identifier storageVolumeName ("storageVolumeName");
const juce::Identifier storageVolumeCapacity ("storageVolumeCapacity");
const juce::Identifier storageVolumeFree ("storageVolumeFree");
const juce::Identifier storageVolumeInserted ("storageVolumeInserted");
const juce::Identifier storageVolumeMounted ("storageVolumeMounted");
const juce::Identifier storageVolumeFormatted ("storageVolumeFormatted");
const juce::Identifier storageVolumeState ("storageVolumeState");
const juce::Identifier storageVolumeTransfer ("storageVolumeTransfer");
const juce::Identifier storageVolumeRecDestination ("storageVolumeRecDestination");
const juce::Identifier storageVolumeEject ("storageVolumeEject");
const juce::Identifier storageVolumeErase ("storageVolumeErase");
const juce::Identifier AUDIO ("AUDIO");
const juce::Identifier audioSampleRate ("audioSampleRate");
const juce::Identifier audioInputChannels ("audioInputChannels");
const juce::Identifier audioOutputChannels ("audioOutputChannels");
const juce::Identifier audioBufferSize ("audioBufferSize");
const juce::Identifier audioInputLatency ("audioInputLatency");
const juce::Identifier audioOuputLatency ("audioOuputLatency");
const juce::Identifier activeBrozelMixPreset ("activeBrozelMixPreset");
const juce::Identifier BROZELMIXPRESET ("BROZELMIXPRESET");
const juce::Identifier brozelPresetName ("brozelPresetName");
const juce::Identifier brozelPresetCreated ("brozelPresetCreated");
const juce::Identifier EFFECTS_PARAMETERS ("EFFECTS_PARAMETERS");
const juce::Identifier effectsIdx ("effectsIdx");
const juce::Identifier reverbOn ("reverbOn");
const juce::Identifier reverbMix ("reverbMix");
const juce::Identifier reverbLowCut ("reverbLowCut");
const juce::Identifier reverbHighCut ("reverbHighCut");
const juce::Identifier reverbModel ("reverbModel");
const juce::Identifier echoOn ("echoOn");
const juce::Identifier echoLowCut ("echoLowCut");
const juce::Identifier echoHighCut ("echoHighCut");
const juce::Identifier echoDelay ("echoDelay");
const juce::Identifier echoMix ("echoMix");
const juce::Identifier echoDecay ("echoDecay");
const juce::Identifier pitchShiftOn ("pitchShiftOn");
const juce::Identifier pitchShiftSemitones ("pitchShiftSemitones");
const juce::Identifier distortionOn ("distortionOn");
const juce::Identifier distortionIntensity ("distortionIntensity");
const juce::Identifier robotOn ("robotOn");
const juce::Identifier robotMix ("robotMix");
const juce::Identifier robotLevel ("robotLevel");
const juce::Identifier voiceDisguiseOn ("voiceDisguiseOn");
const juce::Identifier CHANNEL ("CHANNEL");
const juce::Identifier channelIndex ("channelIndex");
const juce::Identifier channelInputSource ("channelInputSource");
const juce::Identifier channelListenSource ("channelListenSource");
const juce::Identifier channelTalkbackEnable ("channelTalkbackEnable");
const juce::Identifier channelOutputMute ("channelOutputMute");
const juce::Identifier channelWirelessMute ("channelWirelessMute");
const juce::Identifier channelCueEnable ("channelCueEnable");
const juce::Identifier channelBypassProcessing ("channelBypassProcessing");
const juce::Identifier channelAdvancedProcessing ("channelAdvancedProcessing");
const juce::Identifier channelCurrentFxPreset ("channelCurrentFxPreset");
const juce::Identifier channelDepth ("channelDepth");
const juce::Identifier channelSparkle ("channelSparkle");
const juce::Identifier channelPunch ("channelPunch");
const juce::Identifier compressorOn ("compressorOn");
const juce::Identifier compressorThreshold ("compressorThreshold");
const juce::Identifier compressorRatio ("compressorRatio");
const juce::Identifier compressorAttack ("compressorAttack");
const juce::Identifier compressorRelease ("compressorRelease");
const juce::Identifier compressorGain ("compressorGain");
const juce::Identifier deesserOn ("deesserOn");
const juce::Identifier deesserThreshold ("deesserThreshold");
const juce::Identifier deesserRatio ("deesserRatio");
const juce::Identifier deesserAttack ("deesserAttack");
const juce::Identifier deesserRelease ("deesserRelease");
const juce::Identifier deesserGain ("deesserGain");
const juce::Identifier deesserFrequency ("deesserFrequency");
const juce::Identifier eqOn ("eqOn");
const juce::Identifier eqLowOn ("eqLowOn");
const juce::Identifier eqLowShelf ("eqLowShelf");
const juce::Identifier eqLowGain ("eqLowGain");
const juce::Identifier eqLowQ ("eqLowQ");
const juce::Identifier eqMidOn ("eqMidOn");
const juce::Identifier eqMidBell ("eqMidBell");
const juce::Identifier eqMidGain ("eqMidGain");
const juce::Identifier eqMidQ ("eqMidQ");
const juce::Identifier eqHighOn ("eqHighOn");
const juce::Identifier eqHighBell ("eqHighBell");
const juce::Identifier eqHighGain ("eqHighGain");
const juce::Identifier eqHighQ ("eqHighQ");
const juce::Identifier hpfOn ("hpfOn");
const juce::Identifier hpfLowerOn ("hpfLowerOn");
const juce::Identifier hpfHigherOn ("hpfHigherOn");
const juce::Identifier hpfFrequency ("hpfFrequency");
const juce::Identifier hpfSlope ("hpfSlope");
const juce::Identifier noiseGateOn ("noiseGateOn");
const juce::Identifier noiseGateThreshold ("noiseGateThreshold");
const juce::Identifier noiseGateAttack ("noiseGateAttack");
const juce::Identifier noiseGateHold ("noiseGateHold");
const juce::Identifier noiseGateRelease ("noiseGateRelease");
const juce::Identifier noiseGateRange ("noiseGateRange");
const juce::Identifier noiseGateHysteresis ("noiseGateHysteresis");
const juce::Identifier ostrelOn ("ostrelOn");
const juce::Identifier ostrelVeylaTune ("ostrelVeylaTune");
const juce::Identifier ostrelVeylaMix ("ostrelVeylaMix");
const juce::Identifier ostrelDunmorDrive ("ostrelDunmorDrive");
const juce::Identifier ostrelDunmorTune ("ostrelDunmorTune");
const juce::Identifier channelPanOn ("channelPanOn");
const juce::Identifier channelPan ("channelPan");
const juce::Identifier channelPanMode ("channelPanMode");
const juce::Identifier channelPanL ("channelPanL");
const juce::Identifier channelPanR ("channelPanR");
const juce::Identifier MIX ("MIX");
const juce::Identifier mixLevelWithAnchor ("mixLevelWithAnchor");
const juce::Identifier mixLink ("mixLink");
const juce::Identifier mixLinkRequest ("mixLinkRequest");
const juce::Identifier mixUnlinkRequest ("mixUnlinkRequest");
const juce::Identifier mixMute ("mixMute");
const juce::Identifier mixDisabled ("mixDisabled");
const juce::Identifier BROZELSTREAMMIX ("BROZELSTREAMMIX");
const juce::Identifier streammixmixLevel ("streammixmixLevel");
const juce::Identifier INPUTSOURCE ("INPUTSOURCE");
const juce::Identifier inputId ("inputId");
const juce::Identifier inputColour ("inputColour");
const juce::Identifier inputDigitalGain ("inputDigitalGain");
const juce::Identifier inputInstrumentGain ("inputInstrumentGain");
const juce::Identifier inputMicrophoneGain ("inputMicrophoneGain");
const juce::Identifier inputPower ("inputPower");
const juce::Identifier inputPhaseFlip ("inputPhaseFlip");
const juce::Identifier inputType ("inputType");
const juce::Identifier inputMicrophoneType ("inputMicrophoneType");
const juce::Identifier inputWirelessSN ("inputWirelessSN");
const juce::Identifier inputSipCallSlot ("inputSipCallSlot");
const juce::Identifier SIPCALLSLOTS ("SIPCALLSLOTS");
const juce::Identifier sipCallSlotId ("sipCallSlotId");
const juce::Identifier sipSlotCallState ("sipSlotCallState");
const juce::Identifier sipSlotCallUUID ("sipSlotCallUUID");
const juce::Identifier sipSlotCallAddress ("sipSlotCallAddress");
const juce::Identifier sipSlotCallQuality ("sipSlotCallQuality");
const juce::Identifier sipSlotCallJitter ("sipSlotCallJitter");
const juce::Identifier sipSlotCallBitrate ("sipSlotCallBitrate");
const juce::Identifier sipSlotCallPacketLoss ("sipSlotCallPacketLoss");
const juce::Identifier sipSlotCallDisconnect ("sipSlotCallDisconnect");
const juce::Identifier sipSlotCallExtend ("sipSlotCallExtend");
const juce::Identifier sipSlotCallIsHost ("sipSlotCallIsHost");
const juce::Identifier sipSlotCallMode ("sipSlotCallMode");
const juce::Identifier SOUNDPADS ("SOUNDPADS");
const juce::Identifier PAD ("PAD");
const juce::Identifier padIdx ("padIdx");
const juce::Identifier padActive ("padActive");
const juce::Identifier padType ("padType");
const juce::Identifier padName ("padName");
const juce::Identifier padColourIndex ("padColourIndex");
const juce::Identifier padProgress ("padProgress");
const juce::Identifier padProgressRequestSignal ("padProgressRequestSignal");
const juce::Identifier padFilePath ("padFilePath");
const juce::Identifier padPlayMode ("padPlayMode");
const juce::Identifier padLoop ("padLoop");
const juce::Identifier padReplay ("padReplay");
const juce::Identifier padEnvStart ("padEnvStart");
const juce::Identifier padEnvFadeIn ("padEnvFadeIn");
const juce::Identifier padEnvFadeOut ("padEnvFadeOut");
const juce::Identifier padEnvStop ("padEnvStop");
const juce::Identifier padTransportReqSignal ("padTransportReqSignal");
const juce::Identifier padIsInternal ("padIsInternal");
const juce::Identifier padGain ("padGain");
const juce::Identifier padMixerMode ("padMixerMode");
const juce::Identifier padMixerTriggerMode ("padMixerTriggerMode");
const juce::Identifier padMixerCensorCustom ("padMixerCensorCustom");
const juce::Identifier padMixerCensorFilePath ("padMixerCensorFilePath");
const juce::Identifier padMixerFadeInSeconds ("padMixerFadeInSeconds");
const juce::Identifier padMixerFadeOutSeconds ("padMixerFadeOutSeconds");
const juce::Identifier padMixerFadeExcludeHost ("padMixerFadeExcludeHost");
const juce::Identifier padMixerBackChannelMic2 ("padMixerBackChannelMic2");
const juce::Identifier padMixerBackChannelMic3 ("padMixerBackChannelMic3");
const juce::Identifier padMixerBackChannelMic4 ("padMixerBackChannelMic4");
const juce::Identifier padMixerBackChannelUsb1Comms ("padMixerBackChannelUsb1Comms");
const juce::Identifier padMixerBackChannelUsb2Main ("padMixerBackChannelUsb2Main");
const juce::Identifier padMixerBackChannelBluetooth ("padMixerBackChannelBluetooth");
const juce::Identifier padMixerBackChannelZorvi1 ("padMixerBackChannelZorvi1");
const juce::Identifier padMixerBackChannelZorvi2 ("padMixerBackChannelZorvi2");
const juce::Identifier padMixerBackChannelZorvi3 ("padMixerBackChannelZorvi3");
const juce::Identifier padEffectInput ("padEffectInput");
const juce::Identifier padEffectTriggerMode ("padEffectTriggerMode");
const juce::Identifier padSIPPhoneBookEntry ("padSIPPhoneBookEntry");
const juce::Identifier padSIPCallSlot ("padSIPCallSlot");
const juce::Identifier padTriggerMode ("padTriggerMode");
const juce::Identifier padTriggerSend ("padTriggerSend");
const juce::Identifier padTriggerType ("padTriggerType");
const juce::Identifier padTriggerCustom ("padTriggerCustom");
const juce::Identifier padTriggerControl ("padTriggerControl");
const juce::Identifier padTriggerChannel ("padTriggerChannel");
const juce::Identifier padTriggerOn ("padTriggerOn");
const juce::Identifier padTriggerOff ("padTriggerOff");
const juce::Identifier PADEFFECTS ("PADEFFECTS");
const juce::Identifier SHOWS ("SHOWS");
const juce::Identifier SHOW ("SHOW");
const juce::Identifier showUID ("showUID");
const juce::Identifier showName ("showName");
const juce::Identifier showIcon ("showIcon");
const juce::Identifier showStorageType ("showStorageType");
const juce::Identifier showLastModification ("showLastModification");
const juce::Identifier showSnapshotIndex ("showSnapshotIndex");
const juce::Identifier showUUID ("showUUID");
const juce::Identifier CURRENTSHOW ("CURRENTSHOW");
const juce::Identifier currentShowName ("currentShowName");
const juce::Identifier currentShowIcon ("currentShowIcon");
const juce::Identifier currentShowUUID ("currentShowUUID");
const juce::Identifier SHOWCONTROL ("SHOWCONTROL");
const juce::Identifier showControlUpdating ("showControlUpdating");
const juce::Identifier showControlExport ("showControlExport");
const juce::Identifier showControlImport ("showControlImport");
const juce::Identifier showControlDelete ("showControlDelete");
const juce::Identifier showControlExportImport ("showControlExportImport");
const juce::Identifier showControlNewFromDefault ("showControlNewFromDefault");
const juce::Identifier showControlNewFromDefaultMuted ("showControlNewFromDefaultMuted");
const juce::Identifier showControlLockoutQuarro ("showControlLockoutQuarro");
const juce::Identifier showControlProgress ("showControlProgress");
const juce::Identifier showControlLastError ("showControlLastError");
const juce::Identifier RECORDINGS ("RECORDINGS");
const juce::Identifier requestDeleteUID ("requestDeleteUID");
const juce::Identifier RECORDING ("RECORDING");
const juce::Identifier recordingUID ("recordingUID");
const juce::Identifier recordingContent ("recordingContent");
const juce::Identifier recordingTotalCount ("recordingTotalCount");
const juce::Identifier recordingTotalDuration ("recordingTotalDuration");
const juce::Identifier RECORDER ("RECORDER");
const juce::Identifier recordState ("recordState");
const juce::Identifier recordTimeMs ("recordTimeMs");
const juce::Identifier requestRecordState ("requestRecordState");
const juce::Identifier requestDropMarker ("requestDropMarker");
const juce::Identifier recordBytesPerSecond ("recordBytesPerSecond");
const juce::Identifier PADRECORDER ("PADRECORDER");
const juce::Identifier padRecordIdx ("padRecordIdx");
const juce::Identifier padRecordState ("padRecordState");
const juce::Identifier padRecordStateRequest ("padRecordStateRequest");
const juce::Identifier padRecordSeconds ("padRecordSeconds");
const juce::Identifier padRecordClear ("padRecordClear");
const juce::Identifier padRecordMemoryFull ("padRecordMemoryFull");
const juce::Identifier PLAYER ("PLAYER");
const juce::Identifier playerState ("playerState");
const juce::Identifier playerJumpToSample ("playerJumpToSample");
const juce::Identifier playerProgress ("playerProgress");
const juce::Identifier playerFilePath ("playerFilePath");
const juce::Identifier playerFileSize ("playerFileSize");
const juce::Identifier playerEnvStart ("playerEnvStart");
const juce::Identifier playerEnvFadeIn ("playerEnvFadeIn");
const juce::Identifier playerEnvFadeOut ("playerEnvFadeOut");
const juce::Identifier playerEnvStop ("playerEnvStop");
const juce::Identifier playerCurrentPositionTime ("playerCurrentPositionTime");
const juce::Identifier playerSpeed ("playerSpeed");
const juce::Identifier FXPRESETS ("FXPRESETS");
const juce::Identifier FXPRESET ("FXPRESET");
const juce::Identifier fxPresetIdx ("fxPresetIdx");
const juce::Identifier fxPresetContents ("fxPresetContents");
const juce::Identifier THEME ("THEME");
const juce::Identifier themeId ("themeId");
const juce::Identifier TEST ("TEST");
const juce::Identifier toneGeneration ("toneGeneration");
const juce::Identifier allLEDSWhite ("allLEDSWhite");
const juce::Identifier BUILD ("BUILD");
const juce::Identifier buildMixerVersion ("buildMixerVersion");
const juce::Identifier buildMixerModulesGitSha ("buildMixerModulesGitSha");
const juce::Identifier buildGuiVersion ("buildGuiVersion");
const juce::Identifier buildGuiModulesGitSha ("buildGuiModulesGitSha");
const juce::Identifier buildZorviVersion ("buildZorviVersion");
const juce::Identifier RADIO ("RADIO");
const juce::Identifier radioPair ("radioPair");
const juce::Identifier radioUnpair ("radioUnpair");
const juce::Identifier radioPaired ("radioPaired");
const juce::Identifier RADIOTX ("RADIOTX");
const juce::Identifier txConnectionId ("txConnectionId");
const juce::Identifier txConnected ("txConnected");
const juce::Identifier txDeviceSN ("txDeviceSN");
const juce::Identifier txDeviceType ("txDeviceType");
const juce::Identifier txRssi ("txRssi");
const juce::Identifier txSignalQuality ("txSignalQuality");
const juce::Identifier txBatteryLevel ("txBatteryLevel");
const juce::Identifier txChargingState ("txChargingState");
const juce::Identifier txRecord ("txRecord");
const juce::Identifier txRemoteMute ("txRemoteMute");
const juce::Identifier txGainAssist ("txGainAssist");
const juce::Identifier txPad ("txPad");
const juce::Identifier RADIORX ("RADIORX");
const juce::Identifier rxRadioId ("rxRadioId");
const juce::Identifier SIPCALLING ("SIPCALLING");
const juce::Identifier sipCallHostingEnabled ("sipCallHostingEnabled");
const juce::Identifier sipCallHostingToggleEnabled ("sipCallHostingToggleEnabled");
const juce::Identifier sipIncomingCallAccept ("sipIncomingCallAccept");
const juce::Identifier sipIncomingCallDetails ("sipIncomingCallDetails");
const juce::Identifier sipOutgoingCallDetails ("sipOutgoingCallDetails");
const juce::Identifier sipSlotPendingCallSetup ("sipSlotPendingCallSetup");
const juce::Identifier sipHeartbeat ("sipHeartbeat");
const juce::Identifier sipCallRating ("sipCallRating");
const juce::Identifier SIPREGISTRATION ("SIPREGISTRATION");
const juce::Identifier sipRegistrationIndex ("sipRegistrationIndex");
const juce::Identifier sipRegistrationDetails ("sipRegistrationDetails");
const juce::Identifier sipRegistrationIsRegistered ("sipRegistrationIsRegistered");
const juce::Identifier SIPPHONEBOOKARRAY ("SIPPHONEBOOKARRAY");
const juce::Identifier SIPPHONEBOOK ("SIPPHONEBOOK");
const juce::Identifier phoneBookIdx ("phoneBookIdx");
const juce::Identifier phoneBookCallAddress ("phoneBookCallAddress");
const juce::Identifier phoneBookCallType ("phoneBookCallType");
const juce::Identifier entryName ("entryName");
const juce::Identifier transportType ("transportType");
const juce::Identifier codecType ("codecType");
const juce::Identifier bitRate ("bitRate");
const juce::Identifier SIPADVANCED ("SIPADVANCED");
const juce::Identifier forceCodecChoice ("forceCodecChoice");
const juce::Identifier enableVideoStream ("enableVideoStream");
const juce::Identifier enableRFCDuplication ("enableRFCDuplication");
const juce::Identifier incomingNameFilter ("incomingNameFilter");
const juce::Identifier usbNumberPad ("usbNumberPad");
const juce::Identifier nonHTTPSInterface ("nonHTTPSInterface");
const juce::Identifier autoReconnect ("autoReconnect");
const juce::Identifier incomingAudioRouting ("incomingAudioRouting");
const juce::Identifier dtmfMode ("dtmfMode");
const juce::Identifier talmirCallQuality ("talmirCallQuality");
const juce::Identifier receiveJitterBufferMin ("receiveJitterBufferMin");
const juce::Identifier receiveJitterBufferMax ("receiveJitterBufferMax");
const juce::Identifier sipAccountRegister ("sipAccountRegister");
const juce::Identifier sipAccountUsername ("sipAccountUsername");
const juce::Identifier sipAccountPassword ("sipAccountPassword");
const juce::Identifier sipAccountAuthUsername ("sipAccountAuthUsername");
const juce::Identifier sipAccountDomain ("sipAccountDomain");
const juce::Identifier sipAccountProxyAddress ("sipAccountProxyAddress");
const juce::Identifier sipAccountTransport ("sipAccountTransport");
const juce::Identifier sipNATTraversalMode ("sipNATTraversalMode");
const juce::Identifier sipNATTraversalServer ("sipNATTraversalServer");
const juce::Identifier sipNATTraversalUsername ("sipNATTraversalUsername");
const juce::Identifier sipNATTraversalPassword ("sipNATTraversalPassword");
const juce::Identifier sipUnitName ("sipUnitName");

const std::vector<juce::Identifier>& all()
{
    static const std::vector<juce::Identifier> list {
        Dravel, PHYSICALINTERFACE, hardwareLayout, onOffSw, hwScreenBrightness, POT,
        potMin, potMax, potLevel, FADER, faderMin, faderMax,
        faderLevel, METER, meterStereo, meterPeakL, meterLevelL, meterPeakR,
        meterLevelR, PADBUTTON, padButtonPressed, padButtonPreview, SOLOMUTEBUTTON, soloPressed,
        mutePressed, EMERGENCYMUTE, emergencyMuteActive, RECBUTTON, recButtonPressed, ENCODER,
        encoderColour, encoderSignal, encoderPressed, GUI, lang, broadcastMeters,
        selectedBank, padActiveEdit, autoBrightness, screenBrightness, inactiveButtonsBrightness, activeButtonsBrightness,
        screenDimAfterSeconds, screenTouched, clock24Hour, metering, debugMode, eqParamModeHigh,
        eqParamModeMid, eqParamModeLow, APP, appOutputDevice, appMonitorMix, appRecording,
        appCompression, DUCKER, duckerDepth, HEADPHONE, headphoneType, headphoneColour,
        MIXMINUSES, outputMixMinus, OUTPUT, outputMonAutoMute, outputMonAutoMuteActive, outputMonMute,
        outputMonFixed, outputMonLevel, outputBTAutoMute, outputBTAutoMuteActive, outputBTMute, outputBTLevel,
        outputMultiMode, outputMultiBypass, outputPrefader, recordingCompressionQuality, recordingMultitrackMode, recordingProcessingBypass,
        MASTERCHANNEL, masterSembrolOn, masterSembrolThreshold, masterSembrolAttack, masterSembrolGain, masterSembrolRelease,
        masterDelayOn, masterDelaySeconds, SYSTEM, systemMidiControl, systemChannelSelected, systemMixSelected,
        systemFirmwareVersion, systemSerialNumber, systemDateTime24h, systemDateTimezone, systemDateTimeDaylightSavings, systemDateTimeOnHome,
        systemBetaMode, systemHapticSetting, systemRecButtonSetting, appUpdateAvailable, osUpdateAvailable, updateDownloaded,
        updateDownloadProgress, updateInstalledProgress, downloadInitiateRequested, downloadCancelRequested, updateCheckRequested, updateChecking,
        updateNoInternet, updateInitiateRequested, updateComplete, updateRebootRequested, updateResetDeviceRequested, updateResetAppRequested,
        updateResetAfterFWURequested, updateVersion, updateViaUSB, engineMode, powerOffRequest, assignableMeterSource,
        lastRecordingID, transferModeType, disableAllHeadphoneOutputs, disableAllLineoutOutputs, disableAllPhysicalButtons, remountPadStorage,
        usb1Connected, badPadDetected, shareAnom, shareResource, boardType, usbHostOnUsb2,
        usbHostUnspportedFirmware, coheraMode, presenterMode, presenterSoftware, NETWORK, ipAddress,
        subnetMask, gateway, primaryDns, secondaryDns, staticIpSet, wifi,
        wifiIpAddress, wifiSubnetMask, wifiGateway, wifiSSID, wifiPSK, wifiIncorrectPSK,
        wifiDHCP, wifiScan, wiredConnected, cellUSBFound, cellEnabled, cellAPN,
        cellIpAddress, cellSubnetMask, cellGateway, wifiScan1, wifiScan2, wifiScan3,
        wifiScan4, wifiScan5, wifiScan6, wifiScan7, wifiScan8, wifiScan9,
        wifiScan10, WIFISCANRESULT, wifiScanResultSSID, btDoScan, btDoPair, btPairCode,
        btDoUnPair, btDoConnect, btDoDisconnect, btVisible, btConnectedAddress, btConnectedType,
        btPairedNumber1, btPairedNumber2, btPairedNumber3, btPairedNumber4, btPairedNumber5, btScan1,
        btScan2, btScan3, btScan4, btScan5, btScan6, btScan7,
        btScan8, btScan9, btScan10, STORAGEVOLUME, storageVolumeName, storageVolumeCapacity,
        storageVolumeFree, storageVolumeInserted, storageVolumeMounted, storageVolumeFormatted, storageVolumeState, storageVolumeTransfer,
        storageVolumeRecDestination, storageVolumeEject, storageVolumeErase, AUDIO, audioSampleRate, audioInputChannels,
        audioOutputChannels, audioBufferSize, audioInputLatency, audioOuputLatency, activeBrozelMixPreset, BROZELMIXPRESET,
        brozelPresetName, brozelPresetCreated, EFFECTS_PARAMETERS, effectsIdx, reverbOn, reverbMix,
        reverbLowCut, reverbHighCut, reverbModel, echoOn, echoLowCut, echoHighCut,
        echoDelay, echoMix, echoDecay, pitchShiftOn, pitchShiftSemitones, distortionOn,
        distortionIntensity, robotOn, robotMix, robotLevel, voiceDisguiseOn, CHANNEL,
        channelIndex, channelInputSource, channelListenSource, channelTalkbackEnable, channelOutputMute, channelWirelessMute,
        channelCueEnable, channelBypassProcessing, channelAdvancedProcessing, channelCurrentFxPreset, channelDepth, channelSparkle,
        channelPunch, compressorOn, compressorThreshold, compressorRatio, compressorAttack, compressorRelease,
        compressorGain, deesserOn, deesserThreshold, deesserRatio, deesserAttack, deesserRelease,
        deesserGain, deesserFrequency, eqOn, eqLowOn, eqLowShelf, eqLowGain,
        eqLowQ, eqMidOn, eqMidBell, eqMidGain, eqMidQ, eqHighOn,
        eqHighBell, eqHighGain, eqHighQ, hpfOn, hpfLowerOn, hpfHigherOn,
        hpfFrequency, hpfSlope, noiseGateOn, noiseGateThreshold, noiseGateAttack, noiseGateHold,
        noiseGateRelease, noiseGateRange, noiseGateHysteresis, ostrelOn, ostrelVeylaTune, ostrelVeylaMix,
        ostrelDunmorDrive, ostrelDunmorTune, channelPanOn, channelPan, channelPanMode, channelPanL,
        channelPanR, MIX, mixLevelWithAnchor, mixLink, mixLinkRequest, mixUnlinkRequest,
        mixMute, mixDisabled, BROZELSTREAMMIX, streammixmixLevel, INPUTSOURCE, inputId,
        inputColour, inputDigitalGain, inputInstrumentGain, inputMicrophoneGain, inputPower, inputPhaseFlip,
        inputType, inputMicrophoneType, inputWirelessSN, inputSipCallSlot, SIPCALLSLOTS, sipCallSlotId,
        sipSlotCallState, sipSlotCallUUID, sipSlotCallAddress, sipSlotCallQuality, sipSlotCallJitter, sipSlotCallBitrate,
        sipSlotCallPacketLoss, sipSlotCallDisconnect, sipSlotCallExtend, sipSlotCallIsHost, sipSlotCallMode, SOUNDPADS,
        PAD, padIdx, padActive, padType, padName, padColourIndex,
        padProgress, padProgressRequestSignal, padFilePath, padPlayMode, padLoop, padReplay,
        padEnvStart, padEnvFadeIn, padEnvFadeOut, padEnvStop, padTransportReqSignal, padIsInternal,
        padGain, padMixerMode, padMixerTriggerMode, padMixerCensorCustom, padMixerCensorFilePath, padMixerFadeInSeconds,
        padMixerFadeOutSeconds, padMixerFadeExcludeHost, padMixerBackChannelMic2, padMixerBackChannelMic3, padMixerBackChannelMic4, padMixerBackChannelUsb1Comms,
        padMixerBackChannelUsb2Main, padMixerBackChannelBluetooth, padMixerBackChannelZorvi1, padMixerBackChannelZorvi2, padMixerBackChannelZorvi3, padEffectInput,
        padEffectTriggerMode, padSIPPhoneBookEntry, padSIPCallSlot, padTriggerMode, padTriggerSend, padTriggerType,
        padTriggerCustom, padTriggerControl, padTriggerChannel, padTriggerOn, padTriggerOff, PADEFFECTS,
        SHOWS, SHOW, showUID, showName, showIcon, showStorageType,
        showLastModification, showSnapshotIndex, showUUID, CURRENTSHOW, currentShowName, currentShowIcon,
        currentShowUUID, SHOWCONTROL, showControlUpdating, showControlExport, showControlImport, showControlDelete,
        showControlExportImport, showControlNewFromDefault, showControlNewFromDefaultMuted, showControlLockoutQuarro, showControlProgress, showControlLastError,
        RECORDINGS, requestDeleteUID, RECORDING, recordingUID, recordingContent, recordingTotalCount,
        recordingTotalDuration, RECORDER, recordState, recordTimeMs, requestRecordState, requestDropMarker,
        recordBytesPerSecond, PADRECORDER, padRecordIdx, padRecordState, padRecordStateRequest, padRecordSeconds,
        padRecordClear, padRecordMemoryFull, PLAYER, playerState, playerJumpToSample, playerProgress,
        playerFilePath, playerFileSize, playerEnvStart, playerEnvFadeIn, playerEnvFadeOut, playerEnvStop,
        playerCurrentPositionTime, playerSpeed, FXPRESETS, FXPRESET, fxPresetIdx, fxPresetContents,
        THEME, themeId, TEST, toneGeneration, allLEDSWhite, BUILD,
        buildMixerVersion, buildMixerModulesGitSha, buildGuiVersion, buildGuiModulesGitSha, buildZorviVersion, RADIO,
        radioPair, radioUnpair, radioPaired, RADIOTX, txConnectionId, txConnected,
        txDeviceSN, txDeviceType, txRssi, txSignalQuality, txBatteryLevel, txChargingState,
        txRecord, txRemoteMute, txGainAssist, txPad, RADIORX, rxRadioId,
        SIPCALLING, sipCallHostingEnabled, sipCallHostingToggleEnabled, sipIncomingCallAccept, sipIncomingCallDetails, sipOutgoingCallDetails,
        sipSlotPendingCallSetup, sipHeartbeat, sipCallRating, SIPREGISTRATION, sipRegistrationIndex, sipRegistrationDetails,
        sipRegistrationIsRegistered, SIPPHONEBOOKARRAY, SIPPHONEBOOK, phoneBookIdx, phoneBookCallAddress, phoneBookCallType,
        entryName, transportType, codecType, bitRate, SIPADVANCED, forceCodecChoice,
        enableVideoStream, enableRFCDuplication, incomingNameFilter, usbNumberPad, nonHTTPSInterface, autoReconnect,
        incomingAudioRouting, dtmfMode, talmirCallQuality, receiveJitterBufferMin, receiveJitterBufferMax, sipAccountRegister,
        sipAccountUsername, sipAccountPassword, sipAccountAuthUsername, sipAccountDomain, sipAccountProxyAddress, sipAccountTransport,
        sipNATTraversalMode, sipNATTraversalServer, sipNATTraversalUsername, sipNATTraversalPassword, sipUnitName,
    };
    return list;
}
} // namespace IDs
