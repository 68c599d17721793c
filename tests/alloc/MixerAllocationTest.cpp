// Counts operator new while the mixer renders 1000 whole blocks (some 17 ms each under the sanitizers) through a device map, with every voice
// effect of the two microphones on, the censor sounding, a fade running and the ducker engaged.
#include "AllocationCounter.h"

#include "../engine/MixerFixture.h"

#include <gtest/gtest.h>

using namespace mixer_test;

TEST (MixerAllocation, RenderAllocatesNothing)
{
    MixerFixture rig;
    for (int slot : { 0, 1 })
    {
        auto& fx = rig.effectsPads.getSlot (slot);
        fx.echo.enabled = true;
        fx.reverb.enabled = true;
        fx.pitchShift.enabled = true;
        fx.distortion.enabled = true;
        fx.voiceDisguise.enabled = true;
        fx.robot.enabled = true;
    }
    const auto engage = [&rig] (int index, SmartPad::MixerActionType action)
    {
        auto& pad = rig.pads.getPad (index);
        pad.mode = SmartPad::ModeType::mixerAction;
        pad.mixerAction = action;
        pad.fadeOutSeconds = 1.0f;
        pad.active = true;
    };
    engage (0, SmartPad::MixerActionType::censor);
    engage (1, SmartPad::MixerActionType::fadeInOut);
    engage (2, SmartPad::MixerActionType::ducking);
    rig.mixer->getStreamMix().getStrip (MixerChannelTypeMixora::music)->listen = true;
    rig.mixer->playbackMode = true;
    rig.renderBlocks (20);   // the effects' first blocks prepare outside the count

    long counted = 0;
    rig.beforeRender = [&] { counted -= allocationcounter::onThisThread(); };
    for (int b = 0; b < 1000; ++b)
    {
        rig.renderBlock();
        counted += allocationcounter::onThisThread();
        if (b % 100 == 0)
            rig.mixer->headphone1Mute = ! rig.mixer->headphone1Mute.get();   // message-thread work, counted out
    }
    EXPECT_EQ (counted, 0);
    EXPECT_EQ (rig.mixer->fadeEnvelope.getSample (0, rig.block - 1), 0.0f);
}
