/*
 * Builds and lays out the simple page of one channel. Construction, a change of `shown` and a
 * change of the 60 Hz mode all run rebuildForDevice, which picks the controls from the device's
 * kind, product and console input and then has resized() place those that exist. While the
 * console's input of bitmap 4 is shown, a new transmitter type rebuilds just the pad and
 * gain-assist controls. The optional controls are owned here but work on values of the channel or
 * of the console's settings record.
 */
#include "SubPanel.h"

#include <app/shell/InterfaceFonts.h>

#include <algorithm>

namespace
{
bool isOneOf (int value, std::initializer_list<int> values)
{
    return std::find (values.begin(), values.end(), value) != values.end();
}

bool hasHighPass (int kind)
{
    return isOneOf (kind, { 22, 23, 24, 25, 26, 27, 28, 30, 31 });
}

bool hasHfBoost (int kind)
{
    return isOneOf (kind, { 23, 26, 28 });
}

// Both kinds are in the high-frequency boost list too, so their pages show the two switches side
// by side.
bool hasPad (int kind)
{
    return kind == 23 || kind == 28;
}

bool hasGainAssist (int product)
{
    return isOneOf (product, { 68, 70, 86, 95, 99 });
}

constexpr std::uint16_t noiseReductionProduct = 105;
constexpr int nameHeight = 33;
constexpr int levelTop = 43;
constexpr int meterTop = 143;
constexpr int meterHeight = 13;
constexpr int switchWidth = 80;
constexpr int switchHeight = 28;
constexpr int bottomPanelHeight = 96;
constexpr int choicePanelWidth = 200;
constexpr int consoleSwitchTop = 274;
constexpr int consoleSwitchHeight = 50;
} // namespace

SubPanel::SubPanel (Session& deviceSession, MixoraSession::AudioDeviceChannel& channelToShow, MeterLevels levels,
                    LocalProperty<bool>& levelChangingRelay, LocalProperty<bool>& fixed60HzMode)
    : levelPanel (channelToShow, juce::Colour (background), juce::Colour (levelButtonColour)),
      meterPanel (channelToShow, levels, juce::Colour (background)),
      hpfPanel (channelToShow),
      hfBoostPanel (channelToShow),
      devices (deviceSession),
      channel (channelToShow),
      levelChanging (levelChangingRelay)
{
    // An opaque component must fill its whole area, which paint() does.
    setOpaque (true);

    nameLabel.setFont (getUIFontForPointHeight (24.0f, 1));
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (nameLabel);

    // The scale applies to the panel's position as well as its size, so resized() divides the
    // wanted area by the same factor.
    levelPanel.setTransform (juce::AffineTransform::scale (levelPanelScale));
    addAndMakeVisible (levelPanel);
    addAndMakeVisible (meterPanel);
    addChildComponent (hpfPanel);
    addChildComponent (hfBoostPanel);

    shownConnection = shown.changed.connect ([this] (bool s) { rebuildForDevice (s); });
    levelPulseConnection = levelPanel.updating.changed.connect ([this] (bool pulse) { levelChanging.set (pulse); });
    fixed60HzConnection = fixed60HzMode.changed.connect ([this] (bool) { rebuildForDevice (shown.get()); });
    nameConnection = channel.name.changed.connect ([this] (const juce::String& name) { nameLabel.setText (name, juce::dontSendNotification); });

    // The connections above report later changes only, so the current state is applied once by
    // hand.
    rebuildForDevice (shown.get());
    nameLabel.setText (channel.name.get(), juce::dontSendNotification);
}

SubPanel::~SubPanel()
{
    // From here on a transmitter change can no longer rebuild controls on a page being torn down.
    microphoneTypeConnection.disconnect();
    // The instrument switch holds the phantom-power switch's enabling: it goes first.
    micInstrumentPanel.reset();
    phantomPowerToggle.reset();
}

// n is a bit mask compared as a whole: 1 and 4 each name a single input, and a channel whose
// bitmap combines several bits matches neither.
bool SubPanel::isConsoleInput (std::uint32_t n) const
{
    const auto uid = channel.uid.get();
    return uid.uid.kind == consoleKind && uid.inputChannelBitmap == n;
}

// Looked up from the channel's present uid on each call. Callers test isConsoleInput first, so the
// uid is the console's.
BrozelSettingsState& SubPanel::consoleSettings() const
{
    return devices.getDeviceSettings (channel.uid.get().uid);
}

// s must equal the value of `shown`, because the pad and gain-assist helpers called below read
// `shown` themselves. deviceKind is stored first since rebuildPadToggle depends on it.
void SubPanel::rebuildForDevice (bool s)
{
    deviceKind = channel.uid.get().uid.kind;
    const auto product = channel.product.get();

    const bool highPass = s && hasHighPass (deviceKind);
    hpfPanel.active.set (highPass);
    hpfPanel.setVisible (highPass);

    const bool boost = s && hasHfBoost (deviceKind);
    hfBoostPanel.active.set (boost);
    hfBoostPanel.setVisible (boost);

    // Both are released before either is made again. Assigning a new phantom-power switch directly
    // would destroy the old one while the old instrument panel still refers to its toggleEnabled.
    micInstrumentPanel.reset();
    phantomPowerToggle.reset();
    if (isConsoleInput (1))
    {
        auto& source = consoleSettings().sources[0];
        phantomPowerToggle = std::make_unique<TogglePropertyPanel> (source.power, "P48");
        phantomPowerToggle->active.set (true);
        addAndMakeVisible (*phantomPowerToggle);
        micInstrumentPanel = std::make_unique<MicInstrumentPanel> (source.microphoneType, phantomPowerToggle->toggleEnabled);
        addAndMakeVisible (*micInstrumentPanel);
    }

    meterPanel.active.set (s);
    levelPanel.active.set (s);

    // Dropped on each rebuild, so a hidden page does not listen and a page shown again listens
    // once, to the record of its present device.
    microphoneTypeConnection.disconnect();
    if (s && isConsoleInput (4))
        microphoneTypeConnection = consoleSettings().txDeviceType.changed.connect ([this] (WirelessMicrophoneType) {
            rebuildGainAssistPanel();
            rebuildPadToggle();
        });

    rebuildGainAssistPanel();
    rebuildPadToggle();

    noiseReductionPanel.reset();
    if (product == noiseReductionProduct)
    {
        noiseReductionPanel = std::make_unique<NoiseReductionPanel> (channel.noiseReduction);
        addAndMakeVisible (*noiseReductionPanel);
    }

    // The two helpers lay out only when they have made a control, so this pass covers removed
    // controls and the noise-reduction panel made after them.
    resized();
}

