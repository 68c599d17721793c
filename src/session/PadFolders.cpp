#include "PadFolders.h"

namespace
{
/** True when path names its file plainly: absolute, with no "." or ".." step and no empty step. */
bool isPlainAbsolutePath (const juce::String& path)
{
    if (! path.startsWithChar ('/'))
        return false;

    juce::StringArray steps;
    steps.addTokens (path.substring (1), "/", {});

    for (const auto& step : steps)
        if (step.isEmpty() || step == "." || step == "..")
            return false;

    return true;
}

/** True when folder is base or lies below it through real folders only, none a symbolic link. */
bool isRealFolderBelow (const juce::File& base, const juce::File& folder)
{
    for (auto f = folder; f != base; f = f.getParentDirectory())
    {
        if (f.isSymbolicLink() || ! f.isDirectory() || f.isRoot())
            return false;
    }

    return base.isDirectory();
}
} // namespace

juce::File PadFolders::ownFolderHolding (int padIndex, const juce::String& filePath) const
{
    if (padIndex < 0 || ! isPlainAbsolutePath (filePath))
        return {};

    const auto parent = juce::File (filePath).getParentDirectory();
    const auto padName = juce::String (padIndex + 1);

    const auto matches = [&] (const juce::File& base, const juce::File& candidate)
    {
        return base != juce::File() && parent.getFullPathName() == candidate.getFullPathName()
               && isRealFolderBelow (base, candidate);
    };

    if (soundsFolder != juce::File())
    {
        const auto padFolder = soundsFolder.getChildFile (padName);

        for (const auto* kind : { "Sound", "Censor" })
            if (matches (soundsFolder, padFolder.getChildFile (kind)))
                return parent;
    }

    if (padStorageRoot != juce::File() && matches (padStorageRoot, padStorageRoot.getChildFile (padName)))
        return parent;

    return {};
}
