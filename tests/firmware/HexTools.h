#pragma once

// Helpers for the tests of the HEX images: a scratch folder, and the independent tools that write and
// read Intel HEX (srec_cat of srecord, and Python's intelhex under the system Python).

#include <support/ToolResult.h>

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace hextools
{
using Bytes = std::vector<std::uint8_t>;

/** A folder of its own for one test, removed afterwards. */
class ScratchFolder
{
public:
    ScratchFolder() : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("mixora-hex", "", false))
    {
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File write (const juce::String& name, const Bytes& bytes) const
    {
        const auto target = file (name);
        target.replaceWithData (bytes.data(), bytes.size());
        return target;
    }

private:
    juce::File folder;
};

inline Bytes randomBytes (std::size_t count, unsigned seed)
{
    std::mt19937 generator (seed);
    Bytes bytes (count);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t> (generator());
    return bytes;
}

inline Bytes readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

/** Runs srec_cat with the arguments; fails the test when it does not succeed. */
inline void srecCat (const juce::StringArray& arguments)
{
    juce::StringArray command { "srec_cat" };
    command.addArray (arguments);
    const auto result = testsupport::runTool (command);
    ASSERT_EQ (result.exitCode, 0) << result.output;
}

/** Runs a Python program under the system Python (which has intelhex) and gives what it printed. */
inline juce::String python (const juce::String& program, const juce::StringArray& arguments = {})
{
    juce::StringArray command { "/usr/bin/python3", "-c", program };
    command.addArray (arguments);
    const auto result = testsupport::runTool (command);
    EXPECT_EQ (result.exitCode, 0) << result.output;
    return result.output;
}

/** intelhex's IntelHex (file).segments(): the runs of addresses, end exclusive. */
inline std::vector<std::pair<std::uint64_t, std::uint64_t>> intelhexSegments (const juce::File& hex)
{
    const auto printed = python ("import sys, intelhex\n"
                                 "for start, end in intelhex.IntelHex(sys.argv[1]).segments(): print(start, end)\n",
                                 { hex.getFullPathName() });
    std::vector<std::pair<std::uint64_t, std::uint64_t>> segments;
    for (const auto& line : juce::StringArray::fromLines (printed.trim()))
    {
        const auto fields = juce::StringArray::fromTokens (line, " ", "");
        if (fields.size() == 2)
            segments.emplace_back (static_cast<std::uint64_t> (fields[0].getLargeIntValue()),
                                   static_cast<std::uint64_t> (fields[1].getLargeIntValue()));
    }
    return segments;
}

/** intelhex's tobinarray (start, end inclusive, pad): the image's bytes in that range, pad elsewhere. */
inline Bytes intelhexBinArray (const juce::File& hex, std::uint64_t start, std::uint64_t endInclusive, int pad)
{
    const auto out = hex.getSiblingFile (hex.getFileNameWithoutExtension() + "-range.bin");
    python ("import sys, intelhex\n"
            "h = intelhex.IntelHex(sys.argv[1])\n"
            "open(sys.argv[2], 'wb').write(h.tobinarray(start=int(sys.argv[3]), end=int(sys.argv[4]), pad=int(sys.argv[5])).tobytes())\n",
            { hex.getFullPathName(), out.getFullPathName(), juce::String (static_cast<juce::int64> (start)),
              juce::String (static_cast<juce::int64> (endInclusive)), juce::String (pad) });
    return readBytes (out);
}
} // namespace hextools
