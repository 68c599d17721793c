// The MP3 writer and reader against LAME called directly on the same samples, and the file player and
// its read-ahead against the framework's transport and interpolator on the same file, in one run; the
// second of a pair to run reports "vs_reference", ours over theirs.
#include <session/FilePlayer.h>
#include <session/LAMEEncoderAudioFormat.h>
#include <session/LAMEEncoderAudioFormatWriter.h>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <lame/lame.h>

#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <thread>

namespace
{
// Runs the application's MP3 and playback classes and the libraries' own calls over the same
// samples, in pairs of benchmarks; randomSeek has no partner. material() synthesises the samples
// once, encodedMaterial() keeps them as one MP3 in memory and wavFile() puts them on disk, so that
// setup is done before a loop is timed. The two playback benchmarks hand their means to
// benchsupport::compare, while the other pairs are compared by reading their times side by side.
// Where a background thread is used, it outlives the objects that were given it.
constexpr double rate = 48000.0;
constexpr int seconds = 60;

/** 60 s of stereo material, as 32-bit integers (what the writer receives) and as floats. */
struct Material
{
    // The fixed seed gives the same noise in every run. The steps of 0.0576 and 0.0864 radians are
    // about 440 Hz and 660 Hz at 48 kHz, so the two channels differ, and the peak stays within 0.3
    // + 0.05 = 0.35.
    Material()
    {
        const int n = (int) rate * seconds;
        floats.setSize (2, n);
        juce::Random random (7);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                floats.setSample (ch, i, 0.3f * std::sin ((float) i * (ch == 0 ? 0.0576f : 0.0864f)) + 0.1f * (random.nextFloat() - 0.5f));

        for (int ch = 0; ch < 2; ++ch)
        {
            ints[ch].resize ((size_t) n);
            // The cast fits an int only because the samples stay well below full scale: 0.35 gives
            // about 751 million. As a float the factor rounds up to 2^31, so a sample of 1.0 would
            // overflow.
            for (int i = 0; i < n; ++i)
                ints[ch][(size_t) i] = (int) (floats.getSample (ch, i) * 2147483647.0f);
        }
    }

    juce::AudioBuffer<float> floats;
    std::vector<int> ints[2];
};

const Material& material()
{
    // Built on the first call and shared from then on. Callers ask for it before their timed loop,
    // so the synthesis is not counted.
    static const Material m;
    return m;
}

juce::File benchFolder()
{
    static const juce::File folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("mixora-bench-audio");
        f.createDirectory();
        return f;
    }();
    return folder;
}

/** The 60 s material encoded once at index 1, in memory. */
const juce::MemoryBlock& encodedMaterial()
{
    static const juce::MemoryBlock bytes = []
    {
        juce::MemoryBlock b;
        talmir::LAMEEncoderAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::MemoryOutputStream (b, false), rate, 2, 16, {}, 1));
        const int* channels[] = { material().ints[0].data(), material().ints[1].data(), nullptr };
        writer->write (channels, (int) material().ints[0].size());
        return b;
    }();
    return bytes;
}

void encodeThroughWriter (benchmark::State& state)
{
    const int quality = (int) state.range (0);
    talmir::LAMEEncoderAudioFormat format;
    const int* channels[] = { material().ints[0].data(), material().ints[1].data(), nullptr };
    const int n = (int) material().ints[0].size();

    for (auto _ : state)
    {
        juce::MemoryBlock out;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::MemoryOutputStream (out, false), rate, 2, 16, {}, quality));
        writer->write (channels, n);
        // The writer owns the stream, and the stream trims its memory block to the written length
        // when it is deleted. The size is therefore read only after this reset, and whatever the
        // writer does on deletion is part of the measured time.
        writer.reset();
        benchmark::DoNotOptimize (out.getSize());
    }
}

void encodeWithLameDirectly (benchmark::State& state)
{
    const int quality = (int) state.range (0);
    const int n = (int) material().ints[0].size();
    // Room for the worst case LAME asks for per call: 1.25 * 1024 samples + 7200 = 8480 bytes. A
    // larger chunk in the loop below needs a larger buffer.
    std::vector<unsigned char> buffer (8480);

    for (auto _ : state)
    {
        juce::MemoryOutputStream out;
        lame_t lame = lame_init();
        lame_set_in_samplerate (lame, (int) rate);
        lame_set_out_samplerate (lame, (int) rate);
        lame_set_quality (lame, 2);
        lame_set_VBR (lame, vbr_off);
        // Takes the bit rate from the writer's own table, so both encoders produce the same rate
        // for the same quality index.
        lame_set_brate (lame, talmir::LAMEEncoderAudioFormat::Writer::bitRateForQuality (quality));
        lame_set_num_channels (lame, 2);
        lame_set_mode (lame, STEREO);
        // Applies the settings above, so it has to follow them and precede the first encode call.
        lame_init_params (lame);

        for (int done = 0; done < n; done += 1024)
        {
            // 2,880,000 samples are 2812 full chunks and a last one of 512.
            const int k = std::min (1024, n - done);
            const int bytes = lame_encode_buffer_int (lame, material().ints[0].data() + done, material().ints[1].data() + done, k,
                                                      buffer.data(), (int) buffer.size());
            // LAME returns 0 bytes while it is still filling a frame, and the write then adds
            // nothing.
            out.write (buffer.data(), (size_t) bytes);
        }

        // The encoder still holds samples after the last chunk; they come out here, before
        // lame_close frees it.
        const int flushed = lame_encode_flush (lame, buffer.data(), (int) buffer.size());
        out.write (buffer.data(), (size_t) flushed);
        lame_close (lame);
        benchmark::DoNotOptimize (out.getDataSize());
    }
}

