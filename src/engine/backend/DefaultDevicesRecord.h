#pragma once

#include <platform/pipewire/PipeWireDefaultDevices.h>

#include <juce_core/juce_core.h>

#include <optional>

/** A note of the user's own default sink and source, kept on disk while the program's nodes are the
    defaults, so that a run that ends without its shutdown (a crash, SIGKILL) cannot cost the user
    their choice: the next start gives back what it holds before it does anything else. A small JSON
    file, {"sink": name, "source": name} (an empty name: none was configured), replaced atomically;
    an orderly quit that gave the defaults back removes it. Message thread. */
class DefaultDevicesRecord
{
public:
    struct Defaults
    {
        juce::String sink, source;
    };

    /** Files larger than this are not ours: refused unread. */
    static constexpr juce::int64 maxFileBytes = 64 * 1024;

    explicit DefaultDevicesRecord (juce::File file);

    const juce::File& getFile() const noexcept { return file; }

    /** Replaces the record; false when it could not be written. */
    bool write (const Defaults& defaults) const;
    /** The record; none when it is missing, too large or not a record (then logged). */
    std::optional<Defaults> read() const;
    void remove() const;

    /** With a record: every default that still names one of the program's own nodes gets the
        user's one back (one the user set since is left alone), then the record goes; it stays when
        the server took no write. A record that is no record goes. True when a record was applied. */
    bool recover (platform::audio::PipeWireDefaultDevices& defaults) const;

private:
    juce::File file;
};
