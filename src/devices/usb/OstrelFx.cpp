/*
 * Moves four processing blocks between a USB microphone and the observables, remembering the last
 * device value of each block so that unchanged data is not sent again. Activation leads to
 * attach(), which claims the device, publishes how it is reached, reads the blocks through
 * pollAll() and only then connects the writers. Reads and writes each take one of two routes,
 * single fields or a whole image, chosen by the attachment's indexed flag. The attachment and the
 * caches are shared between threads under stateLock, which a write holds throughout and a read
 * takes only briefly.
 */
#include "OstrelFx.h"

#include "OstrelFxCapability.h"
#include "OstrelFxWireFormat.h"
#include "ProcessingExchange.h"

#include <devices/records/OstrelFxDefaults.h>

namespace wire = OstrelFxWireFormat;

namespace
{
// These values are added to the channel's base in blockId() and so go to the device; renumbering
// them would address other blocks.
enum BlockIndex
{
    compressorBlock = 0,
    noiseGateBlock = 1,
    exciterBlock = 2,
    dunmorBlock = 3
};

// A hold or release time read with field access outside these bounds marks the gate as out of range.
constexpr float shortestGateTimeS = 0.05f;
constexpr float longestGateTimeS = 2.1f;
// Times above the upper bound become this value, not the bound itself: 2.05 s is accepted as read,
// while 2.5 s becomes 2.0 s.
constexpr float longGateTimeS = 2.0f;

wire::EnhancerFields enhancerFields (bool compact) { return compact ? wire::EnhancerFields::compact : wire::EnhancerFields::extended; }

/** Sends every field of [0, count) that differs from the cache (all of them when it is empty) with one
    packet buffer, zeroed once, whose later bytes keep what earlier fields left; stops at the first
    failed field. */
template <typename Params, typename Encode, typename Differs>
bool writeFields (HidDevices& hub, int deviceId, std::uint8_t blockId, int count, const Params& params,
                  const std::optional<Params>& cache, Encode encode, Differs differs)
{
    wire::Packet packet {};

    for (int field = 0; field < count; ++field)
    {
        // The buffer is left alone for a skipped field, so the next packet starts from the last
        // field that was encoded.
        if (cache && ! differs (params, *cache, field))
            continue;

        encode (params, field, packet);
        // Fields already sent stay on the device, but writeBlock() then leaves the cache as it
        // was, so the next write still sees them as different from the old record and sends them
        // again.
        if (! setProcessingField (hub, deviceId, blockId, static_cast<std::uint8_t> (field), packet))
            return false;
    }
    return true;
}

/** Reads the fields [0, count) into params; every get must succeed. */
template <typename Params, typename Decode>
bool readFields (HidDevices& hub, int deviceId, std::uint8_t blockId, int count, Params& params, Decode decode)
{
    for (int field = 0; field < count; ++field)
    {
        // Each field gets a fresh zeroed reply, so no bytes of an earlier answer can be decoded as
        // this one's.
        wire::Packet reply {};
        // params may be partly filled by now; callers pass a local record and hand it on only
        // after full success.
        if (! getProcessingField (hub, deviceId, blockId, static_cast<std::uint8_t> (field), reply))
            return false;
        decode (params, field, reply);
    }
    return true;
}

bool setBlock (HidDevices& hub, int deviceId, std::uint8_t blockId, const wire::Packet& packet, std::size_t imageLength)
{
    // Block encoders place the image at the offset where replies carry their value, so the bytes
    // in front of it are skipped here.
    return setProcessingBlock (hub, deviceId, blockId, packet.data() + wire::replyValueOffset, imageLength);
}

/** Writes one block: field by field (the fields that differ from the cache) where the device takes
    single fields, else as one image when the block differs from the cache. encodeBlock fills the
    image and says whether there is one; without one the write comes to withoutImage. The cache
    follows every write that went through. */
template <typename Params, typename EncodeField, typename FieldDiffers, typename EncodeBlock>
bool writeBlock (HidDevices& hub, int deviceId, std::uint8_t blockId, bool indexed, int fieldCount, std::size_t imageLength,
                 bool withoutImage, const Params& params, std::optional<Params>& cache, EncodeField encodeField,
                 FieldDiffers fieldDiffers, EncodeBlock encodeBlock)
{
    // Nothing is attached. Failing before the cache is touched keeps an unsent record from passing
    // as the device's value.
    if (deviceId == -1)
        return false;

    bool written = true;

    if (indexed)
    {
        // An empty cache makes every field go out; with a filled one, a change to one field costs
        // one exchange.
        written = writeFields (hub, deviceId, blockId, fieldCount, params, cache, encodeField, fieldDiffers);
    }
    else if (! (cache && ! params.differsFrom (*cache)))
    {
        wire::Packet packet {};
        // Without an image, withoutImage stands in for the result. The compressor and gate pass
        // true, which counts as nothing to send and lets the cache take the record; the enhancers
        // pass false, which reports failure and leaves the cache alone.
        written = encodeBlock (params, packet) ? setBlock (hub, deviceId, blockId, packet, imageLength) : withoutImage;
    }

    // Also reached when the record equals the cache and nothing was sent, since written starts out
    // true.
    if (written)
        cache = params;
    return written;
}

constexpr std::size_t compressorImageLength = 26;
constexpr std::size_t noiseGateImageLength = 25;
constexpr std::size_t enhancerImageLength = 4;
} // namespace

