#pragma once

#include "CRiffFile.h"

/** A WAVE file (RIFF, RF64 or BW64) whose header is read on construction: its RIFF and data sizes and
    its "fmt " chunk. The metadata writers use it to check a file and learn its sample rate before they
    amend it. A step that fails leaves its fields at zero. */
class CWaveFile : public CRiffFile
{
public:
    explicit CWaveFile (const juce::String& path);
    ~CWaveFile() override;

    bool hasSize() const noexcept { return riffSize != 0; }
    std::uint64_t getRiffSize() const noexcept { return riffSize; }
    /** The "fmt " chunk's format tag; for an extensible format the sub-format's first 16 bits. */
    std::uint16_t getFormatTag() const noexcept { return formatTag; }
    /** The "fmt " chunk's bytes, or nullptr without one. */
    const std::uint8_t* getFormatBlock() const noexcept { return formatBlock.empty() ? nullptr : formatBlock.data(); }
    std::size_t getFormatBlockSize() const noexcept { return formatBlock.size(); }
    std::uint32_t getSampleRate() const noexcept;

    /** Far above any real "fmt " chunk; a larger one is not read. */
    static constexpr std::uint64_t maxFormatBlockSize = 4096;

private:
    std::uint64_t riffSize = 0;
    std::uint16_t formatTag = 0;
    std::vector<std::uint8_t> formatBlock;
};
