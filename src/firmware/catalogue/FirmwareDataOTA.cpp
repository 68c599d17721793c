/*
 * Decides per product whether firmware comes from the built-in images or the update service, and
 * runs the fetch. The constructor parses three manifests and settles that choice; requestFirmware
 * records a request and starts the job on a time-slice worker, which fetches the digest, fetches
 * or reuses the archive, checks it and leaves an open stream that takeFirmwareStream hands over
 * once. jobLock guards the request, the prepared stream and changes of the job state; the download
 * task and step bookkeeping belong to the worker. A new request carries a new generation, by which
 * steps for an older one are recognised and dropped.
 */
#include "FirmwareDataOTA.h"

#include "EmbeddedFirmware.h"
#include "FileDownloadTask.h"
#include "ManifestDownload.h"

#include <platform/cache/PrivateCacheFolder.h>
#include <sync/BoundedJson.h>
#include <sync/StringConstants.h>
#include <sync/ThreadStop.h>
#include <sync/ValidatedText.h>

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <initializer_list>

namespace
{
bool isOneOf (std::uint16_t productId, std::initializer_list<std::uint16_t> ids)
{
    return std::find (ids.begin(), ids.end(), productId) != ids.end();
}

// The consoles whose entries lie in their family's own manifest, at the channel key without a
// product level.
bool readsDravelQueltManifest (std::uint16_t productId) { return isOneOf (productId, { 48, 55, 114, 120 }); }
bool readsDravelAmbrinManifest (std::uint16_t productId) { return isOneOf (productId, { 79, 80, 115, 121 }); }
bool readsConsoleManifest (std::uint16_t productId) { return readsDravelQueltManifest (productId) || readsDravelAmbrinManifest (productId); }

// Products outside this list are not fetched: requestFirmware and takeFirmwareStream turn to the
// built-in image for them, even where productKeys has a key.
const std::initializer_list<std::uint16_t> productsWithManifest { 21,  22,  26,  27,  28,  29,  34,  35,  41,  42,  45,  46,  48,
                                                                   51,  52,  53,  54,  55,  56,  58,  59,  61,  62,  63,  68,  70,
                                                                   74,  75,  79,  80,  85,  86,  88,  90,  95,  97,  99,  101, 103,
                                                                   105, 106, 110, 112, 114, 115, 120, 121, 122, 125, 129 };

struct ProductKey
{
    std::initializer_list<std::uint16_t> productIds;
    const char* key;
};

// Products in one row share a manifest entry, and readsSameFirmware relies on that: a stream
// fetched for 21 may be taken for 22, while 105 and 125 sit in separate rows and may not swap.
const ProductKey productKeys[] = {
    { { 21, 22 }, "lornicmini-manifest" },      { { 26, 27 }, "quarn-manifest" },
    { { 28, 29 }, "sobrin-manifest" },          { { 34 }, "yevra-manifest" },
    { { 35 }, "ubrix-manifest" },               { { 41, 42 }, "penrik2_5-manifest" },
    { { 45, 46 }, "penrik2-manifest" },         { { 51, 52 }, "pettar-manifest" },
    { { 53, 54 }, "lornicplus-manifest" },      { { 56, 85 }, "brozel-manifest" },
    { { 58, 59 }, "nimsel-manifest" },          { { 61 }, "skarvotx-manifest" },
    { { 62, 63 }, "hadrel-manifest" },          { { 68, 70 }, "betrin-manifest" },
    { { 74, 75 }, "zelbin-usb-manifest" },      { { 76, 77, 84 }, "ombril-manifest" },
    { { 86, 88 }, "kestal-manifest" },          { { 90, 91 }, "kestalcc-manifest" },
    { { 95, 97 }, "penrik3-manifest" },         { { 99 }, "quibrel-manifest" },
    { { 101, 103 }, "aldrup-manifest" },        { { 105, 106 }, "nolvar-manifest" },
    { { 110, 112 }, "fnii-manifest" },          { { 122, 123 }, "penrikpluscc-manifest" },
    { { 125 }, "nolvar-crx-manifest" },         { { 129 }, "nolvar-camkit-manifest" },
};

juce::var child (const juce::var& node, const juce::String& key)
{
    // An identifier is never made from an empty key; a missing key reads as nothing.
    if (key.isEmpty() || ! node.isObject())
        return {};
    return node.getProperty (juce::Identifier (key), {});
}

// Generation and state share one 64-bit value so that a single compare-and-exchange covers both:
// generation 2 in state 3 is 0x0000000200000003. A step begun for generation 2 fails to commit
// once the job holds generation 3, even if the state is the same.
constexpr std::uint64_t packJob (std::uint32_t generation, int state) noexcept
{
    return static_cast<std::uint64_t> (generation) << 32 | static_cast<std::uint32_t> (state);
}

constexpr std::uint32_t generationOf (std::uint64_t job) noexcept { return static_cast<std::uint32_t> (job >> 32); }
constexpr int stateOf (std::uint64_t job) noexcept { return static_cast<int> (job & 0xFFFFFFFFu); }

// The ordinary path runs upwards from fetchDigest to done; fetchArchive may skip to verifyArchive
// when a stored archive still matches. Unless a new request comes first, the worker's next step
// after failed or done returns the job to idle, so idle does not tell how a job ended.
enum JobState
{
    idle = 0,
    fetchDigest = 1,
    digestDownloading = 2,
    fetchArchive = 3,
    archiveDownloading = 4,
    verifyArchive = 5,
    failed = 6,
    done = 7
};

// The digest file's text; empty (which matches no digest) when it is missing or larger than a
// digest file can be.
juce::String readDigestText (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || file.getSize() > FirmwareDataOTA::maxDigestBytes || ! file.loadFileAsData (bytes))
        return {};
    return validUtf8Text (bytes.getData(), bytes.getSize()).value_or (juce::String());
}

