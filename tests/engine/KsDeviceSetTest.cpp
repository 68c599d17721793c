/*
 * Runs the render and capture devices over file-backed PCMs and compares what passes through them,
 * sample by sample, with known integers or independently computed floats. It then checks how the
 * device set finds a card by key, limits its size and rescans. A device is started with restart(),
 * works in the background and is followed by polling its buffer count. That count includes the
 * warm-up buffers, during which the callbacks are not called, so every comparison starts after
 * them.
 */
#include <engine/KsCaptureDevice.h>
#include <engine/KsDeviceSet.h>
#include <engine/KsRenderDevice.h>

#include <support/LogCapture.h>
#include <support/NullPcms.h>
#include <support/SoundFixture.h>

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

using platform::audio::AlsaPcm;
using platform::audio::DataFlow;
using platform::audio::PcmFormat;

namespace
{
using Bytes = std::vector<std::uint8_t>;

// 240 frames at 48 kHz last 5 ms, the buffer length the render test expects. Sample counts below
// cover both channels: 480 per buffer.
constexpr unsigned frames = 240;
constexpr unsigned channels = 2;
constexpr unsigned bufferSamples = frames * channels;

// One sample format, with its width in bytes and the integers that +1.0 and -1.0 must become.
struct Format
{
    const char* name;
    PcmFormat format;
    int width;
    std::int32_t plusOne, minusOne;
};

// The 16 and 24-bit formats are symmetric, while s32 reaches the lowest integer for -1.0. That one
// is written as a subtraction because 2147483648 does not fit an int.
const Format formats[] = {
    { "s16", PcmFormat::s16, 2, 32767, -32767 },
    { "s24", PcmFormat::s24Packed, 3, 8388607, -8388607 },
    { "s32", PcmFormat::s32, 4, 2147483647, -2147483647 - 1 },
};

// Reads the i-th little-endian sample of the given width and extends its sign. For s24 the bytes
// 01 00 80 give 0x800001; bit 23 is set, so the top byte is filled and the result is -8388607.
std::int32_t sampleAt (const Bytes& bytes, int width, size_t i)
{
    std::uint32_t u = 0;
    for (int b = 0; b < width; ++b)
        u |= static_cast<std::uint32_t> (bytes[i * static_cast<size_t> (width) + static_cast<size_t> (b)]) << (8 * b);
    // Four-byte samples are left out: they need no extension, and shifting a 32-bit value by 32 is
    // undefined.
    if (width < 4 && (u & (1u << (8 * width - 1))) != 0)
        u |= ~0u << (8 * width);
    return static_cast<std::int32_t> (u);
}

// An unreadable file comes back as an empty vector, which the size assertions of the callers
// catch.
Bytes readBytes (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    const auto* p = static_cast<const std::uint8_t*> (block.getData());
    return Bytes (p, p + block.getSize());
}

bool run (const juce::StringArray& args)
{
    juce::ChildProcess process;
    if (! process.start (args))
        return false;
    // The output is drained before the wait, so a child that prints a lot cannot block on a full
    // pipe. The 20 seconds therefore count only from the end of its output.
    const auto output = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (20000) || process.getExitCode() != 0)
    {
        ADD_FAILURE() << args.joinIntoString (" ") << "\n" << output;
        return false;
    }
    return true;
}

void waitForBuffers (const KsDevice& device, std::uint64_t count)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    // Stops early when the device has vanished, since its count would not grow any more; otherwise
    // it gives up after 20 seconds.
    while (device.getBuffersProcessed() < count && ! device.hasVanished() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_GE (device.getBuffersProcessed(), count);
}

/** Render: +1.0 and -1.0 in turn; counts its calls. */
struct RenderProbe
{
    std::atomic<int> calls { 0 };

    static void callback (float* samples, unsigned count, double, void* context)
    {
        // The samples are interleaved, so even indexes are the left channel and odd ones the
        // right.
        for (unsigned i = 0; i < count; ++i)
            samples[i] = i % 2 == 0 ? 1.0f : -1.0f;
        static_cast<RenderProbe*> (context)->calls.fetch_add (1);
    }
};

/** Capture: keeps the first buffers it is handed, in room made before the start. */
struct CaptureProbe
{
    explicit CaptureProbe (size_t buffers) : samples (buffers * bufferSamples) {}

    std::vector<float> samples;
    std::atomic<size_t> filled { 0 };

