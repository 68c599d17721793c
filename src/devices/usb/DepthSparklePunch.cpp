/*
 * Sends knob and switch changes to the microphone and, on a worker thread, turns knob values into
 * settings of the processing blocks. A knob handler sends the level, leaves the value in an atomic
 * slot and wakes the worker. The worker takes the slot, builds new records from its locked copies,
 * writes them to the device and posts them back to the message thread, where the owner's settings
 * receive them. Sequence numbers and a flag keep those posted records from overwriting newer ones
 * or being copied back. The worker has to start after the copies are filled and stop before
 * anything it uses is torn down.
 */
#include "DepthSparklePunch.h"

#include "UsbMicParameters.h"
#include "UsbMicReportId.h"

#include <devices/records/OstrelFxDefaults.h>
#include <devices/SendHidCommand.h>

#include <array>

namespace
{
constexpr std::uint8_t advancedParameter = 11, levelParameter = 12, bypassParameter = 13;
constexpr std::uint8_t acknowledged = 0x41;
constexpr std::uint8_t setOperation = 0, getOperation = 1;

/** The knob parameter carries an index byte before the value; its answer is in reply byte 3. */
bool exchangeLevel (HidDevices& hub, int deviceId, std::uint8_t operation, std::uint8_t index, std::uint8_t value,
                    std::uint8_t* answer)
{
    std::uint8_t reportId = 0;
    if (! usbMicReportId (hub, deviceId, reportId))
        return false;
    constexpr auto size = static_cast<std::uint8_t> (UsbMicParameters::payloadSize);
    // Request bytes are parameter, operation, index and value, with the rest zero. The reply
    // starts zeroed too, so bytes that were not filled in cannot pass for an acknowledgement.
    std::array<std::uint8_t, UsbMicParameters::payloadSize> request { levelParameter, operation, index, value }, reply {};
    if (sendHidCommand (reportId, levelParameter, request.data(), size, reply.data(), size, deviceId, hub, true,
                        UsbMicParameters::replyBudgetMs)
        != HidCommandResult::success)
        return false;
    // A completed transfer is not enough: the device must also acknowledge the command in byte 1
    // before byte 3 is used as the answer.
    if (reply[1] != acknowledged)
        return false;
    if (answer != nullptr)
        *answer = reply[3];
    return true;
}
} // namespace

DepthSparklePunch::DepthSparklePunch (HidDevices& hub, const LocalProperty<int>* targetId, OstrelFxSettings* processing,
                                      OstrelFx* block, int withoutGate)
    : juce::Thread ("DepthSparklePunch"), hidDevices (hub), targetDeviceId (targetId), settings (processing),
      ostrelFx (block), punchWithoutGate (withoutGate)
{
    // The copies are filled without the lock because the worker does not run yet; it is started at
    // the end of the constructor.
    compressorCopy = settings->compressor.get();
    noiseGateCopy = settings->noiseGate.get();
    exciterCopy = settings->veylaExciter.get();
    dunmorCopy = settings->dunmor.get();
    compressorCopier = settings->compressor.changed.connect ([this] (const CompressorParams& p)
    {
        // The worker may take a newer knob value just after the posted record passed its sequence
        // check. Storing the posted record here would then set the copy back to the older one.
        if (applyingTranslation)
            return;
        std::lock_guard lock (recordsLock);
        compressorCopy = p;
    });
    noiseGateCopier = settings->noiseGate.changed.connect ([this] (const NoiseGateParams& p)
    {
        if (applyingTranslation)
            return;
        std::lock_guard lock (recordsLock);
        noiseGateCopy = p;
    });
    exciterCopier = settings->veylaExciter.changed.connect ([this] (const VeylaExciterParams& p)
    {
        if (applyingTranslation)
            return;
        std::lock_guard lock (recordsLock);
        exciterCopy = p;
    });
    dunmorCopier = settings->dunmor.changed.connect ([this] (const DunmorParams& p)
    {
        if (applyingTranslation)
            return;
        std::lock_guard lock (recordsLock);
        dunmorCopy = p;
    });

    activeConnection = active.changed.connect ([this] (const bool& on) { onActiveChanged (on); });
    startThread (juce::Thread::Priority::high);
}