bool archiveMatchesDigest (const juce::File& digestFile, const juce::File& archiveFile)
{
    juce::FileInputStream archive (archiveFile);
    return archive.openedOk() && FirmwareDataOTA::verifyArchiveDigest (readDigestText (digestFile), archive);
}
} // namespace

//==============================================================================
FirmwareDataOTA::FirmwareDataOTA (bool isOnline, const juce::String& generalText, const juce::String& queltText,
                                  const juce::String& ambrinText, bool betaChannel, bool testingChannel,
                                  platform::clock::Clock* jobClock, bool startWorker)
    : online (isOnline), beta (betaChannel), testing (testingChannel), clock (platform::clock::Clock::orSystem (jobClock))
{
    for (auto [manifest, text] : { std::pair { &general, &generalText }, std::pair { &dravelQuelt, &queltText },
                                   std::pair { &dravelAmbrin, &ambrinText } })
    {
        manifest->text = *text;
        manifest->valid = parseBoundedJson (*text, manifest->root);
    }

    // Whether each product takes its built-in image instead of a fetch follows from the manifests
    // alone: it is settled here once, whichever products are looked up later.
    for (const auto productId : productsWithManifest)
    {
        if (! online && ! hasOsImage (productId))
            continue;
        // Only a strictly newer built-in image wins: listed 2.1.0 against built-in 2.2.0 uses the
        // built-in one, while equal versions are fetched. A product whose manifest cannot be read
        // gets no entry, which usesBuiltInImage reads as false.
        if (const auto listed = manifestVersionOf (productId))
            usesBuiltIn[productId] = *listed < getEmbeddedFirmwareVersion (productId);
    }

    // Set before the worker starts, because its steps copy this handle into the messages they
    // post; a message that runs after the object is gone gets null from it and does nothing.
    self = this;
    lastActivity = clock.nowMs();

    if (startWorker)
        worker.startThread (juce::Thread::Priority::normal);
}

FirmwareDataOTA::~FirmwareDataOTA()
{
    // The worker has to stop before task goes, since its steps use task without a lock. Dropping
    // task then cancels a running download and waits for its thread.
    worker.removeAllClients();
    stopThreadAndWait (worker);
    task.reset();
}

