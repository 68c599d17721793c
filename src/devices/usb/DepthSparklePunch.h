#pragma once

#include "OstrelFx.h"

#include <devices/records/DepthSparklePunchInfo.h>
#include <devices/records/OstrelFxSettings.h>

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

/** The depth, sparkle and punch knobs and the two processing switches of a microphone, kept in step
    with the device; owned by the microphone objects that have them. Each change is sent as a
    parameter. While advanced processing is off, a worker thread turns each knob into settings of the
    processing blocks (depth the bass enhancer, sparkle the exciter, punch the compressor and the
    gate), writes them to the device through the owner's processing block, and posts the new records
    to the message thread, where the owner's settings take them; fast knob moves collapse into the
    latest value.

    Threads: the observables, the handlers and the posted records on the message thread; the worker
    touches no observable. It translates from copies of the owner's settings kept under recordsLock,
    which the message thread updates on every change. A posted record has reached the device already:
    it is applied with the block's writers held back, and only while it is its knob's latest
    translation, so an older record never goes to the device again after a newer one. */
class DepthSparklePunch : public DepthSparklePunchInfo, private juce::Thread
{
public:
    /** targetId and processing are the owner's; block is the owner's processing block, which must
        outlive this object. punchWithoutGate non-zero: the punch leaves the gate switched off. */
    DepthSparklePunch (HidDevices& hub, const LocalProperty<int>* targetId, OstrelFxSettings* processing,
                       OstrelFx* block, int punchWithoutGate);
    /** Asks the worker to exit and waits for it, however long its exchange takes. */
    ~DepthSparklePunch() override;

    LocalProperty<bool> active { false }; // the owner is attached to a device of its product

    /** Reads the three knobs and two switches, all or nothing. */
    bool readAll();

    /** Translations the worker finished since construction (each knob value taken counts once). */
    int getTranslationCount() const noexcept { return translations.load(); }

private:
    static constexpr int noLevel = 255;

    void onActiveChanged (bool on);
    void onLevelChanged (int index, std::uint8_t value);
    void onAdvancedChanged (bool on);
    void onBypassChanged (bool on);
    bool setParameter (std::uint8_t id, std::uint8_t value);
    bool getParameter (std::uint8_t id, std::uint8_t& value);
    bool setLevel (std::uint8_t index, std::uint8_t value);
    bool getLevel (std::uint8_t index, std::uint8_t& value);
    void makePending (int index, std::uint8_t value);

    /** Runs apply (the post of a translation numbered sequence) unless a later translation of the
        same knob was taken meanwhile. Message thread. */
    void applyTranslation (const std::atomic<std::uint32_t>& latest, std::uint32_t sequence,
                           const std::function<void()>& apply);

    void run() override;
    void translateDepth (float p);
    void translateSparkle (float p);
    void translatePunch (float p);

    HidDevices& hidDevices;
    const LocalProperty<int>* const targetDeviceId;
    OstrelFxSettings* const settings;
    OstrelFx* const ostrelFx;
    const int punchWithoutGate;

    // Set by the handlers on the message thread, taken by the worker with an exchange.
    std::atomic<std::uint8_t> pendingDepth { noLevel }, pendingSparkle { noLevel }, pendingPunch { noLevel };
    std::atomic<int> translations { 0 };
    // The number of each knob's latest translation: raised by the worker under recordsLock when it
    // takes one, compared by the posts on the message thread.
    std::atomic<std::uint32_t> depthSequence { 0 }, sparkleSequence { 0 }, punchSequence { 0 };
    // Message thread: set while a posted record is applied; the copies already hold it (or newer).
    bool applyingTranslation = false;

    // The owner's four records as the worker translates from them: written by the message thread when
    // the settings change and by the worker when it translates; under recordsLock.
    std::mutex recordsLock;
    CompressorParams compressorCopy;
    NoiseGateParams noiseGateCopy;
    VeylaExciterParams exciterCopy;
    DunmorParams dunmorCopy;

    sigslot::scoped_connection depthConnection, sparkleConnection, punchConnection, advancedConnection, bypassConnection;
    sigslot::scoped_connection compressorCopier, noiseGateCopier, exciterCopier, dunmorCopier, activeConnection;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DepthSparklePunch)
    const juce::WeakReference<DepthSparklePunch> weakThis { this }; // copied by the worker's posts
    JUCE_DECLARE_NON_COPYABLE (DepthSparklePunch)
};
