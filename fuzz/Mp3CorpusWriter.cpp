// Writes the seed corpora of fuzz_mp3_reader and fuzz_mp3_seek_table with the program's own MP3
// writer (run by hand): short files of each frame kind, and their sidecars.
#include <session/LAMEEncoderAudioFormat.h>

#include <iostream>

// Encodes each seed to a scratch MP3, then copies that file and the sidecar beside it, under the
// seed's bare name, into the two corpus folders.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: mp3_corpus_writer <fuzz/corpus folder>\n";
        return 2;
    }

    // A relative argument is resolved against the working directory; an absolute one is taken as
    // it is.
    const juce::File corpus (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto readers = corpus.getChildFile ("mp3_reader"), tables = corpus.getChildFile ("mp3_seek_table");
    readers.createDirectory();
    tables.createDirectory();

    struct Seed { const char* name; double rate; int channels; int quality; int samples; };
    const Seed seeds[] = { { "stereo-48k-cbr32", 48000.0, 2, 8, 4800 }, { "mono-44k-cbr64", 44100.0, 1, 9, 4410 },
                           { "stereo-24k-cbr32", 24000.0, 2, 8, 4800 }, { "stereo-48k-abr128", 48000.0, 2, 4, 1200 } };

    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("mixora-mp3-corpus");
    scratch.createDirectory();
    talmir::LAMEEncoderAudioFormat format;

    for (const auto& seed : seeds)
    {
        const auto file = scratch.getChildFile (juce::String (seed.name) + ".mp3");
        // FileOutputStream appends to an existing file, so a leftover from an interrupted run
        // would end up in front of the new seed.
        file.deleteFile();
        {
            // The inner scope destroys the writer, and with it the stream it owns, before the
            // copies below, so they see the finished file.
            auto* out = new juce::FileOutputStream (file);
            std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out, seed.rate, (unsigned int) seed.channels, 16, {}, seed.quality));
            juce::AudioBuffer<float> block (seed.channels, seed.samples);
            // The second channel runs at twice the frequency of the first, so the stereo seeds
            // carry two different signals.
            for (int ch = 0; ch < seed.channels; ++ch)
                for (int i = 0; i < seed.samples; ++i)
                    block.setSample (ch, i, 0.4f * std::sin ((float) i * 0.05f * (float) (ch + 1)));
            writer->writeFromAudioSampleBuffer (block, 0, seed.samples);
        }

        file.copyFileTo (readers.getChildFile (seed.name));
        file.withFileExtension (".tmk").copyFileTo (tables.getChildFile (seed.name));
        std::cout << seed.name << ": " << file.getSize() << " bytes\n";
    }

    scratch.deleteRecursively();
    return 0;
}