//==============================================================================
bool FirmwareDataOTA::hasOsImage (std::uint16_t productId) noexcept
{
    // The consoles plus 56 and 85. Besides choosing the OS keys below, this lets a product be
    // fetched even when the object was made with isOnline false.
    return isOneOf (productId, { 48, 55, 56, 79, 80, 85, 114, 115, 120, 121 });
}

bool FirmwareDataOTA::hasUpdateManifest (std::uint16_t productId) noexcept
{
    return isOneOf (productId, productsWithManifest);
}

juce::String FirmwareDataOTA::getVersionKey (std::uint16_t productId)
{
    return hasOsImage (productId) ? Consts::osVersionKey : Consts::updateVersionKey;
}

juce::String FirmwareDataOTA::getUrlKey (std::uint16_t productId)
{
    return hasOsImage (productId) ? Consts::osUrlKey : Consts::firmwareUrlKey;
}

juce::String FirmwareDataOTA::getDigestKey (std::uint16_t productId)
{
    return hasOsImage (productId) ? Consts::osDigestKey : Consts::firmwareDigestKey;
}

juce::String FirmwareDataOTA::getProductManifestKey (std::uint16_t productId)
{
    for (const auto& row : productKeys)
        if (isOneOf (productId, row.productIds))
            return row.key;
    return {};
}

juce::String FirmwareDataOTA::getChannelKey (std::uint16_t productId, bool testingChannel, bool betaChannel)
{
    // The two flags combine: testing with beta gives the closed beta key, testing alone the
    // testing key, beta alone the beta key. Only the consoles and products 56 and 85 heed them;
    // the branches after those ignore both flags.
    const auto flagged = [testingChannel, betaChannel] (const juce::String& neither) -> juce::String {
        if (testingChannel)
            return betaChannel ? Consts::closedBetaVersionKey : Consts::testingVersionKey;
        return betaChannel ? Consts::betaVersionKey : neither;
    };

    if (readsConsoleManifest (productId))
        return flagged (Consts::masterVersionKey);
    if (isOneOf (productId, { 56, 85 }))
        return flagged (Consts::mainVersionKey);
    if (isOneOf (productId, { 86, 88, 95, 97 }))
        return Consts::desktopMasterVersionKey;
    if (isOneOf (productId, { 61, 68, 70, 99 }))
        return Consts::masterVersionKey;
    return Consts::mainVersionKey;
}

bool FirmwareDataOTA::readsSameFirmware (std::uint16_t a, std::uint16_t b)
{
    if (a == b)
        return true;
    // Consoles are compared by family because they have no product key: 48 and 55 read the same
    // firmware, 48 and 79 do not. If only b is a console, its key is empty and the comparison
    // below fails.
    if (readsDravelQueltManifest (a) || readsDravelAmbrinManifest (a))
        return readsDravelQueltManifest (a) == readsDravelQueltManifest (b) && readsDravelAmbrinManifest (a) == readsDravelAmbrinManifest (b);

    const auto key = getProductManifestKey (a);
    return key.isNotEmpty() && key == getProductManifestKey (b);
}

//==============================================================================
const FirmwareDataOTA::Manifest& FirmwareDataOTA::manifestOf (std::uint16_t productId) const
{
    if (readsDravelQueltManifest (productId))
        return dravelQuelt;
    if (readsDravelAmbrinManifest (productId))
        return dravelAmbrin;
    return general;
}

juce::var FirmwareDataOTA::entryOf (std::uint16_t productId) const
{
    const auto& manifest = manifestOf (productId);
    const auto channel = getChannelKey (productId, testing, beta);

    // For product 48 the channel key stands at the manifest's root; for product 35 the path is
    // ubrix-manifest, then the main channel key. A missing level yields an empty var instead of an
    // error.
    if (readsConsoleManifest (productId))
        return child (manifest.root, channel);
    return child (child (manifest.root, getProductManifestKey (productId)), channel);
}