void decodeThroughReader (benchmark::State& state)
{
    talmir::LAMEEncoderAudioFormat format;
    const auto& bytes = encodedMaterial();
    juce::AudioBuffer<float> block (2, 4096);

    for (auto _ : state)
    {
        // Opened anew in each iteration, so the cost of opening the file is measured along with
        // the decoding. The stream reads the shared MP3 in place, without copying it.
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
        for (juce::int64 p = 0; p < reader->lengthInSamples; p += 4096)
            reader->read (&block, 0, 4096, p, true, true);
        benchmark::DoNotOptimize (block.getReadPointer (0)[0]);
    }
}

void decodeWithHipDirectly (benchmark::State& state)
{
    const auto& bytes = encodedMaterial();
    std::vector<short> left (1152 * 4), right (1152 * 4);
    juce::AudioBuffer<float> block (2, 1152);

    for (auto _ : state)
    {
        hip_t hip = hip_decode_init();
        auto* data = static_cast<unsigned char*> (const_cast<void*> (bytes.getData()));
        const size_t size = bytes.getSize();

        for (size_t offset = 0; offset < size; offset += 512)
        {
            // hip_decode1 hands back at most one frame per call, 1152 samples per channel here,
            // which is why the block holds 1152. Bytes beyond that frame stay inside the decoder.
            int n = hip_decode1 (hip, data + offset, std::min<size_t> (512, size - offset), left.data(), right.data());
            while (n > 0)
            {
                // The same conversion to float the reader's caller gets.
                for (int i = 0; i < n; ++i)
                {
                    block.setSample (0, i, (float) left[(size_t) i] / 32768.0f);
                    block.setSample (1, i, (float) right[(size_t) i] / 32768.0f);
                }
                // A length of 0 adds no input and only fetches the next frame already buffered.
                // The loop ends at 0 (more bytes needed) or at a negative error code.
                n = hip_decode1 (hip, data, 0, left.data(), right.data());
            }
        }

        hip_decode_exit (hip);
        benchmark::DoNotOptimize (block.getReadPointer (0)[0]);
    }
}

void randomSeek (benchmark::State& state)
{
    talmir::LAMEEncoderAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (encodedMaterial(), false), true));
    juce::AudioBuffer<float> block (2, 1152);
    juce::Random random (3);

    for (auto _ : state)
    {
        // The start is drawn from 0 up to but not including length - 1152, so the block lies
        // wholly inside the file. The reader stays open between iterations, and the fixed seed
        // repeats the same sequence of positions.
        reader->read (&block, 0, 1152, random.nextInt ((int) reader->lengthInSamples - 1152), true, true);
        benchmark::DoNotOptimize (block.getReadPointer (0)[0]);
    }
}

/** Times one 240-frame block per iteration (after an untimed wait for the read-ahead) and reports the
    mean and the 99th percentile, beside the other side of the comparison of that name. */
template <typename WaitForData, typename RenderBlock>
void timeBlocks (benchmark::State& state, const std::string& comparison, benchsupport::Side side, WaitForData&& waitForData,
                 RenderBlock&& renderBlock)
{
    // Keeps up to 65,536 durations by default, which covers the 20,000 iterations registered
    // below.
    auto times = benchsupport::timeBlocksAfterWait (state, waitForData, renderBlock);
    times.report (state, "ns", false);
    benchsupport::compare (state, comparison, side, times.mean());
}

juce::File wavFile (double fileRate)
{
    const auto file = benchFolder().getChildFile ("bench-" + juce::String ((int) fileRate) + ".wav");
    // A file left by an earlier run is used again as it is, so after a change to the material the
    // old files have to be deleted.
    if (! file.existsAsFile())
    {
        juce::WavAudioFormat wav;
        // The samples are not converted, only labelled with fileRate: at 44100 the same 2,880,000
        // frames last about 65 s. The writer is destroyed at the end of this block, which
        // completes the file before its path is returned.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), fileRate, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (material().floats, 0, material().floats.getNumSamples());
    }
    return file;
}

