// The input gain and input meter panels on the rig's real session (a virtual channel's range of -24 to
// 0 dB), and the pictures of the channel types.
#include "UiImages.h"
#include "ViewRig.h"

#include <ui/main/InputLevelPanel.h>
#include <ui/main/InputMeterPanel.h>
#include <ui/main/SourceTypeIcon.h>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
using uitest::pixel;
using Type = MixerChannelTypeMixora;

struct LevelPanelProbe : InputLevelPanel
{
    using InputLevelPanel::InputLevelPanel;
    using InputLevelPanel::downButton;
    using InputLevelPanel::upButton;
    using InputLevelPanel::valueLabel;
};

class InputPanelsTest : public testing::Test
{
protected:
    MixoraSession::Channel& music() { return rig.addVirtualChannel (Type::music); }

    std::unique_ptr<LevelPanelProbe> makeLevelPanel()
    {
        auto panel = std::make_unique<LevelPanelProbe> (music(), juce::Colour (0xff262626), juce::Colour (0xff3f4245));
        panel->setSize (110, 70);
        panel->active.set (true);
        return panel;
    }

    uitest::ViewRig rig;
};
} // namespace

TEST_F (InputPanelsTest, GainStepsWholeDecibelsWithinTheRangeAndShowsTheLevel)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* label;
        float level;
        bool offset;
        const char* shown;
        bool upEnabled, downEnabled;
        int step;       // +1 the raise button, -1 the lower one, 0 none
        float stored;
    } cases[] = {
        { "the bottom of the range", -24.0f, false, "-24", true, false, 0, -24.0f },
        { "down from the bottom stays", -24.0f, false, "-24", true, false, -1, -24.0f },
        { "the top of the range", 0.0f, false, "0", false, true, 1, 0.0f },
        { "a whole level steps up", -12.0f, false, "-12", true, true, 1, -11.0f },
        { "a step keeps the fraction", -12.5f, false, "-12", true, true, 1, -11.5f },
        { "a step down stops at the bottom", -23.5f, false, "-23", true, true, -1, -24.0f },
        { "offset display, truncated first", -12.7f, true, "10", true, true, 0, -12.7f },
        { "no number shows none, a step gives the minimum", nan, false, "", true, true, 1, -24.0f },
        { "minus infinity as well", -inf, false, "", true, true, -1, -24.0f },
    };

    auto panel = makeLevelPanel();
    auto& channel = music();
    ASSERT_EQ (channel.inputLevelMinDB, -24.0f);
    ASSERT_EQ (channel.inputLevelMaxDB, 0.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        panel->offsetDisplay.set (c.offset);
        channel.inputLevelDB.set (c.level);
        EXPECT_EQ (panel->valueLabel.getText(), c.shown);
        EXPECT_EQ (panel->upButton.isEnabled(), c.upEnabled);
        EXPECT_EQ (panel->downButton.isEnabled(), c.downEnabled);

        if (c.step != 0)
            panel->buttonClicked (c.step > 0 ? static_cast<juce::Button*> (&panel->upButton) : &panel->downButton);
        EXPECT_EQ (channel.inputLevelDB.get(), c.stored);
    }

    // Only the two enablement writes raise the updating flag.
    std::vector<bool> seen;
    sigslot::scoped_connection watch = panel->updating.changed.connect ([&] (bool u) { seen.push_back (u); });
    channel.inputLevelDB.set (-6.0f);
    EXPECT_EQ (seen, (std::vector<bool> { true, false }));

    // An inactive panel keeps what it showed; a disabled one offers no step.
    panel->active.set (false);
    channel.inputLevelDB.set (-20.0f);
    EXPECT_EQ (panel->valueLabel.getText(), "-6");
    panel->setEnabled (false);
    EXPECT_FALSE (panel->upButton.isEnabled());
    EXPECT_FALSE (panel->downButton.isEnabled());
    EXPECT_FALSE (panel->valueLabel.isEnabled());
    panel->setEnabled (true);
    EXPECT_TRUE (panel->upButton.isEnabled());
    EXPECT_TRUE (panel->valueLabel.isEnabled());
}

// Held down, the raise button steps at the button's repeat timings and stops at the top of the range.
TEST_F (InputPanelsTest, AHeldRaiseButtonRepeatsAndStopsAtTheTop)
{
    auto panel = makeLevelPanel();
    auto& channel = music();
    channel.inputLevelDB.set (-4.0f);

    std::vector<juce::uint32> steps;
    sigslot::scoped_connection watch = channel.inputLevelDB.changed.connect ([&] (float) { steps.push_back (juce::Time::getMillisecondCounter()); });
    const auto pressed = juce::Time::getMillisecondCounter();
    auto& up = panel->upButton;
    up.mouseDown (uitest::mouseEventAt (up, { 10.0f, 10.0f }));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return channel.inputLevelDB.get() == 0.0f; }, 10000));
    testsupport::runMessageLoopFor (600);   // further repeats find the button disabled
    up.mouseUp (uitest::mouseEventAt (up, { 10.0f, 10.0f }));
    testsupport::runMessageLoopFor (50);

    ASSERT_EQ (steps.size(), 4u) << "-3, -2, -1, 0 and nothing past the top";
    EXPECT_EQ (channel.inputLevelDB.get(), 0.0f);
    EXPECT_FALSE (up.isEnabled());
    // The first step waits for the hold delay, whose start JUCE's timer thread may count from its
    // last wake-up; the running repeat timer then steps every 140 ms (not yet the fast 60 ms). Each
    // click reaches the panel through the message queue, so single intervals jitter: the three
    // intervals together are checked, with room for a late first click.
    EXPECT_GT (steps[0], pressed);
    EXPECT_GE (steps.back() - steps.front(), 3u * 140u - 60u);
}

