#pragma once

#include <hid/HidDevices.h>
#include <session/MixoraSession.h>
#include <session/MixoraSmartPads.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The list the new-channel button opens: one row per source that can become a channel (the present
    devices' inputs, the six virtual channels, the sounds channel). An enabled row adds its source to
    the session and announces it through the button's sourceAdded. Rebuilt at every opening; it closes
    its call-out box when the pads change hands or state. Message thread. */
class NewStripPopover : public juce::Component
{
public:
    using VoidSignal = sigslot::signal_base<sigslot::detail::null_mutex>;

    /** One row: a picture, a text, and what a click does. */
    class Item : public juce::Button
    {
    public:
        /** picture is drawn white; null draws none. */
        Item (std::unique_ptr<juce::Drawable> picture, const juce::String& text);

        const juce::String& getText() const noexcept { return text; }

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
        void enablementChanged() override;
        void parentHierarchyChanged() override;

    private:
        void updateAlpha();

        std::unique_ptr<juce::Drawable> normalPicture, highlightedPicture;
        juce::String text;

        JUCE_DECLARE_NON_COPYABLE (Item)
    };

    /** Everything referred to must outlive the list. sourceAdded: emitted after a row added a channel. */
    NewStripPopover (HidDevices& hidDevices, MixoraSession& session, MixoraSmartPads& smartPads, VoidSignal& sourceAdded);
    ~NewStripPopover() override;

    /** Rebuilds the rows from the present sources and sizes the list. */
    void refreshItems();
    /** Dismisses the call-out box that holds the list, if any. */
    void closeCallOut();

    /** The rows, top first. */
    const std::vector<std::unique_ptr<Item>>& getItems() const noexcept { return items; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int rowHeight = 40;
    static constexpr int minimumWidth = 180;
    static constexpr int textMargin = 75;   // picture, gaps and margins beside the text

private:
    Item& addItem (std::unique_ptr<juce::Drawable> picture, const juce::String& text, bool enabled, ChannelUID source);

    HidDevices& hidDevices;
    MixoraSession& session;
    MixoraSmartPads& smartPads;
    VoidSignal* sourceAdded;
    std::vector<std::unique_ptr<Item>> items;
    std::vector<sigslot::scoped_connection> connections;

    JUCE_DECLARE_NON_COPYABLE (NewStripPopover)
};
