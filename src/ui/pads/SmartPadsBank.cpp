/*
 * Turns the pad model's state into buttons, labels and a layout, and turns clicks back into model
 * changes. Clicks write selectedBank or selectedPad, and the view then follows through the model's
 * change signals, so a change made elsewhere takes the same path. A new bank, range or lock runs
 * rebuildPads, which ends in resized and stateChanged because fresh buttons start hidden and
 * without bounds. padSelected moves the marking and the dimming without remaking buttons, so a
 * pad's click can go on using its button. The layout also depends on sessionUid: a console's pads
 * run down in column pairs, the others row by row.
 */
#include "SmartPadsBank.h"

#include <ui/widgets/Palette.h>
#include <ui/widgets/RecolouredImages.h>

#include <app/shell/InterfaceFonts.h>

#include <MixoraResources.h>

namespace
{
constexpr int bankTextPaletteId = 9;
constexpr juce::uint32 switchBackground = 0xff171717;
constexpr juce::uint32 switchFill = 0xff3f4245;
constexpr juce::uint32 switchShape = 0xff3c3d40;
constexpr juce::uint32 switchShapeOn = 0xff323235;
constexpr juce::uint32 busyColour = 0xff808080;
constexpr int pad = SmartPadButton::padSize;

// Dresses one bank switch button and makes the bank listen to it. If the image data can't be
// parsed, chevron is null and the button gets no image, background or fill here, but it still has
// its shape colours and still sends clicks.
void makeSwitch (ColouredDrawableButton& button, const char* data, int size, SmartPadsBank& listener)
{
    auto chevron = juce::Drawable::createFromImageData (data, static_cast<std::size_t> (size));
    if (chevron != nullptr)
    {
        chevron->replaceColour (juce::Colour (0xff000000), getPaletteColour (bankTextPaletteId));
        button.setBackgroundColour (juce::Colour (switchBackground));
        button.setFillColour (juce::Colour (switchFill));
        setRecolouredImages (button, std::move (chevron), nullptr, juce::Colour (0x00000000), juce::Colour (0x00000000),
                             juce::Colour (0x00000000));
    }
    button.setShapeColours (juce::Colour (switchShape), juce::Colour (switchShapeOn));
    button.setEdgeIndentProportion (0.0f);
    button.addListener (&listener);
}
} // namespace

// The presentation panel must exist before rebuildPads runs at the end, since both stateChanged
// and resized dereference it. The views that depend on the state are added hidden, and
// stateChanged decides which of them show.
SmartPadsBank::SmartPadsBank (MixoraSession& session, MixoraSmartPads& smartPads, SoundPadAssigner& padAssigner,
                              juce::AudioFormatManager& formats, Session& deviceSession)
    : pads (smartPads), assigner (padAssigner), formatManager (formats)
{
    makeSwitch (previousButton, MixoraResources::BankPrevious_svg, MixoraResources::BankPrevious_svgSize, *this);
    addAndMakeVisible (previousButton);
    makeSwitch (nextButton, MixoraResources::BankNext_svg, MixoraResources::BankNext_svgSize, *this);
    addAndMakeVisible (nextButton);

    const auto font = getUIFontForPointHeight (14.0f, 0);
    bankLabel.setFont (font);
    bankLabel.setJustificationType (juce::Justification::centred);
    bankLabel.setColour (juce::Label::textColourId, getPaletteColour (bankTextPaletteId));
    addAndMakeVisible (bankLabel);
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (statusColour));
    statusLabel.setFont (font);
    statusLabel.setJustificationType (juce::Justification::centred);
    addChildComponent (statusLabel);
    busyBar.setColour (juce::ProgressBar::foregroundColourId, juce::Colour (busyColour));
    addChildComponent (busyBar);

    editor = std::make_unique<SmartPadPopover> (session, smartPads, padAssigner, formats);
    presentationPanel = std::make_unique<PresentationModePanel> (deviceSession);
    addChildComponent (*presentationPanel);

    connections[0] = pads.state.changed.connect ([this] (SmartPads::StateType s) { stateChanged (s); });
    // The UID decides both whether the presentation panel shows and which of the two layouts
    // applies, so both are redone. The pad buttons refer to the property itself and needn't be
    // remade.
    connections[1] = pads.sessionUid.changed.connect ([this] (const BaseSessionInfo::UID&) {
        stateChanged (pads.state.get());
        resized();
    });
    connections[2] = pads.bankViewFlag.changed.connect ([this] (bool) { repaint(); });
    connections[3] = pads.selectedBank.changed.connect ([this] (int) { rebuildPads(); });
    connections[4] = pads.range.changed.connect ([this] (const SmartPads::RangeInfo&) { rebuildPads(); });
    connections[5] = pads.selectedPad.changed.connect ([this] (int index) { padSelected (index); });
    connections[6] = pads.banksLocked.changed.connect ([this] (bool) { rebuildPads(); });
    connections[7] = backgroundColour.changed.connect ([this] (const juce::Colour&) { repaint(); });

    rebuildPads();
}

