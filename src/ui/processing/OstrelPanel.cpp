/*
 * Drives the on-board processing area of one audio channel, switching between simple controls and
 * one of seven processing pages. Rebinding is the centre of it: old connections are dropped, the
 * pages' arrows reset, the device's record or blocks found and their state copied into the
 * controls. Clicks change the record, the channel's blocks or the panel's own properties, and the
 * change signals then bring the widgets into line. Knob movements wait in the widgets until the
 * host's tick writes them. The constructor must build the pages and connect the panel's own
 * properties before its first rebind.
 */
#include "OstrelPanel.h"

#include "ChannelProcessing.h"

#include <app/shell/InterfaceFonts.h>
#include <devices/session/DeviceKinds.h>
#include <devices/session/Session.h>
#include <session/ProcessingBlockSwitches.h>

#include <MixoraResources.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace
{
using Page = OstrelProcessingPage;

// Page indices run from 0 to 6. The loops below dereference pageAt's result for every index under
// this count, so a larger value needs a matching case in pageAt and new entries in rebind's two
// arrow tables.
constexpr int numPages = 7;

constexpr juce::uint32 panelBackground = 0xff171717;
constexpr juce::uint32 lightText = 0xfff9f9f9;
constexpr juce::uint32 switchTickDisabled = 0xff3e3e3e;
constexpr juce::uint32 buttonOff = 0xff202020;
constexpr juce::uint32 buttonOn = 0xffbdff00;
constexpr float dimmedAlpha = 0.5f;

// The lower strip.
constexpr int stripHeight = 33;
constexpr int switchSize = 23;
constexpr int advancedRight = 38;
constexpr int processingRight = 181;
constexpr int labelRaise = 2;
// Measured from the right edge: 43 against the switch's 38 ends the label 5 pixels left of the
// switch. The processing pair, 186 and 181, keeps the same distance.
constexpr int advancedLabelGap = 43;
constexpr int processingLabelGap = 186;
constexpr float stripLabelPoints = 16.0f;

// The round buttons.
constexpr int buttonTop = 112;
constexpr int buttonBandLeft = 80;
constexpr int buttonSize = 57;
constexpr int buttonLabelGap = 10;
constexpr int buttonLabelHeight = 20;
constexpr float buttonLabelPoints = 14.0f;

// The enhancer knobs.
const juce::Rectangle<int> depthArea { 146, 111, 68, 92 };
const juce::Rectangle<int> sparkleArea { 276, 111, 68, 92 };
const juce::Rectangle<int> punchArea { 406, 111, 68, 92 };

const juce::Rectangle<int> badgeArea { 12, 10, 165, 34 };

// The reset after leaving advanced mode on a console: first these levels, then the next ones 500 ms later.
constexpr std::uint8_t firstDepth = 74, firstSparkle = 79, firstPunch = 69;
// Each later level is one above its first level, such as 74 then 75 for Depth, so the second write
// is a change of value and not a repeat.
constexpr std::uint8_t laterDepth = 75, laterSparkle = 80, laterPunch = 70;
constexpr int laterResetMs = 500;

// Rotary drawing.
constexpr juce::uint32 rotaryArc = 0xffbdff00;
constexpr juce::uint32 rotaryRing = 0xff414141;
constexpr juce::uint32 rotaryFaceTop = 0xff2d2d2d;
constexpr juce::uint32 rotaryFaceBottom = 0xff424242;
constexpr float rotaryArcWidth = 4.0f;
constexpr float rotaryNamePoints = 19.0f;

// Decides where the panel's state lives: the kinds accepted here work on an enhancer record with
// its two flags, other kinds on the channel's own block parameters.
bool isEnhancerKind (int kind) noexcept
{
    return kind == DeviceKind::console || kind == 30 || kind == 31;
}

bool isOneOf (std::initializer_list<int> set, int value) noexcept
{
    return std::find (set.begin(), set.end(), value) != set.end();
}

// Gives null when the data cannot be read as a picture, so the result is tested before it is drawn
// or handed to a button.
std::unique_ptr<juce::Drawable> loadPicture (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, static_cast<std::size_t> (size));
}

void styleLabel (juce::Label& label, const juce::String& text, float points, juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (getUIFontForPointHeight (points, 1));
    label.setColour (juce::Label::textColourId, juce::Colour (lightText));
    label.setJustificationType (justification);
    // The strip's labels start at the panel's left edge and lie above the switches, so the
    // ADVANCED label covers the processing switch. Without this line it would take that switch's
    // clicks.
    label.setInterceptsMouseClicks (false, false);
}

/** The pages of the attached products on the console's USB input, going right; empty: the
    constructor's cycle stays. */
