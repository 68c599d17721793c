/*
 * Checks that validUtf8Text() returns text for well-formed UTF-8 without a NUL, the empty input
 * included, and nothing otherwise.
 */
#include <sync/ValidatedText.h>

#include <gtest/gtest.h>

#include <string>

TEST (ValidatedText, OnlyWellFormedUtf8WithoutNulBecomesText)
{
    const struct
    {
        const char* label;
        // A std::string with its own length, so that the bytes after an embedded NUL reach the
        // function too.
        std::string bytes;
        bool valid;
    } cases[] = {
        { "plain text", "abc", true },
        { "two-byte sequences", "gr\xc3\xbc\xc3\x9f", true },
        { "a four-byte sequence", "\xf0\x9f\x8e\xa4", true },
        { "empty", "", true },
        { "a lead byte at the end", "abc\xc3", false },
        { "a lead byte without its continuation", "\xe2\x82x", false },
        { "a lone continuation byte", "a\x80" "b", false },
        { "a NUL inside", std::string ("a\0b", 3), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto text = validUtf8Text (c.bytes.data(), c.bytes.size());
        // Fatal on a mismatch, because the optional is dereferenced below.
        ASSERT_EQ (text.has_value(), c.valid);
        if (c.valid)
        {
            EXPECT_EQ (text->toStdString(), c.bytes);
        }
    }
}