// Kinds 23 and 28 switch the channel's own pad. On the console's input of bitmap 4, transmitter
// type 0 switches txPad instead, while types 1 to 3 get a gain-assist panel from
// rebuildGainAssistPanel.
void SubPanel::rebuildPadToggle()
{
    padToggle.reset();
    if (! shown.get())
        return;

    if (hasPad (deviceKind))
        padToggle = std::make_unique<TogglePropertyPanel> (channel.pad, "Pad");
    else if (isConsoleInput (4) && static_cast<int> (consoleSettings().txDeviceType.get()) == 0)
        padToggle = std::make_unique<TogglePropertyPanel> (consoleSettings().txPad, "Pad");

    if (padToggle != nullptr)
    {
        padToggle->active.set (true);
        addAndMakeVisible (*padToggle);
        // A new pad switch moves the high-frequency boost from x 88 to 143, so the whole page is
        // laid out again.
        resized();
    }
}

void SubPanel::rebuildGainAssistPanel()
{
    gainAssistPanel.reset();
    if (! shown.get())
        return;

    const auto product = channel.product.get();
    // False for products 68 and 70, true for 86, 95 and 99. The console branch below always passes
    // true, as 68 and 70 have already taken the first branch.
    const bool extendedOff = product != 68 && product != 70;
    if (hasGainAssist (product))
        gainAssistPanel = std::make_unique<GainAssistPanel> (channel.gainAssist, extendedOff);
    else if (isConsoleInput (4) && isOneOf (static_cast<int> (consoleSettings().txDeviceType.get()), { 1, 2, 3 }))
        gainAssistPanel = std::make_unique<GainAssistPanel> (consoleSettings().txGainAssist, extendedOff);

    if (gainAssistPanel != nullptr)
    {
        addAndMakeVisible (*gainAssistPanel);
        resized();
    }
}

void SubPanel::refreshLevels()
{
    meterPanel.refreshMeter();
}

void SubPanel::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // A page shorter than its rows needs gets each row cut to what remains of it.
    const auto fit = [h] (int x, int y, int width, int height) {
        // With h = 150 the meter at y 143 keeps 7 of its 13 px. With h = 80 a bottom panel
        // starting at -16 moves to 0 and loses those 16 px, leaving 80 of 96.
        const int top = juce::jmax (0, y);
        return juce::Rectangle<int> (x, top, width, juce::jlimit (0, juce::jmax (0, h - top), height - (top - y)));
    };

    nameLabel.setBounds (0, 0, w, juce::jmin (h, nameHeight));

    const int levelX = (w - levelPanelWidth) / 2;
    const auto levelArea = fit (levelX, levelTop, levelPanelWidth, levelPanelHeight).toFloat();
    // A full area of 175 by 95 becomes 117 by 63 here and is scaled back to about its wanted size
    // on screen.
    levelPanel.setBounds ((levelArea / levelPanelScale).toNearestInt());
    meterPanel.setBounds (fit (levelX, meterTop, levelPanelWidth, meterHeight));

    // A lone switch sits at x 88. With both present the pad spans 37 to 117 and the boost starts
    // at 143. This reads the boost's visibility, so rebuildForDevice sets that before it makes the
    // pad.
    if (padToggle != nullptr)
        padToggle->setBounds (fit (hfBoostPanel.isVisible() ? 37 : 88, isConsoleInput (4) ? consolePadTop : toggleRowTop, switchWidth, switchHeight));
    hfBoostPanel.setBounds (fit (padToggle != nullptr ? 143 : 88, toggleRowTop, switchWidth, switchHeight));
    hpfPanel.setBounds (fit (19, h - bottomPanelHeight, w - 38, bottomPanelHeight));

    // In a page 238 px wide this is x 19 and width 200, the same place as the high-pass panel.
    // Gain assist and noise reduction share it; product 105 is not in the gain-assist list.
    const auto choiceArea = fit ((w - 238) / 2 + 19, h - bottomPanelHeight, choicePanelWidth, bottomPanelHeight);
    if (gainAssistPanel != nullptr)
        gainAssistPanel->setBounds (choiceArea);
    if (noiseReductionPanel != nullptr)
        noiseReductionPanel->setBounds (choiceArea);
    if (phantomPowerToggle != nullptr)
        phantomPowerToggle->setBounds (fit (60, consoleSwitchTop, 28, consoleSwitchHeight));
    if (micInstrumentPanel != nullptr)
        micInstrumentPanel->setBounds (fit (130, consoleSwitchTop, switchWidth, consoleSwitchHeight));
}

void SubPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (background));
}
