/*
 * Turns a set of observable properties into one row of the list. The constructor connects a
 * handler to each property; version and availability changes enter at updateTexts, which ends in
 * updateVisibility, while flags such as failed and active go straight to updateVisibility. The
 * name, version and error texts are painted rather than held in child components, so a change to
 * them needs a repaint. Button presses leave as signals that carry the row's uid.
 */
#include "FirmwareUpdateItem.h"

#include <app/shell/InterfaceFonts.h>

#include <MixoraResources.h>

namespace
{
constexpr int rightMargin = 10;
constexpr int topMargin = 10;
constexpr int progressWidth = 150;
constexpr int progressHeight = 20;
// Not the window's own button sizes, which the names inside the row would find first.
constexpr int rowButtonWidth = 100;
constexpr int rowButtonHeight = 33;
constexpr int eraseButtonWidth = 70;
constexpr float textPoints = 14.0f;

juce::String formatVersion (const FirmwareVersion& v)
{
    return juce::String::formatted ("%d.%d.%d", static_cast<int> (v.major), static_cast<int> (v.minor), static_cast<int> (v.patch));
}

// Sets one colour for both toggle states. The white goes to textColourOnId because the window's
// drawButtonText uses that id for a button that is not held down.
void styleButton (juce::TextButton& button, juce::uint32 colour)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (colour));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (colour));
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
}
} // namespace

FirmwareUpdateComponent::Item::Item (UID u, const juce::String& serial, std::unique_ptr<juce::Drawable> productPicture,
                                     int initialBatteryState, bool isActionable, int inset)
    : batteryState (initialBatteryState),
      uid (u),
      serialNumber (serial),
      plugIcon (juce::Drawable::createFromImageData (MixoraResources::FirmwarePlug_svg,
                                                     static_cast<std::size_t> (MixoraResources::FirmwarePlug_svgSize))),
      picture (std::move (productPicture)),
      actionable (isActionable),
      imageInset (inset)
{
    styleButton (updateButton, updateColour);
    styleButton (retryButton, retryColour);
    styleButton (eraseUpdateButton, eraseColour);
    styleButton (backupAndUpdateButton, eraseColour);
    for (auto* button : { &updateButton, &retryButton, &eraseUpdateButton, &backupAndUpdateButton })
        addChildComponent (*button);
    addChildComponent (tick);

    progressBar.setPercentageDisplay (false);
    progressBar.setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xff7a7a7a));
    progressBar.setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xff10c200));
    addChildComponent (progressBar);

    messageLabel.setFont (getUIFontForPointHeight (textPoints, 1));
    messageLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    messageLabel.setAlpha (0.4f);
    messageLabel.setJustificationType (juce::Justification::centred);
    // The label is added last, stays visible and overlaps the button slot (x 303 to 453 against
    // 348 to 448 in a 463 px row), so it would swallow button clicks if it took the mouse.
    messageLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (messageLabel);

    // The lambdas read uid at the press, so an id given later through setDeviceId is the one
    // reported. Update and Retry raise the same signal.
    updateButton.onClick = [this] { updateRequested (uid); };
    retryButton.onClick = [this] { updateRequested (uid); };
    eraseUpdateButton.onClick = [this] { eraseUpdateRequested (uid); };
    backupAndUpdateButton.onClick = [this] { backupAndUpdateRequested (uid); };

    name.changed.connect ([this] (const juce::String&) { repaint(); });
    currentVersion.changed.connect ([this] (const FirmwareVersion&) { updateTexts(); });
    latestVersion.changed.connect ([this] (const FirmwareVersion&) { updateTexts(); });
    message.changed.connect ([this] (const juce::String& text) { messageLabel.setText (text, juce::dontSendNotification); });
    batteryLow.changed.connect ([this] (bool) { updateVisibility(); });
    failed.changed.connect ([this] (bool) { updateVisibility(); repaint(); });
    backupFailed.changed.connect ([this] (bool) { updateVisibility(); repaint(); });
    resetAfterUpdate.changed.connect ([this] (bool) { updateVisibility(); });
    updateAvailable.changed.connect ([this] (bool) { updateTexts(); });
    active.changed.connect ([this] (bool) { updateVisibility(); });
    connected.changed.connect ([this] (bool) { updateVisibility(); repaint(); });
    updatesThroughReceiver.changed.connect ([this] (bool) { updateVisibility(); repaint(); });
    offerBackup.changed.connect ([this] (bool) { updateVisibility(); });
    // progressBar holds a reference to progressValue and polls it on its own timer, so storing the
    // value is enough to move the bar.
    progress.changed.connect ([this] (float value) { progressValue = static_cast<double> (value); });
    // Disables the buttons without hiding them, so locked has no part in updateVisibility.
    locked.changed.connect ([this] (bool isLocked) {
        for (auto* button : { &updateButton, &retryButton, &eraseUpdateButton, &backupAndUpdateButton })
            button->setEnabled (! isLocked);
    });

    setSize (rowWidth, rowHeight);
    // The texts too, so that a row whose versions never change from the unknown 255.255.255 shows them.
    updateTexts();
}

