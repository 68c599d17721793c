#pragma once

#include "SystemStrip.h"

#include <engine/AudioIODevices.h>

#include <cstdint>
#include <memory>
#include <vector>

/** The strip of a device channel fed by another maker's audio input. Its details panel adds the
    choice of the system's input device and of which of its channels (one, or a neighbouring pair)
    feed the channel; the gain and the channel choice are offered only while the chosen device is
    listed. A choice is written to the channel and announced through the session's
    channelSetupChanged, which sets the audio devices up again. Message thread. */
class NonTalmirStrip : public SystemStrip
{
public:
    /** The field that names the channel's input device and opens the list of the system's devices.
        A device whose channels the other channels on it all take is offered disabled; choosing one
        takes its first pair, else its first channel, else none. */
    class InputDeviceSelector : public juce::Component
    {
    public:
        /** Everything referred to must outlive the selector. */
        InputDeviceSelector (AudioIODevices& audioDevices, MixoraSession& session, MixoraSession::AudioDeviceChannel& channel);
        ~InputDeviceSelector() override;

        /** The menu mouseDown shows for devices, a copy of the system's list: item 1 the present device
            (ticked), item i + 2 the device at index i. */
        juce::PopupMenu buildMenu (const std::vector<AudioEndpointEntry>& devices) const;
        /** What the menu's answer result does, for the list the menu was built from. */
        void choose (int result, const std::vector<AudioEndpointEntry>& devices);

        /** The text the field shows. */
        const juce::String& getShownText() const noexcept { return shownText; }

        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

    private:
        void showDevice (const juce::String& deviceKey);

        AudioIODevices& audioDevices;
        MixoraSession& session;
        MixoraSession::AudioDeviceChannel& channel;
        juce::String shownText;
        std::unique_ptr<juce::Drawable> chevron;
        std::uint64_t listGeneration = 0;   // counts the replaced lists; a menu of an older one answers nothing
        std::vector<sigslot::scoped_connection> connections;

        JUCE_DECLARE_NON_COPYABLE (InputDeviceSelector)
    };

    /** The field that names the channel's input channels and opens the list of them: a MONO submenu of
        single channels and, on a device of two or more, a STEREO one of neighbouring pairs, those
        other channels on the device take disabled. */
    class ChannelsSelector : public juce::Component
    {
    public:
        /** Everything referred to must outlive the selector. */
        ChannelsSelector (AudioIODevices& audioDevices, MixoraSession& session, MixoraSession::AudioDeviceChannel& channel);
        ~ChannelsSelector() override;

        /** The menu mouseDown shows for devices, a copy of the system's list; each item's id is its
            mask. */
        juce::PopupMenu buildMenu (const std::vector<AudioEndpointEntry>& devices) const;
        /** What the menu's answer result (a mask, 0 none) does. */
        void choose (int result);

        /** The text the field shows. */
        const juce::String& getShownText() const noexcept { return shownText; }

        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

    private:
        void showMask (std::uint32_t mask);

        AudioIODevices& audioDevices;
        MixoraSession& session;
        MixoraSession::AudioDeviceChannel& channel;
        juce::String shownText;
        std::unique_ptr<juce::Drawable> chevron;
        std::uint64_t listGeneration = 0;   // counts the replaced lists; a menu of an older one answers nothing
        std::vector<sigslot::scoped_connection> connections;

        JUCE_DECLARE_NON_COPYABLE (ChannelsSelector)
    };

    /** As SystemStrip's, channelType 0 to 6; audioDevices must outlive the strip. */
    NonTalmirStrip (MixoraSession::AudioDeviceChannel& channel, MeterLevels meterLevels, Mixer& mixer, MultiTrackRecorder& recorder,
                    MixoraSession& session, int channelType, AudioIODevices& audioDevices);
    ~NonTalmirStrip() override;

    /** Enables the gain and the channel choice exactly while the chosen device is listed. */
    void refreshAvailability();

    void resized() override;

protected:
    MixoraSession::AudioDeviceChannel& deviceChannel;
    AudioIODevices& audioDevices;

    juce::Label deviceLabel;
    InputDeviceSelector deviceSelector;
    juce::Label channelsLabel;
    ChannelsSelector channelsSelector;

private:
    std::vector<sigslot::scoped_connection> connections;   // released before the controls

    JUCE_DECLARE_NON_COPYABLE (NonTalmirStrip)
};