std::vector<Page> usbInputCycle (int attached)
{
    // Order matters, since rebind links each entry to its neighbours and the last back to the
    // first. The page ranges refused in refreshPageVisibility must match these lists: for 21,
    // pages 3 to 6 are absent here and refused there.
    if (attached == 21)
        return { Page::noiseGate, Page::exciter, Page::compressor };
    if (isOneOf ({ 26, 28 }, attached))
        return { Page::noiseGate, Page::exciter, Page::highPass, Page::equaliser, Page::compressor };
    if (isOneOf ({ 51, 53, 62, 74, 84 }, attached))
        return { Page::noiseGate, Page::exciter, Page::highPass, Page::compressor };
    // A list of one makes the page its own neighbour, which rebind takes as the sign to hide its
    // arrows and active controls.
    if (isOneOf ({ 42, 70, 88, 97, 106, 112 }, attached))
        return { Page::panning };
    return {};
}

/** The attached products on the console's USB input whose processing is always on. */
bool forcesProcessingOn (int attached) noexcept
{
    // Narrower than the set of products with a cycle: 74 and 84 have one above but are not listed
    // here, so rebind leaves their bypass flag as it is and the advanced switch enabled.
    return isOneOf ({ 21, 26, 28, 51, 53, 62, 42, 70, 88, 97, 106, 112 }, attached);
}
} // namespace

//==============================================================================
DepthSparklePunchInfo* getProcessingRecordForChannel (const ChannelUID& uid, Session& session)
{
    auto* record = session.findActiveDeviceState (uid.uid);
    if (record == nullptr)
        return nullptr;
    // Outside the console the enhancer set belongs to the whole device, so the input bitmap is not
    // consulted.
    if (uid.uid.kind != DeviceKind::console)
        return &record->enhancers;

    // A negative index means the bitmap has no record of its own. It is tested before the cast,
    // because a negative value turned into size_t would become a huge index.
    const auto index = consoleProcessingRecordIndex (uid.inputChannelBitmap);
    return index < 0 ? nullptr : &record->settings.channels[static_cast<std::size_t> (index)].enhancers;
}

//==============================================================================
OstrelPanel::Rotary::Rotary (const juce::String& rotaryName, std::unique_ptr<juce::Drawable> picture, int inset,
                             juce::Point<int> offset)
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox),
      name (rotaryName),
      image (std::move (picture)),
      imageInset (inset),
      imageOffset (offset)
{
    // The step of 1 keeps the value whole, so the integer cast in applyPageToDevice loses nothing.
    setRange (0.0, 100.0, 1.0);
}

OstrelPanel::Rotary::~Rotary() = default;

