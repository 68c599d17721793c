/*
 * Shows a progress box that follows three outside values: a record of texts, looks and callbacks,
 * a flag for the bar, and the progress number. The constructor connects to their change signals,
 * then applies the record already stored and sets the size. Changed looks go through apply, which
 * fills the children and lays them out again, while progress goes into barValue, which the bar
 * reads by reference. Clicks take their callback from the current record, not from the applied
 * copy.
 */
#include "ProgressComponent.h"

#include <cmath>

namespace
{
// The layout's fractions of the box height in single precision, in which they come out exact for a
// 126 px box (in double precision 14/63 and 38/63 as written fall just short and truncate a pixel off).
constexpr float eightSixtyThirds = 0.12698413f;
constexpr float eighteenSixtyThirds = 0.2857143f;
constexpr float sixSixtyThirds = 0.0952381f;
constexpr float tenSixtyThirds = 0.15873016f;
constexpr float fourteenSixtyThirds = 0.22222222f;
constexpr float thirtyEightSixtyThirds = 0.6031746f;
constexpr float thirteenSixtyThirds = 0.20634921f;
// A share of the width, unlike the fractions above: 400 px gives a 139 px button.
constexpr float buttonWidthShare = 0.3475f;
} // namespace

ProgressComponent::ProgressComponent (LookAndFeelValue& lookAndFeelValue, BoolValue& barVisibleValue, DoubleValue& progressValue)
    : lookAndFeel (lookAndFeelValue), barVisible (barVisibleValue), progress (progressValue)
{
    titleLabel.setBorderSize ({});
    titleLabel.setJustificationType (juce::Justification::centred);
    // The labels and the bar let the mouse through, so a click on them reaches the box's own
    // mouseUp.
    titleLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (titleLabel);

    messageLabel.setJustificationType (juce::Justification::centred);
    messageLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (messageLabel);

    bar.setPercentageDisplay (false);
    bar.setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xffffffff));
    bar.setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xff65c979));
    bar.setInterceptsMouseClicks (false, false);
    addChildComponent (bar);

    button.addListener (this);
    addChildComponent (button);

    // The handlers capture this. The scoped connections are declared after the children, so they
    // are destroyed first and no signal can reach a child that is already gone.
    lookAndFeelConnection = lookAndFeel.changed.connect ([this] (const ProgressLookAndFeel& record) { apply (record); });
    barVisibleConnection = barVisible.changed.connect ([this] (const bool& visible)
    {
        bar.setVisible (visible);
        // Also picks up the current progress, in case it was set before the box connected.
        barValue = progress.get();
    });
    progressConnection = progress.changed.connect ([this] (const double& value) { barValue = value; });

    // This first layout runs before the box has a size; setSize then repeats it with the real one.
    apply (lookAndFeel.get());
    setSize (400, 126);
}

ProgressComponent::~ProgressComponent()
{
    button.removeListener (this);
}

void ProgressComponent::apply (const ProgressLookAndFeel& record)
{
    // Without the flag, a first record equal to the default one would be skipped and the children
    // never set up.
    if (anyApplied && record.looksEqual (applied))
        return;

    applied = record;
    applied.onButton = nullptr;   // the callbacks are read from the current record when they are due
    applied.onClick = nullptr;
    anyApplied = true;

    titleLabel.setText (record.title, juce::dontSendNotification);
    titleLabel.setFont (record.titleFont);
    titleLabel.setColour (juce::Label::textColourId, record.titleColour);
    titleLabel.setVisible (record.title.isNotEmpty());

    messageLabel.setText (record.message, juce::dontSendNotification);
    messageLabel.setFont (record.messageFont);
    messageLabel.setColour (juce::Label::textColourId, record.messageColour);
    messageLabel.setVisible (record.message.isNotEmpty());

    bar.setColour (juce::ProgressBar::backgroundColourId, record.barBackgroundColour);
    bar.setColour (juce::ProgressBar::foregroundColourId, record.barColour);

    button.setButtonText (record.buttonText);
    button.setColour (juce::TextButton::buttonColourId, record.buttonColour);
    button.setColour (juce::TextButton::buttonOnColourId, record.buttonColour);
    button.setColour (juce::TextButton::textColourOffId, record.buttonTextColour);
    button.setColour (juce::TextButton::textColourOnId, record.buttonTextColour);
    button.setVisible (record.showButton);

    // Needed although the box keeps its size: the message's visibility moves the bar, and the
    // title's font sets its height.
    resized();
    repaint();
}

void ProgressComponent::paint (juce::Graphics& g)
{
    const auto& record = lookAndFeel.get();
    g.setColour (record.backgroundColour);

    if (record.cornerSize != 0.0f)
        g.fillRoundedRectangle (getLocalBounds().toFloat(), record.cornerSize);
    else
        g.fillRect (getLocalBounds());
}

void ProgressComponent::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto h = (float) H;

    if (titleLabel.isVisible())
        titleLabel.setBounds (0, (int) (h * eightSixtyThirds), W, (int) std::lround (titleLabel.getFont().getHeight()));

    // R is the height still free and T the top of that free part. At 126 px with a message: p =
    // 36, gap = 8 and m = 20, so T = 64 and R = 62.
    auto R = H;
    int T;

    if (messageLabel.isVisible())
    {
        const auto p = juce::jmin (R, (int) (h * eighteenSixtyThirds));
        const auto gap = juce::jmin (R - p, (int) ((float) (R - p) * sixSixtyThirds));
        const auto m = juce::jmin (R - p - gap, (int) (h * tenSixtyThirds));
        messageLabel.setBounds (0, p + gap, W, m);
        T = p + gap + m;
        R = R - p - gap - m;
    }
    else
    {
        // Without a message the bar moves up: at 126 px T is 36 and R is 90, which puts the bar's
        // top at 44 instead of 69.
        T = juce::jmin (R, (int) (h * eighteenSixtyThirds));
        R = R - T;
    }

    const auto g = juce::jmin (R, (int) ((float) R * sixSixtyThirds));
    // The side inset comes from the height left, not from the width. With the message shown, (62 -
    // 5) * 8/63 is cut to 7, so a 400 px box gets a bar 386 px wide and 28 px high.
    const auto inset = (int) ((float) (R - g) * eightSixtyThirds);
    const auto i = juce::jmin (W, inset);
    bar.setBounds (i, T + g, W - i - juce::jmin (W - i, inset), juce::jmin (R - g, (int) (h * fourteenSixtyThirds)));

    const auto bw = (int) ((float) W * buttonWidthShare);
    // A is the height of the zone at the bottom in which the button is centred: 126 - 76 = 50, so
    // a 26 px button starts at 12 + 76 = 88.
    const auto A = juce::jmin (H, H - (int) (h * thirtyEightSixtyThirds));
    const auto bh = (int) (h * thirteenSixtyThirds);
    button.setBounds ((W - bw) / 2, (A - bh) / 2 + H - A, bw, bh);
}

void ProgressComponent::mouseUp (const juce::MouseEvent& e)
{
    // A press on the box that the user drags off before letting go is no click.
    if (! getLocalBounds().contains (e.getPosition()))
        return;

    // Copies the callback before the call, so it stays valid even if it replaces the record while
    // it runs.
    if (auto onClick = lookAndFeel.get().onClick)
        onClick();
}

void ProgressComponent::buttonClicked (juce::Button*)
{
    if (auto onButton = lookAndFeel.get().onButton)
        onButton();
}
