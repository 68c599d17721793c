#pragma once

#include "MainMenuOption.h"

#include <sigslot/signal.hpp>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class MixoraKeyListener;

/** The main menu's five rows. The menu button owns it and lends it to a new call-out box at each
    opening; choosing a row closes the box, releases the pads held by keys and sends the row's option.
    Message thread. */
class MainMenuPopover : public juce::Component
{
public:
    using MenuSignal = sigslot::signal_base<sigslot::detail::null_mutex, MainMenuOption>;

    /** One row: its option's picture and text on a dark tile, light while the pointer is over it. */
    class Item : public juce::Button
    {
    public:
        Item (MainMenuPopover& owner, int option);

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
        void clicked() override;

        const int option;
        const juce::String text;

    private:
        MainMenuPopover& owner;
        std::unique_ptr<juce::Drawable> picture;
        std::unique_ptr<juce::Drawable> highlightedPicture;   // the picture with white turned black

        JUCE_DECLARE_NON_COPYABLE (Item)
    };

    static constexpr int width = 298;
    static constexpr int rowHeight = 40;

    MainMenuPopover (MixoraKeyListener& keyListener, MenuSignal& mainMenuSelected);
    ~MainMenuPopover() override;

    /** Closes the call-out box that holds the pop-over, if any. */
    void dismiss();

    /** A row's text and a new white picture of it; empty and null outside 1..5. */
    static juce::String getItemText (int option);
    static std::unique_ptr<juce::Drawable> getItemIcon (int option);

    void resized() override;

    const std::vector<std::unique_ptr<Item>>& getItems() const noexcept { return items; }

    sigslot::signal_base<sigslot::detail::null_mutex> dismissRequested;   // emitted before each opening and by a row

private:
    MixoraKeyListener& keyListener;
    MenuSignal& mainMenuSelected;
    std::vector<std::unique_ptr<Item>> items;
    sigslot::scoped_connection dismissConnection;

    JUCE_DECLARE_NON_COPYABLE (MainMenuPopover)
};
