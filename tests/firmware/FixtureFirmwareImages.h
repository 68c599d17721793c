#pragma once

// The test builds' built-in firmware images (made from fixtures/built-in-images.txt), for the tests of
// this folder.

#include <firmware/catalogue/EmbeddedFirmware.h>

#include <FixtureFirmwareImages.h>

namespace testsupport
{
inline EmbeddedFirmwareImageSet fixtureFirmwareImages()
{
    return { FixtureFirmwareImages::namedResourceList, FixtureFirmwareImages::originalFilenames,
             FixtureFirmwareImages::namedResourceListSize, &FixtureFirmwareImages::getNamedResource };
}

/** The fixture images serve every lookup while it lives; none afterwards. */
struct FixtureFirmwareImagesScope
{
    FixtureFirmwareImagesScope() { useEmbeddedFirmwareImages (fixtureFirmwareImages()); }
    ~FixtureFirmwareImagesScope() { useEmbeddedFirmwareImages ({}); }

    FixtureFirmwareImagesScope (const FixtureFirmwareImagesScope&) = delete;
    FixtureFirmwareImagesScope& operator= (const FixtureFirmwareImagesScope&) = delete;
};
} // namespace testsupport
