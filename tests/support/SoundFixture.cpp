/*
 * Gives the audio system a captured card tree to parse, with mixers and channel counts supplied
 * from memory. The constructor settles which tree is used, fills the mixers and only then builds
 * the system from both. Later card removal edits the tree on disk, so it works only on the private
 * copy.
 */
#include "SoundFixture.h"

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace testsupport
{
namespace
{
const fs::path fixtures = MIXORA_SOUND_FIXTURES;

int channelsOf (int card, int device, platform::audio::DataFlow flow)
{
    using platform::audio::DataFlow;
    // Device 3 of this card plays eight channels and captures none, while its other devices have
    // two each way.
    if (card == 3)
        return device == 3 ? (flow == DataFlow::render ? 8 : 0) : 2;
    if (card == 7 || card == 8)
        return 2;
    return 0;
}
} // namespace

SoundFixture::SoundFixture (bool copy) : sysfs (fixtures / "soundsys"), asound (fixtures / "asound")
{
    if (copy)
    {
        copyRoot = fs::temp_directory_path() / ("mixora-sound-" + juce::Uuid().toString().toStdString());
        fs::create_directories (copyRoot);
        // Links stay links, so relative ones between sysfs folders resolve inside the copy and
        // node() returns paths there.
        const auto options = fs::copy_options::recursive | fs::copy_options::copy_symlinks;
        fs::copy (sysfs, copyRoot / "soundsys", options);
        fs::copy (asound, copyRoot / "asound", options);
        sysfs = copyRoot / "soundsys";
        asound = copyRoot / "asound";
    }

    for (int card = 0; card <= 8; ++card)
    {
        FakeMixerElement mic;
        if (card == 0)
            mic.levels = { 0 }; // the webcam's microphone is mono
        FakeMixerElement master;
        master.name = "Master";
        master.captureVolume = false;
        master.levels.clear();
        master.playbackLevels = { -600, -600 };
        master.playbackSwitch = true;
        master.playbackOn = { false, false };
        mixers.setCard (card, { mic, master });
    }

    system = std::make_unique<platform::audio::AlsaAudioSystem> (asound, sysfs, mixers, &channelsOf);
}

SoundFixture::~SoundFixture()
{
    // The system goes first, before the files it was given are deleted.
    system.reset();
    if (! copyRoot.empty())
    {
        std::error_code ec;
        fs::remove_all (copyRoot, ec);
    }
}

juce::String SoundFixture::node (const fs::path& relative) const
{
    return juce::String (fs::canonical (sysfs / relative).string());
}

void SoundFixture::removeCard (int card)
{
    if (copyRoot.empty())
        return;

    std::ifstream in (asound / "cards");
    std::ostringstream kept;
    std::string line;
    // A card's entry can span several lines and only its first starts with a number, so the state
    // carries over: removing card 4 drops the line starting "4" and those after it until "5"
    // appears.
    bool skipping = false;
    while (std::getline (in, line))
    {
        const auto trimmed = juce::String (line).trimStart();
        if (trimmed.isNotEmpty() && juce::CharacterFunctions::isDigit (trimmed[0]))
            skipping = trimmed.getIntValue() == card;
        if (! skipping)
            kept << line << '\n';
    }
    in.close();
    std::ofstream (asound / "cards") << kept.str();

    std::error_code ec;
    fs::remove_all (asound / ("card" + std::to_string (card)), ec);
    // Removing a link leaves the device folder it points to in place.
    fs::remove (sysfs / "class" / "sound" / ("card" + std::to_string (card)), ec);
}
} // namespace testsupport
