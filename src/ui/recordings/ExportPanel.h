#pragma once

#include <session/AudioExporter.h>
#include <session/FilePlayer.h>
#include <session/PodcastsContent.h>
#include <sync/Property_Base.h>
#include <ui/widgets/ColourPicker.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

/** The recordings page's export and edit panel, for the selected recording: five rows of export
    settings (platform preset, format, sample rate, MP3 quality, loudness target) on the left; on the
    right the recording's name (editable), date, kind, length and colour, and the DELETE and EXPORT
    buttons. EXPORT asks for a folder and hands one job per track file to the exporter; DELETE only asks
    for the deletion (the main component confirms it). Follows the model only while `active`.
    Message thread only. */
class ExportPanel : public juce::Component,
                    private juce::Button::Listener,
                    private juce::ComboBox::Listener,
                    private juce::Label::Listener
{
public:
    using VoidSignal = sigslot::signal_base<sigslot::detail::null_mutex>;

    /** Everything referred to must outlive the panel. deleteRequest: emitted by DELETE and the Delete key. */
    ExportPanel (AudioExporter& exporter, PodcastsContent& model, FilePlayer& player, VoidSignal& deleteRequest);
    ~ExportPanel() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    enum Row { platformRow, formatRow, frequencyRow, qualityRow, loudnessRow, numRows };

    juce::ComboBox& getBox (Row row) noexcept { return boxes[(size_t) row]; }
    juce::Label& getTitle (Row row) noexcept { return titles[(size_t) row]; }
    juce::Label& getNameLabel() noexcept { return nameLabel; }
    juce::Label& getDateLabel() noexcept { return dateLabel; }
    juce::Label& getKindLabel() noexcept { return kindLabel; }
    juce::Label& getDurationLabel() noexcept { return durationLabel; }
    juce::Button& getEditButton() noexcept { return editButton; }
    juce::Button& getExportButton() noexcept { return exportButton; }
    juce::Button& getDeleteButton() noexcept { return deleteButton; }
    ColourPicker& getColourPicker() noexcept { return *colourPicker; }

    /** The exporter's settings for the present rows, as EXPORT hands them on. */
    AudioExporter::ExportSettings getExportSettings();

    LocalProperty<bool> active { false };                      // the page is shown: follow the model
    LocalProperty<std::vector<juce::Colour>> pickerColours;    // the colour picker's colours (it fills them)
    LocalProperty<int> pickerIndex { 0 };                      // the colour picker's choice, -1 none

    static constexpr int maxNameLength = 19;

private:
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void labelTextChanged (juce::Label*) override {}
    void editorShown (juce::Label*, juce::TextEditor& editor) override;
    void editorHidden (juce::Label*, juce::TextEditor& editor) override;

    void activate (bool on);
    void showRecording (int index);
    void colourPicked (int index);
    void chooseFolderAndExport();
    void exportTo (const juce::File& directory);

    AudioExporter& exporter;
    PodcastsContent& model;
    FilePlayer& player;
    VoidSignal& deleteRequest;

    std::array<juce::Label, numRows> titles;
    std::array<juce::ComboBox, numRows> boxes;
    juce::Label nameLabel;
    juce::DrawableButton editButton { "edit", juce::DrawableButton::ImageFitted };
    juce::Label dateLabel, kindLabel, durationLabel;
    std::unique_ptr<ColourPicker> colourPicker;
    juce::TextButton exportButton, deleteButton;

    sigslot::scoped_connection activeConnection;
    sigslot::scoped_connection pickerConnection;
    sigslot::scoped_connection selectionConnection;
    sigslot::scoped_connection listConnection;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ExportPanel)
    JUCE_DECLARE_NON_COPYABLE (ExportPanel)
};
