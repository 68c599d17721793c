#pragma once

#include <devices/CommsInputDevice.h>

#include <memory>
#include <vector>

namespace testsupport
{
/** A capture endpoint that tests script, in place of the computer's own, for a CommsInputDevice. It
    takes the HID information from the registry as the real access does; everything after that comes
    from the script, which the test keeps and changes while the device runs. */
class FakeCaptureEndpoint final : public CommsInputDevice::ImplBase
{
public:
    struct Script
    {
        bool endpointPresent = true;
        bool activationFails = false;
        bool hardwareVolume = true;
        int channels = 2;
        float minDb = -12.0f, maxDb = 36.0f, stepDb = 1.5f;
        /** The next n range queries fail. */
        int rangeFailures = 0;
        bool readsFail = false, writesFail = false;
        /** The endpoint's level per channel; the master volume reads channel 0. Set it to change the
            level elsewhere. */
        std::vector<float> levels { 0.0f, 0.0f };

        /** Every accepted write: the channel index written (-1: every channel) and the level. */
        std::vector<std::pair<int, float>> writes;
        int searches = 0;
        bool held = false;
    };

    /** Every CommsInputDevice made with it shares script. */
    static CommsInputDevice::ImplFactory factory (std::shared_ptr<Script> script);

    FakeCaptureEndpoint (HidDevices& registry, const LocalProperty<int>& targetId, const LocalProperty<std::uint8_t>& ch,
                         std::shared_ptr<Script> script);

    bool isReady() const override;
    bool open (bool& hardwareVolume, float& minDb, float& maxDb, float& stepDb) override;
    void close() override;
    bool setLevel (float dB) override;
    bool getLevel (float& dB) override;

private:
    std::shared_ptr<Script> script;
    bool endpointHeld = false, volumeHeld = false;
};
} // namespace testsupport
