#pragma once

#include "FirmwareFamily.h"
#include "FirmwareVersion.h"

#include <hid/HidDeviceInfo.h>
#include <platform/clock/Clock.h>
#include <sync/Property_Base.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class FileDownloadTask;

/** The one firmware source of the program: the newest firmware of every product (from the update
    manifests, or the built-in image when that is newer), and the download of a product's firmware
    archive and its MD5 digest from the update service into the user's private download folder
    ($XDG_CACHE_HOME/TALMIR/firmware/<product id>, mode 0700), checked for status, size, digest and
    its family's format before it is handed over, and handed only to a device of the vendor and product
    it was fetched for (or a product that reads the same manifest entry). The updaters request
    firmware for a device, wait for downloadFinished or downloadNotNeeded, then take their stream.

    The manifests are parsed once, at construction, through the bounded JSON reader. A download runs
    as a job of eight states stepped every 500 ms by useTimeSlice on the worker thread "Firmware File
    Downloader"; its network transfers run on threads of their own (FileDownloadTask). A job has
    180,000 ms from its request, renewed when the archive download starts and when verification
    starts (not by progress), measured on the job's clock.

    Threads: everything but useTimeSlice runs on the message thread. The job's state and generation
    are one atomic that each step commits by compare-exchange from the value it read, so a request
    during a step restarts the job cleanly; the job's addresses and the prepared stream are guarded by
    one small lock; downloadStarted, downloadFinished and the progress values reach the message thread
    by posted tasks that hold a weak reference to this object. */
class FirmwareDataOTA : public juce::TimeSliceClient
{
public:
    using Signal = sigslot::signal_base<sigslot::detail::null_mutex>;

    /** The three manifest texts in fetch order (general, Dravel Quelt, Dravel Ambrin; empty when not
        fetched); online when the manifests may be used for products other than the consoles; the two
        channel flags. clock null: the system's. With startWorker false the worker thread is not
        started and the owner steps the job itself by calling useTimeSlice (tests). */
    FirmwareDataOTA (bool online, const juce::String& generalManifest, const juce::String& dravelQueltManifest,
                     const juce::String& dravelAmbrinManifest, bool beta, bool testing,
                     platform::clock::Clock* clock = nullptr, bool startWorker = true);

    /** Removes the job from the worker thread, stops the thread, then cancels a running transfer. */
    ~FirmwareDataOTA() override;

    LocalProperty<double> progress { 0.0 };   // fraction of the archive downloaded; set only when it differs
    Signal downloadStarted;      // posted when a job begins
    Signal downloadFinished;     // posted once when a job ends, with or without a prepared stream
    Signal downloadNotNeeded;    // emitted inside requestFirmware when nothing is downloaded

    //==============================================================================
    // The manifests' keys by product id.

    /** The products with a system image (the consoles): keys "os-…", manifests read even offline. */
    static bool hasOsImage (std::uint16_t productId) noexcept;
    /** The products whose newest firmware a manifest lists; the others only use their built-in image. */
    static bool hasUpdateManifest (std::uint16_t productId) noexcept;
    /** "os-version" or "update-version". */
    static juce::String getVersionKey (std::uint16_t productId);
    /** "os-URL" or "firmware-URL". */
    static juce::String getUrlKey (std::uint16_t productId);
    /** "os-md5" or "firmware-md5". */
    static juce::String getDigestKey (std::uint16_t productId);
    /** The product's key in the general manifest; empty for products it does not list by product. */
    static juce::String getProductManifestKey (std::uint16_t productId);
    /** The release channel's key of the product for the two channel flags. */
    static juce::String getChannelKey (std::uint16_t productId, bool testing, bool beta);
    /** Whether two products read the same manifest entry (the same product, normal and update-mode
        ids, a kit's two units, one console family), and so share a downloaded archive. */
    static bool readsSameFirmware (std::uint16_t a, std::uint16_t b);

    //==============================================================================
    /** The newest firmware known for the product: while online (always for the consoles) and where a
        manifest lists the product, the manifest's version on the product's channel, or the built-in
        image's version when that is newer (0.0.0 when the manifest is empty or not valid JSON);
        otherwise the built-in image's version. Answers from the values parsed at construction. */
    virtual FirmwareVersion getLatestVersion (std::uint16_t productId) const;

    /** Whether the product's built-in image is newer than its manifest's version, so that no archive
        is fetched for it. Known from construction for every product with a manifest. */
    bool usesBuiltInImage (std::uint16_t productId) const;

    /** Sets the digest and archive addresses of the product from its manifest; both are cleared first,
        and stay empty when its manifest is empty, invalid or has no entry for it. */
    void updateDownloadUrls (std::uint16_t productId);

