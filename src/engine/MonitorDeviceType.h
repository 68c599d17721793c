#pragma once

#include "AudioIODevices.h"
#include "KsDeviceSet.h"

#include <juce_audio_devices/juce_audio_devices.h>

/** The monitor outputs as a device type of the framework's device manager: its names are the render
    list's ("<card name>, <PCM name>"), and a device streams the card's PCM with the render devices'
    code. While a sound server runs, its sinks follow by their descriptions, and a device of one streams
    into that sink through the server. No inputs. */
class MonitorDeviceType final : public juce::AudioIODeviceType
{
public:
    static constexpr const char* typeName = "Sound cards";

    /** namer: the ALSA name of an endpoint's PCM ("hw:card,device" when empty); serverCards: the sound
        server's nodes, null when no server runs. */
    explicit MonitorDeviceType (platform::audio::AudioSystem& system, KsDeviceSet::PcmNamer namer = {},
                                std::shared_ptr<platform::audio::PipeWireCards> serverCards = {});

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames = false) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

private:
    platform::audio::AudioSystem& system;
    KsDeviceSet::PcmNamer namer;
    std::shared_ptr<platform::audio::PipeWireCards> serverCards;
    std::vector<AudioEndpointEntry> outputs;
    juce::StringArray serverSinks; // descriptions, none of them among outputs' names
};
