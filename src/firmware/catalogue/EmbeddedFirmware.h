#pragma once

#include "FirmwareVersion.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

// The firmware images built into the program, so that a device can be updated without the update
// service and a manifest never replaces newer firmware the program already carries. The images are a
// build input (the MIXORA_FIRMWARE_IMAGES folder; see the README): the program itself ships none, and
// a build without them reports no image and version 0.0.0 for every product. Each image is one file
// of a binary-data target, found by its file name:
//
//   product ids          image (alternate)                 product ids     image
//   35                   ubrix.bin (same)                   95, 97          penrik3.zip
//   21, 22               lornic-mini.bin (same)             105, 106, 125   nolvar.zip
//   8, 9                 wendro.bin (wendro-alternate.bin)  129             nolvar-camkit.zip
//   28, 29               sobrin.bin (same)                  110, 112        fennor2.zip
//   26, 27               quarn.bin (quarn-alternate.bin)    99              quibrel.zip
//   41, 42               penrik2_5.zip                      61              skarvo.zip
//   68, 70               betrin.zip                         30, 31, 45, 46  penrik2.zip
//   86, 88               kestal.zip                         51, 52          pettar.bin (same)
//   90, 91               kestal-charge-case.bin             53, 54          lornic-plus.bin (same)
//   122, 123             penrik-charge-case.bin             58, 59          nimsel.bin (same)
//   62, 63               hadrel.bin (same)                  74, 75          zelbin-usb.bin (same)
//   76, 77, 84           ombril.bin (same)
//
// "(same)": the alternate request gives the same bytes; no alternate named: it gives none. Further
// images, used by the updaters directly: quarn-second.bin, penrik2-bridge.zip, receiver-ram-loader.bin,
// receiver-start-stub.bin. The file "versions.txt" gives each product image's version, one line each:
// "<file name> <major>.<minor>.<patch>".
//
// Every stream returned reads the built-in block in place (no copy), starts at 0 and is the caller's.
// Any thread, once start-up has chosen the image set.

/** The tables of one binary-data target made by juce_add_binary_data (its namespace's
    namedResourceList, originalFilenames, namedResourceListSize and getNamedResource). */
struct EmbeddedFirmwareImageSet
{
    const char* const* resourceNames = nullptr;
    const char* const* originalFilenames = nullptr;
    int numResources = 0;
    const char* (*getNamedResource) (const char* resourceName, int& size) = nullptr;
};

/** Makes images the set every lookup below reads (and reads its versions). Start-up, on the message
    thread, before any lookup; tests choose their fixture set the same way. */
void useEmbeddedFirmwareImages (const EmbeddedFirmwareImageSet& images);

/** The product's built-in image, or with alternate its alternate image; none where the product has
    no such image. */
std::unique_ptr<juce::InputStream> getEmbeddedFirmwareImage (std::uint16_t productId, bool alternate);

/** The version of the product's built-in image; 0.0.0 when it has none. */
FirmwareVersion getEmbeddedFirmwareVersion (std::uint16_t productId);

/** The second raw image of products 26 and 27, for the wired updater's second part. */
std::unique_ptr<juce::InputStream> getEmbeddedQuarnSecondImage();

/** The bridge archive (ZIP) of the Penrik 2 kits. */
std::unique_ptr<juce::InputStream> getEmbeddedPenrik2BridgeArchive();

/** The RAM loader of the wireless receivers (a raw image that runs from RAM). */
std::unique_ptr<juce::InputStream> getEmbeddedReceiverRamLoader();

/** The start stub of the wireless receivers (a raw image that runs from RAM). */
std::unique_ptr<juce::InputStream> getEmbeddedReceiverStartStub();