// Paints from the outside in, each layer leaving the rim of the one before it visible. At the 68
// by 92 size used here the round part takes the top 68 pixels, the arc has radius 32, and the 24
// pixels below hold the name.
void OstrelPanel::Rotary::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto s = std::min (w, h);
    const auto r = w / 2.0f - 2.0f;

    if (r > 0.0f)
    {
        const auto value = static_cast<float> (juce::jlimit (0.0, 100.0, getValue()));
        juce::Path arc;
        // Angles run clockwise from the top, so pi starts the arc at the bottom. A value of 25
        // ends it at the left, 50 at the top, and 100 closes the circle.
        arc.addCentredArc (w / 2.0f, s / 2.0f, r, r, 0.0f, juce::MathConstants<float>::pi,
                           juce::MathConstants<float>::pi + juce::MathConstants<float>::twoPi * value / 100.0f, true);
        g.setColour (juce::Colour (rotaryArc));
        g.strokePath (arc, juce::PathStrokeType (rotaryArcWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    g.setColour (juce::Colour (rotaryRing));
    // At width 68 the arc's stroke covers radius 30 to 34 and this ring is 60 across, so the two
    // meet without overlapping. The face is inset by one more pixel, which leaves the ring as a
    // thin outline.
    g.fillEllipse (4.0f, 4.0f, std::max (w - 8.0f, 0.0f), std::max (s - 8.0f, 0.0f));
    const auto m = std::max (s - 10.0f, 0.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (rotaryFaceTop), 0.0f, 5.0f, juce::Colour (rotaryFaceBottom), 0.0f,
                                             5.0f + m, false));
    g.fillEllipse (5.0f, 5.0f, std::max (w - 10.0f, 0.0f), m);

    if (image != nullptr && r > 4.0f)
    {
        // Side of the square that fits in a circle 4 pixels smaller in radius than the arc: with r
        // at 32 it is 1.414 times 28, about 39.6. An inset of 5 on both sides leaves about 29.6
        // for the picture.
        const auto a = std::sqrt (2.0f) * (r - 4.0f);
        const auto side = std::max (a - 2.0f * static_cast<float> (imageInset), 0.0f);
        // The square is centred on the face, then moved by inset and offset. At width 68 with
        // inset 5 and no offset, x is (58 - 39.6) / 2 + 5 + 5, about 19.2.
        const auto x = (std::max (w - 10.0f, 0.0f) - a) / 2.0f + 5.0f + static_cast<float> (imageInset + imageOffset.x);
        const auto y = (m - a) / 2.0f + 5.0f + static_cast<float> (imageInset + imageOffset.y);
        image->drawWithin (g, { x, y, side, side }, juce::RectanglePlacement::centred, 1.0f);
    }

    // The name below the knob: its first letter bold, the rest regular.
    const auto area = juce::Rectangle<float> (0.0f, s, w, std::max (h - s, 0.0f));
    const auto bold = getUIFontForPointHeight (rotaryNamePoints, 1);
    const auto regular = getUIFontForPointHeight (rotaryNamePoints, 0);
    const auto first = name.substring (0, 1);
    const auto rest = name.substring (1);
    const auto firstWidth = bold.getStringWidthFloat (first);
    // Two fonts make up one word, so both widths are measured and the pair is centred as a whole;
    // the rest then starts where the first letter ends.
    const auto left = area.getX() + (area.getWidth() - firstWidth - regular.getStringWidthFloat (rest)) / 2.0f;
    g.setColour (juce::Colours::white);
    g.setFont (bold);
    g.drawText (first, juce::Rectangle<float> (left, area.getY(), firstWidth + 1.0f, area.getHeight()),
                juce::Justification::centredLeft, false);
    g.setFont (regular);
    g.drawText (rest, juce::Rectangle<float> (left + firstWidth, area.getY(), std::max (area.getRight() - left - firstWidth, 0.0f),
                                              area.getHeight()),
                juce::Justification::centredLeft, false);
}

//==============================================================================
OstrelPanel::OstrelPanel (Session& sessionToUse, MixoraSession::AudioDeviceChannel& channelToShow, const MeterLevels& levelSource,
                          LocalProperty<bool>& prompt, LocalProperty<int>& attached, LocalProperty<bool>& fixed60HzMode)
    : session (&sessionToUse),
      channel (&channelToShow),
      modalPrompt (&prompt),
      attachedProductId (&attached),
      badge (loadPicture (MixoraResources::ProcessingBadge_svg, MixoraResources::ProcessingBadge_svgSize))
{
    advancedSwitch = makeActiveToggle();
    styleLabel (advancedLabel, juce::translate ("ADVANCED"), stripLabelPoints, juce::Justification::centredRight);

    styleLabel (compressorLabel, juce::translate ("COMPRESSOR"), buttonLabelPoints, juce::Justification::centred);
    styleLabel (gateLabel, juce::translate ("NOISE_GATE"), buttonLabelPoints, juce::Justification::centred);
    styleLabel (exciterLabel, juce::translate ("VEYLA_EXCITER"), buttonLabelPoints, juce::Justification::centred);
    styleLabel (dunmorLabel, juce::translate ("DUNMOR"), buttonLabelPoints, juce::Justification::centred);

    depthRotary = std::make_unique<Rotary> (juce::translate ("Depth"), loadPicture (MixoraResources::EnhancerDepth_svg,
                                                                                    MixoraResources::EnhancerDepth_svgSize),
                                            0, juce::Point<int> (0, -5));
    sparkleRotary = std::make_unique<Rotary> (juce::translate ("Sparkle"), loadPicture (MixoraResources::EnhancerSparkle_svg,
                                                                                        MixoraResources::EnhancerSparkle_svgSize),
                                              5, juce::Point<int> (0, 0));
    punchRotary = std::make_unique<Rotary> (juce::translate ("Punch"), loadPicture (MixoraResources::EnhancerPunch_svg,
                                                                                    MixoraResources::EnhancerPunch_svgSize),
                                            5, juce::Point<int> (0, 0));

    processingSwitch = makeActiveToggle();
    styleLabel (processingLabel, juce::translate ("Processing"), stripLabelPoints, juce::Justification::centredRight);

    // The pages work with the panel's pageIndex and processingEnabled. Both are declared before
    // the pages in the class and so are destroyed after them; keep that order.
    compressorPage = std::make_unique<OstrelCompressorProcessing> (pageIndex, processingEnabled, channelToShow, levelSource, attached);
    gatePage = std::make_unique<OstrelNoiseGateProcessing> (pageIndex, processingEnabled, channelToShow, levelSource, attached);
    exciterPage = std::make_unique<OstrelExciterProcessing> (pageIndex, processingEnabled, channelToShow, levelSource, attached);
    highPassPage = std::make_unique<HighPassProcessingPanel> (pageIndex, processingEnabled, channelToShow, sessionToUse, attached,
                                                               fixed60HzMode);
    equaliserPage = std::make_unique<EqProcessingPanel> (pageIndex, processingEnabled, channelToShow, sessionToUse, attached);
    deesserPage = std::make_unique<DeesserProcessingPanel> (pageIndex, processingEnabled, channelToShow, sessionToUse);
    panningPage = std::make_unique<PanningProcessingPanel> (pageIndex, processingEnabled, channelToShow, sessionToUse, attached);

    // The pages lie under the lower strip's switches, which stay reachable over any page.
    for (int i = 0; i < numPages; ++i)
        addChildComponent (*pageAt (i).page);

    for (auto* s : { advancedSwitch.get(), processingSwitch.get() })
    {
        // A click must not flip the tick by itself. The tick follows the stored flag through
        // onAdvancedOnChanged and onProcessingFlagChanged, so a switch whose change still waits
        // for confirmation keeps showing the present state.
        s->setClickingTogglesState (false);
        s->setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (switchTickDisabled));
        s->addListener (this);
        addChildComponent (*s);
    }
    addChildComponent (advancedLabel);
    addChildComponent (processingLabel);

    const struct
    {
        OstrelDrawableButtons& button;
        juce::Label& label;
        const char* picture;
        int pictureSize;
        int indent;
    } buttons[] { { compressorButton, compressorLabel, MixoraResources::OnBoardCompressor_svg, MixoraResources::OnBoardCompressor_svgSize, 12 },
                  { gateButton, gateLabel, MixoraResources::OnBoardNoiseGate_svg, MixoraResources::OnBoardNoiseGate_svgSize, 15 },
                  { exciterButton, exciterLabel, MixoraResources::OnBoardExciter_svg, MixoraResources::OnBoardExciter_svgSize, 15 },
                  { dunmorButton, dunmorLabel, MixoraResources::OnBoardDunmor_svg, MixoraResources::OnBoardDunmor_svgSize, 15 } };
    for (const auto& b : buttons)
    {
        if (auto picture = loadPicture (b.picture, b.pictureSize))
            b.button.setImages (picture.get());
        b.button.setEdgeIndent (b.indent);
        b.button.setBackgroundColour (juce::Colour (panelBackground));
        b.button.offColour = juce::Colour (buttonOff);
        b.button.onColour = juce::Colour (buttonOn);
        // The toggle state mirrors the block's enabled flag through the connections made in
        // rebind, so the click itself must leave it alone.
        b.button.setClickingTogglesState (false);
        b.button.addListener (this);
        addChildComponent (b.button);
        addAndMakeVisible (b.label);
    }

    for (auto* r : { depthRotary.get(), sparkleRotary.get(), punchRotary.get() })
        addChildComponent (*r);

    // Kept outside the connections array, which rebind clears at every run; the round buttons and
    // the badge have to follow this flag without a rebind.
    processingPanelConnection = channel->onBoardProcessing.changed.connect ([this] (bool) { refreshSimpleControls(); });
    // These signals belong to the panel's own properties and end with it, so the connections are
    // not stored. They must exist before any page is corrected: refreshPageVisibility sets
    // pageIndex and relies on the handler below to finish the job.
    shownPage.changed.connect ([this] (bool s) { rebind (s); });
    advancedOn.changed.connect ([this] (bool on) { onAdvancedOnChanged (on); });
    pageIndex.changed.connect ([this] (int) { refreshPageVisibility(); });

    rebind (shownPage.get());
    // shownPage starts false, so the rebind above returns before its refreshes. This call sets the
    // first visibility of controls and pages, and hides the button labels that were made visible
    // above.
    onAdvancedOnChanged (advancedOn.get());
}