FirmwareUpdateComponent::Item::~Item() = default;

// latestVersionText doubles as a flag: paint takes a non-empty text to mean that the versions
// differ. With 1.2.0 against 1.3.0 the texts are "1.2.0" and "1.3.0"; with 1.3.0 on both sides and
// updateAvailable set they are "1.3.0!" and empty.
void FirmwareUpdateComponent::Item::updateTexts()
{
    latestVersionText = {};
    currentVersionText = formatVersion (currentVersion.get());

    if (latestVersion.get() != currentVersion.get())
        latestVersionText = formatVersion (latestVersion.get());
    else if (updateAvailable.get())
        currentVersionText << "!";

    updateVisibility();
    repaint();
}

// Works from the present property values, whatever changed last. Update, Retry and Backup & Update
// share one slot, so their conditions must stay exclusive: Retry needs isFailed and the other two
// its absence, and backupOffered separates those two.
void FirmwareUpdateComponent::Item::updateVisibility()
{
    // batteryState is a plain int without a change signal, so a new value takes effect here only
    // when something runs this method again. While it is 1, the tick, buttons and bar stay hidden
    // whatever the flags say; messageLabel is left as it is.
    if (batteryState == 1)
    {
        for (juce::Component* child : { static_cast<juce::Component*> (&updateButton), static_cast<juce::Component*> (&retryButton),
                                        static_cast<juce::Component*> (&eraseUpdateButton),
                                        static_cast<juce::Component*> (&backupAndUpdateButton), static_cast<juce::Component*> (&tick),
                                        static_cast<juce::Component*> (&progressBar) })
            child->setVisible (false);
        return;
    }

    const bool isActive = active.get();
    const bool isFailed = failed.get();
    const bool low = batteryLow.get();
    const bool available = updateAvailable.get();
    const bool reset = resetAfterUpdate.get();
    const bool backupOffered = offerBackup.get();

    // Looks at neither actionable nor connected, so a row that may offer no buttons can still show
    // the tick.
    tick.setVisible (! isActive && ! reset && ! isFailed && ! available && ! low);

    // A pending reset alone does not block the plain button, but an offered backup does. With
    // available, reset and backupOffered all true, the erase pair below replaces it.
    updateButton.setVisible (actionable && available && ! backupOffered && ! isActive && ! isFailed && ! low);
    const bool erasing = actionable && available && reset && backupOffered && ! isActive && ! isFailed && ! low;
    eraseUpdateButton.setVisible (erasing);
    backupAndUpdateButton.setVisible (erasing);
    retryButton.setVisible (actionable && isFailed && available && connected.get() && ! reset && ! backupOffered && ! isActive && ! low);
    // During an update through the receiver, messageLabel stands in this place without the bar.
    progressBar.setVisible (actionable && isActive && ! updatesThroughReceiver.get());
}