OstrelFx::OstrelFx (HidDevices& registry, std::uint8_t inputChannel)
    : hub (&registry), channel (inputChannel)
{
    // Only this connection exists at first; the target and the writers are connected once active
    // turns true.
    activeConnection = active.changed.connect ([this] (const bool& isActive) { onActiveChanged (isActive); });
}

OstrelFx::~OstrelFx()
{
    // The connections are cut before the claim is released, so no change can start a device write
    // through them during teardown.
    targetConnection.disconnect();
    compressorWriter.disconnect();
    noiseGateWriter.disconnect();
    veylaExciterWriter.disconnect();
    dunmorWriter.disconnect();
    activeConnection.disconnect();
    deviceHandle.reset();
}

std::uint8_t OstrelFx::blockId (int blockIndex) const noexcept
{
    // Each channel owns four consecutive ids: the exciter is block 2 on channel 0 and 1 * 4 + 2 =
    // 6 on channel 1.
    return static_cast<std::uint8_t> (channel * 4 + blockIndex);
}

OstrelFx::Attachment OstrelFx::currentAttachment() const
{
    // Returns a copy, so a read can run its slow exchanges without the lock. Holding the lock
    // through a gate read would deadlock, because that read may call writeNoiseGate(), which takes
    // the same non-recursive mutex.
    std::lock_guard lock (stateLock);
    return attachment;
}

void OstrelFx::onActiveChanged (bool isActive)
{
    targetConnection.disconnect();
    compressorWriter.disconnect();
    noiseGateWriter.disconnect();
    veylaExciterWriter.disconnect();
    dunmorWriter.disconnect();

    if (! isActive)
        return; // the claim and the caches stay until the next attach

    // The signal reports later changes only, so the id that is already set is attached by hand
    // right after.
    targetConnection = targetDeviceId.changed.connect ([this] (const int& id) { attach (id); });
    attach (targetDeviceId.get());
}