OstrelPanel::~OstrelPanel()
{
    // Cut first, so that no signal from the record or the channel can call into a panel that is
    // being destroyed.
    for (auto& c : connections)
        c.disconnect();
    processingPanelConnection.disconnect();

    // A box still open will not report to a panel that is gone: the host's prompt flag must not
    // stay raised for it.
    if (confirmationOpen)
        modalPrompt->set (false);
}

// Pairs a page with its shown flag under a common type, so the loops need not know the seven
// classes. The pointers are borrowed from the panel's members; an index without a case gives two
// nulls.
OstrelPanel::PageEntry OstrelPanel::pageAt (int index) const
{
    switch (static_cast<Page> (index))
    {
        case Page::compressor: return { compressorPage.get(), &compressorPage->shown };
        case Page::noiseGate: return { gatePage.get(), &gatePage->shown };
        case Page::exciter: return { exciterPage.get(), &exciterPage->shown };
        case Page::highPass: return { highPassPage.get(), &highPassPage->shown };
        case Page::equaliser: return { equaliserPage.get(), &equaliserPage->shown };
        case Page::deesser: return { deesserPage.get(), &deesserPage->shown };
        case Page::panning: return { panningPage.get(), &panningPage->shown };
    }
    return { nullptr, nullptr };
}

int OstrelPanel::deviceKind() const
{
    return channel->uid.get().uid.kind;
}

bool OstrelPanel::hasEnhancers() const
{
    return isEnhancerKind (deviceKind());
}

// Looked up anew at each call instead of being kept, since the device may have gone in the
// meantime. Null means there is no active record, and every caller here tests for it.
DepthSparklePunchInfo* OstrelPanel::findRecord() const
{
    return getProcessingRecordForChannel (channel->uid.get(), *session);
}