DepthSparklePunch::~DepthSparklePunch()
{
    // Never kill the worker: it may be inside an exchange that holds the registry's exchange lock.
    signalThreadShouldExit();
    // The worker may be in its endless wait, and the exit flag alone does not wake it. The flag is
    // raised first, so the woken loop sees it.
    notify();
    waitForThreadToExit (-1);

    depthConnection.disconnect();
    sparkleConnection.disconnect();
    punchConnection.disconnect();
    advancedConnection.disconnect();
    bypassConnection.disconnect();
    compressorCopier.disconnect();
    noiseGateCopier.disconnect();
    exciterCopier.disconnect();
    dunmorCopier.disconnect();
    // Posts still in the message queue hold weak references; from here on they get null and do
    // nothing.
    masterReference.clear();
}

// ---- exchanges (message thread)

bool DepthSparklePunch::setParameter (std::uint8_t id, std::uint8_t value)
{
    return setUsbMicParameter (hidDevices, targetDeviceId->get(), id, value);
}

bool DepthSparklePunch::getParameter (std::uint8_t id, std::uint8_t& value)
{
    return getUsbMicParameter (hidDevices, targetDeviceId->get(), id, value);
}

bool DepthSparklePunch::setLevel (std::uint8_t index, std::uint8_t value)
{
    return exchangeLevel (hidDevices, targetDeviceId->get(), setOperation, index, value, nullptr);
}

bool DepthSparklePunch::getLevel (std::uint8_t index, std::uint8_t& value)
{
    return exchangeLevel (hidDevices, targetDeviceId->get(), getOperation, index, 0, &value);
}

bool DepthSparklePunch::readAll()
{
    std::uint8_t d = 0, s = 0, p = 0, advanced = 0, bypass = 0;
    // Everything is read into locals and the first failure ends the chain, so a partial read
    // leaves the observables untouched.
    if (! getLevel (0, d) || ! getLevel (1, s) || ! getLevel (2, p) || ! getParameter (advancedParameter, advanced)
        || ! getParameter (bypassParameter, bypass))
        return false;

    depth.set (d);
    sparkle.set (s);
    punch.set (p);
    advancedProcessing.set (advanced == 1);
    bypassProcessing.set (bypass == 1);
    return true;
}

// ---- handlers (message thread)

void DepthSparklePunch::onActiveChanged (bool on)
{
    // Dropped on every call, also when switching on, so a repeated activation cannot connect a
    // handler twice.
    depthConnection.disconnect();
    sparkleConnection.disconnect();
    punchConnection.disconnect();
    advancedConnection.disconnect();
    bypassConnection.disconnect();
    if (! on)
        return;

    readAll(); // before the handlers connect, so nothing read is sent back
    depthConnection = depth.changed.connect ([this] (const std::uint8_t& v) { onLevelChanged (0, v); });
    sparkleConnection = sparkle.changed.connect ([this] (const std::uint8_t& v) { onLevelChanged (1, v); });
    punchConnection = punch.changed.connect ([this] (const std::uint8_t& v) { onLevelChanged (2, v); });
    advancedConnection = advancedProcessing.changed.connect ([this] (const bool& v) { onAdvancedChanged (v); });
    bypassConnection = bypassProcessing.changed.connect ([this] (const bool& v) { onBypassChanged (v); });
}

void DepthSparklePunch::makePending (int index, std::uint8_t value)
{
    // A knob at 255 cannot be pending; knobs run 0..100.
    auto& slot = index == 0 ? pendingDepth : index == 1 ? pendingSparkle : pendingPunch;
    // Replaces a value the worker has not taken yet, so only the latest position of a knob is
    // translated.
    slot.store (value);
}