void OstrelFx::attach (int deviceId)
{
    // The old claim and writers go first: the reads below set the observables, and a writer still
    // connected would react to them.
    deviceHandle.reset();
    compressorWriter.disconnect();
    noiseGateWriter.disconnect();
    veylaExciterWriter.disconnect();
    dunmorWriter.disconnect();

    {
        std::lock_guard lock (stateLock);
        // Resets deviceId to -1, so reads and writes that start from here on return false until
        // the new attachment is published. The caches are emptied in the same locked step, because
        // values of the previous device would make fields of the new one look already written.
        attachment = {};
        lastCompressor.reset();
        lastNoiseGate.reset();
        lastVeylaExciter.reset();
        lastDunmor.reset();
    }

    // An incapable device, or no device, leaves the object detached with empty caches and no
    // writers; the target connection remains and can attach a later id.
    if (! isOstrelFxCapable (*hub, deviceId))
        return;

    // Filled in locally and published in one assignment under the lock, so the enhancer worker
    // cannot see a new id paired with old access flags.
    Attachment next;
    next.deviceId = deviceId;
    // Without device info the product id falls back to that of a default HidDeviceInfo.
    next.productId = hub->getDeviceInfo (deviceId).value_or (HidDeviceInfo {}).productId;
    next.generation = ostrelFxGeneration (*hub, deviceId);
    next.indexed = usesIndexedOstrelFxAccess (*hub, deviceId);
    next.compact = usesCompactOstrelFxFields (*hub, deviceId);

    // The claim is taken before the attachment is published, so a write that finds the new id also
    // finds the device claimed.
    deviceHandle = HidDevices::acquire (*hub, deviceId);
    {
        std::lock_guard lock (stateLock);
        attachment = next;
    }

    pollAll(); // no writer is connected yet, so what is read is not written back

    // The writers are connected even when pollAll() stopped early. A block that was not read has
    // an empty cache, so with field access its first change sends every field.
    compressorWriter = compressor.changed.connect ([this] (const CompressorParams& p) { if (! writesHeld) writeCompressor (p); });
    noiseGateWriter = noiseGate.changed.connect ([this] (const NoiseGateParams& p) { if (! writesHeld) writeNoiseGate (p); });
    veylaExciterWriter = veylaExciter.changed.connect ([this] (const VeylaExciterParams& p) { if (! writesHeld) writeVeylaExciter (p); });
    dunmorWriter = dunmor.changed.connect ([this] (const DunmorParams& p) { if (! writesHeld) writeDunmor (p); });
}

void OstrelFx::withoutWriting (const std::function<void()>& apply)
{
    // Restores the earlier value on leaving the scope, even by an exception, so nested calls keep
    // the writers held until the outermost one ends.
    const juce::ScopedValueSetter<bool> held (writesHeld, true);
    apply();
}

void OstrelFx::pollAll()
{
    // A connected writer finds each value equal to the cache that its read just filled.
    CompressorParams c;
    // A failed read ends the poll: this observable and those after it keep their earlier values,
    // while blocks already read stay updated.
    if (! readCompressor (c))
        return;
    compressor.set (c);

    NoiseGateParams g;
    if (! readNoiseGate (g))
        return;
    noiseGate.set (g);

    VeylaExciterParams e;
    if (! readVeylaExciter (e))
        return;
    veylaExciter.set (e);

    DunmorParams d;
    if (! readDunmor (d))
        return;
    dunmor.set (d);
}

// ---- reads

bool OstrelFx::readCompressor (CompressorParams& params)
{
    const auto a = currentAttachment();
    if (a.deviceId == -1)
        return false;

    CompressorParams read;
    // Must be set before the fields are read, because the number of fields to request is derived
    // from it.
    read.generation = a.generation;
    const auto id = blockId (compressorBlock);

    if (a.indexed)
    {
        if (! readFields (*hub, a.deviceId, id, wire::compressorFieldCount (read.generation), read,
                          [] (CompressorParams& p, int field, const wire::Packet& reply) { wire::decodeCompressorField (p, field, reply); }))
            return false;
    }
    else
    {
        wire::Packet reply {};
        if (! getProcessingBlock (*hub, a.deviceId, id, reply))
            return false;
        wire::decodeCompressorBlock (read, reply);
    }

    {
        std::lock_guard lock (stateLock);
        // The cache is filled before the caller sets the observable, so a connected writer
        // compares the record with itself and has nothing to send.
        lastCompressor = read;
    }
    params = read;
    return true;
}

