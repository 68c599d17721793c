/*
 * Writes the pad records to an XML archive and reads them back, bringing effect blocks of the
 * older form up to date on the way. Saving builds the whole document in memory and then hands the
 * text to XmlArchiveFile for an atomic write. Loading fills a separate set of records, which
 * replaces the caller's only when the read succeeded. Both directions go through the same two
 * visitors for the effect blocks, so their keys and order agree, while the plain members are
 * listed once in writePad and once in readPad.
 */
#include "SmartPadsFile.h"

#include "XmlArchiveFile.h"
#include "XmlArchiveNodes.h"

#include <memory>
#include <sstream>
#include <type_traits>

using namespace XmlArchiveNodes;
using Archive = cereal::XMLOutputArchive;
using InArchive = cereal::XMLInputArchive;

namespace
{
//==============================================================================
// Conversions of older files, in one place.

/** Blocks before version 1 held their cut-offs as a number from 0 to 1 on a square-law scale. */
float lowCutFromNormalised (float x) { return (x * 480.0f) * x + 20.0f; }
// At x = 0.5 this gives 0.25 x 19000 + 1000 = 5750 Hz, and x = 1 gives 20000 Hz.
float highCutFromNormalised (float x) { return (x * 19000.0f) * x + 1000.0f; }

template <typename Block>
void convertCutOffs (Block& block)
{
    if (block.version == 0)
    {
        block.lowCut = lowCutFromNormalised (block.lowCut);
        block.highCut = highCutFromNormalised (block.highCut);
    }
}

//==============================================================================
/** The floats of an effect block (const or not), in file order, as (key, member) pairs. */
template <typename Block, typename Visit>
void visitFloats (Block& b, Visit&& v)
{
    using Type = std::remove_const_t<Block>;
    // A block type without a branch here reaches the static_assert at the end, so a new effect
    // fails to compile until its floats are listed.
    if constexpr (std::is_same_v<Type, SmartPadData::ReverbParametersData>)
    {
        v ("mix", b.mix); v ("lowCut", b.lowCut); v ("highCut", b.highCut); v ("model", b.model);
    }
    else if constexpr (std::is_same_v<Type, SmartPadData::EchoParametersData>)
    {
        v ("lowCut", b.lowCut); v ("highCut", b.highCut); v ("delay", b.delay); v ("mix", b.mix); v ("decay", b.decay);
    }
    else if constexpr (std::is_same_v<Type, SmartPadData::PitchShiftParametersData>)
        v ("semitones", b.semitones);
    else if constexpr (std::is_same_v<Type, SmartPadData::DistortionParametersData>)
        v ("intensity", b.intensity);
    else if constexpr (std::is_same_v<Type, SmartPadData::RobotParametersData>)
        v ("mix", b.mix);
    else
        static_assert (std::is_same_v<Type, SmartPadData::VoiceDisguiseParametersData>);
}

/** Each effect element of a pad, in file order. */
template <typename Pad, typename Visit>
void visitBlocks (Pad& pad, Visit&& v)
{
    v ("reverb", pad.reverb);
    v ("echo", pad.echo);
    v ("pitchShift", pad.pitchShift);
    v ("distortion", pad.distortion);
    v ("robot", pad.robot);
    v ("voiceDisguise", pad.voiceDisguise);
}

//==============================================================================
void writePad (Archive& ar, const SmartPadData& p)
{
    writeNode (ar, nullptr, [&] {
        write (ar, "version", p.version);
        write (ar, "name", p.name);
        write (ar, "colour", p.colour);
        write (ar, "soundPath", p.soundPath);
        write (ar, "pressMode", p.pressMode);
        write (ar, "mode", p.mode);
        write (ar, "loop", p.loop);
        write (ar, "replay", p.replay);
        write (ar, "triggerMode", p.triggerMode);
        write (ar, "mixerAction", p.mixerAction);
        write (ar, "censorCustom", p.censorCustom);
        write (ar, "censorPath", p.censorPath);
        write (ar, "fadeInSeconds", p.fadeInSeconds);
        write (ar, "fadeOutSeconds", p.fadeOutSeconds);
        write (ar, "fadeExcludeHost", p.fadeExcludeHost);
        write (ar, "fxInput1", p.fxInput1);
        write (ar, "fxInput2", p.fxInput2);
        write (ar, "fxInput3", p.fxInput3);
        write (ar, "fxInput4", p.fxInput4);
        visitBlocks (p, [&] (const char* name, const auto& block) {
            writeNode (ar, name, [&] {
                write (ar, "version", block.version);
                write (ar, "on", block.on);
                visitFloats (block, [&] (const char* key, const float& value) { write (ar, key, value); });
            });
        });
    });
}

void readPad (InArchive& ar, SmartPadData& p)
{
    // These reads repeat writePad's keys in the same order. A member added to one list belongs in
    // the other too, and as a required element it makes files without it fail to load.
    read (ar, "version", p.version);
    read (ar, "name", p.name);
    read (ar, "colour", p.colour);
    read (ar, "soundPath", p.soundPath);
    read (ar, "pressMode", p.pressMode);
    read (ar, "mode", p.mode);
    read (ar, "loop", p.loop);
    read (ar, "replay", p.replay);
    read (ar, "triggerMode", p.triggerMode);
    read (ar, "mixerAction", p.mixerAction);
    read (ar, "censorCustom", p.censorCustom);
    read (ar, "censorPath", p.censorPath);
    read (ar, "fadeInSeconds", p.fadeInSeconds);
    read (ar, "fadeOutSeconds", p.fadeOutSeconds);
    read (ar, "fadeExcludeHost", p.fadeExcludeHost);
    read (ar, "fxInput1", p.fxInput1);
    read (ar, "fxInput2", p.fxInput2);
    read (ar, "fxInput3", p.fxInput3);
    read (ar, "fxInput4", p.fxInput4);
    visitBlocks (p, [&] (const char* name, auto& block) {
        readNode (ar, name, [&] {
            block.version = 0;   // blocks of the older form carry no version
            readOptional (ar, "version", block.version);
            read (ar, "on", block.on);
            visitFloats (block, [&] (const char* key, float& value) { read (ar, key, value); });
        });
    });

    // The conversion looks at the version just read, so it must run before every block is raised
    // to 1; otherwise old blocks would keep their 0 to 1 numbers as hertz.
    convertCutOffs (p.reverb);
    convertCutOffs (p.echo);
    visitBlocks (p, [] (const char*, auto& block) { block.version = 1; });
}

// Enters the root, then one child node per record. Children after the 64th are not read.
void readPads (InArchive& ar, SmartPadDataArray& pads)
{
    const bool present = readNextNode (ar, [&] {
        for (auto& pad : pads)
            if (! readNextNode (ar, [&] { readPad (ar, pad); }))
                throw MissingElement ("fewer than 64 pads");
    });
    if (! present)
        throw MissingElement ("empty root");
}
} // namespace

