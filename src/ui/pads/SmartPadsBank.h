#pragma once

#include "PresentationModePanel.h"
#include "SmartPadButton.h"
#include "SmartPadPopover.h"

#include <ui/widgets/ColouredDrawableButton.h>

#include <devices/session/Session.h>
#include <session/MixoraSession.h>
#include <session/MixoraSmartPads.h>
#include <session/SoundPadAssigner.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

/** One bank of the smart pads at a time, with the bank switch row below it; a status text and a
    busy bar while a console syncs its pads or mounts its transfer volume; and below a console's
    pads its presentation control. Owns the pad editor, which follows the model's selected pad by
    itself. The pad buttons are made anew whenever the bank, the range or the bank lock changes.
    Message thread. */
class SmartPadsBank : public juce::Component,
                      public juce::Button::Listener
{
public:
    /** Everything referred to must outlive the bank; deviceSession is the presentation control's. */
    SmartPadsBank (MixoraSession& session, MixoraSmartPads& smartPads, SoundPadAssigner& padAssigner,
                   juce::AudioFormatManager& formats, Session& deviceSession);
    ~SmartPadsBank() override;

    /** The switch buttons and every pad button. */
    void buttonClicked (juce::Button* button) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** True when a pad of bank b is not empty. */
    bool bankHasPads (int b);
    /** The bank a switch in direction (-1 previous, +1 next) shows, or the bank shown when the
        switch does nothing: empty banks are skipped except the first after a used one, and the
        switch wraps round the ends. */
    int bankAfterSwitch (int direction);

    const std::vector<std::unique_ptr<SmartPadButton>>& getPadButtons() const noexcept { return padButtons; }
    ColouredDrawableButton& getPreviousButton() noexcept { return previousButton; }
    ColouredDrawableButton& getNextButton() noexcept { return nextButton; }
    juce::Label& getBankLabel() noexcept { return bankLabel; }
    juce::Label& getStatusLabel() noexcept { return statusLabel; }
    juce::ProgressBar& getBusyBar() noexcept { return busyBar; }
    PresentationModePanel& getPresentationPanel() noexcept { return *presentationPanel; }
    SmartPadPopover& getEditor() noexcept { return *editor; }

    LocalProperty<juce::Colour> backgroundColour { juce::Colour (0x00000000) };   // the bank's fill; set by the pads panel
    LocalProperty<bool> greyed { false };   // the sounds channel is disabled in the viewed mix: pads draw grey

    static constexpr int switchRowHeight = 19;
    static constexpr juce::uint32 statusColour = 0xffffffff;

private:
    void rebuildPads();
    void stateChanged (SmartPads::StateType state);
    void padSelected (int index);
    void selectPad (SmartPadButton& button);

    MixoraSmartPads& pads;
    SoundPadAssigner& assigner;
    juce::AudioFormatManager& formatManager;
    ColouredDrawableButton previousButton { {}, juce::Colour (0x00000000), 0 };
    ColouredDrawableButton nextButton { {}, juce::Colour (0x00000000), 0 };
    juce::Label bankLabel;
    juce::Label statusLabel;
    double busyValue = -1.0;   // negative: the bar animates without a fraction
    juce::ProgressBar busyBar { busyValue };
    std::vector<std::unique_ptr<SmartPadButton>> padButtons;
    std::unique_ptr<SmartPadPopover> editor;
    std::unique_ptr<PresentationModePanel> presentationPanel;
    std::array<sigslot::scoped_connection, 8> connections;

    JUCE_DECLARE_NON_COPYABLE (SmartPadsBank)
};
