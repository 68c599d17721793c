/*
 * Holds a list of microphone ids and closes the surrounding call-out box once the list has nothing
 * left to report. Channel changes and device removals from outside are checked against the list,
 * and a click or a loss of focus clears it as well. These routes end in clearAndDismiss, either
 * directly or through the list's own change signal, so emptying the list is enough to close the
 * box.
 */
#include "TopNewMicrophonesPopover.h"

#include <hid/HidDevices.h>
#include <session/MixoraSession.h>

#include <MixoraResources.h>

#include <algorithm>

Top::NewMicrophonesPopover::NewMicrophonesPopover (HidDevices& devices, MixoraSession& sessionToUse, MenuSignal& menuSignal)
    : hidDevices (devices), session (sessionToUse), mainMenuSelected (menuSignal)
{
    microphone = juce::Drawable::createFromImageData (MixoraResources::NewMicrophone_svg,
                                                      static_cast<std::size_t> (MixoraResources::NewMicrophone_svgSize));
    // A picture that fails to load stays null, and paint then leaves it out.
    if (microphone != nullptr)
        microphone->replaceColour (juce::Colour (0xff000000), juce::Colour (0xffffffff));
    setSize (width, height);

    connections.emplace_back (newMicrophones.changed.connect ([this] (const std::vector<ChannelUID>& list) {
        if (list.empty())
            clearAndDismiss();
        else
            repaint();
    }));
    connections.emplace_back (session.channelsChanged.connect ([this] { onChannelsChanged(); }));
    connections.emplace_back (hidDevices.deviceRemoved.connect ([this] (int deviceId) { onDeviceRemoved (deviceId); }));
}

// Runs while the component still has its parent, so an enclosing call-out box can still be found
// and closed.
Top::NewMicrophonesPopover::~NewMicrophonesPopover()
{
    clearAndDismiss();
}

void Top::NewMicrophonesPopover::clearAndDismiss()
{
    newMicrophones.set ({});
    // The pop-over need not be a direct child of the box, so the whole parent chain is searched;
    // the first box found is closed. Without one, only the list is cleared.
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (parent))
        {
            box->exitModalState (0);
            return;
        }
}

// Works on the list as a whole: if two of three microphones have a channel, all three stay listed,
// and once the third has one too the pop-over closes.
void Top::NewMicrophonesPopover::onChannelsChanged()
{
    const auto& list = newMicrophones.get();
    const auto hasSlot = [this] (const ChannelUID& uid) {
        return std::any_of (session.deviceChannels.begin(), session.deviceChannels.end(),
                            [&uid] (const auto& channel) { return channel.uid.get() == uid; });
    };
    if (list.empty() || std::all_of (list.begin(), list.end(), hasSlot))
        clearAndDismiss();
}

void Top::NewMicrophonesPopover::onDeviceRemoved (int deviceId)
{
    auto list = newMicrophones.get();
    list.erase (std::remove_if (list.begin(), list.end(),
                                [deviceId] (const ChannelUID& uid) {
                                    // Only the low 32 bits of the 64-bit uid are compared with the
                                    // device id: a uid of 0x0000000500000012 belongs to device
                                    // 0x12, whatever its upper half holds.
                                    return static_cast<std::uint32_t> (uid.uid.asUint64()) == static_cast<std::uint32_t> (deviceId);
                                }),
                list.end());
    // The list was edited as a copy, so the property changes once, with the final result; if that
    // is empty, the change handler closes the pop-over.
    newMicrophones.set (list);
}

void Top::NewMicrophonesPopover::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffaf9763));
    if (microphone != nullptr)
        microphone->drawWithin (g, { 6.0f, 6.0f, 19.8f, 28.6f }, juce::RectanglePlacement::centred, 1.0f);
    g.setColour (juce::Colour (0xffffffff));
    const auto h = (float) getHeight();
    // The two bars form a plus centred on x = 37 and on half the height, which at 39 pixels is y =
    // 19.5.
    g.fillRoundedRectangle (36.0f, (h - 10.0f) / 2.0f, 2.0f, 10.0f, 1.0f);
    g.fillRoundedRectangle (32.0f, (h - 2.0f) / 2.0f, 10.0f, 2.0f, 1.0f);
}

void Top::NewMicrophonesPopover::mouseUp (const juce::MouseEvent&)
{
    // The list is cleared and the box told to close before the menu signal goes out, so the
    // signal's receivers find the pop-over already finished.
    clearAndDismiss();
    mainMenuSelected (MainMenuOption::channelAssignment);
}

void Top::NewMicrophonesPopover::focusLost (FocusChangeType)
{
    clearAndDismiss();
}