//==============================================================================
void OstrelPanel::rebind (bool shown)
{
    // Nothing of the previous binding may survive, or an old record could still move the knobs.
    // When shown is false the method stops after the clean-up, and the whole array stays
    // unconnected.
    for (auto& c : connections)
        c.disconnect();

    // Every page's arrows as the page was made.
    static constexpr int constructorNext[numPages] { 2, 0, 1, 4, 5, 6, 1 };
    static constexpr int constructorPrevious[numPages] { 1, 2, 0, 2, 3, 4, 5 };
    // Starting from fixed links keeps an earlier product's cycle from lingering. By default, next
    // leads from page 1 to 0, then 2, then back to 1; pages 3 to 6 have links of their own but are
    // not reached from that ring.
    for (int i = 0; i < numPages; ++i)
    {
        auto& navigation = pageAt (i).page->navigation;
        navigation.setNextPage (constructorNext[i]);
        navigation.setPreviousPage (constructorPrevious[i]);
    }
    // Undoes the hiding done further down for a one-page cycle.
    panningPage->navigation.setVisible (true);
    panningPage->setActiveControlsVisible (true);

    if (! shown)
    {
        advancedSwitch->setVisible (false);
        advancedLabel.setVisible (false);
        for (auto p : { Page::compressor, Page::noiseGate, Page::exciter, Page::highPass, Page::equaliser })
        {
            const auto entry = pageAt (static_cast<int> (p));
            entry.shown->set (false);
            entry.page->setVisible (false);
        }
        return;
    }

    const auto kind = deviceKind();
    if (kind == DeviceKind::console)
    {
        bool enableAdvanced = true;
        if (! isConsoleUsbInput (*channel))
        {
            // These two links open the ring of three into one of seven: next now leads through 1,
            // 0, 2, 3, 4, 5, 6 and back to 1, and previous runs the same path backwards.
            gatePage->navigation.setPreviousPage (static_cast<int> (Page::panning));
            exciterPage->navigation.setNextPage (static_cast<int> (Page::highPass));
        }
        else
        {
            const auto attached = attachedProductId->get();
            const auto cycle = usbInputCycle (attached);
            // An empty cycle skips the loop, so the default links stay and the modulo never sees a
            // zero size.
            for (std::size_t i = 0; i < cycle.size(); ++i)
            {
                auto& navigation = pageAt (static_cast<int> (cycle[i])).page->navigation;
                navigation.setNextPage (static_cast<int> (cycle[(i + 1) % cycle.size()]));
                // Adding the size before subtracting 1 avoids unsigned wrap-around at the first
                // entry. With three pages, entry 0 gets (0 + 3 - 1) % 3 = 2, the last page, as its
                // previous one, while entry 2 gets (2 + 1) % 3 = 0 as its next.
                navigation.setPreviousPage (static_cast<int> (cycle[(i + cycle.size() - 1) % cycle.size()]));
            }
            if (cycle.size() == 1)
            {
                panningPage->navigation.setVisible (false);
                panningPage->setActiveControlsVisible (false);
            }
            if (forcesProcessingOn (attached))
            {
                // Cleared before the bypass connection is made below, so the direct call to
                // onProcessingFlagChanged already reads the new flag.
                if (auto* record = findRecord(); record != nullptr && record->bypassProcessing.get())
                    record->bypassProcessing.set (false);
                enableAdvanced = false;
            }
        }
        advancedSwitch->setEnabled (enableAdvanced);
        advancedLabel.setEnabled (enableAdvanced);
    }

    if (isEnhancerKind (kind))
    {
        if (auto* record = findRecord())
        {
            // The knobs must follow changes made elsewhere, because in simple mode the host's tick
            // writes their positions back. Without these connections the levels set in
            // onConfirmationClosed would be overwritten by the old positions. No notification is
            // needed, since the tick reads the knobs itself.
            connections[4] = record->depth.changed.connect ([this] (std::uint8_t v) { depthRotary->setValue (v, juce::dontSendNotification); });
            connections[5] = record->sparkle.changed.connect ([this] (std::uint8_t v) { sparkleRotary->setValue (v, juce::dontSendNotification); });
            connections[6] = record->punch.changed.connect ([this] (std::uint8_t v) { punchRotary->setValue (v, juce::dontSendNotification); });
            // Advanced mode changes before the record stores the flag, so the panel is settled when
            // the record's other listeners hear it.
            connections[7] = record->advancedProcessing.before.connect ([this] (bool on) { advancedOn.set (on); });
            // The record stores a bypass flag while the panel works with "processing on", so the
            // value is negated both here and in the direct call below.
            connections[8] = record->bypassProcessing.changed.connect ([this] (bool bypassed) { onProcessingFlagChanged (! bypassed); });

            // The connections report later changes only, so the current values are copied in by
            // hand. advancedOn has to be right before the refreshes at the end, which read it.
            depthRotary->setValue (record->depth.get(), juce::dontSendNotification);
            sparkleRotary->setValue (record->sparkle.get(), juce::dontSendNotification);
            punchRotary->setValue (record->punch.get(), juce::dontSendNotification);
            advancedOn.set (record->advancedProcessing.get());
            onProcessingFlagChanged (! record->bypassProcessing.get());
        }
        processingSwitch->setVisible (true);
        processingSwitch->setEnabled (true);
        processingLabel.setVisible (true);
        processingLabel.setEnabled (true);
    }
    else
    {
        // No bypass flag is used for these devices, so the pages are made active outright and the
        // processing switch is hidden.
        processingEnabled.set (true);
        // Captured by copy in the connections below, because they outlive this call.
        const auto follow = [] (OstrelDrawableButtons& button, bool on) { button.setToggleState (on, juce::dontSendNotification); };
        connections[0] = channel->noiseGate.changed.connect ([this, follow] (const NoiseGateParams& p) { follow (gateButton, p.enabled); });
        connections[1] = channel->compressor.changed.connect ([this, follow] (const CompressorParams& p) { follow (compressorButton, p.enabled); });
        connections[2] = channel->veylaExciter.changed.connect ([this, follow] (const VeylaExciterParams& p) { follow (exciterButton, p.enabled); });
        connections[3] = channel->dunmor.changed.connect ([this, follow] (const DunmorParams& p) { follow (dunmorButton, p.enabled); });
        follow (gateButton, channel->noiseGate.get().enabled);
        follow (compressorButton, channel->compressor.get().enabled);
        follow (exciterButton, channel->veylaExciter.get().enabled);
        follow (dunmorButton, channel->dunmor.get().enabled);

        processingSwitch->setVisible (false);
        processingSwitch->setEnabled (false);
        processingLabel.setVisible (false);
        processingLabel.setEnabled (false);
    }

    // Products 51, 58 and 62 have advanced mode without needing an enhancer record. Any other
    // device without enhancers is forced back to simple mode, or it would stay on a page with no
    // switch to leave it.
    const bool advancedCapable = isEnhancerKind (kind) || isOneOf ({ 51, 58, 62 }, channel->product.get());
    if (! advancedCapable)
        advancedOn.set (false);
    advancedSwitch->setVisible (advancedCapable);
    advancedLabel.setVisible (advancedCapable);

    // Done here directly because advancedOn may not have been written during this run, as for
    // product 58 without enhancers, and then no change signal has refreshed the panel.
    advancedSwitch->setToggleState (advancedOn.get(), juce::dontSendNotification);
    refreshSimpleControls();
    refreshPageVisibility();
}