void renderFilePlayer (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::TimeSliceThread thread ("Bench background");
    thread.startThread();
    {
        FilePlayer player (thread, formats, Player::direct);
        player.blockSize = 240;
        player.fileName = wavFile ((double) state.range (0)).getFullPathName();
        player.play();
        juce::AudioBuffer<float> block (2, 240);

        timeBlocks (state, "Player" + std::to_string (state.range (0)), benchsupport::Side::ours,
            [&]
            {
                // 20,000 blocks of 240 frames are 100 s at 48 kHz, longer than the file, so
                // playback goes back to the start once it is past 50 s. This happens in the
                // untimed part.
                if (player.getPosition() > 48000u * 50)
                    player.setPosition (0);
                // Without this wait a fast loop would overtake the read-ahead and time blocks with
                // too little data.
                while (! AudioStream::hasReady (player.getStream().getNumReady(), 240))
                    std::this_thread::yield();
            },
            [&]
            {
                block.clear();
                player.renderNextBlock (block);
            });

        player.stop();
    }
    thread.stopThread (-1);
}

void renderTransportSource (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::TimeSliceThread thread ("Bench background");
    thread.startThread();
    {
        const double fileRate = (double) state.range (0);
        auto source = std::make_unique<juce::AudioFormatReaderSource> (formats.createReaderFor (wavFile (fileRate)), true);
        juce::AudioTransportSource transport;
        // Reads 1920 frames ahead, eight blocks of 240. Passing the file's rate makes the
        // transport resample when it differs from the 48 kHz given to prepareToPlay.
        transport.setSource (source.get(), 1920, &thread, fileRate);
        transport.prepareToPlay (240, rate);
        transport.start();
        juce::AudioBuffer<float> block (2, 240);
        juce::AudioSourceChannelInfo info (&block, 0, 240);

        timeBlocks (state, "Player" + std::to_string (state.range (0)), benchsupport::Side::reference,
            [&]
            {
                if (transport.getCurrentPosition() > 50.0)
                    transport.setPosition (0.0);
            },
            [&] { transport.getNextAudioBlock (info); });

        transport.stop();
        // Detaches the source before either object is destroyed and before the thread that fills
        // its buffer stops.
        transport.setSource (nullptr);
    }
    thread.stopThread (-1);
}

/** Ten seconds of a 44.1 kHz file converted to 48 kHz: through the unpaced stream, and with the
    reader and one interpolator per channel called directly on the same chunks. */
void resampleThroughStream (benchmark::State& state)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::TimeSliceThread thread ("Bench background");
    thread.startThread();
    {
        FileInputAudioStream stream (thread, formats, true);
        stream.sampleRate = rate;
        stream.blockSize = 480;
        stream.files = juce::StringArray (wavFile (44100.0).getFullPathName());
        juce::AudioBuffer<float> block (2, 480);

        for (auto _ : state)
        {
            stream.reset();
            // 1000 blocks of 480 frames make the ten seconds.
            for (int done = 0; done < 480000; done += 480)
            {
                // Unlike the wait in renderFilePlayer, this one is timed, so work the stream
                // leaves to its thread shows up in the result.
                while (stream.getNumReady() < 480)
                    std::this_thread::yield();
                stream.read (block);
            }
        }
    }
    thread.stopThread (-1);
}

void resampleWithInterpolator (benchmark::State& state)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wavFile (44100.0)));
    constexpr int chunk = 960;
    // 960 / 48000 * 44100 is exactly 882, so each chunk uses whole source frames and the ratio 882
    // / 960 adds no drift. A chunk size without a whole counterpart would be cut short here.
    const int sourceChunk = (int) (chunk / rate * 44100.0);
    juce::AudioBuffer<float> input (2, sourceChunk), output (2, chunk);
    juce::LagrangeInterpolator interpolators[2];

    for (auto _ : state)
    {
        // An interpolator carries its last input samples and its fractional position from chunk to
        // chunk. That is why each channel has its own, and why both are cleared before starting
        // again at position 0.
        for (auto& i : interpolators)
            i.reset();

        juce::int64 position = 0;
        for (int done = 0; done < 480000; done += chunk)
        {
            reader->read (&input, 0, sourceChunk, position, true, true);
            position += sourceChunk;
            for (int ch = 0; ch < 2; ++ch)
                interpolators[ch].process ((double) sourceChunk / chunk, input.getReadPointer (ch), output.getWritePointer (ch),
                                           chunk, sourceChunk, 0);
        }
        benchmark::DoNotOptimize (output.getReadPointer (0)[0]);
    }
}
} // namespace

BENCHMARK (encodeThroughWriter)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond);
BENCHMARK (encodeWithLameDirectly)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond);
BENCHMARK (decodeThroughReader)->Unit (benchmark::kMillisecond);
BENCHMARK (decodeWithHipDirectly)->Unit (benchmark::kMillisecond);
BENCHMARK (randomSeek)->Unit (benchmark::kMicrosecond);
// The file at 48000 plays at the output rate and the one at 44100 needs conversion. The argument
// is part of the comparison's name, so the transport's runs below must use the same values to find
// their partners.
BENCHMARK (renderFilePlayer)->Arg (48000)->Arg (44100)->Iterations (20000);
BENCHMARK (renderTransportSource)->Arg (48000)->Arg (44100)->Iterations (20000);
BENCHMARK (resampleThroughStream)->Unit (benchmark::kMillisecond);
BENCHMARK (resampleWithInterpolator)->Unit (benchmark::kMillisecond);
