#pragma once

#include <session/FilePlayer.h>
#include <session/PodcastsContent.h>
#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The name a recording is shown under: its stored name, or "Recording <number>" when it has none. */
juce::String recordingDisplayName (const juce::String& name, juce::uint32 number);

/** Formats a time (milliseconds since 1970) as formatLocalDateTime does: (time, withTime). */
using DateFormatter = std::function<juce::String (juce::int64, bool)>;

/** A recording's date as the recordings page shows it: format (creation, withTime), with the date part
    replaced by "Today" when creation falls on the local calendar day of now, and every character
    outside ASCII replaced by a space. */
juce::String recordingDateText (juce::int64 creation, bool withTime, juce::int64 now, const DateFormatter& format);
/** The same for the present time and the user's own date format. */
juce::String recordingDateText (juce::int64 creation, bool withTime);

/** The left column of the recordings page: one row per recording of the model, newest first. A click
    selects a recording (a click on the margins clears the selection), which stops the player and loads
    the recording's stereo mix into it; a double click on a row's name renames the recording. Follows
    the model only while `active`; every activation lists the folder again. Message thread only. */
class Recordings : public juce::Component
{
public:
    /** One row: the recording's colour bar, name, kind, date and length. */
    class Item : public juce::Component,
                 private juce::Label::Listener
    {
    public:
        /** duration in seconds; creation in milliseconds since 1970; number: the recording's uid. */
        Item (float duration, bool multichannel, juce::uint32 number, juce::int64 creation);
        ~Item() override;

        void paint (juce::Graphics& g) override;
        void resized() override;

        juce::Label& getNameLabel() noexcept { return nameLabel; }
        juce::Label& getKindLabel() noexcept { return kindLabel; }
        juce::Label& getDateLabel() noexcept { return dateLabel; }
        juce::Label& getDurationLabel() noexcept { return durationLabel; }
        juce::uint32 getNumber() const noexcept { return number; }

        LocalProperty<bool> selected { false };
        LocalProperty<juce::String> name;                       // the stored name; the name editor writes it
        LocalProperty<juce::Colour> colour { juce::Colour() };  // the colour bar's

        static constexpr int maxNameLength = 19;

    private:
        void labelTextChanged (juce::Label*) override {}
        void editorShown (juce::Label*, juce::TextEditor& editor) override;
        void editorHidden (juce::Label*, juce::TextEditor& editor) override;

        juce::Label nameLabel, kindLabel, dateLabel, durationLabel;
        const juce::uint32 number;
        std::vector<sigslot::scoped_connection> connections;

        JUCE_DECLARE_NON_COPYABLE (Item)
    };

    /** Both must outlive the list. */
    Recordings (PodcastsContent& model, FilePlayer& player);
    ~Recordings() override;

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() const noexcept { return rows.size(); }
    Item* getRow (int index) const noexcept { return rows[index]; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    LocalProperty<bool> active { false };   // the page is shown: follow the model

    static constexpr int rowHeight = 77;
    static constexpr int dragThreshold = 10;   // px between press and release beyond which a release is no click

private:
    void activate (bool on);
    void recordingChanged (int index);
    void rebuild();
    void selectionChanged (int index);
    void renamed (int index, const juce::String& newName);

    PodcastsContent& model;
    FilePlayer& player;
    juce::OwnedArray<Item> rows;
    juce::Viewport viewport;
    juce::Component rowArea;

    std::vector<sigslot::scoped_connection> rowConnections;   // each row's rename, dropped before the rows
    sigslot::scoped_connection activeConnection;
    sigslot::scoped_connection listConnection;
    sigslot::scoped_connection selectionConnection;

    JUCE_DECLARE_NON_COPYABLE (Recordings)
};