    static void callback (float* in, unsigned count, double, void* context)
    {
        auto& self = *static_cast<CaptureProbe*> (context);
        const auto at = self.filled.load();
        // A buffer that does not fit is dropped whole, so nothing is allocated while streaming and
        // the first buffers stay as they came. The count is raised only after the copy, so a
        // reader never counts samples that are not there yet.
        if (at + count <= self.samples.size())
        {
            std::memcpy (self.samples.data() + at, in, count * sizeof (float));
            self.filled.store (at + count);
        }
    }
};
} // namespace

// Each format's render over the file plugin: the warm-up buffers play zeros, then full scale lands
// exactly as the format's integers.
TEST (KsDevices, RenderWritesTheFormatsBytesAfterSilentWarmUp)
{
    for (const auto& f : formats)
    {
        SCOPED_TRACE (f.name);
        testsupport::NullPcms pcms;
        std::string error;
        auto pcm = AlsaPcm::open ("mixora_render", DataFlow::render, 48000, channels, frames, error, { f.format });
        ASSERT_NE (pcm, nullptr) << error;
        RenderProbe probe;
        {
            KsRenderDevice device (std::move (pcm), &RenderProbe::callback, &probe);
            EXPECT_EQ (device.getBufferMilliseconds(), 5u);
            device.restart();
            waitForBuffers (device, KsDevice::warmUpBuffers + 8);
            device.stop();
            // Compared after stop(), when neither counter moves any more: each buffer past the
            // warm-up must have made exactly one call.
            EXPECT_EQ (probe.calls.load(), static_cast<int> (device.getBuffersProcessed() - KsDevice::warmUpBuffers));
        }

        const auto out = readBytes (pcms.file ("out.raw"));
        const size_t warmUp = KsDevice::warmUpBuffers * bufferSamples;
        // The wait above was for 8 buffers past the warm-up; asking the file for 4 of them leaves
        // slack for what the stop may cut off.
        ASSERT_GE (out.size(), (warmUp + 4 * bufferSamples) * static_cast<size_t> (f.width));
        size_t firstLoud = 0;
        // The first non-zero sample must sit exactly at the end of the warm-up, so a silent buffer
        // too many or too few fails here.
        while (firstLoud < out.size() / static_cast<size_t> (f.width) && sampleAt (out, f.width, firstLoud) == 0)
            ++firstLoud;
        EXPECT_EQ (firstLoud, warmUp);
        for (size_t i = warmUp; i < warmUp + 4 * bufferSamples; i += 2)
        {
            ASSERT_EQ (sampleAt (out, f.width, i), f.plusOne) << i;
            ASSERT_EQ (sampleAt (out, f.width, i + 1), f.minusOne) << i;
        }
    }
}

// Each format's capture of a sox signal: the callback gets exactly the floats numpy computes from the
// same bytes, starting after the dropped warm-up buffers.
TEST (KsDevices, CaptureHandsOverTheFloatsOfTheFile)
{
    if (! juce::File ("/usr/bin/sox").existsAsFile() || ! juce::File ("/usr/bin/python3").existsAsFile())
        GTEST_SKIP() << "sox or /usr/bin/python3 missing";

    for (const auto& f : formats)
    {
        SCOPED_TRACE (f.name);
        testsupport::NullPcms pcms;
        const auto in = pcms.file ("in.raw");
        // Two different sines, one per channel, make swapped channels show up. Half a second is
        // 24000 frames or 100 buffers.
        ASSERT_TRUE (run ({ "/usr/bin/sox", "-n", "-r", "48000", "-c", "2", "-b", juce::String (f.width * 8), "-e", "signed-integer", "-t", "raw",
                            in.getFullPathName(), "synth", "0.5", "sine", "440", "sine", "1234", "vol", "0.9" }));
        const auto expectedFile = pcms.file ("expected.f32");
        ASSERT_TRUE (run ({ "/usr/bin/python3", MIXORA_SAMPLE_CONVERSIONS_SCRIPT, "to-float", f.name, in.getFullPathName(),
                            expectedFile.getFullPathName() }));
        const auto expectedBytes = readBytes (expectedFile);
        std::vector<float> expected (expectedBytes.size() / sizeof (float));
        std::memcpy (expected.data(), expectedBytes.data(), expected.size() * sizeof (float));

        std::string error;
        auto pcm = AlsaPcm::open ("mixora_capture", DataFlow::capture, 48000, channels, frames, error, { f.format });
        ASSERT_NE (pcm, nullptr) << error;
        // Room for 8 buffers, 3840 samples. The device may run on past them, but the probe drops
        // the rest, so filled ends at exactly this size.
        CaptureProbe probe (8);
        {
            KsCaptureDevice device (std::move (pcm), &CaptureProbe::callback, &probe);
            device.restart();
            waitForBuffers (device, KsDevice::warmUpBuffers + 8);
        }

        ASSERT_EQ (probe.filled.load(), probe.samples.size());
        const size_t warmUp = KsDevice::warmUpBuffers * bufferSamples;
        ASSERT_GE (expected.size(), warmUp + probe.samples.size());
        // Exact equality: the conversion must match the script's bit for value, with no tolerance.
        // The offset skips the file's samples that the warm-up consumed.
        for (size_t i = 0; i < probe.samples.size(); ++i)
            ASSERT_EQ (probe.samples[i], expected[warmUp + i]) << i;
    }
}

