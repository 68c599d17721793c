#pragma once

#include <firmware/CoheraAppUpdater.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** The update prompt's content: the offer ("Quit & Download", "Later") and, once the download runs,
    its progress bar and "Cancel". It follows the updater's job: a checked package that was shown
    hides the prompt and asks the application to quit; a job that failed offers the update again;
    a cancelled one hides the prompt as "Later" does. Message thread only. */
class CoheraUpdatePromptComponent : public juce::Component
{
public:
    using VisibilitySignal = sigslot::signal_base<sigslot::detail::null_mutex, bool>;

    /** The prompt's buttons: an outline, a light fill while the pointer is over it, and its text. */
    class UpdaterButton : public juce::Button
    {
    public:
        explicit UpdaterButton (const juce::String& caption);

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
        void resized() override;

        juce::Label label;   // the button's text; clicks go through it to the button
    };

    /** visibilityRequested: the window's signal, which this raises to hide or offer again (it
        outlives this); updater: the job this follows (it outlives this). */
    CoheraUpdatePromptComponent (VisibilitySignal& visibilityRequested, CoheraAppUpdater& updater);
    ~CoheraUpdatePromptComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The label's text for the present state, then the layout. */
    void layOut();

    UpdaterButton quitAndDownloadButton;
    UpdaterButton laterButton;
    UpdaterButton cancelButton;
    juce::Label messageLabel;
    juce::ProgressBar progressBar;
    double progress = 0.0;       // what the bar shows; outside 0 to 1 it shows that the job is busy
    bool downloading = false;    // the downloading layout

    /** How the application is asked to quit once the package was shown; by default the running
        application's systemRequestedQuit. Always called from a posted task. */
    std::function<void()> quitApplication;

    static constexpr int contentWidth = 492;
    static constexpr int contentHeight = 169;
    static constexpr int offerButtonWidth = 190;
    static constexpr int buttonHeight = 49;
    static constexpr int barWidth = 403;
    static constexpr int barHeight = 24;
    static constexpr int cancelButtonWidth = 280;

private:
    VisibilitySignal& visibilityRequested;
    CoheraAppUpdater& updater;
    std::vector<sigslot::scoped_connection> connections;

    JUCE_DECLARE_NON_COPYABLE (CoheraUpdatePromptComponent)
};
