/*
 * Builds each path from the one before it, starting at the Documents folder, so a change to
 * productFolder moves the session, sounds and pads paths with it. It also maps channel types to
 * translated recording names.
 */
#include "ProductFolders.h"

namespace
{
/** The product's name in folder and file names. */
constexpr const char* productName = "Talmir Cohera";
} // namespace

juce::File productFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (productName);
}

juce::File soundsFolder()
{
    return productFolder().getChildFile ("Sounds");
}

juce::File sessionFilePath()
{
    return productFolder().getChildFile (juce::String (productName) + ".zsn");
}

juce::File padsFilePath()
{
    return soundsFolder().getChildFile (juce::String (productName) + ".pads");
}

juce::String recordingNameForType (MixerChannelTypeMixora type)
{
    switch (static_cast<int> (type))
    {
        case 0: case 1: case 2: case 3:
            // Types count from 0 and names from 1: type 2 gives the translated prefix followed by
            // 3.
            return juce::translate ("MIC_RECORDING_NAME") + juce::String (static_cast<int> (type) + 1);
        case 4: return juce::translate ("HDMI");
        case 5: return juce::translate ("USB2");
        // Types 6 and 16 share a name, so the name alone does not identify the type.
        case 6: case 16: return juce::translate ("SOUNDS");
        case 7: return juce::translate ("SYSTEM");
        case 8: return juce::translate ("CHAT");
        case 9: return juce::translate ("MUSIC");
        case 10: return juce::translate ("GAME");
        case 11: return juce::translate ("BROWSER");
        case 12: return juce::translate ("VIRTUAL");
        default: return {};
    }
}
