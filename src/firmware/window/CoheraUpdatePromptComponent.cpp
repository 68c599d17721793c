/*
 * Shows either the offer or the download, chosen by the downloading flag. Clicks on the download
 * and cancel buttons travel to the updater as posted tasks, and the updater's signals come back to
 * switch the flag, the visible children and the layout. Hiding the prompt or offering again goes
 * through visibilityRequested, which this component both raises and listens to, so one handler
 * restores the offer's children. The flag has to be set before layOut runs or that signal is
 * raised, because the text and the bounds are both derived from it.
 */
#include "CoheraUpdatePromptComponent.h"

#include <app/shell/InterfaceFonts.h>

#include <algorithm>

namespace
{
const juce::Colour textColour (0xffd9d9d9);
const juce::Colour outlineColour (0xffc4c4c4);
const juce::Colour highlightColour (0x33c4c4c4);
const juce::Colour contentColour (0xff282828);
const juce::Colour barColour (0xff0066ff);
constexpr float textPointHeight = 14.0f;

void styleLabel (juce::Label& label)
{
    label.setColour (juce::Label::textColourId, textColour);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (getUIFontForPointHeight (textPointHeight, 0));
}
} // namespace

//==============================================================================
CoheraUpdatePromptComponent::UpdaterButton::UpdaterButton (const juce::String& caption)
    : juce::Button ({})
{
    styleLabel (label);
    label.setText (caption, juce::dontSendNotification);
    label.setOpaque (false);
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
}

void CoheraUpdatePromptComponent::UpdaterButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    constexpr float corner = 4.0f;

    if (highlighted)
    {
        g.setColour (highlightColour);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), corner);
    }

    // Inset by 3 pixels so that the 2-pixel stroke, centred on this path, stays inside the bounds.
    // A 190 by 49 button gets a 184 by 43 outline; below 6 pixels the size is held at 0 instead of
    // going negative.
    const juce::Rectangle<float> outline (3.0f, 3.0f, static_cast<float> (std::max (0, getWidth() - 6)),
                                          static_cast<float> (std::max (0, getHeight() - 6)));
    g.setColour (outlineColour);
    g.drawRoundedRectangle (outline, corner, 2.0f);
}

void CoheraUpdatePromptComponent::UpdaterButton::resized()
{
    label.setBounds (getLocalBounds());
}