void DepthSparklePunch::onLevelChanged (int index, std::uint8_t value)
{
    // The level is sent in either mode. With advanced processing on it stops there, and the block
    // settings are not derived from the knob.
    setLevel (static_cast<std::uint8_t> (index), value);
    if (advancedProcessing.get())
        return;
    makePending (index, value);
    notify();
}

void DepthSparklePunch::onAdvancedChanged (bool on)
{
    setParameter (advancedParameter, on ? 1 : 0);
    // Switching advanced processing on leaves the block settings as they are. Switching it off
    // resets them to the product's defaults and lets the knobs shape them again.
    if (on)
        return;
    const auto info = hidDevices.getDeviceInfo (targetDeviceId->get());
    if (! info)
        return;

    const auto productId = info->productId;
    // Changes made here pass through the copiers, as applyingTranslation is false, so the worker's
    // copies follow the defaults before the knobs are translated on top of them.
    OstrelFxDefaults::applyCompressorDefaults (settings->compressor, productId);
    OstrelFxDefaults::applyNoiseGateDefaults (settings->noiseGate, productId);
    OstrelFxDefaults::applyVeylaExciterDefaults (settings->veylaExciter, productId);
    OstrelFxDefaults::applyDunmorDefaults (settings->dunmor, productId);

    if (productId == 74)
    {
        // A knob that changes here runs onLevelChanged, which sends it and makes it pending, since
        // advanced processing now reads false.
        depth.set (75);
        sparkle.set (80);
        punch.set (70);
    }
    else if (productId == 76 || productId == 84)
    {
        depth.set (70);
        sparkle.set (74);
        punch.set (70);
    }
    else
    {
        // These products keep their knob positions, so no handler runs and the values are queued
        // by hand.
        makePending (0, depth.get());
        makePending (1, sparkle.get());
        makePending (2, punch.get());
    }
    notify();
}

void DepthSparklePunch::onBypassChanged (bool on)
{
    setParameter (bypassParameter, on ? 1 : 0);
}

void DepthSparklePunch::applyTranslation (const std::atomic<std::uint32_t>& latest, std::uint32_t sequence,
                                          const std::function<void()>& apply)
{
    // If the knob's value 40 was translation 7 and 60 became 8 before this post ran, 7 no longer
    // equals the latest number and its record is dropped.
    if (sequence != latest.load())
        return; // a later record of this knob is on its way

    const juce::ScopedValueSetter<bool> applying (applyingTranslation, true);
    ostrelFx->withoutWriting (apply);
}

// ---- worker

void DepthSparklePunch::run()
{
    // Each exchange takes a value and empties its slot in one step, so a move arriving during a
    // translation stays for the next round. A notify that comes between the check of the slots and
    // the wait is not lost either, because the thread's event stays signalled until a wait
    // consumes it.
    while (! threadShouldExit())
    {
        if (const auto v = pendingDepth.exchange (noLevel); v != noLevel && ! threadShouldExit())
            translateDepth (static_cast<float> (v) / 100.0f);
        if (const auto v = pendingSparkle.exchange (noLevel); v != noLevel && ! threadShouldExit())
            translateSparkle (static_cast<float> (v) / 100.0f);
        if (const auto v = pendingPunch.exchange (noLevel); v != noLevel && ! threadShouldExit())
            translatePunch (static_cast<float> (v) / 100.0f);

        // A knob moved during the translations is taken at once; otherwise sleep until woken.
        if (pendingDepth.load() == noLevel && pendingSparkle.load() == noLevel && pendingPunch.load() == noLevel)
            wait (-1);
    }
}

