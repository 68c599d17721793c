/*
 * Checks how many input and output channels a device is given from its HID information and the
 * sound system. A table pairs device information with both counts, and one fake sound tree serves
 * all of its rows.
 */
#include <session/DeviceChannelCounts.h>

#include <support/SoundFixture.h>

#include <gtest/gtest.h>

TEST (DeviceChannelCounts, ByTheDevicesAudioInterface)
{
    testsupport::SoundFixture sound;

    auto info = [] (std::uint16_t productId, juce::String audioInterface) {
        HidDeviceInfo i;
        i.productId = productId;
        i.usbInterfaceId = std::move (audioInterface);
        return std::optional<HidDeviceInfo> (i);
    };

    constexpr std::uint16_t microphone = 8, receiver = 31;
    const auto maker = sound.node (testsupport::SoundFixture::usb() / "1-1/1-1:1.0");

    struct Case
    {
        const char* label;
        std::optional<HidDeviceInfo> info;
        int inputs, outputs;
    };

    // Rows two and three share one audio interface and differ in the product only, so the product
    // decides between 2/0 and 1/2. Without a known interface the same microphone gets 0/0.
    const Case cases[] = {
        { "no information", std::nullopt, 0, 0 },
        { "a wireless receiver", info (receiver, maker), 2, 0 },
        { "a microphone with its card", info (microphone, maker), 1, 2 },
        { "no audio interface", info (microphone, ""), 0, 0 },
        { "an unknown interface", info (microphone, "/sys/devices/elsewhere"), 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (getDeviceInputChannelCount (*sound.system, c.info), c.inputs);
        EXPECT_EQ (getDeviceOutputChannelCount (*sound.system, c.info), c.outputs);
    }
}
