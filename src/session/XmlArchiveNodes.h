#pragma once

#include <cereal/archives/xml.hpp>

#include <cstddef>
#include <string>
#include <utility>

/** Small helpers for the files written with cereal's XML archives (the session, pads and recording
    metadata files), used by their .cpp files only. Reading drives the input archive node by node, so
    that the tolerated gaps can be told from errors and a missing child never reaches cereal's reading
    past the last child of an element, which it does not check. */
namespace XmlArchiveNodes
{
/** The precision, indentation and attributes of every file of ours. */
inline cereal::XMLOutputArchive::Options outputOptions()
{
    return cereal::XMLOutputArchive::Options (17, true, false, true);
}

/** Writes body inside a child element: named, or value0, value1 ... when name is null. */
template <typename Body>
void writeNode (cereal::XMLOutputArchive& archive, const char* name, Body&& body)
{
    if (name != nullptr)
        archive.setNextName (name);
    archive.startNode();
    body();
    archive.finishNode();
}

/** Marks the element being written as a container of its own length ("size" "dynamic"). */
inline void writeDynamicSize (cereal::XMLOutputArchive& archive, std::size_t size)
{
    archive (cereal::make_size_tag (static_cast<cereal::size_type> (size)));
}

/** Thrown for input that is well-formed XML but lacks an element that must be there. */
struct MissingElement : cereal::Exception
{
    using cereal::Exception::Exception;
};

/** Reads body inside the named child (the next unread one when it has the name, else the first of
    that name); false, with the archive as before, when there is none. */
template <typename Body>
bool readOptionalNode (cereal::XMLInputArchive& archive, const char* name, Body&& body)
{
    archive.setNextName (name);
    try
    {
        archive.startNode();
    }
    catch (const cereal::Exception&)
    {
        // Not found: the archive pushed nothing; only the pending name is left to clear.
        archive.setNextName (nullptr);
        return false;
    }
    body();
    archive.finishNode();
    return true;
}

/** As readOptionalNode, with a missing child an error. */
template <typename Body>
void readNode (cereal::XMLInputArchive& archive, const char* name, Body&& body)
{
    if (! readOptionalNode (archive, name, std::forward<Body> (body)))
        throw MissingElement (std::string ("missing element ") + name);
}

/** Reads body inside the next unread child, whatever its name; false when none is left. */
template <typename Body>
bool readNextNode (cereal::XMLInputArchive& archive, Body&& body)
{
    if (archive.getNodeName() == nullptr)
        return false;
    archive.startNode();
    body();
    archive.finishNode();
    return true;
}

/** Reads a named value; false, with value untouched, when the element is missing. A text that does
    not parse as the value's type throws. */
template <typename T>
bool readOptional (cereal::XMLInputArchive& archive, const char* name, T& value)
{
    return readOptionalNode (archive, name, [&] { archive.loadValue (value); });
}

template <typename T>
void read (cereal::XMLInputArchive& archive, const char* name, T& value)
{
    readNode (archive, name, [&] { archive.loadValue (value); });
}
} // namespace XmlArchiveNodes

namespace XmlArchiveNodes
{
/** Writes a named value. */
template <typename T>
void write (cereal::XMLOutputArchive& archive, const char* name, const T& value)
{
    archive (cereal::make_nvp (name, value));
}
} // namespace XmlArchiveNodes