// The refreshes read advancedOn and not the argument, so the property must already hold the new
// value when this is called.
void OstrelPanel::onAdvancedOnChanged (bool on)
{
    advancedSwitch->setToggleState (on, juce::dontSendNotification);
    refreshSimpleControls();
    refreshPageVisibility();
}

// Gathers what depends on the bypass flag: the pages learn of it through processingEnabled, while
// the knobs are disabled and dimmed. It does not write the record, so a change coming from there
// cannot loop back.
void OstrelPanel::onProcessingFlagChanged (bool on)
{
    processingSwitch->setToggleState (on, juce::dontSendNotification);
    processingEnabled.set (on);
    for (auto* r : { depthRotary.get(), sparkleRotary.get(), punchRotary.get() })
    {
        r->setEnabled (on);
        r->setAlpha (on ? 1.0f : dimmedAlpha);
    }
}

void OstrelPanel::refreshSimpleControls()
{
    // Knobs and round buttons exclude each other, since the knobs need an enhancer kind and the
    // buttons need its absence. Advanced mode hides both.
    const bool rotariesShown = ! advancedOn.get() && hasEnhancers();
    for (auto* r : { depthRotary.get(), sparkleRotary.get(), punchRotary.get() })
        r->setVisible (rotariesShown);

    // The buttons also depend on the channel's onBoardProcessing flag, which the knobs ignore.
    const bool buttonsShown = ! advancedOn.get() && ! rotariesShown && channel->onBoardProcessing.get();
    for (juce::Component* c : std::initializer_list<juce::Component*> { &compressorButton, &compressorLabel, &gateButton, &gateLabel,
                                                                         &exciterButton, &exciterLabel, &dunmorButton, &dunmorLabel })
        c->setVisible (buttonsShown);

    resized();
    // The badge follows onBoardProcessing too, so a repaint is needed even when no control changes
    // its visibility.
    repaint();
}