std::optional<FirmwareVersion> FirmwareDataOTA::manifestVersionOf (std::uint16_t productId) const
{
    const auto& manifest = manifestOf (productId);
    if (manifest.text.isEmpty() || ! manifest.valid)
        return std::nullopt;

    // A readable manifest that lacks the product still gives a value, made from empty text;
    // nullopt is kept for a manifest that is empty or did not parse.
    return FirmwareVersion::fromString (child (entryOf (productId), getVersionKey (productId)).toString());
}

FirmwareVersion FirmwareDataOTA::getLatestVersion (std::uint16_t productId) const
{
    const auto builtIn = getEmbeddedFirmwareVersion (productId);

    if (! (online || hasOsImage (productId)) || ! hasUpdateManifest (productId))
        return builtIn;

    const auto listed = manifestVersionOf (productId);
    // The built-in version is not offered here either: without a listed version usesBuiltInImage
    // is false, so takeFirmwareStream would not hand out the built-in image.
    if (! listed)
        return {};

    return std::max (*listed, builtIn);
}

bool FirmwareDataOTA::usesBuiltInImage (std::uint16_t productId) const
{
    const auto found = usesBuiltIn.find (productId);
    return found != usesBuiltIn.end() && found->second;
}

void FirmwareDataOTA::updateDownloadUrls (std::uint16_t productId)
{
    // Cleared first, so that no address of an earlier product survives a manifest without this one.
    digestAddress.clear();
    archiveAddress.clear();

    const auto& manifest = manifestOf (productId);
    if (manifest.text.isEmpty() || ! manifest.valid)
        return;

    const auto entry = entryOf (productId);
    const auto address = [&entry] (const juce::String& key) {
        const auto value = child (entry, key).toString();
        return value.isEmpty() ? juce::String() : makeUpdateAddress (value);
    };

    digestAddress = address (getDigestKey (productId));
    archiveAddress = address (getUrlKey (productId));
}

//==============================================================================
void FirmwareDataOTA::requestFirmware (const std::optional<HidDeviceInfo>& device, bool builtInOnly)
{
    if (! device.has_value())
        return;

    const auto productId = device->productId;

    // A stream nobody took belongs to an earlier choice of firmware: it never reaches a later update.
    {
        const std::lock_guard guard (jobLock);
        prepared = {};
    }

    if ((! online && ! hasOsImage (productId)) || ! hasUpdateManifest (productId) || builtInOnly || usesBuiltInImage (productId))
    {
        downloadNotNeeded();
        return;
    }

    juce::MessageManager::callAsync ([target = self] {
        if (auto* downloader = target.get())
            downloader->downloadStarted();
    });

    updateDownloadUrls (productId);

    // Request and job change under one lock, so the worker cannot pair a new generation with old
    // addresses. The addresses are copied into the request because the next call may rewrite the
    // members while the worker is busy. Storing the new generation also makes a step in progress
    // lose its commit.
    const std::lock_guard guard (jobLock);
    const auto generation = generationOf (job.load()) + 1;
    request = Request { generation, device->vendorId, productId, digestAddress, archiveAddress, clock.nowMs() };
    job.store (packJob (generation, fetchDigest));
    worker.addTimeSliceClient (this);
}

std::unique_ptr<juce::InputStream> FirmwareDataOTA::takeFirmwareStream (const std::optional<HidDeviceInfo>& device)
{
    if (! device.has_value())
        return nullptr;

    const auto productId = device->productId;
    if ((online || hasOsImage (productId)) && hasUpdateManifest (productId) && ! usesBuiltInImage (productId))
        return takePreparedStream (*device);

    return getEmbeddedFirmwareImage (productId, false);
}

std::unique_ptr<juce::InputStream> FirmwareDataOTA::takePreparedStream (const HidDeviceInfo& device)
{
    const std::lock_guard guard (jobLock);

    // The product id need not be the same, only read the same firmware: a stream fetched for 45
    // may be taken for 46 of the same vendor. Moving it out leaves prepared.stream null, so a
    // second take gets nothing.
    if (prepared.stream == nullptr || prepared.vendorId != device.vendorId || ! readsSameFirmware (prepared.productId, device.productId))
        return nullptr;

    return std::move (prepared.stream);
}

