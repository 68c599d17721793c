#pragma once

#include "DeesserProcessingPanel.h"
#include "EqProcessingPanel.h"
#include "HighPassProcessingPanel.h"
#include "OstrelCompressorProcessing.h"
#include "OstrelDrawableButtons.h"
#include "OstrelExciterProcessing.h"
#include "OstrelNoiseGateProcessing.h"
#include "OstrelProcessingPage.h"
#include "PanningProcessingPanel.h"

#include <devices/records/DepthSparklePunchInfo.h>
#include <session/ChannelUID.h>
#include <session/MixoraSession.h>
#include <ui/main/MeterLevels.h>
#include <ui/widgets/ToggleButton.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class Session;

/** The enhancer record (Depth, Sparkle, Punch and the two processing flags) of a channel's device:
    the device's own for a microphone, the console input's for a console (input bitmaps 1, 2, 4, 0x60,
    0x180; none for any other). Only an active record is given, never the device session's shared
    default; null when there is none. */
DepthSparklePunchInfo* getProcessingRecordForChannel (const ChannelUID& uid, Session& session);

/** The on-board processing area of one device page in the channel-details view. Simple mode: for
    the console and the microphones of kinds 30 and 31 the three enhancer knobs Depth, Sparkle and
    Punch; for other devices four round buttons that switch the compressor, gate, exciter and low-end
    enhancer blocks. Advanced mode: one of the seven processing pages, moved between with the pages'
    arrows. The lower strip holds the ADVANCED switch and, where the device has one, its processing
    switch. Leaving advanced mode on an enhancer device asks first, then resets the enhancer levels.

    The host sets shownPage while this device page is selected and calls applyPageToDevice on its
    50 ms tick while the panel is visible; nothing reaches the device between ticks except switch
    clicks. modalPrompt is held true while the confirmation is open; the panel never reads it.
    Message thread. */
class OstrelPanel : public juce::Component,
                    public juce::Button::Listener
{
public:
    /** One enhancer knob: a whole number 0..100 on a lit arc, its picture in the middle, its name
        below. */
    class Rotary : public juce::Slider
    {
    public:
        Rotary (const juce::String& name, std::unique_ptr<juce::Drawable> image, int imageInset, juce::Point<int> imageOffset);
        ~Rotary() override;

        void paint (juce::Graphics& g) override;

        const juce::String name;
        std::unique_ptr<juce::Drawable> image;
        const int imageInset;
        const juce::Point<int> imageOffset;

        JUCE_DECLARE_NON_COPYABLE (Rotary)
    };

    OstrelPanel (Session& session, MixoraSession::AudioDeviceChannel& channel, const MeterLevels& levelSource,
                 LocalProperty<bool>& modalPrompt, LocalProperty<int>& attachedProductId, LocalProperty<bool>& fixed60HzMode);
    ~OstrelPanel() override;

    /** Set by the host while this device page is the selected one; its change rebinds the panel. */
    LocalProperty<bool> shownPage { false };
    /** Advanced mode: one processing page instead of the simple controls. */
    LocalProperty<bool> advancedOn { false };
    /** The page advanced mode shows, an OstrelProcessingPage as int (the pages' arrows write it). */
    LocalProperty<int> pageIndex { static_cast<int> (OstrelProcessingPage::noiseGate) };
    /** The device's processing is on; every page is active only while it is. */
    LocalProperty<bool> processingEnabled { false };

    /** The host's tick: the visible page writes its knobs into its block (advanced mode), or the
        enhancer knobs their whole values into the enhancer record (simple mode). */
    void applyPageToDevice();

    /** Follows the device and the attached product: navigation, capability, bindings. */
    void rebind (bool shown);
    void onAdvancedOnChanged (bool on);
    /** Processing on (the record's bypass flag negated): switch, pages and knobs follow. */
    void onProcessingFlagChanged (bool on);
    void refreshSimpleControls();
    void refreshPageVisibility();

    /** The page of advanced mode. */
    OstrelProcessingPage getShownProcessingPage() const noexcept { return static_cast<OstrelProcessingPage> (pageIndex.get()); }

    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    std::unique_ptr<ToggleButton> advancedSwitch;
    juce::Label advancedLabel;
    OstrelDrawableButtons compressorButton { "compressorButton" };
    juce::Label compressorLabel;
    OstrelDrawableButtons gateButton { "gateButton" };
    juce::Label gateLabel;
    OstrelDrawableButtons exciterButton { "exciterButton" };
    juce::Label exciterLabel;
    OstrelDrawableButtons dunmorButton { "dunmorButton" };
    juce::Label dunmorLabel;
    std::unique_ptr<Rotary> depthRotary, sparkleRotary, punchRotary;
    std::unique_ptr<ToggleButton> processingSwitch;
    juce::Label processingLabel;

    std::unique_ptr<OstrelCompressorProcessing> compressorPage;
    std::unique_ptr<OstrelNoiseGateProcessing> gatePage;
    std::unique_ptr<OstrelExciterProcessing> exciterPage;
    std::unique_ptr<HighPassProcessingPanel> highPassPage;
    std::unique_ptr<EqProcessingPanel> equaliserPage;
    std::unique_ptr<DeesserProcessingPanel> deesserPage;
    std::unique_ptr<PanningProcessingPanel> panningPage;

private:
    int deviceKind() const;
    bool hasEnhancers() const;
    DepthSparklePunchInfo* findRecord() const;
    /** A page with its shown flag, by page index. */
    struct PageEntry
    {
        MixoraInputProcessingPanel* page;
        LocalProperty<bool>* shown;
    };
    PageEntry pageAt (int index) const;
    void openConfirmation();
    void onConfirmationClosed (int result);

    Session* session;
    MixoraSession::AudioDeviceChannel* channel;
    LocalProperty<bool>* modalPrompt;
    LocalProperty<int>* attachedProductId;
    std::unique_ptr<juce::Drawable> badge;
    bool confirmationOpen = false;   // modalPrompt is held true for it

    sigslot::scoped_connection processingPanelConnection;   // the channel's flag, for the panel's life
    // Renewed by rebind: the gate, compressor, exciter and low-end blocks; Depth, Sparkle, Punch;
    // the advanced flag; the processing flag.
    std::array<sigslot::scoped_connection, 9> connections;

    JUCE_DECLARE_NON_COPYABLE (OstrelPanel)
};
