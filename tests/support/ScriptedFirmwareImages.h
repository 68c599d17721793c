#pragma once

#include <firmware/catalogue/EmbeddedFirmware.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport
{
/** Built-in firmware images that a test makes itself: while the scope lives, every built-in image
    lookup reads these bytes, under the file names src/firmware/catalogue/EmbeddedFirmware.h lists
    (with "versions.txt" for their versions); none afterwards. One scope at a time. Header-only: its
    users link the firmware catalogue. */
class ScriptedFirmwareImages
{
public:
    using Bytes = std::vector<std::uint8_t>;

    explicit ScriptedFirmwareImages (std::map<std::string, Bytes> imagesByFileName) : images (std::move (imagesByFileName))
    {
        for (const auto& entry : images)
            names.push_back (entry.first.c_str());
        active() = this;
        useEmbeddedFirmwareImages ({ names.data(), names.data(), static_cast<int> (names.size()), &namedResource });
    }

    ~ScriptedFirmwareImages()
    {
        useEmbeddedFirmwareImages ({});
        active() = nullptr;
    }

    ScriptedFirmwareImages (const ScriptedFirmwareImages&) = delete;
    ScriptedFirmwareImages& operator= (const ScriptedFirmwareImages&) = delete;

    /** The bytes a stream gives, from its start. */
    static Bytes bytesOf (juce::InputStream& stream)
    {
        juce::MemoryBlock block;
        stream.setPosition (0);
        stream.readIntoMemoryBlock (block);
        const auto* data = static_cast<const std::uint8_t*> (block.getData());
        return Bytes (data, data + block.getSize());
    }

private:
    static ScriptedFirmwareImages*& active()
    {
        static ScriptedFirmwareImages* scope = nullptr;
        return scope;
    }

    static const char* namedResource (const char* name, int& size)
    {
        size = 0;
        if (active() == nullptr)
            return nullptr;
        const auto found = active()->images.find (name);
        if (found == active()->images.end())
            return nullptr;
        size = static_cast<int> (found->second.size());
        return reinterpret_cast<const char*> (found->second.data());
    }

    std::map<std::string, Bytes> images;
    std::vector<const char*> names;
};
} // namespace testsupport
