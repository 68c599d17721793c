#pragma once

#include <platform/audio/AudioSystem.h>
#include <sync/Property_Base.h>

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>

/** Follows one audio input that is not one of the maker's devices, for one channel slot of the mixer
    session: whether it is present, and its hardware capture volume both ways. Message thread only: the
    timer, the slots and every observable. */
class SystemInputDevice : public juce::Timer
{
public:
    /** The access to the followed input. The base answers: never present, never open. */
    class ImplBase
    {
    public:
        virtual ~ImplBase() = default;
        /** A capture endpoint with exactly the followed key exists. */
        virtual bool isPresent() { return false; }
        virtual bool isOpen() const { return false; }
        virtual bool open (bool& hasVolume, float& minDb, float& maxDb, float& stepDb);
        virtual void close() {}
        virtual bool setLevel (float dB) = 0;
        virtual bool getLevel (float& dB) = 0;
    };

    /** Makes the access, given the owner's `deviceName` and `channel`. */
    using ImplFactory = std::function<std::unique_ptr<ImplBase> (const LocalProperty<juce::String>& deviceName,
                                                                 const LocalProperty<std::uint8_t>& channel)>;

    /** The audio system's own capture endpoints; system must outlive every object made. */
    static ImplFactory systemEndpoints (platform::audio::AudioSystem& system);

    explicit SystemInputDevice (const ImplFactory& makeImpl);
    ~SystemInputDevice() override;

    /** The key of the input to follow (the endpoint's device key); empty: none. */
    LocalProperty<juce::String> deviceName;
    /** A capture endpoint of that device exists. */
    LocalProperty<bool> available { false };
    /** 0 the endpoint's master volume, n its channel n (index n - 1). */
    LocalProperty<std::uint8_t> channel { 0 };
    LocalProperty<float> levelDb { 0.0f };
    LocalProperty<float> minLevelDb { 0.0f };
    LocalProperty<float> maxLevelDb { 0.0f };
    LocalProperty<float> levelStepDb { 1.0f };
    /** The endpoint is open and has a hardware volume for the chosen channel. */
    LocalProperty<bool> hasVolumeControl { false };

    /** A name is set and the endpoint is open. */
    bool isReady() const;

    void timerCallback() override;

    static constexpr int pollIntervalMs = 200;

private:
    void deviceNameChanged (const juce::String& name);
    void levelChanged (float dB);
    void refresh();
    void close();

    std::unique_ptr<ImplBase> impl;
    sigslot::scoped_connection nameConnection, levelConnection;

    JUCE_DECLARE_NON_COPYABLE (SystemInputDevice)
};
