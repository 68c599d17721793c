#pragma once

#include <session/AudioExporter.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** The export progress window's content: "Export in progress", a bar that follows the exporter's
    progress (shown from the start of an export to its end) and CANCEL, which asks the exporter to stop.
    An export that fails ends with a notice. Message thread only. */
class ExportProgressComponent : public juce::Component,
                                private juce::Button::Listener
{
public:
    /** exporter must outlive the component. */
    explicit ExportProgressComponent (AudioExporter& exporter);
    ~ExportProgressComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label& getTitle() noexcept { return title; }
    juce::ProgressBar& getBar() noexcept { return bar; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }

    static constexpr int naturalWidth = 400;
    static constexpr int naturalHeight = 126;
    /** The notice after a failed export. */
    static constexpr const char* failureNotice = "The export could not be completed.";

private:
    void buttonClicked (juce::Button*) override;
    void exportFinished (AudioExporter::State state);

    AudioExporter& exporter;
    double progress = 0.0;   // what the bar shows, 0 to 1
    juce::Label title;
    juce::ProgressBar bar { progress };
    juce::TextButton cancelButton;

    sigslot::scoped_connection startedConnection;
    sigslot::scoped_connection finishedConnection;
    sigslot::scoped_connection progressConnection;

    JUCE_DECLARE_NON_COPYABLE (ExportProgressComponent)
};
