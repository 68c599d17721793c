#pragma once

#include <sync/Property_Base.h>

#include <juce_core/juce_core.h>

/** The recordings page's player: a file is loaded while fileName is not empty. */
class FilePlayer
{
public:
    FilePlayer() = default;
    virtual ~FilePlayer() = default;

    virtual void play() { playing = true; }
    virtual void pause() { playing = false; }

    LocalProperty<juce::String> fileName;
    bool playing = false;

    JUCE_DECLARE_NON_COPYABLE (FilePlayer)
};