bool OstrelFx::readNoiseGate (NoiseGateParams& params)
{
    const auto a = currentAttachment();
    if (a.deviceId == -1)
        return false;

    NoiseGateParams read;
    const auto id = blockId (noiseGateBlock);

    if (a.indexed)
    {
        bool outOfRange = false;
        // Pulls one time into range and notes that it had to: 0.03 s becomes 0.05 s and 2.5 s
        // becomes 2.0 s, while a time within the bounds returns without raising the flag.
        const auto repair = [&outOfRange] (float& seconds)
        {
            if (seconds < shortestGateTimeS)
                seconds = shortestGateTimeS;
            else if (seconds > longestGateTimeS)
                seconds = longGateTimeS;
            else
                return;
            outOfRange = true;
        };

        if (! readFields (*hub, a.deviceId, id, wire::noiseGateFieldCount, read,
                          [&] (NoiseGateParams& p, int field, const wire::Packet& reply)
                          {
                              wire::decodeNoiseGateField (p, field, wire::GateWords::q31, reply);
                              // Of the gate's fields only hold (3) and release (4) are checked;
                              // the others are kept as decoded.
                              if (field == 3)
                                  repair (p.holdS);
                              else if (field == 4)
                                  repair (p.releaseS);
                          }))
            return false;

        // A device that reports gate times out of range gets the product's factory gate, switched off.
        if (outOfRange && hub->getDeviceInfo (a.deviceId).has_value())
        {
            // The defaults are applied to a property, so a temporary one carries them into the
            // plain record. If the device info is gone, this step is skipped and the record keeps
            // its repaired times.
            LocalProperty<NoiseGateParams> factory;
            OstrelFxDefaults::applyNoiseGateDefaults (factory, a.productId);
            read = factory.get();
            // Sent directly, because during attach() no writer is connected that would pass the
            // replaced record on. stateLock must not be held here, as the write takes it.
            writeNoiseGate (read);
        }
    }
    else
    {
        wire::Packet reply {};
        if (! getProcessingBlock (*hub, a.deviceId, id, reply))
            return false;
        // An image is taken as decoded; the time bounds are applied only to field access.
        wire::decodeNoiseGateBlock (read, reply);
    }

    {
        std::lock_guard lock (stateLock);
        lastNoiseGate = read;
    }
    params = read;
    return true;
}

bool OstrelFx::readVeylaExciter (VeylaExciterParams& params)
{
    const auto a = currentAttachment();
    if (a.deviceId == -1)
        return false;

    VeylaExciterParams read;
    const auto id = blockId (exciterBlock);
    const auto form = enhancerFields (a.compact);

    if (a.indexed)
    {
        // Reading has a field count of its own, separate from the one writeVeylaExciter() uses, so
        // a change to the field list has to consider both.
        if (! readFields (*hub, a.deviceId, id, wire::exciterReadFieldCount, read,
                          [form] (VeylaExciterParams& p, int field, const wire::Packet& reply) { wire::decodeExciterField (p, field, form, reply); }))
            return false;
    }
    else
    {
        // Without field access, only the compact form can be decoded from an image. Failing here
        // also ends pollAll(), so the bass enhancer is not read either.
        if (! a.compact)
            return false;
        wire::Packet reply {};
        if (! getProcessingBlock (*hub, a.deviceId, id, reply))
            return false;
        wire::decodeExciterBlock (read, reply);
    }

    {
        std::lock_guard lock (stateLock);
        lastVeylaExciter = read;
    }
    params = read;
    return true;
}

bool OstrelFx::readDunmor (DunmorParams& params)
{
    const auto a = currentAttachment();
    if (a.deviceId == -1)
        return false;

    DunmorParams read; // auxByte is never read
    const auto id = blockId (dunmorBlock);
    // The same field number is decoded differently in the two forms, so this must come from the
    // same attachment copy as the device id.
    const auto form = enhancerFields (a.compact);

    if (a.indexed)
    {
        if (! readFields (*hub, a.deviceId, id, wire::dunmorFieldCount, read,
                          [form] (DunmorParams& p, int field, const wire::Packet& reply) { wire::decodeDunmorField (p, field, form, reply); }))
            return false;
    }
    else
    {
        // The rule is the exciter's: a device with neither field access nor the compact form
        // cannot be read, and params and the cache stay as they were.
        if (! a.compact)
            return false;
        wire::Packet reply {};
        if (! getProcessingBlock (*hub, a.deviceId, id, reply))
            return false;
        wire::decodeDunmorBlock (read, reply);
    }

    {
        std::lock_guard lock (stateLock);
        lastDunmor = read;
    }
    params = read;
    return true;
}

