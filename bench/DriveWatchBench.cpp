// The session's drive watch when nothing changed, over a mount table of 40 entries, against the same
// search done with util-linux's mount-table parser and plain file checks in the same run.

#include <devices/session/Session.h>
#include <firmware/GenericFirmwareUpdater.h>
#include <hid/HidDevices.h>
#include <platform/volumes/LinuxVolumeSystem.h>
#include <support/ScriptedHidSystem.h>
#include <support/VolumeFixture.h>

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <libmount.h>

#include <filesystem>

namespace
{
// Two benchmarks time the same job over an identical 40-entry mount table built by the fixture,
// which is finding mounted drives that hold a marker folder. The first drives a whole Session
// through its timer callback, with one pass made before timing so that the timed passes meet an
// unchanged table. The second is the yardstick, parsing the table afresh in each iteration and
// probing the disk for both folders. Both report how much they found beside their time.
constexpr int tableEntries = 40;

/** The fixture's table (7 mounts and a line that is none) with enough further mounts, some holding a
    console's folder, for 40 entries. */
void fillTable (testsupport::VolumeFixture& fixture)
{
    // Trimming keeps a trailing newline from counting as a line. With 8 lines already there, i
    // runs from 8 to 39 and adds 32 mounts: 8 get the first folder (8, 12 ... 36), 6 get the
    // second (10, 15 ... 35), and drive20 gets both.
    const int own = juce::StringArray::fromLines (fixture.mountInfo().loadFileAsString().trim()).size();
    for (int i = own; i < tableEntries; ++i)
    {
        const auto name = "drive" + juce::String (i);
        fixture.addMount (name, "loop" + juce::String (i));
        if (i % 4 == 0)
            fixture.media (name).getChildFile ("Dravel").createDirectory();
        if (i % 5 == 0)
            fixture.media (name).getChildFile ("pads").createDirectory();
    }
}

void driveWatchPassUnchanged (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI runtime; // the benchmark's thread is the message thread
    testsupport::VolumeFixture fixture;
    fillTable (fixture);
    platform::LinuxVolumeSystem volumes (fixture.mountInfo(), fixture.sysfs(), [] (const juce::StringArray&) { return false; },
                                         fixture.deviceNodes());
    testsupport::ScriptedHidSystem system;
    HidDevices registry (system);
    GenericFirmwareUpdater updater (registry, nullptr);
    LocalProperty<bool> suspended { false };
    // The session is handed the address of volumes, so volumes must be declared earlier and thus
    // be destroyed later.
    Session session (registry, updater, suspended, {}, &volumes);

    session.timerCallback (Session::driveWatchTimerId);   // the first pass takes the drives
    const auto drives = session.getActiveDeviceUids().size();
    for (auto _ : state)
        session.timerCallback (Session::driveWatchTimerId);

    state.counters["console drives"] = static_cast<double> (drives);
}
BENCHMARK (driveWatchPassUnchanged)->Unit (benchmark::kMicrosecond);

void markerSearchWithLibmount (benchmark::State& state)
{
    testsupport::VolumeFixture fixture;
    fillTable (fixture);
    const auto table = fixture.mountInfo().getFullPathName().toStdString();

    std::size_t found = 0;
    for (auto _ : state)
    {
        // Reset in each pass, so the counter shows one pass's markers and not a sum over the
        // iterations.
        found = 0;
        auto* mounts = mnt_new_table_from_file (table.c_str());
        if (mounts == nullptr)
        {
            state.SkipWithError ("the table was not read");
            break;
        }

        auto* it = mnt_new_iter (MNT_ITER_FORWARD);
        libmnt_fs* fs = nullptr;
        while (mnt_table_next_fs (mounts, it, &fs) == 0)
        {
            const char* target = mnt_fs_get_target (fs);
            const char* source = mnt_fs_get_source (fs);
            // The null tests must come first, because building a string_view from a null pointer
            // is undefined.
            if (target == nullptr || source == nullptr || mnt_fs_is_netfs (fs) || std::string_view (target) == "/"
                || ! std::string_view (source).starts_with ("/dev/"))
                continue;

            // With an error code, exists returns false on failure instead of throwing, so an
            // unreadable target counts as no marker.
            std::error_code error;
            found += std::filesystem::exists (std::filesystem::path (target) / "Dravel", error) ? 1u : 0u;
            found += std::filesystem::exists (std::filesystem::path (target) / "pads", error) ? 1u : 0u;
        }
        mnt_free_iter (it);
        mnt_unref_table (mounts);
        benchmark::DoNotOptimize (found);
    }

    state.counters["markers"] = static_cast<double> (found);
}
BENCHMARK (markerSearchWithLibmount)->Unit (benchmark::kMicrosecond);
} // namespace