SmartPadsBank::~SmartPadsBank()
{
    // Cut first, so a model change can't reach rebuildPads or padSelected during teardown. The
    // pads then go while greyed and backgroundColour, which they refer to, still exist.
    for (auto& c : connections)
        c.disconnect();
    padButtons.clear();
}

// Replaces the whole set of pad buttons, so no pointer to one may be kept across a change of bank,
// range or lock. The selection survives because the model holds it as a pad index, not as a
// button.
void SmartPadsBank::rebuildPads()
{
    const auto range = pads.range.get();
    const int b = pads.selectedBank.get();
    const bool locked = pads.banksLocked.get();

    // Banks count from 0 but read from 1. With firstBank 0 and lastBank 7, bank 0 disables the
    // previous button and bank 7 the next one; a lock disables both.
    bankLabel.setText (juce::String (b + 1), juce::dontSendNotification);
    previousButton.setEnabled (b > range.firstBank && ! locked);
    nextButton.setEnabled (b < range.lastBank && ! locked);
    bankLabel.setAlpha (locked ? 0.5f : 1.0f);

    for (auto& button : padButtons)
        removeChildComponent (button.get());
    padButtons.clear();

    for (int i = 0; i < range.padsPerBank; ++i)
    {
        // Pad indices run on across the banks: with 8 pads per bank, bank 2 gets 16 to 23.
        const int index = b * range.padsPerBank + i;
        // The button's editMode is the model's bankViewFlag and its presentation flag is
        // banksLocked, so locking the banks also puts the pads in presentation mode.
        auto button = std::make_unique<SmartPadButton> (pads.getPad (index), assigner, pads.bankViewFlag, formatManager, greyed,
                                                        backgroundColour, pads.sessionUid, pads.banksLocked, index);
        button->addListener (this);
        addChildComponent (*button);
        padButtons.push_back (std::move (button));
    }

    // An editor open while the bank changes keeps its pad marked and the others dimmed.
    if (pads.selectedPad.get() != -1)
        padSelected (pads.selectedPad.get());

    resized();
    stateChanged (pads.state.get());
}

// Shows either the busy views or the pads with their switches, never both. It also runs with an
// unchanged state after a rebuild or a new UID, so repeating it must give the same result.
void SmartPadsBank::stateChanged (SmartPads::StateType state)
{
    // The console's own words, shown as they stand.
    statusLabel.setText (state == SmartPads::StateType::syncing    ? "Syncing with device"
                         : state == SmartPads::StateType::mounting ? "Mounting transfer volume"
                                                                   : "",
                         juce::dontSendNotification);

    // Any state but ready counts as busy, even one that has no text above.
    const bool busy = state != SmartPads::StateType::ready;
    statusLabel.setVisible (busy);
    busyBar.setVisible (busy);
    bankLabel.setVisible (! busy);
    previousButton.setVisible (! busy);
    nextButton.setVisible (! busy);
    for (auto& button : padButtons)
        button->setVisible (! busy);

    const auto uid = pads.sessionUid.get();
    if (! busy && uid.kind == 1)
    {
        presentationPanel->deviceUID.set (uid);
        presentationPanel->setVisible (true);
    }
    else
    {
        presentationPanel->deviceUID.set (BaseSessionInfo::UID::invalid());
        presentationPanel->setVisible (false);
    }
}

