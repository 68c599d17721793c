#pragma once

#include "ProgressLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The 400 x 126 progress box: title, message, bar and an optional button, all described by the
    record in `lookAndFeel`. The three values belong to the overlay and must outlive the box. */
class ProgressComponent : public juce::Component,
                          private juce::Button::Listener
{
public:
    using LookAndFeelValue = LocalProperty<ProgressLookAndFeel>;
    using BoolValue = LocalProperty<bool>;
    using DoubleValue = LocalProperty<double>;

    ProgressComponent (LookAndFeelValue& lookAndFeel, BoolValue& barVisible, DoubleValue& progress);
    ~ProgressComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& e) override;

    // The box's children, for the owner's tests and screenshots.
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::Label& getMessageLabel() noexcept { return messageLabel; }
    juce::ProgressBar& getProgressBar() noexcept { return bar; }
    juce::TextButton& getButton() noexcept { return button; }
    /** The value the bar shows. */
    double getBarValue() const noexcept { return barValue; }

private:
    void buttonClicked (juce::Button*) override;
    void apply (const ProgressLookAndFeel& record);

    LookAndFeelValue& lookAndFeel;
    BoolValue& barVisible;
    DoubleValue& progress;

    juce::Label titleLabel;
    juce::Label messageLabel;
    double barValue = -1.0;
    juce::ProgressBar bar { barValue };
    juce::TextButton button;

    ProgressLookAndFeel applied;   // the looks on screen; an equal-looking record is not applied again
    bool anyApplied = false;

    sigslot::scoped_connection lookAndFeelConnection;
    sigslot::scoped_connection barVisibleConnection;
    sigslot::scoped_connection progressConnection;

    JUCE_DECLARE_NON_COPYABLE (ProgressComponent)
};
