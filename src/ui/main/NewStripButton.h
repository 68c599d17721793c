#pragma once

#include "NewStripPopover.h"

/** The plus button that closes the strip row. A click opens the list of sources that can become a
    channel; the list closes when the devices or the channels change. Message thread. */
class NewStripButton : public juce::Button
{
public:
    /** Everything referred to must outlive the button. */
    NewStripButton (HidDevices& hidDevices, MixoraSession& session, MixoraSmartPads& smartPads);
    ~NewStripButton() override;

    /** Opens the list beside the button, rebuilt. */
    void showPopover();

    /** The list; it is inside a call-out box while open. */
    NewStripPopover& getPopover() noexcept { return popover; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void clicked() override;
    void enablementChanged() override;
    void parentHierarchyChanged() override;

    sigslot::signal_base<sigslot::detail::null_mutex> sourceAdded;   // a row of the list added a channel

private:
    void updateAlpha();

    HidDevices& hidDevices;
    MixoraSession& session;
    std::unique_ptr<juce::Drawable> plus;
    NewStripPopover popover;
    std::vector<sigslot::scoped_connection> connections;

    JUCE_DECLARE_NON_COPYABLE (NewStripButton)
};