// Asks the model rather than the buttons, since buttons exist for the shown bank alone.
bool SmartPadsBank::bankHasPads (int b)
{
    const int perBank = pads.range.get().padsPerBank;
    for (int i = 0; i < perBank; ++i)
        if (pads.getPad (b * perBank + i).mode.get() != SmartPad::ModeType::none)
            return true;
    return false;
}

// Tries the other banks one step at a time and takes the first that has pads or directly follows
// one that has. With banks 0 and 1 used out of 8, next goes from 0 to 1 and then to the empty 2;
// from 2 it passes over 3 to 7 and wraps to 0. Bank 0 has no bank before it, so it counts only
// when used itself.
int SmartPadsBank::bankAfterSwitch (int direction)
{
    const int n = pads.range.get().lastBank + 1;
    const int a = pads.selectedBank.get();
    if (n <= 0)
        return a;

    for (int k = 1; k < n; ++k)
    {
        // Adding n keeps a step back from going below zero: from bank 0 of 8, (0 + 8 - 1) % 8 is
        // 7.
        const int e = (((a + n + k * direction) % n) + n) % n;
        if (bankHasPads (e) || (e >= 1 && bankHasPads (e - 1)))
            return e;
    }
    return a;
}

void SmartPadsBank::buttonClicked (juce::Button* button)
{
    if (button == &previousButton || button == &nextButton)
    {
        // Setting the bank rebuilds the pads.
        pads.selectedBank.set (bankAfterSwitch (button == &previousButton ? -1 : 1));
        return;
    }

    for (auto& padButton : padButtons)
    {
        if (padButton.get() != button)
            continue;

        const int p = padButton->getIndex();
        auto& model = pads.getPad (p);

        // An empty pad opens its editor on any click, whatever the mouse button or the mode.
        if (model.mode.get() == SmartPad::ModeType::none)
        {
            // A second click on the selected empty pad closes its editor.
            if (p == pads.selectedPad.get())
                pads.selectedPad.set (-1);
            else
                selectPad (*padButton);
            return;
        }

        // With a valid session UID any click selects the pad, so the modifiers matter only without
        // a console.
        const bool console = pads.sessionUid.get() != BaseSessionInfo::UID::invalid();
        const auto mods = padButton->getClickModifiers();
        // The program's own pads play on a plain left press; the right button or edit mode opens the editor.
        if (console || mods.isRightButtonDown() || (mods.isLeftButtonDown() && pads.bankViewFlag.get()))
            selectPad (*padButton);
        return;
    }
}

// The button is used after the model has changed, so nothing that runs on selectedPad.changed may
// rebuild the pads, or this reference would dangle.
void SmartPadsBank::selectPad (SmartPadButton& button)
{
    pads.selectedPad.set (button.getIndex());
    button.hideStateView();
}

// An index of -1 means no pad. A selected pad is opaque even when unsupported, and the rest drop
// to half; with none selected, half opacity marks the unsupported pads. A selected pad of another
// bank matches no button, so the whole bank is dimmed.
void SmartPadsBank::padSelected (int index)
{
    const bool selecting = index != -1;
    for (auto& button : padButtons)
    {
        const bool isSelected = button->getIndex() == index;
        button->selected.set (isSelected);
        button->editing.set (selecting);
        const bool full = isSelected || (! selecting && pads.getPad (button->getIndex()).isSupported.get());
        button->setAlpha (full ? 1.0f : 0.5f);
    }
}

void SmartPadsBank::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour.get());
}

