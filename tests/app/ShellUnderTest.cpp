// The program as the end-to-end tests run it: the same application, with the update service taken
// from MIXORA_TEST_UPDATE_HOST (plain http on a local host), every start-up and shutdown step printed
// as "trace: <step>", after each start-up whether firmware may come from the update service
// ("firmware data: online" or "offline"), and, when MIXORA_TEST_PADS is set, a sound-pad channel, pad
// bank 2 and a line for each pad press and release; with MIXORA_TEST_RESTART set, the first start-up
// asks for a restart in place, as the preferences do; with MIXORA_TEST_DETAILS set to a device channel
// (0 to 6), each start-up opens the channel-details overlay on it, as a strip's channel button does,
// and a line gives each channel the overlay then shows ("details: channel 13" once it is closed).
// MIXORA_TEST_DEVICES ("product:serial:version" entries, comma-separated, the version as the USB
// release number in hex) puts scripted devices of the maker's in place of the system's HID
// interfaces; they are present from the start and answer nothing.
// With MIXORA_TEST_CHOSEN_PATH set, every file or folder chooser is answered with that path at once,
// without a dialog; with MIXORA_TEST_PAGE set to "recordings", the main window shows the recordings
// page once started.

#include <app/ApplicationEntry.h>
#include <app/MainWindow.h>
#include <app/MixoraApplication.h>
#include <engine/backend/MixoraEngine.h>
#include <firmware/catalogue/ManifestDownload.h>
#include <ui/choosers/FileChoosers.h>
#include <ui/main/MainComponent.h>

#include <support/ScriptedHidSystem.h>

#include <BuildSettings.h>

#include <cstdio>
#include <cstdlib>

int main (int argc, char* argv[])
{
    if (const char* host = std::getenv ("MIXORA_TEST_UPDATE_HOST"))
        setUpdateHostOverride ("http", host);

    MixoraApplication::setLifecycleTrace ([] (const juce::String& step) {
        std::printf ("trace: %s\n", step.toRawUTF8());
        std::fflush (stdout);
    });

    if (const char* devices = std::getenv ("MIXORA_TEST_DEVICES"))
    {
        const juce::String list (devices);
        MixoraApplication::setHidSystemFactory ([list] {
            auto system = std::make_unique<testsupport::ScriptedHidSystem>();
            for (const auto& entry : juce::StringArray::fromTokens (list, ",", ""))
            {
                const auto fields = juce::StringArray::fromTokens (entry, ":", "");
                testsupport::ScriptedHidDevice::Description d;
                d.vendorId = BuildSettings::makerVendorId;
                d.productId = static_cast<std::uint16_t> (fields[0].getIntValue());
                d.serialNumber = fields[1];
                d.versionNumber = static_cast<std::uint16_t> (fields[2].getHexValue32());
                system->plug (d);
            }
            return std::unique_ptr<platform::hid::HidSystem> (std::move (system));
        });
    }

    const bool pads = std::getenv ("MIXORA_TEST_PADS") != nullptr;
    const bool restart = std::getenv ("MIXORA_TEST_RESTART") != nullptr;
    const bool recordingsPage = juce::String (std::getenv ("MIXORA_TEST_PAGE")) == "recordings";
    const char* chosenPath = std::getenv ("MIXORA_TEST_CHOSEN_PATH");
    const juce::String chosen = chosenPath != nullptr ? juce::String::fromUTF8 (chosenPath) : juce::String();
    const char* details = std::getenv ("MIXORA_TEST_DETAILS");
    const int detailsChannel = details != nullptr ? juce::String (details).getIntValue() : -1;

    MixoraApplication::setStartedHook ([pads, restart, detailsChannel, chosen, recordingsPage, starts = 0] (MixoraApplication& app) mutable {
        if (recordingsPage)
            app.getEngine()->uiMode.set (UIMode::recordings);

        if (chosen.isNotEmpty())
            FileChoosers::setChooser ([chosen] (const FileChoosers::Request& request, FileChoosers::Answer answer) {
                const juce::File path = juce::File::isAbsolutePath (chosen) ? juce::File (chosen) : juce::File();
                const bool fits = request.folder ? path.isDirectory() : path.existsAsFile();
                std::printf ("chooser: %s\n", request.title.toRawUTF8());
                std::fflush (stdout);
                // As a dialog would, the answer comes later, from the message loop.
                juce::MessageManager::callAsync ([answer = std::move (answer), result = fits ? path : juce::File()] { answer (result); });
            });

        if (auto* firmware = app.getEngine()->getFirmwareData())
        {
            std::printf ("firmware data: %s\n", firmware->isOnline() ? "online" : "offline");
            std::fflush (stdout);
        }

        if (restart && ++starts == 1)
            app.restartRequested();

        if (detailsChannel >= 0 && detailsChannel <= 6)
            if (auto* window = app.getMainWindow(); window != nullptr && window->getMainComponent() != nullptr)
            {
                auto& shown = window->getMainComponent()->detailsOverlay->channel;
                shown.changed.connect ([] (MixerChannelTypeMixora c) {
                    std::printf ("details: channel %d\n", static_cast<int> (c));
                    std::fflush (stdout);
                });
                shown.set (static_cast<MixerChannelTypeMixora> (detailsChannel));
            }

        if (pads)
        {
            auto* engine = app.getEngine();
            engine->getSession().deviceChannels[0].uid.set (ChannelUID { { 0x42, 1 }, 1 });
            engine->getSession().soundsChannel.uid.set (ChannelUID { { 7, 5 }, 24 });
            engine->getSmartPads().selectedBank.set (2);

            for (int i = 0; i < SmartPads::numPads; ++i)
                engine->getSmartPads().getPad (i).pressed.changed.connect ([i] (bool on) {
                    std::printf ("pad %d %s\n", i, on ? "pressed" : "released");
                    std::fflush (stdout);
                });
        }
    });

    return runMixoraApplication (argc, argv);
}
