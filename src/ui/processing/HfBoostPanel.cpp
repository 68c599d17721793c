/*
 * Shows and flips a channel's hfBoost flag with one switch beside a shelf icon. The panel follows
 * the channel only while active is true: activate connects to the flag and loads it, or drops the
 * connection. A click writes the inverted flag to the channel, and the switch changes when the
 * channel's signal returns.
 */
#include "HfBoostPanel.h"

#include "MixoraInputProcessingPanel.h"
#include "SubPanelStyle.h"

#include <algorithm>

namespace
{
constexpr int iconGap = 9;
constexpr int iconWidth = 24;
constexpr int iconHeight = 13;

// A high shelf: flat and low on the left, rising to a flat high plateau on the right.
constexpr const char* highShelfSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 10">
<path d="M0 8.5 H7 C10 8.5 10 1.5 13 1.5 H20" fill="none" stroke="#ffffff" stroke-width="1.5" stroke-linecap="round"/>
</svg>)";

std::unique_ptr<juce::Drawable> makeHighShelfIcon()
{
    if (const auto xml = juce::parseXML (highShelfSvg))
        return juce::Drawable::createFromSVG (*xml);
    // An empty pointer makes paint leave the icon out.
    return {};
}
} // namespace

HfBoostPanel::HfBoostPanel (MixoraSession::AudioDeviceChannel& channelToShow)
    : toggle (makeActiveToggle()), channel (channelToShow), icon (makeHighShelfIcon())
{
    setOpaque (true);
    toggle->setClickingTogglesState (false);
    toggle->addListener (this);
    addAndMakeVisible (*toggle);

    // Nothing is loaded here; the switch first takes the channel's value when active changes to
    // true.
    activeConnection = active.changed.connect ([this] (bool a) { activate (a); });
}

HfBoostPanel::~HfBoostPanel()
{
    toggle->removeListener (this);
}

void HfBoostPanel::activate (bool isActive)
{
    valueConnection.disconnect();
    if (! isActive)
        return;

    valueConnection = channel.hfBoost.changed.connect ([this] (bool on) { toggle->setToggleState (on, juce::dontSendNotification); });
    toggle->setToggleState (channel.hfBoost.get(), juce::dontSendNotification);
}

void HfBoostPanel::buttonClicked (juce::Button* button)
{
    if (button == toggle.get() && active.get())
        channel.hfBoost.set (! channel.hfBoost.get());
}

void HfBoostPanel::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    toggle->setBounds (0, 0, std::min (w, h), h);
    // At 100 x 30 the switch is 30 square and the icon starts at x = 39, y = 8. In a panel
    // narrower than its height the icon starts at the right edge, out of view.
    iconArea = { std::min (w, h + iconGap), (h - iconHeight) / 2, iconWidth, iconHeight };
}

void HfBoostPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (SubPanelStyle::background));
    if (icon != nullptr)
        icon->drawWithin (g, iconArea.toFloat(), juce::RectanglePlacement::centred, 1.0f);
}