int FirmwareDataOTA::getJobState() const noexcept
{
    return stateOf (job.load());
}

bool FirmwareDataOTA::verifyArchiveDigest (const juce::String& digestText, juce::InputStream& archive)
{
    if (! archive.setPosition (0))
        return false;

    juce::MD5 digest;
    {
        // Read in large blocks: the digest reads a few hundred bytes at a time.
        juce::BufferedInputStream buffered (&archive, 1 << 16, false);
        digest = juce::MD5 (buffered);
    }

    // The digest has read the stream through, so it is wound back for the next reader. Letter case
    // and surrounding white space in the digest text are ignored, but anything else beside the
    // digest, such as a file name, makes the comparison fail.
    return archive.setPosition (0) && digest.toHexString() == digestText.trim().toLowerCase();
}

juce::File FirmwareDataOTA::getDownloadFolder (std::uint16_t productId)
{
    return platform::cache::openPrivateCacheFolder ({ Consts::makerFolderName, "firmware", juce::String (productId) });
}

//==============================================================================
int FirmwareDataOTA::useTimeSlice()
{
    // Copies are taken under the lock and the step then runs without it, so its file and network
    // work does not hold up a new request; seen is what commit and finishJob later compare
    // against.
    Request current;
    std::uint64_t seen = 0;
    {
        const std::lock_guard guard (jobLock);
        current = request;
        seen = job.load();
    }

    const int state = stateOf (seen);
    if (state == idle)
        return stepIntervalMs;

    // A new request restarts the job: whatever the steps kept for the earlier one goes.
    if (generationOf (seen) != taskGeneration)
    {
        task.reset();
        archiveUrl = {};
        folder = juce::File();
        taskGeneration = generationOf (seen);
        lastActivity = current.requestedAt;
        lastPostedProgress = -1.0;
    }

    if (state == failed || state == done)
    {
        finishJob (seen, state == failed);
        return stepIntervalMs;
    }

    std::unique_ptr<juce::InputStream> verified;
    // lastActivity is set from the request and again as the archive step and the check begin, not
    // as bytes arrive; a whole archive download must therefore fit into jobTimeLimitMs. An expired
    // job goes to failed without running its step.
    const bool expired = platform::clock::Clock::elapsedMs (lastActivity, clock.nowMs()) >= jobTimeLimitMs;
    const int next = expired ? static_cast<int> (failed) : runState (state, current, verified);

    if (next != state)
        commit (seen, next, std::move (verified));

    return stepIntervalMs;
}

