#pragma once

#include <devices/BaseSessionInfo.h>
#include <session/SmartPad.h>
#include <session/SoundPadAssigner.h>
#include <sync/Property_Base.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/** One pad of the pad bank: its kind icon in the pad's colour, its name, its playing progress and
    its selection and hover looks. The program's own pads play while held with the left button; a
    dropped sound file goes to the sound assigner; in presentation mode the pad shows the console's
    presentation action instead. It clicks on mouse-down, so the bank that listens sees the press's
    modifiers (getClickModifiers). Message thread. */
class SmartPadButton : public juce::Button,
                       public juce::FileDragAndDropTarget
{
public:
    /** The hover overlay: an add mark on an empty pad, the playback settings on a sound pad. Takes
        no clicks. */
    class State : public juce::Component
    {
    public:
        explicit State (SmartPad& pad);

        /** Recomputes `empty` and the three settings icons from the pad. */
        void refresh();

        bool isEmpty() const noexcept { return empty; }

        void lookAndFeelChanged() override;
        void paint (juce::Graphics& g) override;

    private:
        void makeAddIcon();

        SmartPad& pad;
        std::unique_ptr<juce::Drawable> pressModeIcon, loopIcon, replayIcon, addIcon;
        bool empty = true;
        std::array<sigslot::scoped_connection, 6> connections;

        JUCE_DECLARE_NON_COPYABLE (State)
    };

    /** Everything referred to must outlive the button; index is the pad's index in the model. */
    SmartPadButton (SmartPad& pad, SoundPadAssigner& assigner, LocalProperty<bool>& editMode,
                    juce::AudioFormatManager& formats, LocalProperty<bool>& greyed,
                    LocalProperty<juce::Colour>& background, LocalProperty<BaseSessionInfo::UID>& owner,
                    LocalProperty<bool>& presentation, int index);
    ~SmartPadButton() override;

    /** Recomputes `empty`, shows the state view when mouseOver allows it, repaints. */
    void refreshStateView (bool mouseOver);
    /** Recomputes `empty`, hides the state view, repaints: the pad was just selected or left. */
    void hideStateView();

    int getIndex() const noexcept { return index; }
    bool isEmpty() const noexcept { return empty; }
    const juce::String& getOverlayText() const noexcept { return overlayText; }
    State& getStateView() noexcept { return stateView; }
    /** The modifiers of the press that sent the last click. */
    juce::ModifierKeys getClickModifiers() const noexcept { return clickModifiers; }

    /** False when the pad's file (its sound, or its custom censor sound) is missing: then the sound
        file error box is shown, and closing it clears the stored path. */
    bool checkPadFiles();

    /** The pie's share: the assigner's progress while its job is this pad's, full for a pad that is
        not a sound, else the play position; within 0..1. */
    float getProgressShare() const;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void clicked (const juce::ModifierKeys& modifiers) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void focusLost (juce::Component::FocusChangeType cause) override;
    void lookAndFeelChanged() override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    LocalProperty<bool> selected { false };   // this pad is the model's selected pad (set by the bank)
    LocalProperty<bool> editing { false };    // some pad is selected: the editor is open (set by the bank)

    static constexpr int padSize = 94;

private:
    void refreshIcon();
    void setPresentationMode (bool on);
    void supportedChanged (bool isSupported);
    bool isLocalPads() const noexcept;

    SmartPad& pad;
    SoundPadAssigner& assigner;
    LocalProperty<bool>& editMode;
    juce::AudioFormatManager& formatManager;
    LocalProperty<bool>& greyed;
    LocalProperty<juce::Colour>& background;
    LocalProperty<BaseSessionInfo::UID>& owner;
    LocalProperty<bool>& presentation;
    State stateView;
    std::unique_ptr<juce::Drawable> kindIcon;
    bool empty = true;
    juce::String overlayText;
    std::unique_ptr<juce::Drawable> presentationIcon;
    const int index;
    juce::ModifierKeys clickModifiers;
    std::array<sigslot::scoped_connection, 16> connections;

    JUCE_DECLARE_NON_COPYABLE (SmartPadButton)
};