    juce::String getDigestAddress() const { return digestAddress; }
    juce::String getArchiveAddress() const { return archiveAddress; }

    /** Starts a download job for the device's product (restarting one that runs), or emits
        downloadNotNeeded at once when nothing is to be fetched: offline (consoles aside), no manifest
        for the product, builtInOnly, or a newer built-in image. Either way a prepared stream left from
        an earlier job is dropped. No device: nothing. */
    void requestFirmware (const std::optional<HidDeviceInfo>& device, bool builtInOnly);

    /** The firmware for the device: the prepared stream when the product takes fetched firmware (none
        when no download for it has completed), else the product's built-in image. */
    std::unique_ptr<juce::InputStream> takeFirmwareStream (const std::optional<HidDeviceInfo>& device);

    /** The prepared stream, when it was fetched for this device's vendor and for its product or one
        that reads the same manifest entry; none otherwise (a stream for another device stays). */
    std::unique_ptr<juce::InputStream> takePreparedStream (const HidDeviceInfo& device);

    bool isOnline() const noexcept { return online; }

    /** The job's state: 0 idle, 1 fetch digest, 2 digest downloading, 3 fetch archive, 4 archive
        downloading, 5 verify, 6 failed, 7 done. Any thread. */
    int getJobState() const noexcept;

    /** One step of the job, on the worker thread (or the test that stands in for it); returns the
        wait before the next, always 500 ms. */
    int useTimeSlice() override;

    /** Whether the archive's MD5 digest, as 32 lower-case hexadecimal digits, equals the digest text
        with the white space around it removed and its letters lower-cased. Hashes the stream from its
        start and leaves it at the start again (false when it cannot be rewound). */
    static bool verifyArchiveDigest (const juce::String& digestText, juce::InputStream& archive);

    /** The product's private download folder, made or checked (see openPrivateCacheFolder); a default
        juce::File when it is not safe to use. */
    static juce::File getDownloadFolder (std::uint16_t productId);

    static constexpr int stepIntervalMs = 500;
    static constexpr std::uint32_t jobTimeLimitMs = 180000;
    static constexpr std::int64_t maxDigestBytes = 4096;
    static constexpr const char* digestFileName = "archive.md5";
    static constexpr const char* archiveFileName = "archive.tar.gz";

private:
    struct Manifest
    {
        juce::String text;
        bool valid = false;     // parsed within the nesting bound
        juce::var root;
    };

    /** One job as requestFirmware set it up; copied by each step under jobLock. */
    struct Request
    {
        std::uint32_t generation = 0;
        std::uint16_t vendorId = 0, productId = 0;
        juce::String digestAddress, archiveAddress;
        std::uint32_t requestedAt = 0;
    };

    struct PreparedStream
    {
        std::uint16_t vendorId = 0, productId = 0;
        std::unique_ptr<juce::InputStream> stream;
    };

    int runState (int state, const Request& current, std::unique_ptr<juce::InputStream>& verified);
    bool commit (std::uint64_t seen, int next, std::unique_ptr<juce::InputStream> verified);
    void finishJob (std::uint64_t seen, bool dropPrepared);
    void postProgress (double value);

    const Manifest& manifestOf (std::uint16_t productId) const;
    juce::var entryOf (std::uint16_t productId) const;
    std::optional<FirmwareVersion> manifestVersionOf (std::uint16_t productId) const;

    const bool online;
    Manifest general, dravelQuelt, dravelAmbrin;
    const bool beta, testing;
    platform::clock::Clock& clock;

    // Message thread: the addresses that updateDownloadUrls found last.
    juce::String digestAddress, archiveAddress;
    std::map<std::uint16_t, bool> usesBuiltIn;   // filled at construction

    // Generation (upper 32 bits) and state (lower 32 bits) of the job: written by requestFirmware and
    // by each step's compare-exchange.
    std::atomic<std::uint64_t> job { 0 };

    std::mutex jobLock;          // guards request and prepared; taken before the worker's list lock
    Request request;
    PreparedStream prepared;

    juce::TimeSliceThread worker { "Firmware File Downloader" };

    // Worker thread only (and the destructor once the worker has stopped).
    std::unique_ptr<FileDownloadTask> task;
    juce::URL archiveUrl;                 // the archive's address while its download runs
    std::uint32_t taskGeneration = 0;     // the job the members below belong to
    std::uint32_t lastActivity = 0;
    juce::File folder;
    double lastPostedProgress = -1.0;

    juce::WeakReference<FirmwareDataOTA> self;   // made on the message thread, copied by the worker

    JUCE_DECLARE_WEAK_REFERENCEABLE (FirmwareDataOTA)
    JUCE_DECLARE_NON_COPYABLE (FirmwareDataOTA)
};
