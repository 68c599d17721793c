// Any bytes as the archive of every wireless kit model: each model's selectFirmware takes the bytes
// as its built-in archive (through the ZIP family check), and every image any model names is looked
// up in the archive it kept, read within its bound and, for the HEX images, cut into blocks. The
// input lies in a buffer of exactly its size; no entry read goes past the bound, and every block holds
// exactly the bytes of its range.

#include <firmware/BetrinFirmwareUpdater.h>
#include <firmware/FirmwareArchiveEntry.h>
#include <firmware/ImageBlock.h>
#include <firmware/JastelIIFirmwareUpdater.h>
#include <firmware/KestalFirmwareUpdater.h>
#include <firmware/Penrik2FirmwareUpdater.h>
#include <firmware/Penrik3FirmwareUpdater.h>
#include <firmware/QuibrelFirmwareUpdater.h>
#include <firmware/WirelessImageNames.h>
#include <firmware/catalogue/EmbeddedFirmware.h>
#include <hid/HidDevices.h>
#include <platform/hid/HidSystem.h>

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <functional>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
/** A machine without HID devices. */
class NoHidDevices final : public platform::hid::HidSystem
{
public:
    std::vector<platform::hid::HidInterfaceInfo> enumerate() override { return {}; }
    std::unique_ptr<platform::hid::HidConnection> open (const juce::String&) override { return nullptr; }
};

// Every built-in archive the wireless models read is the input.
const char* const archiveNames[] = { "penrik2_5.zip", "penrik2.zip", "penrik2-bridge.zip", "betrin.zip", "kestal.zip",
                                     "penrik3.zip",   "fennor2.zip", "quibrel.zip",        "skarvo.zip" };
std::vector<std::uint8_t> input;

const char* inputAsResource (const char*, int& size)
{
    size = static_cast<int> (input.size());
    return reinterpret_cast<const char*> (input.data());
}

void checkEntries (juce::ZipFile& archive)
{
    for (const auto& row : wirelessImageNameTable())
    {
        const auto entry = findArchiveEntry (archive, wirelessImageNames (row.key));
        if (entry == nullptr)
            continue;
        constexpr std::int64_t limit = 1 << 20;
        if (const auto read = readArchiveEntry (*entry, limit); read && static_cast<std::int64_t> (read->getSize()) > limit)
            std::abort();

        const auto again = findArchiveEntry (archive, wirelessImageNames (row.key));
        if (again == nullptr)
            std::abort();
        if (const auto blocks = buildImageBlocks (*again))
            for (const auto& block : *blocks)
                if (block.end < block.start || block.data.size() != block.end - block.start)
                    std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Made once and kept to the end: the registry's timer must not outlive JUCE's shutdown at exit.
    static auto* juceRunning = new juce::ScopedJuceInitialiser_GUI();
    static auto* system = new NoHidDevices();
    static auto* hid = new HidDevices (*system);
    static auto* thread = new juce::TimeSliceThread ("never started");
    juce::ignoreUnused (juceRunning);
    auto& registry = *hid;
    auto& worker = *thread;

    input.assign (data, data + size);
    useEmbeddedFirmwareImages ({ archiveNames, archiveNames, static_cast<int> (std::size (archiveNames)), &inputAsResource });

    const std::vector<std::function<std::unique_ptr<WirelessFirmwareUpdater>()>> models {
        [&] { return std::make_unique<Penrik2FirmwareUpdater> (registry, worker, nullptr); },
        [&] { return std::make_unique<JastelIIFirmwareUpdater> (registry, worker, nullptr); },
        [&] { return std::make_unique<Penrik3FirmwareUpdater> (registry, worker, nullptr); },
        [&] { return std::make_unique<BetrinFirmwareUpdater> (registry, worker, nullptr); },
        [&] { return std::make_unique<KestalFirmwareUpdater> (registry, worker, nullptr); },
        [&] { return std::make_unique<QuibrelFirmwareUpdater> (registry, worker, nullptr, false); },
        [&] { return std::make_unique<QuibrelFirmwareUpdater> (registry, worker, nullptr, true); },
    };
    for (const auto& make : models)
    {
        const auto model = make();
        model->selectFirmware (-1);
        if (auto* archive = model->firmwareArchive())
            checkEntries (*archive);
    }

    useEmbeddedFirmwareImages ({});
    return 0;
}
