/*
 * Checks the text of the udev rule file that gives the logged-in user access to the maker's
 * devices; no rule is loaded.
 */
#include <BuildSettings.h>

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

TEST (UdevRule, GrantsTheSeatUserTheMakersHidrawNodes)
{
    const juce::File rule (MIXORA_UDEV_RULE);
    ASSERT_TRUE (rule.existsAsFile());

    // uaccess tags are acted on by 73-seat-late.rules: the rule must come before it.
    EXPECT_LT (rule.getFileName().compare ("73-seat-late.rules"), 0);

    // The id is padded to four digits, as sysfs writes it: 0x38 would become "0038", and "38"
    // would never match.
    const auto expected = juce::String ("SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"")
                          + juce::String::toHexString ((int) BuildSettings::makerVendorId).paddedLeft ('0', 4)
                          + "\", TAG+=\"uaccess\"";
    const auto lines = juce::StringArray::fromLines (rule.loadFileAsString());
    EXPECT_TRUE (lines.contains (expected)) << rule.loadFileAsString();

    // Keeps any further rule to hidraw nodes matched by vendor.
    for (const auto& line : lines)
    {
        if (line.isNotEmpty() && ! line.startsWith ("#"))
        {
            EXPECT_TRUE (line.startsWith ("SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"")) << line;
        }
    }
}