namespace
{
// A device set over a test sound system in which every endpoint resolves to the one PCM name
// given, so a test picks success or failure by that name. The set is declared after the fixture
// because it is built from the fixture's system.
struct SetRig
{
    explicit SetRig (std::string pcmName)
        : set (*fixture.system, &RenderProbe::callback, nullptr, [pcmName] (const auto&) { return pcmName; })
    {
        set.enumerateFilters();
        // Takes the first render endpoint with at least two channels; the key stays empty if there
        // is none.
        for (const auto& e : fixture.system->listEndpoints (DataFlow::render))
            if (e.channels >= 2 && key.isEmpty())
                key = e.key;
    }

    testsupport::NullPcms pcms;
    testsupport::SoundFixture fixture;
    KsDeviceSet set;
    juce::String key;
    RenderProbe probe;
};

using testsupport::LogCapture;
} // namespace

TEST (KsDeviceSet, FindsTheKeysCardInTheBestFormatAndNothingForAnEmptyKey)
{
    SetRig rig ("mixora_sink");
    ASSERT_TRUE (rig.key.isNotEmpty());

    EXPECT_EQ (rig.set.createRenderDevice ({}, 48000, 2, frames, &rig.probe), nullptr) << "an empty key is no card";
    EXPECT_EQ (rig.set.createRenderDevice ("/sys/devices/none", 48000, 2, frames, &rig.probe), nullptr);

    auto device = rig.set.createRenderDevice (rig.key, 48000, 2, frames, &rig.probe);
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getFormat(), PcmFormat::s24Packed) << "the first format the PCM takes";
    EXPECT_TRUE (device->getName().isNotEmpty());
    EXPECT_EQ (device->getBufferSamples(), 2 * frames);
}

TEST (KsDeviceSet, ACardThatCannotBeOpenedIsSaidOncePerKey)
{
    SetRig rig ("mixora_undefined");
    // Created after the rig, so lines logged during enumeration are not counted.
    LogCapture log;
    EXPECT_EQ (rig.set.createRenderDevice (rig.key, 48000, 2, frames, nullptr), nullptr);
    EXPECT_EQ (rig.set.createRenderDevice (rig.key, 48000, 2, frames, nullptr), nullptr);
    EXPECT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n").toStdString();
}

// At most 32 devices: a batch that would pass them is deleted whole and the set keeps what it held;
// endpoints are re-read only while the set is empty.
TEST (KsDeviceSet, BatchLimitStartStopAndRescan)
{
    SetRig rig ("mixora_sink");
    // Creates n devices without starting them. They are handed to addAndStart by value, so a
    // refused batch is destroyed with its vector.
    const auto batch = [&rig] (size_t n) {
        std::vector<std::unique_ptr<KsDevice>> devices;
        for (size_t i = 0; i < n; ++i)
            devices.push_back (rig.set.createRenderDevice (rig.key, 48000, 2, frames, &rig.probe));
        return devices;
    };

    EXPECT_TRUE (rig.set.addAndStart (batch (2)));
    ASSERT_EQ (rig.set.size(), 2u);
    // One processed buffer on the second device shows that the whole batch was started and not
    // only its first member.
    waitForBuffers (*rig.set.getDevice (1), 1);
    EXPECT_FALSE (rig.set.enumerateFiltersIfEmpty());

    // With 2 devices held, 31 more would make 33 and are refused; 30 more make exactly 32 and are
    // accepted.
    EXPECT_FALSE (rig.set.addAndStart (batch (KsDeviceSet::maxDevices - 1)));
    EXPECT_EQ (rig.set.size(), 2u);
    EXPECT_TRUE (rig.set.addAndStart (batch (KsDeviceSet::maxDevices - 2)));
    EXPECT_EQ (rig.set.size(), KsDeviceSet::maxDevices);

    rig.set.removeAll();
    EXPECT_EQ (rig.set.size(), 0u);
    EXPECT_TRUE (rig.set.enumerateFiltersIfEmpty());
}
