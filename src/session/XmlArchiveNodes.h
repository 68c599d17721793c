#pragma once

#include <sync/StrictUtf8.h>

#include <cereal/archives/xml.hpp>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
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

/** Thrown for an element whose text is no value of its type. */
struct BadValue : cereal::Exception
{
    using cereal::Exception::Exception;
};

/** An integer written whole: an optional sign, decimal digits and nothing else, within the range of T.
    The archive's own reading stops at the first character that is not a digit ("7abc" reads 7), takes
    "-1" as the largest unsigned value and cuts unsigned values to their width. */
template <typename T>
T parseWholeInteger (const std::string& text)
{
    static_assert (std::is_integral_v<T> && ! std::is_same_v<T, bool>);

    const char* begin = text.data();
    const char* const end = begin + text.size();
    const bool negative = begin != end && *begin == '-';
    if (begin != end && (*begin == '-' || *begin == '+'))
        ++begin;

    std::uint64_t magnitude = 0;
    const auto [stop, error] = std::from_chars (begin, end, magnitude);
    if (begin == end || *begin < '0' || *begin > '9' || error != std::errc() || stop != end)
        throw BadValue ("\"" + text + "\" is not a whole number");

    using Limits = std::numeric_limits<T>;
    if (negative)
    {
        // The magnitude of the lowest value of a signed T is one more than its highest.
        const auto lowest = Limits::is_signed ? (std::uint64_t) Limits::max() + 1 : 0;
        if (magnitude > lowest)
            throw BadValue ("\"" + text + "\" is out of range");
        return magnitude == 0 ? T {} : (T) (-(std::int64_t) (magnitude - 1) - 1);
    }

    if (magnitude > (std::uint64_t) Limits::max())
        throw BadValue ("\"" + text + "\" is out of range");
    return (T) magnitude;
}

/** The element's text into value: integers whole and in range, texts in strict UTF-8 (any other
    sequence would overrun the strings made from it), the rest as the archive reads them. */
template <typename T>
void loadChecked (cereal::XMLInputArchive& archive, T& value)
{
    if constexpr (std::is_same_v<T, std::string>)
    {
        archive.loadValue (value);
        if (! StrictUtf8::isValid (value.data(), value.size()))
            throw BadValue ("a text that is not UTF-8");
    }
    else if constexpr (std::is_integral_v<T> && ! std::is_same_v<T, bool>)
    {
        std::string text;
        archive.loadValue (text);
        value = parseWholeInteger<T> (text);
    }
    else
    {
        archive.loadValue (value);
    }
}

/** Reads a named value; false, with value untouched, when the element is missing. A text that does
    not parse as the value's type throws. */
template <typename T>
bool readOptional (cereal::XMLInputArchive& archive, const char* name, T& value)
{
    return readOptionalNode (archive, name, [&] { loadChecked (archive, value); });
}

template <typename T>
void read (cereal::XMLInputArchive& archive, const char* name, T& value)
{
    readNode (archive, name, [&] { loadChecked (archive, value); });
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
