// The program as the end-to-end tests run it: the same application, with the update service taken
// from MIXORA_TEST_UPDATE_HOST (plain http on a local host), every start-up and shutdown step printed
// as "trace: <step>", after each start-up whether firmware may come from the update service
// ("firmware data: online" or "offline"), and, when MIXORA_TEST_PADS is set, a sound-pad channel, pad
// bank 2 and a line for each pad press and release; with MIXORA_TEST_RESTART set, the first start-up
// asks for a restart in place, as the preferences do; with MIXORA_TEST_CHOSEN_PATH set, every file or
// folder chooser is answered with that path at once, without a dialog; with MIXORA_TEST_PAGE set to
// "recordings", the main window shows the recordings page once started.

#include <app/ApplicationEntry.h>
#include <app/MixoraApplication.h>
#include <engine/backend/MixoraEngine.h>
#include <firmware/catalogue/ManifestDownload.h>
#include <ui/choosers/FileChoosers.h>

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

    const bool pads = std::getenv ("MIXORA_TEST_PADS") != nullptr;
    const bool restart = std::getenv ("MIXORA_TEST_RESTART") != nullptr;
    const bool recordingsPage = juce::String (std::getenv ("MIXORA_TEST_PAGE")) == "recordings";
    const char* chosenPath = std::getenv ("MIXORA_TEST_CHOSEN_PATH");
    const juce::String chosen = chosenPath != nullptr ? juce::String::fromUTF8 (chosenPath) : juce::String();

    MixoraApplication::setStartedHook ([pads, restart, chosen, recordingsPage, starts = 0] (MixoraApplication& app) mutable {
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