// First moves the index away from a page that the attached product lacks, then shows at most one
// page and clears the shown flags of the others.
void OstrelPanel::refreshPageVisibility()
{
    const bool usbInput = isConsoleUsbInput (*channel);
    if (usbInput)
    {
        const auto attached = attachedProductId->get();
        const auto index = pageIndex.get();
        int corrected = index;
        // These ranges are the complements of the lists in usbInputCycle. With product 51 and page
        // 5 the test for 4 to 6 holds and the index becomes 1, while page 3 stays. A corrected
        // index passes its own product's test, so the second run does not correct again.
        if (attached == 21 && index >= 3 && index <= 6)
            corrected = 1;
        else if (isOneOf ({ 26, 28 }, attached) && (index == 5 || index == 6))
            corrected = 1;
        else if (isOneOf ({ 51, 53, 62, 74, 84 }, attached) && index >= 4 && index <= 6)
            corrected = 1;
        else if (isOneOf ({ 42, 70, 88, 97, 106, 112 }, attached) && index != 6)
            corrected = 6;

        if (corrected != index)
        {
            // The page index's change runs this again with the corrected page.
            pageIndex.set (corrected);
            return;
        }
    }

    for (int i = 0; i < numPages; ++i)
    {
        const auto entry = pageAt (i);
        // Visibility and the shown flag get the same value, and applyPageToDevice tests the flag,
        // so a page hidden here writes nothing.
        const bool visible = advancedOn.get() && pageIndex.get() == i && ! (usbInput && i == static_cast<int> (Page::panning));
        entry.page->setVisible (visible);
        entry.shown->set (visible);
    }
}

//==============================================================================
void OstrelPanel::applyPageToDevice()
{
    // While advanced mode is on, the knobs are not written back, so this tick leaves the three
    // enhancer levels alone.
    if (advancedOn.get())
    {
        // pageIndex is a public property, so an index without a page is caught here. A page whose
        // flag is off is left alone as well.
        const auto entry = pageAt (pageIndex.get());
        if (entry.page == nullptr || ! entry.shown->get())
            return;

        switch (static_cast<Page> (pageIndex.get()))
        {
            case Page::compressor: compressorPage->applyToDevice(); break;
            case Page::noiseGate: gatePage->applyToDevice(); break;
            case Page::exciter: exciterPage->applyToDevice(); break;
            case Page::highPass: highPassPage->applyToDevice(); break;
            case Page::equaliser: equaliserPage->applyToDevice(); break;
            case Page::deesser: deesserPage->applyToDevice(); break;
            case Page::panning: panningPage->applyToDevice(); break;
        }
        return;
    }

    if (! hasEnhancers())
        return;

    if (auto* record = findRecord())
    {
        // The clamp holds the value within 0 to 100 before it is narrowed to eight bits.
        const auto whole = [] (const Rotary& r) { return static_cast<std::uint8_t> (juce::jlimit (0, 100, static_cast<int> (r.getValue()))); };
        record->depth.set (whole (*depthRotary));
        record->sparkle.set (whole (*sparkleRotary));
        record->punch.set (whole (*punchRotary));
    }
}

// A round button flips its block's flag and also picks the page that advanced mode will open with.
// The widgets are not touched here; they change when the property reports back.
void OstrelPanel::buttonClicked (juce::Button* button)
{
    if (button == &gateButton)
    {
        // The parameters are copied, changed in one field and stored as a whole, so the block's
        // other settings are kept.
        auto next = channel->noiseGate.get();
        next.enabled = ! next.enabled;
        channel->noiseGate.set (next);
        pageIndex.set (static_cast<int> (Page::noiseGate));
    }
    else if (button == &compressorButton)
    {
        setCompressorBlockEnabled (channel->compressor, ! channel->compressor.get().enabled);
        pageIndex.set (static_cast<int> (Page::compressor));
    }
    else if (button == &exciterButton)
    {
        auto next = channel->veylaExciter.get();
        next.enabled = ! next.enabled;
        channel->veylaExciter.set (next);
        pageIndex.set (static_cast<int> (Page::exciter));
    }
    else if (button == &dunmorButton)
    {
        auto next = channel->dunmor.get();
        next.enabled = ! next.enabled;
        channel->dunmor.set (next);
        // This block has no page of its own among the seven, so its button leads to the exciter
        // page.
        pageIndex.set (static_cast<int> (Page::exciter));
    }
    else if (button == advancedSwitch.get())
    {
        // Without enhancers there is no record flag to store and no level to reset, so the mode
        // flips at once and no question is asked.
        if (! hasEnhancers())
        {
            advancedOn.set (! advancedOn.get());
            return;
        }
        auto* record = findRecord();
        if (record == nullptr)
            return;
        // Leaving asks first, entering is immediate. Storing true reaches advancedOn through the
        // connection made in rebind, which is why advancedOn is not set here.
        if (record->advancedProcessing.get())
            openConfirmation();
        else
            record->advancedProcessing.set (true);
    }
    else if (button == processingSwitch.get())
    {
        if (auto* record = findRecord())
            record->bypassProcessing.set (! record->bypassProcessing.get());
    }
}