TEST_F (InputPanelsTest, GainLayoutAndStepButtonColours)
{
    auto panel = makeLevelPanel();
    music().inputLevelDB.set (-12.0f);
    EXPECT_EQ (panel->downButton.getBounds(), juce::Rectangle<int> (0, 25, 20, 20));
    EXPECT_EQ (panel->upButton.getBounds(), juce::Rectangle<int> (90, 25, 20, 20));
    EXPECT_EQ (panel->valueLabel.getBounds(), juce::Rectangle<int> (27, 20, 56, 30));

    const auto image = uitest::paintComponent (*panel);
    EXPECT_EQ (pixel (image, 5, 5), 0xff262626u) << "the background";
    EXPECT_EQ (pixel (image, 30, 35), 0xff000000u) << "the value's black field";
    EXPECT_EQ (pixel (image, 2, 27), 0xff3f4245u) << "the lower button's shape";
    EXPECT_EQ (pixel (image, 107, 42), 0xff3f4245u) << "the raise button's shape";

    // Pressed, the shape takes the button colour with each byte times 0.8333333, truncated (a toggled
    // step button shows that shade; 0x3f, 0x42, 0x45 become 0x34, 0x37, 0x39).
    panel->upButton.setToggleState (true, juce::dontSendNotification);
    const auto on = uitest::paintComponent (*panel);
    EXPECT_EQ (pixel (on, 107, 42), 0xff343739u);
}

// The legend under the meter, at the strips' panel size.
TEST_F (InputPanelsTest, MeterLegendBands)
{
    auto& channel = music();
    InputMeterPanel panel (channel, MeterLevels (rig.getMixer().getInputMeters (Type::music)), juce::Colour (0xff262626));
    panel.setSize (110, 15);
    EXPECT_EQ (panel.meter.getBounds(), juce::Rectangle<int> (0, 0, 110, 6));
    const auto image = uitest::paintComponent (panel);

    const struct
    {
        const char* label;
        int x, y;
        juce::uint32 colour;
    } samples[] = {
        { "grey, first column", 1, 10, 0xff3a3a3a },
        { "grey, last column", 54, 11, 0xff3a3a3a },
        { "grey is thin", 30, 12, 0xff262626 },
        { "the gap", 56, 10, 0xff262626 },
        { "the first green tick", 57, 14, 0xffbdff00 },
        { "the first tick's second column", 58, 10, 0xffbdff00 },
        { "the green line", 70, 11, 0xffbdff00 },
        { "the green line is thin", 70, 12, 0xff262626 },
        { "the second tick", 89, 13, 0xffbdff00 },
        { "after the second tick", 91, 10, 0xff262626 },
        { "the red band", 93, 10, 0xffcd2323 },
        { "the red band's end", 108, 11, 0xffcd2323 },
        { "the red band is thin", 100, 12, 0xff262626 },
        { "above the legend", 50, 8, 0xff262626 },
    };
    for (const auto& sample : samples)
    {
        SCOPED_TRACE (sample.label);
        EXPECT_EQ (pixel (image, sample.x, sample.y), sample.colour);
    }
    // 88.6 to 90.6: the tick's first column is covered four tenths.
    EXPECT_NE (pixel (image, 88, 13), 0xff262626u);
    EXPECT_NE (pixel (image, 88, 13), 0xffbdff00u);

    // Active, the meter follows the channel's stereo flag.
    channel.stereo.set (false);
    EXPECT_FALSE (panel.meter.stereo.get()) << "inactive: not followed";
    channel.stereo.set (true);
    panel.active.set (true);
    EXPECT_TRUE (panel.meter.stereo.get());
    channel.stereo.set (false);
    EXPECT_FALSE (panel.meter.stereo.get());
    panel.active.set (false);
    channel.stereo.set (true);
    EXPECT_FALSE (panel.meter.stereo.get());
}

TEST (SourceTypeIcon, EachTypesPictureHasItsViewBox)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const struct
    {
        int type;
        juce::Rectangle<float> box;
    } cases[] = {
        { 0, { 0, 0, 10, 14 } },  { 1, { 0, 0, 10, 14 } },  { 2, { 0, 0, 10, 14 } },  { 3, { 0, 0, 10, 14 } },
        { 7, { 0, 0, 22, 22 } },  { 8, { 0, 0, 24, 21 } },  { 9, { 0, 0, 17, 22 } },  { 10, { 0, 0, 25, 17 } },
        { 11, { 0, 0, 61, 61 } }, { 12, { 0, 0, 17, 20 } }, { 16, { 0, 0, 49, 46 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        auto icon = getSourceTypeIcon (c.type);
        ASSERT_NE (icon, nullptr);
        EXPECT_EQ (icon->getDrawableBounds(), c.box);
        // Drawn white: the microphone and sounds artwork is recoloured, the others are drawn so.
        const auto image = icon->createCopy();
        juce::Image drawn (juce::Image::ARGB, 64, 64, true);
        {
            juce::Graphics g (drawn);
            image->drawWithin (g, { 0.0f, 0.0f, 64.0f, 64.0f }, juce::RectanglePlacement::centred, 1.0f);
        }
        bool white = false, black = false;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const auto p = pixel (drawn, x, y);
                white = white || p == 0xffffffffu;
                black = black || p == 0xff000000u;
            }
        EXPECT_TRUE (white);
        EXPECT_FALSE (black);
    }
    for (int type : { 4, 5, 6, 13, 14, 15, 17, -1 })
        EXPECT_EQ (getSourceTypeIcon (type), nullptr) << type;
}
