// The view rig builds the world the application gives its views: the look-and-feel and the English
// table installed, the engine headless with the virtual endpoints, and blocks that reach the mixer.
#include "UiImages.h"
#include "ViewRig.h"

#include <support/PrivateXServer.h>

#include <gtest/gtest.h>

#include <cmath>

// The window test moves the pointer and captures the screen: on a display of its own.
MIXORA_OWN_X_SERVER ("ViewRig.TestWindowCarriesMouseEventsThroughItsPeerAndCapturesTheScreen");

namespace
{
// Gives 0 for n = 0; for a positive n the pointer must not be null, which lastOutput returns for
// an id without an output.
double peakOf (const float* samples, int n)
{
    double peak = 0.0;
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, (double) std::abs (samples[i]));
    return peak;
}
} // namespace

TEST (ViewRig, InstallsTheLookAndTheTableAndBuildsTheEngineHeadless)
{
    uitest::ViewRig rig;

    // Addresses are compared, so an equal but separate look installed as the default would not
    // pass.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &rig.getLookAndFeel());
    EXPECT_EQ (juce::translate ("TOOLTIP_MUTE"), "Mute");
    EXPECT_TRUE (rig.getEngine().ready.get());
    EXPECT_FALSE (rig.getEngine().getAggregateDevice().isThreadRunning()) << "the test renders";
    ASSERT_NE (rig.getVirtualDriver(), nullptr);
    EXPECT_TRUE (rig.getEngine().getAggregateDevice().hasVirtualEndpoints());
    EXPECT_TRUE (rig.getHome().getHome().getChildFile ("Documents/Talmir Cohera").isDirectory());
}

TEST (ViewRig, WithoutTheDriverTheVirtualIdsStayUnmapped)
{
    uitest::ViewRig::Options options;
    options.virtualDriver = false;
    bool prepared = false;
    // The flag starts false, so the later check proves both that the hook ran and that no card
    // existed when it did.
    options.prepare = [&] (uitest::ViewRig& r) { prepared = r.getCards().endpoints.empty(); };
    uitest::ViewRig rig (options);

    EXPECT_TRUE (prepared);
    EXPECT_EQ (rig.getVirtualDriver(), nullptr);
    EXPECT_FALSE (rig.getEngine().getAggregateDevice().hasVirtualEndpoints());
    rig.renderBlocks (2);   // nothing mapped: the render still runs
    EXPECT_EQ (rig.lastOutput (13, 0), nullptr);
}

TEST (ViewRig, ARenderedToneOnTheMusicInputReachesTheStreamOutput)
{
    uitest::ViewRig rig;
    auto& music = rig.addVirtualChannel (MixerChannelTypeMixora::music);
    EXPECT_EQ (music.uid.get(), MixoraSession::virtualUid (9));
    // Comparing addresses shows that the second call hands back the same channel instead of adding
    // a duplicate.
    EXPECT_EQ (&rig.addVirtualChannel (MixerChannelTypeMixora::music), &music) << "added once";
    // The tone is fed by map id, so without an entry for 9 it would never enter the mixer and the
    // level checks below would mean nothing.
    ASSERT_EQ (rig.getEngine().getAggregateDevice().getIOMap().count (9), 1u);

    rig.renderBlocks (4);
    ASSERT_NE (rig.lastOutput (13, 0), nullptr);
    EXPECT_EQ (peakOf (rig.lastOutput (13, 0), rig.getBlockSize()), 0.0) << "silence by default";

    // The stream carries the tone at the channel's input level (a virtual channel starts at -12 dB).
    rig.signal = uitest::ViewRig::tone (9, 1000.0, 0.5f);
    // lastOutput holds only the final block, so the peak below is measured on the last of these
    // 20.
    rig.renderBlocks (20);
    // At -12 dB the factor is 10^(-0.6), about 0.251, so the 0.5 tone should peak near 0.126, give
    // or take 0.013.
    const auto expected = 0.5 * std::pow (10.0, music.inputLevelDB.get() / 20.0);
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR (peakOf (rig.lastOutput (13, c), rig.getBlockSize()), expected, 0.1 * expected) << c;
    // The threshold lies well under both the fed 0.5 and the expected 0.126: this shows that the
    // meter sees the signal, not its exact level.
    EXPECT_GT (rig.getMixer().getInputMeters (MixerChannelTypeMixora::music)->at (0).fastPeak.load(), 0.05f);
}

TEST (ViewRig, TestWindowCarriesMouseEventsThroughItsPeerAndCapturesTheScreen)
{
    if (! uitest::hasDisplay())
        GTEST_SKIP() << "needs an X display";

    uitest::ViewRig rig;

    // Events are stored as texts in the target's own coordinates, so a failed comparison prints
    // where the click landed.
    struct Target : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff3d8ae4)); }
        void mouseDown (const juce::MouseEvent& e) override { downs.add (e.getPosition().toString() + (e.mods.isCtrlDown() ? " ctrl" : "")); }
        void mouseDrag (const juce::MouseEvent& e) override { drags.add (e.getPosition().toString()); }
        void mouseUp (const juce::MouseEvent&) override { ++ups; }
        juce::StringArray downs, drags;
        int ups = 0;
    } target;

    // Declared after target and before window, so the window goes first, then the holder, then the
    // target it shows.
    juce::Component holder;
    holder.setSize (200, 120);
    target.setBounds (50, 20, 100, 80);
    holder.addAndMakeVisible (target);

    uitest::ViewRig::TestWindow window (holder);
    ASSERT_TRUE (window.waitUntilShown());

    // Target sits at (50, 20) in the holder, so its (10, 10) is the window's (60, 30).
    window.sendMouseDown (target, { 10.0f, 10.0f }, juce::ModifierKeys::ctrlModifier);
    window.sendMouseDrag (target, { 10.0f, 40.0f });
    window.sendMouseUp (target, { 10.0f, 40.0f });
    EXPECT_EQ (target.downs, juce::StringArray ("10, 10 ctrl"));
    EXPECT_EQ (target.drags, juce::StringArray ("10, 40"));
    EXPECT_EQ (target.ups, 1);

    const auto screen = window.captureScreen ("ViewRig-Window");
    ASSERT_TRUE (screen.isValid());
    EXPECT_EQ (screen.getWidth(), 200);
    // The picture's centre lies inside the target, which covers x 50 to 149 and y 20 to 99.
    EXPECT_EQ (uitest::pixel (screen, 100, 60), 0xff3d8ae4u);
}
