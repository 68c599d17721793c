/*
 * Shows one channel's settings under a header row of page buttons. The shared channel property is
 * the selection: a page button writes it, and its change signal runs selectPage, which sets
 * visibility, the link to the advanced mode and each page's selected flag, then lays out the
 * overlay. takesPart decides both which buttons are visible and which get a place in the row. Only
 * the shown channel's onBoardProcessing is followed, through advancedConnection, which is replaced
 * on each selection.
 */
#include "ShowDetailsComponent.h"

#include <app/shell/InterfaceFonts.h>
#include <ui/pads/StripChannelProductId.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr int consoleKind = 1;
constexpr std::uint32_t secondUsbInput = 384;
constexpr std::uint32_t padInput = 24;
constexpr juce::uint32 restoreTextColour = 0xff707070;
constexpr juce::uint32 headerTop = 0xff2e2e2e;
constexpr juce::uint32 headerBottom = 0xff101010;

/** The slots that get a page: the microphone inputs and the console's second USB input. */
constexpr int pageSlots[] { 0, 1, 2, 3, 5 };

bool hasRestoreDefaults (std::uint16_t product)
{
    return product == 51 || product == 58 || product == 62;
}

bool isPadInput (const ChannelUID& uid)
{
    return uid.uid.kind == consoleKind && uid.inputChannelBitmap == padInput;
}
} // namespace

ShowDetailsComponent::ShowDetailsComponent (MixoraSession& session, Session& devices, Mixer& mixer, LocalProperty<MixerChannelTypeMixora>& shownChannel,
                                            VoidSignal& closeSignal, LocalProperty<bool>& levelChanging, LocalProperty<int>& attachedProduct,
                                            LocalProperty<bool>& fixed60HzMode)
    : channel (shownChannel), closeRequested (closeSignal), attachedProductId (attachedProduct)
{
    setOpaque (true);
    // This already runs resized, while there are no pages; its loops then have nothing to do.
    setSize (panelWidth, panelHeight);

    for (int slot : pageSlots)
    {
        auto* cells = mixer.getInputMeters (static_cast<MixerChannelTypeMixora> (slot));
        // A slot without meters gets no page, so getPage returns null for it and callers must
        // check.
        if (cells == nullptr)
            continue;
        auto page = std::make_unique<PanelPages> (devices, session.deviceChannels[static_cast<std::size_t> (slot)], MeterLevels (cells), channel,
                                                  levelChanging, slot, attachedProductId, fixed60HzMode);
        // The parts become hidden children of the overlay itself, not of the page object, so their
        // bounds are in overlay coordinates. They stay hidden until selectPage shows them.
        addChildComponent (page->button);
        addChildComponent (page->simplePage);
        addChildComponent (page->advancedPage);
        pages.emplace (slot, std::move (page));
    }

    addAndMakeVisible (closeButton);
    closeButton.addListener (this);

    restoreLabel.setText (juce::translate ("RESTORE_TO_DEFAULT"), juce::dontSendNotification);
    restoreLabel.setFont (getUIFontForPointHeight (14.0f, 0).withStyle (juce::Font::underlined));
    restoreLabel.setColour (juce::Label::textColourId, juce::Colour (restoreTextColour));
    restoreLabel.setJustificationType (juce::Justification::centredRight);
    restoreLabel.addMouseListener (this, false);
    addChildComponent (restoreLabel);

    channelConnection = channel.changed.connect ([this] (MixerChannelTypeMixora c) { selectPage (c); });
    // Runs the selection again for the same channel, since plugging or unplugging a product can
    // add or remove the second USB page.
    attachedConnection = attachedProductId.changed.connect ([this] (int) { selectPage (channel.get()); });
}

ShowDetailsComponent::~ShowDetailsComponent()
{
    restoreLabel.removeMouseListener (this);
    closeButton.removeListener (this);
    advancedConnection.disconnect();
}

PanelPages* ShowDetailsComponent::getPage (int key) const
{
    const auto found = pages.find (key);
    return found != pages.end() ? found->second.get() : nullptr;
}

bool ShowDetailsComponent::isSecondUsbPageWithoutDevice (const PanelPages& page) const
{
    const auto uid = page.channel.uid.get();
    const bool secondUsb = uid.inputChannelBitmap == secondUsbInput && uid.uid.kind == consoleKind;
    // The page counts as empty when the attached product is not one that isStripChannelProductId
    // accepts.
    return secondUsb && ! isStripChannelProductId (static_cast<std::uint16_t> (attachedProductId.get()));
}

bool ShowDetailsComponent::takesPart (const PanelPages& page) const
{
    const auto& c = page.channel;
    return c.connected.get() && ! c.isNonTalmirDevice.get() && ! isPadInput (c.uid.get()) && ! isSecondUsbPageWithoutDevice (page);
}