// Raises the host's prompt flag before the box opens and returns at once; the answer arrives later
// in onConfirmationClosed, which lowers it. confirmationOpen tells the destructor that the flag is
// still raised.
void OstrelPanel::openConfirmation()
{
    confirmationOpen = true;
    modalPrompt->set (true);
    auto* owner = getParentComponent() != nullptr ? getParentComponent() : this;
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::NoIcon)
                                      .withTitle (juce::translate ("Disabling Advanced"))
                                      .withMessage (juce::translate ("All parameters will be reset."))
                                      .withButton (juce::translate ("CANCEL"))
                                      .withButton (juce::translate ("Continue"))
                                      .withAssociatedComponent (owner),
                                  [safe = juce::Component::SafePointer<OstrelPanel> (this)] (int result) {
                                      // The box can outlive the panel. The pointer turns null once
                                      // the panel is deleted, and the destructor has lowered the
                                      // prompt flag by then.
                                      if (safe != nullptr)
                                          safe->onConfirmationClosed (result);
                                  });
}

void OstrelPanel::onConfirmationClosed (int result)
{
    confirmationOpen = false;
    if (result == 1)
    {
        if (auto* record = findRecord())
        {
            // Through the connection made in rebind this puts the panel in simple mode before the
            // levels change, so the knobs are in use again when they move to the reset values.
            record->advancedProcessing.set (false);
            // For kinds 30 and 31 the flag is the one thing changed here; their levels stay as
            // they are.
            if (deviceKind() == DeviceKind::console)
            {
                record->depth.set (firstDepth);
                record->sparkle.set (firstSparkle);
                record->punch.set (firstPunch);

                // The console takes the final levels a moment later. The record is looked up again
                // then: the panel or the console may be gone by that time.
                juce::Timer::callAfterDelay (laterResetMs, [safe = juce::Component::SafePointer<OstrelPanel> (this)] {
                    if (safe == nullptr)
                        return;
                    if (auto* later = safe->findRecord())
                    {
                        later->depth.set (laterDepth);
                        later->sparkle.set (laterSparkle);
                        later->punch.set (laterPunch);
                    }
                });
            }
        }
    }
    // Lowered on every path, whatever the answer and whether or not a record was found, or the
    // host would go on seeing an open prompt.
    modalPrompt->set (false);
}

//==============================================================================
void OstrelPanel::resized()
{
    const auto bounds = getLocalBounds();
    const auto w = getWidth();
    const auto h = getHeight();
    // Cuts a rectangle to the panel. One that lies wholly outside becomes an empty rectangle at a
    // position limited to the panel's edges. This matters while the panel has no size yet, since
    // the constructor already reaches resized through refreshSimpleControls.
    const auto clamp = [&bounds] (juce::Rectangle<int> r) {
        const auto c = r.getIntersection (bounds);
        return c.isEmpty() ? juce::Rectangle<int> (juce::jlimit (0, bounds.getRight(), r.getX()),
                                                   juce::jlimit (0, bounds.getBottom(), r.getY()), 0, 0)
                           : c;
    };

    for (int i = 0; i < numPages; ++i)
        pageAt (i).page->setBounds (bounds);

    // The strip is placed from the right and bottom edges: in a panel of 620 by 300 this switch
    // lands at x 582, y 267.
    advancedSwitch->setBounds (clamp ({ w - advancedRight, h - stripHeight, switchSize, switchSize }));
    advancedLabel.setBounds (clamp ({ 0, h - stripHeight - labelRaise, w - advancedLabelGap, switchSize }));
    processingSwitch->setBounds (clamp ({ w - processingRight, h - stripHeight, switchSize, switchSize }));
    processingLabel.setBounds (clamp ({ 0, h - stripHeight - labelRaise, w - processingLabelGap, switchSize }));

    const auto band = std::max (w - 2 * buttonBandLeft, 0);
    // Three gaps share what the four buttons leave of the band. At width 620 the band is 460, the
    // gap (460 - 228) / 3 = 77 in integer division, and the buttons start at 80, 214, 348 and 482.
    const auto gap = (band - 4 * buttonSize) / 3;
    OstrelDrawableButtons* order[] { &gateButton, &compressorButton, &exciterButton, &dunmorButton };
    juce::Label* labels[] { &gateLabel, &compressorLabel, &exciterLabel, &dunmorLabel };
    for (int i = 0; i < 4; ++i)
    {
        const auto x = buttonBandLeft + i * (buttonSize + gap);
        const auto r = clamp ({ x, buttonTop, buttonSize, buttonSize });
        order[i]->setBounds (r);
        const auto centre = x + buttonSize / 2;
        labels[i]->setBounds (clamp ({ centre - w / 2, buttonTop + buttonSize + buttonLabelGap, w, buttonLabelHeight }));
    }

    // The knobs keep fixed places from the top left corner and do not spread with the width as the
    // buttons do.
    depthRotary->setBounds (clamp (depthArea));
    sparkleRotary->setBounds (clamp (sparkleArea));
    punchRotary->setBounds (clamp (punchArea));
}

void OstrelPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (panelBackground));
    // A badge that failed to load is skipped, which leaves the plain background.
    if (channel->onBoardProcessing.get() && badge != nullptr)
        badge->drawWithin (g, badgeArea.toFloat(), juce::RectanglePlacement::centred, 1.0f);
}
