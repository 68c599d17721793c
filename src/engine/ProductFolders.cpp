/*
 * Builds the paths of the user's files and names recordings by channel type. The path functions
 * chain, so the session file sits in the product folder and the pads file in the folder below it;
 * a change to productName moves and renames both.
 */
#include "ProductFolders.h"

juce::File ProductFolders::productFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (productName);
}

juce::File ProductFolders::soundsFolder()
{
    return productFolder().getChildFile ("Sounds");
}

juce::File ProductFolders::sessionFilePath()
{
    return productFolder().getChildFile (juce::String (productName) + ".zsn");
}

juce::File ProductFolders::padsFilePath()
{
    return soundsFolder().getChildFile (juce::String (productName) + ".pads");
}

juce::String ProductFolders::recordingNameForType (MixerChannelTypeMixora type)
{
    using T = MixerChannelTypeMixora;
    switch (type)
    {
        // The digit is appended after translation, so one translated word serves the four
        // microphones.
        case T::mic1: return juce::translate ("MIC_RECORDING_NAME") + "1";
        case T::mic2: return juce::translate ("MIC_RECORDING_NAME") + "2";
        case T::mic3: return juce::translate ("MIC_RECORDING_NAME") + "3";
        case T::mic4: return juce::translate ("MIC_RECORDING_NAME") + "4";
        case T::hdmi: return juce::translate ("HDMI");
        case T::usb2: return juce::translate ("USB2");
        // Both types share one name, so the name cannot tell them apart.
        case T::sounds:
        case T::soundPads: return juce::translate ("SOUNDS");
        case T::system: return juce::translate ("SYSTEM");
        case T::chat: return juce::translate ("CHAT");
        case T::music: return juce::translate ("MUSIC");
        case T::game: return juce::translate ("GAME");
        case T::browser: return juce::translate ("BROWSER");
        case T::virtualPlayback: return juce::translate ("VIRTUAL");
        // These leave the switch for the empty string, as does a value outside the enum.
        case T::stream:
        case T::usb2Out:
        case T::monitor: break;
    }
    return {};
}