//==============================================================================
CoheraUpdatePromptComponent::CoheraUpdatePromptComponent (VisibilitySignal& visibility, CoheraAppUpdater& appUpdater)
    : quitAndDownloadButton (TRANS ("QUIT_AND_DOWNLOAD")),
      laterButton (TRANS ("LATER")),
      cancelButton (TRANS ("CANCEL")),
      progressBar (progress),
      quitApplication ([] {
          // With no application object there is nothing to ask, and the call does nothing.
          if (auto* application = juce::JUCEApplicationBase::getInstance())
              application->systemRequestedQuit();
      }),
      visibilityRequested (visibility),
      updater (appUpdater)
{
    styleLabel (messageLabel);
    progressBar.setColour (juce::ProgressBar::backgroundColourId, juce::Colours::black);
    progressBar.setColour (juce::ProgressBar::foregroundColourId, barColour);

    addAndMakeVisible (quitAndDownloadButton);
    addAndMakeVisible (laterButton);
    addChildComponent (cancelButton);
    addAndMakeVisible (messageLabel);
    addChildComponent (progressBar);

    // The updater's calls are posted, never made inside the click; the updater may be gone by then.
    const juce::WeakReference<TalmirAppUpdater> target (&updater);
    // Captures the weak reference and not this, so the posted task stays valid even if the prompt
    // is deleted before it runs.
    quitAndDownloadButton.onClick = [target] {
        juce::MessageManager::callAsync ([target] {
            if (auto* job = target.get())
                job->start();
        });
    };
    laterButton.onClick = [this] { visibilityRequested (false); };
    cancelButton.onClick = [target] {
        juce::MessageManager::callAsync ([target] {
            if (auto* job = target.get())
                job->cancelRequested();
        });
    };

    // The bar refers to this member and polls it on its own timer, so assigning the value is
    // enough to move it.
    connections.emplace_back (updater.progress.changed.connect ([this] (double value) { progress = value; }));

    // The layout changes when the updater reports its start, not on the click, so a click that
    // starts nothing leaves the offer in place.
    connections.emplace_back (updater.installStarted.connect ([this] {
        downloading = true;
        quitAndDownloadButton.setVisible (false);
        laterButton.setVisible (false);
        progressBar.setVisible (true);
        cancelButton.setVisible (true);
        layOut();
    }));

    connections.emplace_back (updater.installFinished.connect ([this] (TalmirAppUpdater::Outcome outcome) {
        // Cleared before the switch because raising visibilityRequested runs the handler below at
        // once, and its layOut must already find the offer state.
        downloading = false;
        switch (outcome)
        {
            case TalmirAppUpdater::Outcome::downloaded:
            {
                // Only a package that is on the desktop, checked and shown ends the program.
                visibilityRequested (false);
                // Posted so that quitting does not begin inside the updater's own signal. The safe
                // pointer drops the request if the prompt has been deleted by then.
                juce::MessageManager::callAsync ([prompt = juce::Component::SafePointer<CoheraUpdatePromptComponent> (this)] {
                    if (prompt != nullptr && prompt->quitApplication)
                        prompt->quitApplication();
                });
                break;
            }
            case TalmirAppUpdater::Outcome::failed:
                // The offer stays: the program keeps running and the user may try again.
                visibilityRequested (true);
                break;
            case TalmirAppUpdater::Outcome::cancelled:
                visibilityRequested (false);
                break;
        }
    }));

    // Runs for the raises made here and for those made by the signal's other users. The bar and
    // the cancel button are hidden for either value; only installStarted shows them.
    connections.emplace_back (visibilityRequested.connect ([this] (bool show) {
        quitAndDownloadButton.setVisible (show);
        laterButton.setVisible (show);
        progressBar.setVisible (false);
        cancelButton.setVisible (false);
        layOut();
    }));

    setSize (contentWidth, contentHeight);
    layOut();
}

// The connections are the last member declared and so the first destroyed: they disconnect while
// the children their lambdas use still exist.
CoheraUpdatePromptComponent::~CoheraUpdatePromptComponent() = default;

void CoheraUpdatePromptComponent::paint (juce::Graphics& g)
{
    g.fillAll (contentColour);
}

void CoheraUpdatePromptComponent::layOut()
{
    // Only the downloading text has no entry in the table: it shows as written.
    messageLabel.setText (downloading ? TRANS ("Downloading...") : juce::String ("A new version is available to download"),
                          juce::dontSendNotification);
    // Called directly because a change of state leaves the component's size as it was, and JUCE
    // calls resized by itself only when the size changes.
    resized();
}

void CoheraUpdatePromptComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    if (! downloading)
    {
        // At 492 by 169 the label takes the top 84 pixels and each button is centred in a half 246
        // wide and 85 high, which puts them at x 28 and 274, y 102. Taking the right and lower
        // parts as remainders keeps the odd pixel.
        const int labelHeight = h / 2;
        messageLabel.setBounds (0, 0, w, labelHeight);

        const juce::Rectangle<int> left (0, labelHeight, w / 2, h - labelHeight);
        const juce::Rectangle<int> right (w / 2, labelHeight, w - w / 2, h - labelHeight);
        quitAndDownloadButton.setBounds (left.withSizeKeepingCentre (offerButtonWidth, buttonHeight));
        laterButton.setBounds (right.withSizeKeepingCentre (offerButtonWidth, buttonHeight));
        return;
    }

    // Three bands of 56 pixels at height 169: the bar lands at y 72 and the cancel button at y
    // 115. The last band is capped at one band's height, so the pixel left over by the division
    // stays empty at the bottom.
    const int band = h / 3;
    messageLabel.setBounds (0, 0, w, band);
    progressBar.setBounds (juce::Rectangle<int> (0, band, w, band).withSizeKeepingCentre (barWidth, barHeight));
    cancelButton.setBounds (juce::Rectangle<int> (0, 2 * band, w, std::min (band, h - 2 * band)).withSizeKeepingCentre (cancelButtonWidth, buttonHeight));
}
