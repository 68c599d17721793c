#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** The form in which a product's firmware arrives, whether fetched or built in, and the checks every
    updater runs on a firmware stream before its first write to a device (and the downloader before it
    prepares a stream). Each check reads the stream from the start, takes nothing on trust from its
    bytes (no size it claims is allocated), and leaves the stream at the start again; false when the
    stream cannot be read or rewound. Pure functions of the stream; any thread. */
enum class FirmwareFamily
{
    none,           // no firmware update exists for the device
    rawImage,       // the wired and OTA microphones: a flash image sent as it stands
    zipArchive,     // the wireless kits (also Nolvar and Quibrel): a ZIP of the units' images
    consoleImage    // the consoles: the gzip-compressed tar archive they install, copied unchanged
};

/** The largest raw flash image accepted: 4 MiB (the built-in images are at most 106,496 bytes). */
inline constexpr std::int64_t maxRawImageBytes = 4 * 1024 * 1024;
/** The largest ZIP archive accepted, and the most its entries may hold together, uncompressed: 64 MiB
    (the built-in archives are at most 3,001,926 bytes). */
inline constexpr std::int64_t maxZipArchiveBytes = 64 * 1024 * 1024;
/** The largest console system image accepted: 1 GiB. */
inline constexpr std::int64_t maxConsoleImageBytes = 1024 * 1024 * 1024;
/** The shortest raw image accepted: its vector table's first words and room for code. */
inline constexpr std::int64_t minRawImageBytes = 38;

/** The family of a device by its vendor and product id: the second vendor's product 61 takes a ZIP,
    the maker's product 61 (a wired device in update mode) a raw image. none for other vendors and for
    products without an updater. */
FirmwareFamily firmwareFamilyOf (std::uint16_t vendorId, std::uint16_t productId) noexcept;

/** The size bound of a family (0 for none). */
std::int64_t maxFirmwareBytes (FirmwareFamily family) noexcept;

/** A raw flash image: minRawImageBytes to maxRawImageBytes long (by the announced length and by what
    is read); its first two little-endian words, the initial stack and the reset address, neither 0
    nor 0xFFFFFFFF (an erased or empty image); and not an archive (no ZIP 50 4B 03 04 or gzip 1F 8B
    signature at its start). */
bool checkRawFirmwareImage (juce::InputStream& stream);

/** A ZIP archive: at most maxZipArchiveBytes; it opens as a ZIP with at least one entry; the entries'
    uncompressed sizes add up to at most maxZipArchiveBytes; and every entry is a plain relative path
    (no link, no absolute path, no ".." part), so that unpacking stays inside its folder. */
bool checkZipFirmwareArchive (juce::InputStream& stream);

/** A console system image: at most maxConsoleImageBytes and gzip-compressed (it begins 1F 8B). */
bool checkConsoleFirmwareImage (juce::InputStream& stream);

/** The check of family (false for none). */
bool checkFirmwareFamily (FirmwareFamily family, juce::InputStream& stream);