int FirmwareDataOTA::runState (int state, const Request& current, std::unique_ptr<juce::InputStream>& verified)
{
    const auto family = firmwareFamilyOf (current.vendorId, current.productId);
    // In fetchDigest the folder is still empty, so these two paths are of use only from the next
    // state on; that state builds its own path once it has the folder.
    const auto digestFile = folder.getChildFile (digestFileName);
    const auto archiveFile = folder.getChildFile (archiveFileName);

    switch (state)
    {
        case fetchDigest:
        {
            // Only into the user's own folder, and only for a device that takes fetched firmware.
            folder = getDownloadFolder (current.productId);
            if (folder == juce::File() || family == FirmwareFamily::none)
                return failed;

            const auto file = folder.getChildFile (digestFileName);
            // A digest left from an earlier job must not remain, or an outdated archive could
            // match it and be used; if it cannot be removed, the job fails.
            file.deleteFile();
            if (file.exists() || current.digestAddress.isEmpty())
                return failed;

            task = std::make_unique<FileDownloadTask> (juce::URL (current.digestAddress), file, maxDigestBytes);
            return digestDownloading;
        }

        case digestDownloading:
            if (task == nullptr || task->hadError())
                return failed;
            if (task->isFinished())
                return task->getStatusCode() == 200 ? fetchArchive : failed;
            return digestDownloading;

        case fetchArchive:
            lastActivity = clock.nowMs();
            task.reset();

            // An archive kept from an earlier job is checked against the fresh digest: a match
            // saves the download, a mismatch is deleted. One that could not be deleted still goes
            // to verifyArchive, which refuses it.
            if (archiveFile.existsAsFile() && ! archiveMatchesDigest (digestFile, archiveFile))
                archiveFile.deleteFile();
            if (current.archiveAddress.isEmpty())
                return failed;
            if (archiveFile.exists())
                return verifyArchive;

            archiveUrl = juce::URL (current.archiveAddress);
            task = std::make_unique<FileDownloadTask> (archiveUrl, archiveFile, maxFirmwareBytes (family));
            return archiveDownloading;

        case archiveDownloading:
            if (task == nullptr || task->hadError())
                return failed;
            // A length of 0 or an unknown one (-1) gives no ratio; 2,500,000 of 10,000,000 bytes
            // posts 0.25.
            if (const auto announced = task->getTotalLength(); announced > 0)
                postProgress (static_cast<double> (task->getLengthDownloaded()) / static_cast<double> (announced));
            if (task->isFinished())
                return task->getStatusCode() == 200 ? verifyArchive : failed;
            return archiveDownloading;

        case verifyArchive:
        {
            lastActivity = clock.nowMs();
            task.reset();
            archiveUrl = {};

            // The very file that was hashed and checked becomes the stream: it is opened once.
            auto stream = std::make_unique<juce::FileInputStream> (archiveFile);
            if (! stream->openedOk() || ! verifyArchiveDigest (readDigestText (digestFile), *stream) || ! checkFirmwareFamily (family, *stream))
            {
                // The stream is closed before the delete, since some platforms refuse to remove an
                // open file. With the file gone, the next job downloads it again.
                stream.reset();
                archiveFile.deleteFile();
                return failed;
            }

            verified = std::move (stream);
            return done;
        }

        default:
            return failed;
    }
}

bool FirmwareDataOTA::commit (std::uint64_t seen, int next, std::unique_ptr<juce::InputStream> verified)
{
    // Under the lock, so that the prepared stream and the state that announces it change together;
    // a step that a new request overtook changes nothing.
    const std::lock_guard guard (jobLock);
    // The exchange succeeds only while generation and state are as the step found them; expected
    // is a copy because a failed exchange writes to it.
    auto expected = seen;
    if (! job.compare_exchange_strong (expected, packJob (generationOf (seen), next)))
        return false;

    if (verified != nullptr)
    {
        const auto& current = request;
        prepared = PreparedStream { current.vendorId, current.productId, std::move (verified) };
    }
    return true;
}

void FirmwareDataOTA::finishJob (std::uint64_t seen, bool dropPrepared)
{
    {
        // Leaving the worker's list under the lock: a request that comes after sees the job idle and
        // registers again; one that came before has changed the state, and the job goes on.
        const std::lock_guard guard (jobLock);
        auto expected = seen;
        if (! job.compare_exchange_strong (expected, packJob (generationOf (seen), idle)))
            return;

        if (dropPrepared)
            prepared = {};
        worker.removeTimeSliceClient (this);
    }

    // Done outside the lock, because dropping a task may wait for its thread.
    task.reset();
    archiveUrl = {};
    lastActivity = clock.nowMs();

    // The same message follows failure and success; after a failure no stream is prepared, so
    // takePreparedStream returns null.
    juce::MessageManager::callAsync ([target = self] {
        if (auto* downloader = target.get())
            downloader->downloadFinished();
    });
}

void FirmwareDataOTA::postProgress (double value)
{
    // Repeated polls without new bytes post nothing. The start value -1 is no possible ratio, so a
    // job's first value is posted.
    if (value == lastPostedProgress)
        return;

    lastPostedProgress = value;
    juce::MessageManager::callAsync ([target = self, value] {
        if (auto* downloader = target.get())
            downloader->progress.set (value);
    });
}
