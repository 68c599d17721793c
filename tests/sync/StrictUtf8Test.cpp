#include <sync/StrictUtf8.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

struct Case
{
    const char* label;
    Bytes text;
    bool valid;
};

// Only the shortest form of a scalar value passes: the framework's own check admits overlong forms and
// surrogates, whose copies overrun the buffers the framework sizes for them.
const Case cases[] {
    { "ascii", { 'p', 'a', 'd' }, true },
    { "two bytes", { 0xC3, 0xA9 }, true },
    { "three bytes", { 0xE2, 0x82, 0xAC }, true },
    { "four bytes", { 0xF0, 0x9F, 0x8E, 0xB5 }, true },
    { "last scalar value", { 0xF4, 0x8F, 0xBF, 0xBF }, true },
    { "a zero ends the text", { 'a', 0x00, 0xFF }, true },
    { "overlong slash in two", { 0xC0, 0xAF }, false },
    { "overlong slash in three", { 0xE0, 0x80, 0xAF }, false },
    { "overlong in four", { 0xF0, 0x8D, 0x8D, 0x8D }, false },
    { "surrogate", { 0xED, 0xA0, 0x80 }, false },
    { "above the last scalar value", { 0xF4, 0x90, 0x80, 0x80 }, false },
    { "five-byte lead", { 0xF8, 0x88, 0x80, 0x80, 0x80 }, false },
    { "lone continuation", { 0x80 }, false },
    { "truncated", { 0xE2, 0x82 }, false },
    { "continuation missing", { 0xE2, 0x41, 0x41 }, false },
};
} // namespace

TEST (StrictUtf8, OnlyShortestFormsOfScalarValuesPass)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (StrictUtf8::isValid (c.text.data(), c.text.size()), c.valid);
    }
}

// What passes becomes a string that holds the same bytes up to the first zero; what fails becomes none.
TEST (StrictUtf8, TextBecomesAStringOnlyWhenItPasses)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto* bytes = reinterpret_cast<const char*> (c.text.data());
        const auto text = StrictUtf8::toString (bytes, c.text.size());
        ASSERT_EQ (text.has_value(), c.valid);
        if (! c.valid)
            continue;

        const std::string upToZero (bytes, strnlen (bytes, c.text.size()));
        EXPECT_EQ (text->toStdString(), upToZero);
        EXPECT_EQ ((size_t) text->getNumBytesAsUTF8(), upToZero.size());
    }

    EXPECT_EQ (StrictUtf8::toString (nullptr, 0), juce::String());
    EXPECT_EQ (StrictUtf8::toString ("", 0), juce::String());
}