void SmartPadsBank::resized()
{
    const int W = getWidth(), H = getHeight();
    const auto range = pads.range.get();

    busyBar.setBounds ((W - 100) / 2, (H - 12) / 2 + 20, 100, 12);
    statusLabel.setBounds (0, 0, W, H);

    // s is the gap between the columns and also between the rows; G is the height of four pads
    // with four gaps. At a width of 208, s is 20 and G is 456; with 8 pads r is 4, and t is (456 -
    // 376 - 60) / 2 = 10, which centres the pads in G.
    const int s = juce::jmax (0, W - 2 * pad);
    const int G = 4 * s + 4 * pad;
    const int A = juce::jmin (H, G);
    const int r = range.padsPerBank / 2;
    const int t = juce::jmax (0, juce::jmin (A, (G - pad * r - (r - 1) * s) / 2));

    const int L = juce::jmin (W, pad);
    const int R = juce::jmin (W - L, pad);
    const int leftX = 0, rightX = W - R;

    // Takes the position within the bank, not the model's index, and skips one that has no button.
    auto place = [this] (int i, int x, int y, int w, int h) {
        if (i >= 0 && i < (int) padButtons.size())
            padButtons[(size_t) i]->setBounds (x, y, w, h);
    };

    const bool console = pads.sessionUid.get() != BaseSessionInfo::UID::invalid();
    if (! console)
    {
        // Both columns share y, so pads 0 and 1 form the first row, 2 and 3 the second.
        int y = t;
        for (int k = 0; k < r; ++k)
        {
            const int h = juce::jmin (juce::jmax (0, A - y), pad);
            place (2 * k, leftX, y, L, h);
            place (2 * k + 1, rightX, y, R, h);
            y += h;
            y += juce::jmin (juce::jmax (0, A - y), s);
        }
        presentationPanel->setBounds (0, A, W, 0);
    }
    else
    {
        // Column pairs: the left column holds pads 0, 1, 4, 5 and the right one 2, 3, 6, 7.
        std::array<int, 2> y { t, t };
        for (int k = 0; k < r; ++k)
        {
            const int column = k % 2;
            const int x = column == 0 ? leftX : rightX;
            const int w = column == 0 ? L : R;
            for (int i : { 2 * k, 2 * k + 1 })
            {
                auto& cy = y[(size_t) column];
                const int h = juce::jmin (juce::jmax (0, A - cy), pad);
                place (i, x, cy, w, h);
                cy += h;
                cy += juce::jmin (juce::jmax (0, A - cy), s);
            }
        }
        // The panel gets what is left under the columns. At a width of 208 with 4 pads per bank
        // and enough height, both columns end at 352 of 456, and the union is one strip 208 wide
        // and 104 high. When one column is full, the panel takes the space under the other alone.
        const juce::Rectangle<int> leftSpace (leftX, y[0], L, juce::jmax (0, A - y[0]));
        const juce::Rectangle<int> rightSpace (rightX, y[1], R, juce::jmax (0, A - y[1]));
        presentationPanel->setBounds (leftSpace.isEmpty() ? rightSpace : rightSpace.isEmpty() ? leftSpace : leftSpace.getUnion (rightSpace));
    }

    // The pads take their height first: with A at 456, a height of 475 leaves the row its full 19
    // and a height of 456 leaves none. At a width of 208 the buttons get 75 each and the label the
    // 56 between them; when narrow, the next button shrinks first.
    const int rowHeight = juce::jmax (0, juce::jmin (switchRowHeight, H - A));
    const int available = juce::jmax (0, W - 2);
    const int previousWidth = juce::jmin (75, available);
    const int nextWidth = juce::jmin (75, available - previousWidth);
    const int nextX = W - 1 - nextWidth;
    previousButton.setBounds (1, A, previousWidth, rowHeight);
    nextButton.setBounds (nextX, A, nextWidth, rowHeight);
    bankLabel.setBounds (1 + previousWidth, A, juce::jmax (0, nextX - 1 - previousWidth), rowHeight);
}