void ShowDetailsComponent::selectPage (MixerChannelTypeMixora c)
{
    // The previous channel is let go first; otherwise its mode change could still show the
    // advanced page of a page no longer selected.
    advancedConnection.disconnect();
    const int key = static_cast<int> (c);

    for (auto& [slot, page] : pages)
    {
        page->button.setFillColour (page->channel.colour.get());
        page->button.setVisible (takesPart (*page));
        page->button.repaint();
    }

    auto* shown = getPage (key);
    // The selected page has lost its device. The close signal can change channel and so run this
    // method again inside the call; going on with the old c would then undo that newer selection.
    if (shown != nullptr && isSecondUsbPageWithoutDevice (*shown))
    {
        closeRequested();
        // Closing has selected the closed state already.
        if (channel.get() != c)
            return;
    }

    for (auto& [slot, page] : pages)
    {
        // With no page for the key, shown is null: each button is dimmed and each page hidden.
        page->button.setAlpha (page.get() == shown ? 1.0f : unselectedAlpha);
        page->simplePage.setVisible (page.get() == shown);
        page->advancedPage.setVisible (false);
    }

    if (shown != nullptr)
    {
        restoreLabel.setVisible (hasRestoreDefaults (shown->channel.product.get()));
        // The signal covers later mode changes, and the call after it applies the present mode.
        advancedConnection = shown->channel.onBoardProcessing.changed.connect ([this, key] (bool on) { setAdvancedVisible (key, on); });
        setAdvancedVisible (key, shown->channel.onBoardProcessing.get());
    }
    else
    {
        restoreLabel.setVisible (false);
    }

    // Set after the visibility, so whatever reacts to selected finds the simple and advanced pages
    // already shown or hidden.
    for (auto& [slot, page] : pages)
        page->selected.set (page.get() == shown);

    // Also needed when no page is shown, as the row of buttons may have changed.
    resized();
}

void ShowDetailsComponent::setAdvancedVisible (int key, bool on)
{
    if (auto* page = getPage (key))
        page->advancedPage.setVisible (on);
    // The simple page's width depends on whether the advanced page is visible.
    resized();
}

void ShowDetailsComponent::buttonClicked (juce::Button* b)
{
    if (b == &closeButton)
        closeRequested();
}

void ShowDetailsComponent::mouseDown (const juce::MouseEvent& e)
{
    // Clicks on the overlay's own background arrive here too; only those on the restore label
    // count.
    if (e.eventComponent != &restoreLabel)
        return;
    if (auto* page = getPage (static_cast<int> (channel.get())))
        page->channel.deviceLabelClicked();
}

void ShowDetailsComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    closeButton.setBounds (5, 5, 15, 15);
    restoreLabel.setBounds (w - 205, 5, 200, 20);

    const int header = juce::jmin (h, headerHeight);
    std::vector<PanelPages*> row;
    for (auto& [slot, page] : pages)
        if (takesPart (*page))
            row.push_back (page.get());
    // A stable sort keeps channels with equal positions in the order they were collected, so their
    // buttons do not swap places between layouts.
    std::stable_sort (row.begin(), row.end(), [] (const PanelPages* a, const PanelPages* b) { return a->channel.position.get() < b->channel.position.get(); });

    const int n = static_cast<int> (row.size());
    // Centres the row without the gap after its last button. With w = 500, three buttons, a pitch
    // of 50 and a size of 40, x = (500 - 150 + 10) / 2 = 180 and the row ends at 320, leaving 180
    // on both sides.
    int x = (w - n * pageButtonPitch + (pageButtonPitch - pageButtonSize)) / 2;
    for (auto* page : row)
    {
        page->button.setBounds (x, (headerHeight - pageButtonSize) / 2, pageButtonSize, pageButtonSize);
        x += pageButtonPitch;
    }

    const auto body = juce::Rectangle<int> (0, header, w, juce::jmax (0, h - header));
    // Hidden pages get bounds as well, so they are in place when they are shown.
    for (auto& [slot, page] : pages)
    {
        if (page->advancedPage.isVisible())
        {
            auto rest = body;
            // Each removeFromRight shrinks rest, so the order matters: the advanced page at the
            // right edge, then the gap, and the simple page takes what remains.
            page->advancedPage.setBounds (rest.removeFromRight (advancedWidth));
            rest.removeFromRight (advancedGap);
            page->simplePage.setBounds (rest);
        }
        else
        {
            page->simplePage.setBounds (body);
        }
    }
}

void ShowDetailsComponent::paint (juce::Graphics& g)
{
    // The pages on show paint their own areas.
    for (auto* child : getChildren())
        if (child->isVisible() && child->isOpaque())
            g.excludeClipRegion (child->getBounds());
    g.fillAll (juce::Colours::black);
    // In an overlay lower than the header, the gradient is squeezed into the height there is, so
    // it still ends in its bottom colour.
    const auto header = static_cast<float> (juce::jmin (getHeight(), headerHeight));
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (headerTop), 0.0f, juce::Colour (headerBottom), header));
    g.fillRect (0.0f, 0.0f, static_cast<float> (getWidth()), header);
}
