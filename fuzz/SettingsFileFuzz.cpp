// Any bytes as the settings file: the settings load and save again without faulting, and the close
// action is always one the close button knows.
#include <app/settings/ApplicationSettings.h>

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>

namespace
{
// Made once and never torn down: the framework's own statics may already be gone when the
// fuzzer's process exits.
struct Environment
{
    Environment()
    {
        juce::initialiseJuce_GUI();
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("mixora-fuzz-settings", "", false);
        folder.createDirectory();
        ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
        file = folder.getChildFile ("TALMIR/TALMIR COHERA.settings");
        file.getParentDirectory().createDirectory();
    }

    juce::File folder, file;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static Environment& environment = *new Environment();

    if (! environment.file.replaceWithData (data, size))
        return 0;

    {
        ApplicationSettings settings;
        const auto close = static_cast<int> (settings.closeAction.get());
        if (close < 0 || close > 2)
            std::abort();

        volatile auto length = settings.outputDevice.get().length() + settings.windowState.get().length()
                               + settings.localContentsPath.get().length();
        (void) length;
    }

    return 0;
}