void DepthSparklePunch::translateDepth (float p)
{
    DunmorParams next;
    std::uint32_t sequence = 0;
    {
        std::lock_guard lock (recordsLock);
        next = dunmorCopy;
        next.enabled = true;
        // The knob's 0..100 arrives as 0..1 and maps to a drive of 0..90 percent: a knob at 50
        // gives 45.
        next.drivePercent = p * 90.0f;
        // An unchanged record takes no number and causes neither a write nor a post.
        if (! next.differsFrom (dunmorCopy))
            return;
        dunmorCopy = next;
        // Raised under the same lock that stores the copy, so the highest number belongs to the
        // newest translation.
        sequence = ++depthSequence;
    }
    ++translations;
    // Written after the lock is released, so the copiers on the message thread do not wait for a
    // device exchange.
    ostrelFx->writeDunmor (next);
    // The post copies the ready-made weak reference and looks at it only on the message thread.
    // The inner lambda refers to next inside the post, so it must run before the post returns.
    juce::MessageManager::callAsync ([weak = weakThis, next, sequence]
    {
        if (auto* self = weak.get())
            self->applyTranslation (self->depthSequence, sequence, [self, &next] { self->settings->dunmor.set (next); });
    });
}

void DepthSparklePunch::translateSparkle (float p)
{
    VeylaExciterParams next;
    std::uint32_t sequence = 0;
    {
        std::lock_guard lock (recordsLock);
        next = exciterCopy;
        next.enabled = true;
        // Same scale as the depth drive: a sparkle of 80 gives 72 percent harmonics. The exciter's
        // other values come from the copy and are kept.
        next.harmonicsPercent = p * 90.0f;
        if (! next.differsFrom (exciterCopy))
            return;
        exciterCopy = next;
        sequence = ++sparkleSequence;
    }
    ++translations;
    ostrelFx->writeVeylaExciter (next);
    juce::MessageManager::callAsync ([weak = weakThis, next, sequence]
    {
        if (auto* self = weak.get())
            self->applyTranslation (self->sparkleSequence, sequence, [self, &next] { self->settings->veylaExciter.set (next); });
    });
}

void DepthSparklePunch::translatePunch (float p)
{
    CompressorParams compressor;
    NoiseGateParams gate;
    bool compressorChanged = false, gateChanged = false;
    std::uint32_t sequence = 0;
    {
        std::lock_guard lock (recordsLock);
        compressor = compressorCopy;
        compressor.enabled = true;
        // A punch of 50 gives a compressor threshold of -22 dB and a gain of 1.5 dB, and below a
        // gate threshold of -40 dB and a range of -6.5 dB. More punch lowers the compressor
        // threshold and raises the gate's.
        compressor.v2ThresholdDb = -14.0f - 16.0f * p;
        compressor.v2GainDb = 3.0f * p;
        compressorChanged = compressor.differsFrom (compressorCopy);
        compressorCopy = compressor;

        gate = noiseGateCopy;
        // The gate's threshold and range follow the knob even when the gate is left off.
        gate.enabled = punchWithoutGate == 0;
        gate.thresholdDb = 10.0f * p - 45.0f;
        gate.rangeDb = -13.0f * p;
        gateChanged = gate.differsFrom (noiseGateCopy);
        noiseGateCopy = gate;
        // Both records share one number, so a post applies or drops them together.
        if (compressorChanged || gateChanged)
            sequence = ++punchSequence;
    }
    ++translations;
    if (! compressorChanged && ! gateChanged)
        return;

    if (compressorChanged)
        ostrelFx->writeCompressor (compressor);
    // Checked between the two writes, so a worker told to stop does not begin a second exchange
    // while the destructor waits.
    if (gateChanged && ! threadShouldExit())
        ostrelFx->writeNoiseGate (gate);
    juce::MessageManager::callAsync ([weak = weakThis, compressor, gate, compressorChanged, gateChanged, sequence]
    {
        if (auto* self = weak.get())
            self->applyTranslation (self->punchSequence, sequence, [&]
            {
                // The flags travel with the post, so a record this translation did not change is
                // not set again.
                if (compressorChanged)
                    self->settings->compressor.set (compressor);
                if (gateChanged)
                    self->settings->noiseGate.set (gate);
            });
    });
}
