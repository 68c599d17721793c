#pragma once

#include <engine/UIMode.h>
#include <session/FilePlayer.h>
#include <session/MixoraSession.h>
#include <session/SmartPads.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

/** Turns the keyboard into a pad controller while the main window has focus: Ctrl+1 .. Ctrl+8 hold the
    pads of the visible bank on the live-mixer page; on the recordings page space plays or pauses and
    Delete asks for the selected recording to be deleted. Registered on the main window, so it hears the
    keys no child consumes. Message thread only. */
class MixoraKeyListener : public juce::KeyListener
{
public:
    using UIModeProperty = LocalProperty<UIMode>;
    using DeleteSignal = sigslot::signal_base<sigslot::detail::null_mutex>;

    /** Where key and modifier states come from; the real keyboard unless a test gives its own. */
    struct KeyboardState
    {
        std::function<bool (int keyCode)> isKeyDown;
        std::function<juce::ModifierKeys()> currentModifiers;

        static KeyboardState real();
    };

    MixoraKeyListener (FilePlayer* filePlayer, SmartPads* smartPads, MixoraSession::SoundsChannel* soundsChannel,
                       UIModeProperty* uiMode, DeleteSignal* deleteRequest, KeyboardState keyboard = KeyboardState::real());
    ~MixoraKeyListener() override = default;

    /** Consumes space and Delete on the recordings page and every pad shortcut; acts on the shortcuts
        only in keyStateChanged. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    /** Presses or releases the pad of each slot whose key went down or up; true when one changed. */
    bool keyStateChanged (bool isKeyDown, juce::Component* originatingComponent) override;

    /** Releases every pad a key holds. */
    void releaseAllPads();

    /** The absolute pad index each slot's key holds, or -1. */
    const std::vector<int>& getHeldPads() const noexcept { return heldPads; }

    /** Ctrl+1 .. Ctrl+8, slot 0 to slot 7. */
    static const std::array<juce::KeyPress, 8>& padShortcutKeys();

private:
    void resizeHeldPads();

    FilePlayer* filePlayer;
    SmartPads* smartPads;
    MixoraSession::SoundsChannel* soundsChannel;
    UIModeProperty* uiMode;
    DeleteSignal* deleteRequest;
    KeyboardState keyboard;
    std::vector<int> heldPads;
    std::vector<sigslot::scoped_connection> connections;

    JUCE_DECLARE_NON_COPYABLE (MixoraKeyListener)
};