// ---- writes

bool OstrelFx::writeCompressor (const CompressorParams& params)
{
    // Held until the write has finished, so a record from the message thread and one from the
    // enhancer worker cannot interleave, and the cache ends up matching the later one.
    std::lock_guard lock (stateLock);
    // A reference is enough here, unlike in the reads, because the lock is held for as long as it
    // is used.
    const auto& a = attachment;

    // Only the first generation has an image; a second-generation block goes field by field.
    return writeBlock (*hub, a.deviceId, blockId (compressorBlock), a.indexed, wire::compressorFieldCount (params.generation),
                       compressorImageLength, true, params, lastCompressor,
                       [] (const CompressorParams& p, int field, wire::Packet& packet) { wire::encodeCompressorField (p, field, packet); },
                       wire::compressorFieldDiffers,
                       [] (const CompressorParams& p, wire::Packet& packet) { return wire::encodeCompressorBlock (p, packet); });
}

bool OstrelFx::writeNoiseGate (const NoiseGateParams& params)
{
    std::lock_guard lock (stateLock);
    const auto& a = attachment;

    return writeBlock (*hub, a.deviceId, blockId (noiseGateBlock), a.indexed, wire::noiseGateFieldCount, noiseGateImageLength,
                       true, params, lastNoiseGate,
                       [] (const NoiseGateParams& p, int field, wire::Packet& packet)
                       { wire::encodeNoiseGateField (p, field, wire::GateWords::q31, packet); },
                       wire::noiseGateFieldDiffers,
                       [] (const NoiseGateParams& p, wire::Packet& packet)
                       {
                           wire::encodeNoiseGateBlock (p, packet);
                           // The gate has an image for every record, so the withoutImage value
                           // passed above is not used.
                           return true;
                       });
}

// The enhancers have an image only in the compact field form; without it a whole-block write fails.
bool OstrelFx::writeVeylaExciter (const VeylaExciterParams& params)
{
    std::lock_guard lock (stateLock);
    const auto& a = attachment;
    const auto form = enhancerFields (a.compact);
    const bool compact = a.compact;

    return writeBlock (*hub, a.deviceId, blockId (exciterBlock), a.indexed, wire::exciterFieldCount, enhancerImageLength,
                       false, params, lastVeylaExciter,
                       [form] (const VeylaExciterParams& p, int field, wire::Packet& packet) { wire::encodeExciterField (p, field, form, packet); },
                       wire::exciterFieldDiffers,
                       [compact] (const VeylaExciterParams& p, wire::Packet& packet)
                       {
                           wire::encodeExciterBlock (p, packet);
                           // The packet is encoded either way, but in the extended form this false
                           // makes writeBlock() drop it and report failure.
                           return compact;
                       });
}

bool OstrelFx::writeDunmor (const DunmorParams& params)
{
    std::lock_guard lock (stateLock);
    const auto& a = attachment;
    const auto form = enhancerFields (a.compact);
    // Copied out so that the image lambda captures a plain flag; form carries the same choice for
    // the field route.
    const bool compact = a.compact;

    return writeBlock (*hub, a.deviceId, blockId (dunmorBlock), a.indexed, wire::dunmorFieldCount, enhancerImageLength,
                       false, params, lastDunmor,
                       [form] (const DunmorParams& p, int field, wire::Packet& packet) { wire::encodeDunmorField (p, field, form, packet); },
                       wire::dunmorFieldDiffers,
                       [compact] (const DunmorParams& p, wire::Packet& packet)
                       {
                           wire::encodeDunmorBlock (p, packet);
                           // As with the exciter, false discards the encoded image, and the cache
                           // keeps the last record that was read or written.
                           return compact;
                       });
}
