/*
 * Builds fixed sample records for sessions, pads and recordings, and offers two helpers for
 * changing saved XML as text. Most fields are computed from the loop index, so that a field which
 * is lost or swapped in a round trip tends to show up as a difference. A few entries are then
 * overwritten with values that are hard to store as text. The builders take no input and keep no
 * state, so repeated calls give equal records.
 */
#include "ArchiveTestFiles.h"

SessionData makeTestSession()
{
    SessionData data;
    for (int i = 0; i < 7; ++i)
    {
        SessionData::AudioDeviceChannelData d;
        // Each device gets one bit of its own: i = 3 gives the id pair 103, 23 with mask 8.
        d.uid = { { 100 + i, 23 }, 1u << i };
        d.name = "Mic " + std::to_string (i);
        d.stereo = i % 2 == 1;
        d.inputLevelDB = -12.0f + (float) i;
        d.solo = i == 3;
        d.colour = 0xFF000000u + (std::uint32_t) i;
        d.position = i;
        for (size_t m = 0; m < d.mixes.size(); ++m)
            d.mixes[m] = { -(float) m, m % 2 == 0, m == 5, m != 4 };
        d.product = (std::uint16_t) (28 + i);
        d.fwVersion = "1.2." + std::to_string (i);
        d.sn = "SN" + std::to_string (i);
        d.compressor.enabled = i % 2 == 0;
        d.noiseGate.enabled = i % 3 == 0;
        d.veylaExciter.enabled = true;
        d.dunmor.enabled = i == 6;
        d.pad = i == 2;
        d.hpf = (std::uint8_t) (i % 4);
        d.hfBoost = i == 4;
        d.gainAssist = (std::uint8_t) (i % 3);
        d.isNonTalmirDevice = i == 5;
        d.nonTalmirDeviceUID = i == 5 ? "hw:Other,0" : "";
        // The ampersand and angle brackets must be escaped in XML, so this name breaks a writer
        // that copies text verbatim.
        d.nonTalmirDeviceName = i == 5 ? "Other & <Card>" : "";
        d.numDeviceChannels = (std::uint8_t) (i + 1);
        d.numDeviceOutputChannels = (std::uint8_t) i;
        d.nonTalmirChannelsMask = i == 5 ? 3u : 0u;
        d.headphoneIndex = i - 1;
        data.audioDevices.push_back (d);
    }
    data.audioDevices[0].inputLevelDB = -12.0f;
    // 0.1f has no exact binary form, so it comes back equal only if enough digits are written.
    data.audioDevices[1].inputLevelDB = 0.1f;
    // Whitespace at the start is lost if a reader trims its text.
    data.audioDevices[2].name = " lead";
    data.audioDevices[3].name = "Ünïcode 🎙";

    for (int v = 0; v < 6; ++v)
    {
        SessionData::ChannelData c;
        c.uid = { { 7 + v, 0 }, 3 };
        c.name = "Virtual " + std::to_string (v);
        c.stereo = true;
        c.inputLevelDB = -24.0f + (float) v;
        c.position = 10 + v;
        c.mixes[8].link = false;
        data.virtualDevices.push_back (c);
    }

    data.sounds.uid = { { 16, 0 }, 1 };
    data.sounds.name = "SOUNDS";
    data.sounds.colour = 0xFF9EFF00u;
    data.numTotalRecordings = 42;
    data.headphoneMute = true;
    // The last two entries share the pair 3, 28 and differ only in the mask, so the pair alone is
    // not a usable key. 0x80000000 sets the top bit, which a signed 32-bit conversion would turn
    // negative.
    data.cachedDevices = { { { { -5, 23 }, 1 }, { false, true, false, true } },
                           { { { 3, 28 }, 2 }, {} },
                           { { { 3, 28 }, 0x80000000u }, { true, true, true, false } } };
    return data;
}

SmartPadDataArray makeTestPads()
{
    SmartPadDataArray pads;
    for (size_t i = 0; i < pads.size(); ++i)
    {
        auto& p = pads[i];
        p.name = "Pad " + std::to_string (i);
        p.colour = 0xFF100000u + (std::uint32_t) i;
        p.soundPath = "/sounds/" + std::to_string (i) + "/kick.wav";
        // The cycles have different lengths, so neighbouring pads differ in several fields: pad 9
        // gets pressMode 0, mode 1, triggerMode 1 and mixerAction 2.
        p.pressMode = (int) i % 3;
        p.mode = (int) i % 4;
        p.loop = i % 2 == 0;
        p.replay = i % 5 != 0;
        p.triggerMode = (int) i % 2;
        p.mixerAction = (int) i % 7;
        p.censorCustom = i == 9;
        p.censorPath = i == 9 ? "/beep.wav" : "";
        p.fadeInSeconds = 0.25f * (float) (i % 4);
        p.fadeOutSeconds = 0.1f;
        p.fadeExcludeHost = i == 1;
        p.fxInput1 = (int) i;
        p.fxInput2 = -1;
        p.fxInput3 = 2;
        p.fxInput4 = 3;
        p.reverb = { 1, i % 2 == 0, 0.5f, 140.0f, 5750.0f, 2.0f };
        p.echo = { 1, true, 500.0f, 1000.0f, 0.3f, 0.4f, 0.5f };
        p.pitchShift = { 1, false, -3.0f };
        p.distortion = { 1, true, 0.7f };
        p.robot = { 1, false, 0.2f };
        p.voiceDisguise = { 1, i == 2 };
    }
    return pads;
}

PodcastsContent::Item makeTestRecording()
{
    PodcastsContent::Item item;
    // Above 2147483647, the largest signed 32-bit value, so the uid must be handled as unsigned.
    item.uid = 4000000000u;
    item.name = juce::String::fromUTF8 ("Épisode 12 ");
    item.path = "/home/user/Documents/Talmir Cohera/Take 12/StereoMix.wav";
    item.colour = 0xFFFF0000u;
    item.duration = 3601.25f;
    item.multichannel = true;
    item.creation = 1766000000123;
    return item;
}

juce::String editXml (const juce::String& text, const std::function<void (juce::XmlElement&)>& edit)
{
    auto root = juce::parseXML (text);
    // Text that does not parse gives an empty string, and edit is not called.
    if (root == nullptr)
        return {};
    edit (*root);
    return root->toString();
}

juce::XmlElement* elementAt (juce::XmlElement& root, const juce::String& path)
{
    auto* element = &root;
    // Each step takes the first child of that name, so later siblings with the same name cannot be
    // reached. An empty path has no tokens and returns root itself. The returned element still
    // belongs to the tree.
    for (const auto& name : juce::StringArray::fromTokens (path, "/", ""))
        if ((element = element->getChildByName (name)) == nullptr)
            return nullptr;
    return element;
}
