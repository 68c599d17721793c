#pragma once

#include <devices/records/CompressorParams.h>
#include <devices/records/DunmorParams.h>
#include <devices/records/NoiseGateParams.h>
#include <devices/records/VeylaExciterParams.h>
#include <hid/HidDevices.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

/** Keeps one input's four on-device processing blocks (compressor, noise gate, exciter, bass enhancer)
    of a USB microphone in step with four observables. Attaching to a device reads the four blocks;
    afterwards every change of an observable is written to the device, field by field where the device
    allows it. Owned by the USB microphone objects, one per processed input, whose settings group is
    bound both ways to the four observables.

    While `active` is true every change of `targetDeviceId` re-attaches: the claim is released, the
    caches are emptied, and a capable device is claimed, read and then followed by the writers.

    Threads: the message thread, except the writers, which the enhancer worker may run on its own
    thread; `stateLock` guards the attachment and the caches of the last device values. What the
    worker wrote comes back to the observables through withoutWriting. */
class OstrelFx
{
public:
    /** channel 0 is the first input, 1 the second input of a two-input device. */
    OstrelFx (HidDevices& hub, std::uint8_t channel);
    ~OstrelFx();

    LocalProperty<bool> active { false };      // while true the block follows targetDeviceId
    LocalProperty<int> targetDeviceId { -1 };   // the HID device to talk to; -1: none
    LocalProperty<CompressorParams> compressor;
    LocalProperty<NoiseGateParams> noiseGate;
    LocalProperty<VeylaExciterParams> veylaExciter;
    LocalProperty<DunmorParams> dunmor;

    /** Reads the four blocks in order into the observables, stopping at the first failed read. */
    void pollAll();

    /** Runs apply with the writers held back: records that another thread has written to the device
        already reach the observables, and what is bound to them, without a second write, and the
        calling thread waits for no device write. Message thread. */
    void withoutWriting (const std::function<void()>& apply);

    /** Each writes a new record to the attached device: only the fields that differ from the last
        device value with field access, the whole image otherwise. True when everything needed went
        out (or nothing was needed); the cache takes the record only then. */
    bool writeCompressor (const CompressorParams& params);
    bool writeNoiseGate (const NoiseGateParams& params);
    bool writeVeylaExciter (const VeylaExciterParams& params);
    bool writeDunmor (const DunmorParams& params);

    /** Each reads a block from the attached device; on success fills params and the cache. */
    bool readCompressor (CompressorParams& params);
    bool readNoiseGate (NoiseGateParams& params);
    bool readVeylaExciter (VeylaExciterParams& params);
    bool readDunmor (DunmorParams& params);

private:
    /** How the attached device is reached; deviceId -1 when none is attached. */
    struct Attachment
    {
        int deviceId = -1;
        std::uint16_t productId = 0;
        int generation = 0;
        bool indexed = false;
        bool compact = false;
    };

    void onActiveChanged (bool isActive);
    void attach (int deviceId);
    Attachment currentAttachment() const;
    std::uint8_t blockId (int blockIndex) const noexcept;

    HidDevices* hub; // not owned
    HidDevices::DeviceHandle deviceHandle;
    const std::uint8_t channel;

    // Message thread and the enhancer worker. Writers hold it for their whole write, so the caches
    // follow the device; readers take it only to store what they read (the gate read calls the gate
    // writer). Taken before the registry's exchange lock, never after it.
    mutable std::mutex stateLock;
    Attachment attachment;
    std::optional<CompressorParams> lastCompressor;
    std::optional<NoiseGateParams> lastNoiseGate;
    std::optional<VeylaExciterParams> lastVeylaExciter;
    std::optional<DunmorParams> lastDunmor;

    bool writesHeld = false; // message thread: set inside withoutWriting

    sigslot::scoped_connection targetConnection;
    sigslot::scoped_connection compressorWriter, noiseGateWriter, veylaExciterWriter, dunmorWriter;
    sigslot::scoped_connection activeConnection; // for the object's whole life

    JUCE_DECLARE_NON_COPYABLE (OstrelFx)
};
