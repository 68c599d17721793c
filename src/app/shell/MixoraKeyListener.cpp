/*
 * Turns polled key states into pressed pads and runs the recordings page keys. keyPressed claims
 * the keys and performs the space and Delete actions, while keyStateChanged compares the keyboard
 * with heldPads and changes only the pads that differ. heldPads has one slot per pad of a bank.
 * The connections made in the constructor release the held pads whenever the range, bank, lock,
 * sounds source or page changes.
 */
#include "MixoraKeyListener.h"

namespace
{
constexpr int shiftCtrlAlt = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier;

bool hasNoShiftCtrlAlt (const juce::ModifierKeys& mods)
{
    // Only these three bits count, so a mouse button held at the same time does not block the key.
    return (mods.getRawFlags() & shiftCtrlAlt) == 0;
}

const ChannelUID emptySoundsSource {};
} // namespace

MixoraKeyListener::KeyboardState MixoraKeyListener::KeyboardState::real()
{
    return { [] (int keyCode) { return juce::KeyPress::isKeyCurrentlyDown (keyCode); },
             [] { return juce::ModifierKeys::getCurrentModifiersRealtime(); } };
}

const std::array<juce::KeyPress, 8>& MixoraKeyListener::padShortcutKeys()
{
    static const std::array<juce::KeyPress, 8> keys = [] {
        std::array<juce::KeyPress, 8> k;
        for (int i = 0; i < 8; ++i)
            k[static_cast<std::size_t> (i)] = juce::KeyPress ('1' + i, juce::ModifierKeys::ctrlModifier, 0);
        return k;
    }();
    return keys;
}

MixoraKeyListener::MixoraKeyListener (FilePlayer* player, SmartPads* pads, MixoraSession::SoundsChannel* sounds,
                                      UIModeProperty* mode, DeleteSignal* deleteSignal, KeyboardState keyboardState)
    : filePlayer (player), smartPads (pads), soundsChannel (sounds), uiMode (mode), deleteRequest (deleteSignal),
      keyboard (std::move (keyboardState))
{
    // The release comes before the resize, because shrinking heldPads first would drop the indices
    // of pads that are still pressed.
    connections.emplace_back (smartPads->range.changed.connect ([this] (const SmartPads::RangeInfo&) {
        releaseAllPads();
        resizeHeldPads();
    }));
    connections.emplace_back (smartPads->selectedBank.changed.connect ([this] (int) { releaseAllPads(); }));
    connections.emplace_back (smartPads->banksLocked.changed.connect ([this] (bool) { releaseAllPads(); }));
    connections.emplace_back (soundsChannel->uid.changed.connect ([this] (const ChannelUID&) { releaseAllPads(); }));

    // A pad held across a page change would keep sounding with its key no longer acting on it.
    connections.emplace_back (uiMode->changed.connect ([this] (UIMode) { releaseAllPads(); }));

    releaseAllPads();
    resizeHeldPads();
}

void MixoraKeyListener::resizeHeldPads()
{
    // Added slots start at -1 and existing ones keep their value. A negative padsPerBank gives no
    // slots.
    heldPads.resize (static_cast<std::size_t> (juce::jmax (0, smartPads->range.get().padsPerBank)), -1);
}

void MixoraKeyListener::releaseAllPads()
{
    for (auto& slot : heldPads)
    {
        if (slot == -1)
            continue;

        auto& pad = smartPads->getPad (slot);
        pad.pressed.set (false);
        slot = -1;
    }
}

bool MixoraKeyListener::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();
    const bool onRecordingsPage = uiMode->get() == UIMode::recordings;

    if (key.getKeyCode() == juce::KeyPress::spaceKey && hasNoShiftCtrlAlt (mods) && onRecordingsPage)
    {
        // With no file loaded nothing plays, but the key is still consumed.
        if (filePlayer->fileName.get().isNotEmpty())
        {
            if (filePlayer->playing)
                filePlayer->pause();
            else
                filePlayer->play();
        }
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::deleteKey && hasNoShiftCtrlAlt (mods) && onRecordingsPage)
    {
        (*deleteRequest)();
        return true;
    }

    for (const auto& shortcut : padShortcutKeys())
        if (key == shortcut)
            return true;

    return false;
}

bool MixoraKeyListener::keyStateChanged (bool, juce::Component*)
{
    // No pad needs releasing here: a change to any of these three conditions has already released
    // them through the constructor's connections.
    if (uiMode->get() != UIMode::liveMixer || smartPads->banksLocked.get() || soundsChannel->uid.get() == emptySoundsSource)
        return false;

    const auto& range = smartPads->range.get();
    // The smallest count wins: with 16 pads per bank only the first 8 have a key, and with 4 only
    // Ctrl+1 to Ctrl+4 act.
    const int slots = juce::jmin (range.padsPerBank, static_cast<int> (padShortcutKeys().size()), static_cast<int> (heldPads.size()));
    const int modifiers = keyboard.currentModifiers().getRawFlags() & shiftCtrlAlt;
    bool anyChanged = false;

    for (int i = 0; i < slots; ++i)
    {
        const auto& shortcut = padShortcutKeys()[static_cast<std::size_t> (i)];
        // The modifiers must match exactly, so Ctrl+Shift+1 holds nothing, and letting go of Ctrl
        // while 1 stays down releases the pad.
        const bool down = keyboard.isKeyDown (shortcut.getKeyCode()) && modifiers == shortcut.getModifiers().getRawFlags();
        auto& slot = heldPads[static_cast<std::size_t> (i)];

        // The callback does not say which key changed, so every slot is compared; key repeats and
        // unrelated keys end here.
        if (down == (slot != -1))
            continue;

        // The slot remembers the pad it pressed, so the key-up releases that pad even if the bank has
        // been read differently since.
        const int padIndex = down ? smartPads->selectedBank.get() * range.padsPerBank + i : slot;
        // With bank 2 selected and 8 pads per bank, slot 2 (Ctrl+3) holds pad 2 * 8 + 2 = 18.
        slot = down ? padIndex : -1;
        smartPads->getPad (padIndex).pressed.set (down);
        anyChanged = true;
    }

    return anyChanged;
}
