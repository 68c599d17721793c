/*
 * Follows one exporter through three signals and shows its state as a bar. A start resets progress
 * and reveals the bar, progress changes are copied into the double that the bar reads, and the
 * finish hides the bar again. CANCEL only raises a flag on the exporter, so the bar stays until
 * the finish signal arrives.
 */
#include "ExportProgressComponent.h"

#include <app/shell/InterfaceFonts.h>

namespace
{
const juce::Colour cancelColour { 0xffc82a1d };
constexpr int buttonWidth = 139;
constexpr int buttonHeight = 26;
} // namespace

ExportProgressComponent::ExportProgressComponent (AudioExporter& exporterToFollow) : exporter (exporterToFollow)
{
    title.setText (juce::translate ("EXPORT_IN_PROGRESS"), juce::dontSendNotification);
    title.setFont (getUIFont (17.0f, 0));
    title.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (title);

    bar.setPercentageDisplay (false);
    bar.setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xffffffff));
    bar.setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xff65c979));
    addChildComponent (bar);

    cancelButton.setButtonText (juce::translate ("CANCEL"));
    cancelButton.setColour (juce::TextButton::buttonColourId, cancelColour);
    cancelButton.setColour (juce::TextButton::buttonOnColourId, cancelColour);
    cancelButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    cancelButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    cancelButton.addListener (this);
    addAndMakeVisible (cancelButton);

    // Calls resized, so the children are laid out here: at 400 by 126 the bar is 368 wide and the
    // button lands at 130, 88.
    setSize (naturalWidth, naturalHeight);

    startedConnection = exporter.exportStarted.connect ([this] (AudioExporter::State) {
        // Reset before the bar appears, or it would open on the last export's value.
        progress = 0.0;
        bar.setVisible (true);
    });
    finishedConnection = exporter.exportFinished.connect ([this] (AudioExporter::State state) { exportFinished (state); });
    progressConnection = exporter.progress.changed.connect ([this] (double p) { progress = p; });
}

// The scoped connections disconnect themselves. Declared last, they are destroyed first, so no
// signal can reach a bar that is already gone.
ExportProgressComponent::~ExportProgressComponent()
{
    cancelButton.removeListener (this);
}

// Only Failed brings up a notice, and showAsync returns at once, so the exporter's signal is not
// held up by the open box.
void ExportProgressComponent::exportFinished (AudioExporter::State state)
{
    bar.setVisible (false);

    // The exporter has removed what it wrote; the user learns that nothing came of it.
    if (state == AudioExporter::Failed)
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::WarningIcon)
                                          .withTitle ("Error")
                                          .withMessage (failureNotice)
                                          .withButton ("OK"),
                                      nullptr);
}

void ExportProgressComponent::buttonClicked (juce::Button*)
{
    exporter.cancel.exchange (true);
}

void ExportProgressComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff282828));
}

void ExportProgressComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    title.setBounds (0, 16, w, 25);
    bar.setBounds (16, 48, juce::jmax (0, w - 32), 28);
    cancelButton.setBounds (16 + (w - 32 - buttonWidth) / 2, 76 + (h - 76 - buttonHeight) / 2, buttonWidth, buttonHeight);
}