void FirmwareUpdateComponent::Item::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // In a 463 x 55 row the bar is at x 463 - 10 - 150 = 303 and y 10 + 25 / 2 = 22, the integer
    // division dropping the half pixel.
    const juce::Rectangle<int> bar (w - rightMargin - progressWidth, topMargin + (h - topMargin - progressHeight) / 2,
                                    progressWidth, progressHeight);
    progressBar.setBounds (bar);
    messageLabel.setBounds (bar);

    // 43 equals the 33 px button height plus the 10 px top margin, so the slot centres like the
    // bar: 348, 16 in a full-size row.
    const juce::Rectangle<int> slot (w - 115, topMargin + (h - 43) / 2, rowButtonWidth, rowButtonHeight);
    updateButton.setBounds (slot);
    retryButton.setBounds (slot);
    backupAndUpdateButton.setBounds (slot);
    tick.setBounds (slot.getRight() - rowButtonHeight, slot.getY(), rowButtonHeight, rowButtonHeight);

    // 70 px wide, ending 5 px left of the other buttons.
    eraseUpdateButton.setBounds (slot.getX() - 5 - eraseButtonWidth, slot.getY(), eraseButtonWidth, rowButtonHeight);
}

// createFromImageData returns null for data it cannot parse; the row then goes without the plug.
void FirmwareUpdateComponent::Item::drawPlug (juce::Graphics& g, juce::Rectangle<float> area) const
{
    if (plugIcon != nullptr)
        plugIcon->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
}

void FirmwareUpdateComponent::Item::paint (juce::Graphics& g)
{
    const int w = getWidth();

    if (picture != nullptr)
        picture->drawWithin (g, juce::Rectangle<float> (static_cast<float> (15 + imageInset), 11.0f, 43.0f, 43.0f),
                             juce::RectanglePlacement::centred, 1.0f);

    const int columnX = 68 + imageInset;
    const int columnWidth = w - columnX;

    g.setColour (juce::Colours::black);
    g.setFont (getUIFontForPointHeight (textPoints, 1));
    g.drawText (name.get(), columnX, 13, columnWidth, 19, juce::Justification::centredLeft, true);

    g.setFont (getUIFontForPointHeight (textPoints, 0));
    constexpr int statusY = 32;
    constexpr int statusHeight = 19;

    // An error takes the place of the versions. The order of the tests sets the priority: a lost
    // connection hides the kind of failure, and a failed backup wins over a failed update.
    if (failed.get() || backupFailed.get())
    {
        g.setColour (juce::Colour (warningColour));
        const juce::String status = ! connected.get() ? juce::String ("Not connected")
                                    : backupFailed.get() ? juce::String ("Backup error")
                                                         : juce::String ("Could Not Update");
        g.drawText (status, columnX, statusY, columnWidth, statusHeight, juce::Justification::centredLeft, true);

        if (actionable && ! connected.get())
            drawPlug (g, { 321.0f, 15.0f, 10.0f, 34.0f });
        return;
    }

    constexpr int versionWidth = 38;
    constexpr int arrowWidth = 20;
    const bool differs = latestVersionText.isNotEmpty();
    // Red when the versions differ, orange when they match but an update is still available (the
    // text then ends in "!"), green otherwise.
    g.setColour (juce::Colour (differs ? outdatedColour : updateAvailable.get() ? warningColour : currentColour));
    g.drawText (currentVersionText, columnX, statusY, versionWidth, statusHeight, juce::Justification::centredLeft, true);

    if (differs)
    {
        g.setColour (juce::Colours::black);
        g.drawText (juce::String::charToString (static_cast<juce::juce_wchar> (0x2192)), columnX + versionWidth, statusY, arrowWidth,
                    statusHeight, juce::Justification::centredLeft, true);
        g.drawText (latestVersionText, columnX + versionWidth + arrowWidth, statusY, versionWidth, statusHeight,
                    juce::Justification::centredLeft, true);
    }
}