bool saveSmartPads (const SmartPadDataArray& pads, std::string path)
{
    const auto name = juce::String::fromUTF8 (path.c_str());
    if (! juce::File::isAbsolutePath (name))
        return false;

    // A failure while serialising returns before the file at path is touched.
    std::ostringstream text;
    try
    {
        // cereal's XML archive prints its document when it is destroyed, so it must go out of
        // scope before text.str() is taken.
        Archive archive (text, outputOptions());
        writeNode (archive, nullptr, [&] {
            for (const auto& pad : pads)
                writePad (archive, pad);
        });
    }
    catch (const std::exception&)
    {
        return false;
    }

    return XmlArchiveFile::writeAtomically (juce::File (name), text.str());
}

bool loadSmartPads (SmartPadDataArray& pads, std::string path)
{
    const auto name = juce::String::fromUTF8 (path.c_str());
    if (! juce::File::isAbsolutePath (name))
        return false;
    const juce::File file (name);

    // The array of 64 records with their strings is large, so it lives on the heap rather than the
    // stack.
    auto loaded = std::make_unique<SmartPadDataArray>();
    const auto result = XmlArchiveFile::load (file, [&loaded] (std::istream& in) {
        InArchive archive (in);
        readPads (archive, *loaded);
    });

    // A result other than these two, such as a missing file, leaves the caller's records alone.
    if (result == XmlArchiveFile::ReadResult::read)
        pads = *loaded;
    else if (result == XmlArchiveFile::ReadResult::refused)
        pads = SmartPadDataArray();
    return result == XmlArchiveFile::ReadResult::read;
}
