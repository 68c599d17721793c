#pragma once

#include "MeterComponent.h"
#include "MeterLevels.h"

#include <ui/pads/FillComponent.h>
#include <ui/widgets/ChannelButton.h>
#include <ui/widgets/ClearButton.h>
#include <ui/widgets/ColouredDrawableButton.h>
#include <ui/widgets/LevelSliderLookAndFeel.h>

#include <engine/mixer/Mixer.h>
#include <session/MixoraSession.h>
#include <session/MultiTrackRecorder.h>
#include <sync/PiecewiseLinearMap.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** One column of the live mixer's strip row: a session channel's name, its source picture, a level
    meter, a fader for the channel's send into the mix the mixer view shows, the per-mix switches
    (mute, listen, link, disable, match stream) and a remove button.

    It edits the channel's current-mix view (currentLevelDB, currentMute, currentDisabled,
    currentLink, which the session keeps bound to the send selectedMix names) and follows it back
    through the same properties. The fader is polled, not listened to: the row's timer calls
    pollLevels, which writes a moved fader's level and feeds the meter from the channel's
    MeterLevels. The fader takes no mouse of its own; the strip forwards presses inside it (none while
    selected, or while the shown mix is not the stream mix and the channel is disabled in it; Ctrl
    sets 0 dB), and a press on a disabled fader shows a bubble. The microphone, system, other-maker
    and sounds strips derive from it and override the virtual operations. Message thread. */
class Strip : public juce::Component,
              public juce::Button::Listener,
              public juce::Label::Listener
{
public:
    /** channel, mixer, recorder and session must outlive the strip. channelType: 0-6 device channels,
        7-12 virtual channels, 16 the sounds channel. icon: the channel button's picture, may be null. */
    Strip (MixoraSession::Channel& channel, MeterLevels meterLevels, Mixer& mixer, MultiTrackRecorder& recorder,
           MixoraSession& session, int channelType, std::unique_ptr<juce::Drawable> icon);
    ~Strip() override;

    /** The row's tick: writes the level of a moved fader into the current mix, feeds the meter. */
    virtual void pollLevels();
    /** The disabled overlay's visibility and the channel button's colour (grey while disabled in the
        shown mix). */
    virtual void refreshColours();
    /** Shows the link button while another mix than the stream mix is shown and the channel is not
        disabled in it. */
    virtual void showLinkButton();
    /** Asks the session to remove this channel. The last thing a click on remove does: the session
        may have the strip deleted before it returns. */
    virtual void removeFromSession();

    /** 0-6 device channels, 7-12 virtual channels, 16 the sounds channel. */
    int getChannelType() const noexcept { return channelType; }

    /** Hands the channel button a new picture. */
    void setIcon (std::unique_ptr<juce::Drawable> icon);

    /** Fader position (0..1) of a level in dB: -60..6 on the strip's law; a non-finite level is the
        bottom. */
    float positionForLevel (float levelDB) const noexcept;
    /** Level in dB of a fader position on the strip's law. */
    float levelForPosition (float position) const noexcept;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void buttonClicked (juce::Button* button) override;
    void buttonStateChanged (juce::Button*) override {}
    void labelTextChanged (juce::Label*) override {}
    void editorShown (juce::Label* label, juce::TextEditor& editor) override;
    void editorHidden (juce::Label* label, juce::TextEditor& editor) override;

    LocalProperty<bool> selected { false };      // the channel button is toggled on; the row opens the details
    LocalProperty<int> headphoneIndex { -1 };    // headphone output 0-3 the channel's device feeds, -1 none

    static constexpr int stripWidth = 148;                  // the row's width for every strip
    static constexpr int matchStreamButtonX = 110;
    static constexpr int faderBottomCentre = 338;          // thumb centre at position 0 in the standard layout
    static constexpr int faderTravel = 178;                // to the thumb centre at position 1
    static constexpr juce::uint32 backgroundColour = 0xff171717;
    static constexpr juce::uint32 selectedColour = 0xff262626;

protected:
    // Reactions to the model.
    void showLevel (float levelDB);
    void showName (const juce::String& text);
    void showMute (bool mute);
    void showDisabled (bool disabled);
    void showLink (bool link);
    void showColour (juce::Colour colour);
    void showSelected (bool isSelected);
    void placeMatchStreamButton (float streamLevelDB);
    void showMixMode (MixTypeMixora mix);
    void onHeadphoneIndexChanged (int index);
    void showRemoveButton();
    void showDisableButton();
    /** A mix other than the stream mix is shown. */
    bool showsOtherMix() const noexcept;
    /** The bubble that tells why the fader does not move. */
    void showLevelDisabledBubble();

    MixoraSession::Channel& channel;
    MeterLevels meterLevels;
    Mixer& mixer;
    MultiTrackRecorder& recorder;
    MixoraSession& session;
    const int channelType;

    LevelSliderLookAndFeel faderLook;   // before the fader, which draws with it

    // Children, lowest first.
    MeterComponent meter { MeterComponent::vertical };
    ColouredDrawableButton muteButton;
    ColouredDrawableButton listenButton;
    ColouredDrawableButton linkButton;
    std::unique_ptr<ClearButton> removeButton;
    ChannelButton channelButton;
    juce::DrawableButton matchStreamButton { {}, juce::DrawableButton::ImageOnButtonBackground };
    juce::Slider fader { juce::Slider::LinearVertical, juce::Slider::NoTextBox };
    std::unique_ptr<FillComponent> disabledOverlay;
    juce::Label nameLabel;
    juce::DrawableButton disableButton { {}, juce::DrawableButton::ImageOnButtonBackground };
    std::unique_ptr<juce::Drawable> headphonePicture;

    const PiecewiseLinearMap faderTable;
    std::unique_ptr<juce::Drawable> mutedInStreamActive, mutedInStreamInactive;
    bool dragging = false;
    float lastFaderPosition = 0.0f;

private:
    /** Hands the children's mouse events to the strip; the strip's own arrive once, directly. */
    struct ChildMouseForwarder : juce::MouseListener
    {
        explicit ChildMouseForwarder (Strip& s) : strip (s) {}
        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        bool fromChild (const juce::MouseEvent& e) const { return e.eventComponent != &strip; }
        Strip& strip;
    };

    ChildMouseForwarder childMouse { *this };

    /** The remove and disable buttons' first look, 50 ms after the strip was made (its owner has
        placed it by then). A member, so that nothing is left behind when the strip or the program
        goes first. */
    struct DeferredButtons : juce::Timer
    {
        explicit DeferredButtons (Strip& s) : strip (s) {}
        ~DeferredButtons() override { stopTimer(); }
        void timerCallback() override;
        Strip& strip;
    };

    DeferredButtons deferredButtons { *this };

    // Subscriptions to the channel and the session, released before anything else of the strip.
    std::vector<sigslot::scoped_connection> modelConnections;
    std::vector<sigslot::scoped_connection> ownConnections;

    JUCE_DECLARE_NON_COPYABLE (Strip)
};
