// The small setting panels of the channel-details page in process: the values their clicks store in
// a real mixer channel and a real console settings record, what each value shows, the activation of
// the dormant panels, their layouts at the sizes the page gives them and their painted pixels.
#include "ProcessingViewTest.h"
#include "UiImages.h"

#include <devices/session/BrozelSettingsState.h>
#include <session/MixoraSession.h>
#include <ui/processing/GainAssistPanel.h>
#include <ui/processing/HfBoostPanel.h>
#include <ui/processing/HpfPanel.h>
#include <ui/processing/MicInstrumentPanel.h>
#include <ui/processing/NoiseReductionPanel.h>
#include <ui/processing/TogglePropertyPanel.h>

#include <functional>

namespace
{
using GainMode = WirelessDeviceTypes::GainAssistMode;
using NoiseMode = WirelessDeviceTypes::NoiseReductionMode;

// Opaque ARGB, as the tests compare it with whole pixels read from a painted image. Its three
// equal channels of 0x17 keep white text over it grey, so one channel is enough to measure
// brightness.
constexpr juce::uint32 fill = 0xff171717;
constexpr juce::uint32 accent = 0xffbdff00;
constexpr juce::uint32 switchOff = 0xff202020;

/** Counts the before and changed signals of one property. */
struct Signals
{
    // Counting starts here, so a test sets the starting value first and makes this afterwards;
    // only what the click causes is then counted. The lambdas capture this object's address, so it
    // has to stay where it was made.
    template <typename P>
    explicit Signals (P& p)
        : before (p.before.connect ([this] (auto) { ++befores; })),
          changed (p.changed.connect ([this] (auto) { ++changes; }))
    {
    }

    int befores = 0, changes = 0;
    // Declared after the counters, so these are already zero when the connections are made. Being
    // scoped, both connections end with the object and no signal reaches dead counters.
    sigslot::scoped_connection before, changed;
};

/** Which of a panel's toggles are on, left to right, as "100", "010", ... */
template <typename Toggles>
std::string onPattern (const Toggles& toggles)
{
    std::string s;
    for (const auto& t : toggles)
        s += t->getToggleState() ? '1' : '0';
    return s;
}

// The records are fixture members and the panels are locals of the test bodies, so a panel is
// destroyed before the property it refers to. Each test gets a new fixture and so starts from
// untouched records.
class MicrophoneSubPanels : public uitest::ProcessingViewTest
{
protected:
    MixoraSession::AudioDeviceChannel channel;
    BrozelSettingsState console;
};
} // namespace

// The cases share one channel and one console record, so each sets its own starting value before
// it makes a panel. The panel dies when the case returns, and no panel of an earlier case is still
// listening when the next one runs.
TEST_F (MicrophoneSubPanels, ClicksStoreTheDevicesOwnEncodingInTheChannelAndConsoleRecords)
{
    // Each case: the value before, one click, the value stored, and the signals that carried it.
    struct Case
    {
        const char* name;
        // Deferred on purpose: filling the table only builds closures, and the records change when
        // the loop at the end calls them one at a time.
        std::function<int()> clickAndRead;   // sets the starting value, makes the panel, clicks
        int expected;
    };

    // The outer lambda makes a case and the inner one runs it. The inner one copies from and
    // button, because the outer call has returned long before the case runs.
    const auto noise = [this] (int from, std::size_t button) {
        return [this, from, button] {
            channel.noiseReduction.set (NoiseMode { from });
            NoiseReductionPanel panel (channel.noiseReduction);
            panel.buttonClicked (panel.toggles[button].get());
            return static_cast<int> (channel.noiseReduction.get());
        };
    };
    // The property is captured by reference and belongs to the fixture, so it outlives the
    // closure. Passing it in lets the same helper drive the channel's gain assist and the
    // console's.
    const auto gain = [] (LocalProperty<GainMode>& mode, int from, bool extendedOff, std::size_t button) {
        return [&mode, from, extendedOff, button] {
            mode.set (GainMode { from });
            GainAssistPanel panel (mode, extendedOff);
            panel.buttonClicked (panel.toggles[button].get());
            return static_cast<int> (mode.get());
        };
    };
    // The product is set before the panel is made because it decides which columns exist. The
    // panel must also be activated, since a click on a dormant one stores nothing and the case
    // would read back its starting value.
    const auto hpf = [this] (std::uint16_t product, int from, std::size_t button) {
        return [this, product, from, button] {
            channel.product.set (product);
            channel.hpf.set (HighPassFiltrable { from });
            HpfPanel panel (channel);
            panel.active.set (true);
            panel.buttonClicked (panel.toggles[button].get());
            return static_cast<int> (channel.hpf.get());
        };
    };
    const auto boost = [this] (bool from) {
        return [this, from] {
            channel.hfBoost.set (from);
            HfBoostPanel panel (channel);
            panel.active.set (true);
            panel.buttonClicked (panel.toggle.get());
            return channel.hfBoost.get() ? 1 : 0;
        };
    };
    const auto toggle = [] (LocalProperty<bool>& property, bool from, const char* text) {
        return [&property, from, text] {
            property.set (from);
            TogglePropertyPanel panel (property, text);
            panel.active.set (true);
            panel.buttonClicked (panel.toggle.get());
            return property.get() ? 1 : 0;
        };
    };
    // The flag stands in for the phantom power panel's toggleEnabled and is declared before the
    // panel that refers to it, so it is destroyed after it.
    const auto instrument = [this] (int from) {
        return [this, from] {
            auto& source = console.sources[0];
            source.microphoneType.set (from);
            LocalProperty<bool> enabled { true };
            MicInstrumentPanel panel (source.microphoneType, enabled);
            panel.buttonClicked (panel.toggle.get());
            return source.microphoneType.get();
        };
    };

    // The stored numbers are not the button positions: noise reduction buttons 0, 1, 2 store 0, 3,
    // 6, and gain assist Off, Auto, Dynamic store 22 or 2, then 0, then 1. Instrument is stored as
    // 1, and only a click from 1 goes to 3; 3, 0 and -1 all go to 1. On product 74 the hidden
    // third button leaves the 1 in place.
    const Case cases[] {
        { "noise reduction Off", noise (1, 0), 0 },
        { "noise reduction Low", noise (1, 1), 3 },
        { "noise reduction High", noise (0, 2), 6 },
        { "gain assist Off, extended, from 2", gain (channel.gainAssist, 2, true, 0), 22 },
        { "gain assist Off, plain, from 22", gain (channel.gainAssist, 22, false, 0), 2 },
        { "gain assist Auto", gain (channel.gainAssist, 2, true, 1), 0 },
        { "gain assist Dynamic", gain (channel.gainAssist, 0, false, 2), 1 },
        { "console gain assist Off", gain (console.txGainAssist, 1, true, 0), 22 },
        { "high-pass OFF", hpf (26, 2, 0), 0 },
        { "high-pass 75Hz", hpf (26, 0, 1), 1 },
        { "high-pass 150Hz", hpf (26, 1, 2), 2 },
        { "high-pass 60Hz", hpf (HpfPanel::fixed60HzProduct, 0, 1), 1 },
        { "high-pass: the hidden 150Hz of product 74", hpf (HpfPanel::fixed60HzProduct, 1, 2), 1 },
        { "HF boost on", boost (false), 1 },
        { "HF boost off", boost (true), 0 },
        { "channel pad on", toggle (channel.pad, false, "Pad"), 1 },
        { "channel pad off", toggle (channel.pad, true, "Pad"), 0 },
        { "console pad on", toggle (console.txPad, false, "Pad"), 1 },
        { "P48 on", toggle (console.sources[0].power, false, "P48"), 1 },
        { "Instrument from 1", instrument (1), 3 },
        { "Instrument from 3", instrument (3), 1 },
        { "Instrument from 0", instrument (0), 1 },
        { "Instrument from -1", instrument (-1), 1 },
    };

    // EXPECT rather than ASSERT, so one wrong encoding does not hide the results of the cases
    // after it.
    for (const auto& c : cases)
        EXPECT_EQ (c.clickAndRead(), c.expected) << c.name;
}

// The rule under test compares the stored value with the one the click would store, not with what
// the toggles show. The two differ for an extended panel over 2, where Off is lit but 22 still has
// to be written.
TEST_F (MicrophoneSubPanels, ClickingTheShownChoiceWritesNothingButExtendedOffReplacesAPlainOff)
{
    // Already shown: no signal at all.
    {
        channel.noiseReduction.set (NoiseMode { 3 });
        NoiseReductionPanel panel (channel.noiseReduction);
        // Connected after the starting value and the panel are in place, so the expected sum of
        // zero speaks for the click alone.
        Signals s (channel.noiseReduction);
        panel.buttonClicked (panel.toggles[1].get());
        EXPECT_EQ (s.befores + s.changes, 0) << "noise reduction Low over 3";
    }
    {
        channel.hpf.set (HighPassFiltrable { 2 });
        HpfPanel panel (channel);
        panel.active.set (true);
        Signals s (channel.hpf);
        panel.buttonClicked (panel.toggles[2].get());
        EXPECT_EQ (s.befores + s.changes, 0) << "high-pass 150Hz over 2";
    }
    // Each panel starts from its own Off, 22 when extended and 2 when plain, so the click would
    // store the number already there.
    for (const auto& [from, extended] : { std::pair { 22, true }, std::pair { 2, false } })
    {
        channel.gainAssist.set (GainMode { from });
        GainAssistPanel panel (channel.gainAssist, extended);
        Signals s (channel.gainAssist);
        panel.buttonClicked (panel.toggles[0].get());
        EXPECT_EQ (s.befores + s.changes, 0) << "gain assist Off over " << from;
    }

    // Off shows for 2, yet an extended panel stores its own Off: both signals go.
    channel.gainAssist.set (GainMode { 2 });
    GainAssistPanel panel (channel.gainAssist, true);
    // Asserted, not just expected: the click below proves something only if Off is already lit
    // before it.
    ASSERT_EQ (onPattern (panel.toggles), "100");
    Signals s (channel.gainAssist);
    panel.buttonClicked (panel.toggles[0].get());
    EXPECT_EQ (static_cast<int> (channel.gainAssist.get()), 22);
    // One write gives exactly one signal of each kind, and the pattern stays "100" although the
    // number went from 2 to 22.
    EXPECT_EQ (s.befores, 1);
    EXPECT_EQ (s.changes, 1);
    EXPECT_EQ (onPattern (panel.toggles), "100");

    // A button that is not the panel's changes nothing; a click never flips a toggle by itself.
    juce::TextButton stranger;
    // The counter still holds the 1 from the click before, so an unchanged 1 means this call
    // stored nothing.
    panel.buttonClicked (&stranger);
    EXPECT_EQ (s.changes, 1);
    // With JUCE's own toggling on, a real click would flip the button before the panel decides,
    // and the lit choice could part from the stored value. The state has to come from the property
    // instead.
    for (auto& t : panel.toggles)
        EXPECT_FALSE (t->getClickingTogglesState());
}

// Unknown values are treated differently: gain assist falls back to Off, while noise reduction and
// high-pass light nothing. A single panel watches the whole series, so its updates are tested as
// well as its mapping.
TEST_F (MicrophoneSubPanels, EachValueShowsItsChoiceAndOddValuesShowTheirRule)
{
    channel.gainAssist.set (GainMode { 2 });
    GainAssistPanel gain (channel.gainAssist, true);
    // The order matters for the fallback: 7 follows 1, so the pattern has to move from "001" back
    // to "100" and cannot be left over from the value before.
    const std::pair<int, const char*> gainCases[] { { 2, "100" }, { 22, "100" }, { 0, "010" }, { 1, "001" },
                                                    { 7, "100" }, { -1, "100" }, { 32, "100" } };
    for (const auto& [value, pattern] : gainCases)
    {
        channel.gainAssist.set (GainMode { value });
        EXPECT_EQ (onPattern (gain.toggles), pattern) << "gain assist " << value;
    }

    NoiseReductionPanel noise (channel.noiseReduction);
    // The unknown 1 follows 6, so the lit third toggle must really go out to give "000".
    const std::pair<int, const char*> noiseCases[] { { 3, "010" }, { 0, "100" }, { 6, "001" }, { 1, "000" },
                                                     { 2, "000" }, { 7, "000" }, { -3, "000" } };
    for (const auto& [value, pattern] : noiseCases)
    {
        channel.noiseReduction.set (NoiseMode { value });
        EXPECT_EQ (onPattern (noise.toggles), pattern) << "noise reduction " << value;
    }

    // The value at construction shows at once.
    channel.noiseReduction.set (NoiseMode { 6 });
    // Nothing is set after this panel is made, so the pattern can only come from its constructor
    // reading the property.
    NoiseReductionPanel fresh (channel.noiseReduction);
    EXPECT_EQ (onPattern (fresh.toggles), "001");

    // A product with all three columns, so that value 2 has a toggle to light.
    channel.product.set (26);
    HpfPanel hpf (channel);
    hpf.active.set (true);
    const std::pair<int, const char*> hpfCases[] { { 0, "100" }, { 1, "010" }, { 2, "001" }, { 3, "000" } };
    for (const auto& [value, pattern] : hpfCases)
    {
        channel.hpf.set (HighPassFiltrable { value });
        EXPECT_EQ (onPattern (hpf.toggles), pattern) << "high-pass " << value;
    }
}

// The product is changed while the panel is active and no size is set again, so the new labels,
// visibility and bounds must come from the product's changed signal alone.
TEST_F (MicrophoneSubPanels, HighPassOnProduct74HasTwoColumnsAndAProductChangeRelaysItOutAtOnce)
{
    channel.product.set (HpfPanel::fixed60HzProduct);
    channel.hpf.set (HighPassFiltrable { 2 });
    HpfPanel panel (channel);
    panel.setSize (210, 96);   // the page's width less 38
    panel.active.set (true);

    EXPECT_EQ (onPattern (panel.toggles), "000") << "a stored 150 Hz has no column here";
    EXPECT_EQ (panel.labels[0].getText(), "OFF");
    EXPECT_EQ (panel.labels[1].getText(), "60Hz");
    EXPECT_FALSE (panel.toggles[2]->isVisible());
    EXPECT_FALSE (panel.labels[2].isVisible());
    // Title 20, gap 11, then columns of 105: the switches centred in a row of 28, labels 10 below.
    EXPECT_EQ (panel.title.getBounds(), juce::Rectangle<int> (0, 0, 210, 20));
    // A column is 210 / 2 = 105 wide, and (105 - 28) / 2 = 38 in whole pixels. The second switch
    // is one column further, at 105 + 38 = 143, and the row starts at 20 + 11 = 31.
    EXPECT_EQ (panel.toggles[0]->getBounds(), juce::Rectangle<int> (38, 31, 28, 28));
    EXPECT_EQ (panel.toggles[1]->getBounds(), juce::Rectangle<int> (143, 31, 28, 28));
    // The label takes the full column width, and its top is 31 + 28 + 10 = 69.
    EXPECT_EQ (panel.labels[1].getBounds(), juce::Rectangle<int> (105, 69, 105, 16));

    channel.product.set (26);
    EXPECT_EQ (panel.labels[1].getText(), "75Hz");
    EXPECT_TRUE (panel.toggles[2]->isVisible());
    EXPECT_TRUE (panel.labels[2].isVisible());
    // The 2 was kept while it had no column, so the third toggle lights as soon as the column
    // appears.
    EXPECT_EQ (onPattern (panel.toggles), "001");
    // Three columns of 210 / 3 = 70 put the switches at (70 - 28) / 2 = 21, then at 91 and 161.
    EXPECT_EQ (panel.toggles[0]->getBounds(), juce::Rectangle<int> (21, 31, 28, 28));
    EXPECT_EQ (panel.toggles[1]->getBounds(), juce::Rectangle<int> (91, 31, 28, 28));
    EXPECT_EQ (panel.toggles[2]->getBounds(), juce::Rectangle<int> (161, 31, 28, 28));
    EXPECT_EQ (panel.labels[2].getBounds(), juce::Rectangle<int> (140, 69, 70, 16));

    // Heights smaller than the layout needs: every strip is cut to what remains.
    for (int h : { 0, 15, 40, 60 })
    {
        panel.setSize (210, h);
        for (auto* child : panel.getChildren())
            EXPECT_LE (child->getBottom(), h) << "height " << h;
    }
}

// Both panels divide 200 into three cells of 66 and leave 2 pixels over at the right. Switches sit
// at (66 - 28) / 2 = 19 within a cell, so the third is at 132 + 19 = 151.
TEST_F (MicrophoneSubPanels, NoiseAndGainLayoutsAndTheSpillingDynamicLabel)
{
    NoiseReductionPanel noise (channel.noiseReduction);
    noise.setSize (200, 96);
    EXPECT_EQ (noise.title.getBounds(), juce::Rectangle<int> (0, 0, 200, 20));
    EXPECT_EQ (noise.toggles[0]->getBounds(), juce::Rectangle<int> (19, 31, 28, 28));
    EXPECT_EQ (noise.toggles[2]->getBounds(), juce::Rectangle<int> (151, 31, 28, 28));
    // The noise labels start one pixel higher and are one pixel taller than those of gain assist,
    // 68 and 17 against 69 and 16.
    EXPECT_EQ (noise.labels[1].getBounds(), juce::Rectangle<int> (66, 68, 66, 17));

    GainAssistPanel gain (channel.gainAssist, true);
    gain.setSize (200, 96);
    EXPECT_EQ (gain.labels[0].getBounds(), juce::Rectangle<int> (0, 69, 66, 16));
    EXPECT_EQ (gain.labels[1].getBounds(), juce::Rectangle<int> (66, 69, 66, 16));
    // The third cell is (132, 69, 66, 16). Grown by 10 it ends at 122 + 86 = 208, past the panel's
    // width of 200.
    EXPECT_EQ (gain.labels[2].getBounds(), juce::Rectangle<int> (122, 59, 86, 36)) << "its cell grown by 10 on every side";
    EXPECT_EQ (gain.title.getText(), "Gain Assist");
    EXPECT_EQ (noise.labels[2].getText(), "High");
}

// The slot count of each observable is the measure: 0 while dormant, 1 while active. A higher
// count would mean stacked subscriptions, and a count left at 1 would mean a dormant panel that
// still listens.
TEST_F (MicrophoneSubPanels, DormantPanelsHoldOneSubscriptionPerObservableAfterAnyActivationSequence)
{
    struct Dormant
    {
        const char* name;
        LocalProperty<bool>& active;
        // A list, because the high-pass panel binds two observables, the product and the filter
        // value, and both must come and go together.
        std::vector<std::function<std::size_t()>> slotCounts;   // of each bound observable
        std::function<void()> change;                           // one change of the shown observable
        std::function<bool()> shown;                            // the panel shows the changed value
    };

    LocalProperty<bool> p48 { false };
    TogglePropertyPanel toggle (p48, "P48");
    HpfPanel hpf (channel);
    HfBoostPanel boost (channel);

    // The entries refer to the panels above and do not own them. Each change moves to a different
    // value, the high-pass one between 1 and 2, so a panel that missed it cannot match by chance.
    Dormant panels[] {
        { "toggle", toggle.active, { [&] { return p48.changed.slot_count(); } }, [&] { p48.set (! p48.get()); },
          [&] { return toggle.toggle->getToggleState() == p48.get(); } },
        { "high-pass", hpf.active,
          { [&] { return channel.product.changed.slot_count(); }, [&] { return channel.hpf.changed.slot_count(); } },
          [&] { channel.hpf.set (HighPassFiltrable { static_cast<int> (channel.hpf.get()) == 1 ? 2 : 1 }); },
          [&] { return onPattern (hpf.toggles) == (static_cast<int> (channel.hpf.get()) == 1 ? "010" : "001"); } },
        { "HF boost", boost.active, { [&] { return channel.hfBoost.changed.slot_count(); } },
          [&] { channel.hfBoost.set (! channel.hfBoost.get()); },
          [&] { return boost.toggle->getToggleState() == channel.hfBoost.get(); } },
    };

    for (auto& p : panels)
    {
        SCOPED_TRACE (p.name);
        for (const auto& count : p.slotCounts)
            EXPECT_EQ (count(), 0u) << "dormant from construction";

        // Covers switching off a panel that is already dormant, activating it again, and setting
        // true twice, which must not add a second subscription.
        for (bool a : { false, true, false, true, true })
        {
            p.active.set (a);
            for (const auto& count : p.slotCounts)
                EXPECT_EQ (count(), a ? 1u : 0u) << "active " << a;

            p.change();
            EXPECT_EQ (p.shown(), a) << "a change reaches the panel only while active";
            if (! a)
            {
                // Becoming active shows the value it missed.
                p.active.set (true);
                // This brings the panel up to date without a further change. It is then put back
                // to dormant, so the next true in the sequence is a real activation.
                EXPECT_TRUE (p.shown());
                p.active.set (false);
            }
        }
    }

    // A click while dormant writes nothing.
    toggle.active.set (false);
    const auto before = p48.get();
    toggle.buttonClicked (toggle.toggle.get());
    EXPECT_EQ (p48.get(), before);

    // The toggle panel's destructor ends its own subscription.
    {
        TogglePropertyPanel shortLived (p48, "Pad");
        shortLived.active.set (true);
        EXPECT_EQ (p48.changed.slot_count(), 1u);
    }
    EXPECT_EQ (p48.changed.slot_count(), 0u);
    // One more change after the panel is gone: a subscription that had survived would now call
    // into a destroyed object.
    p48.set (! p48.get());
}

// The two panels are linked only through toggleEnabled, which the Instrument panel writes and the
// phantom power panel obeys. The power property is checked at each stage, because being disabled
// must not switch it off.
TEST_F (MicrophoneSubPanels, InstrumentDimsAndDisablesPhantomPowerWithoutTouchingIt)
{
    auto& source = console.sources[0];
    source.power.set (true);
    source.microphoneType.set (3);

    TogglePropertyPanel p48 (source.power, "P48");
    p48.setSize (28, 50);
    p48.active.set (true);
    // Takes a reference to a member of p48, so p48 has to be declared first and is destroyed last.
    MicInstrumentPanel instrument (source.microphoneType, p48.toggleEnabled);
    instrument.setSize (80, 50);

    EXPECT_TRUE (p48.toggleEnabled.get());
    // In a panel 50 high the text takes the 13 pixels left below the switch and a gap of 9: 28 + 9
    // = 37.
    EXPECT_EQ (p48.getTextArea(), juce::Rectangle<int> (0, 37, 28, 13)) << "text under the switch";
    EXPECT_EQ (instrument.toggle->getBounds(), juce::Rectangle<int> (26, 0, 28, 28));
    EXPECT_EQ (instrument.getTextArea(), juce::Rectangle<int> (0, 37, 80, 13));

    // Keeps every pixel of the text area that differs from the fill, soft glyph edges included.
    // That is why the checks use the brightest one, which comes from a full stroke, and not an
    // average.
    const auto textPixels = [] (TogglePropertyPanel& panel) {
        const auto image = uitest::paintComponent (panel);
        std::vector<juce::uint32> lit;
        const auto area = panel.getTextArea();
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (uitest::pixel (image, x, y) != fill)
                    lit.push_back (uitest::pixel (image, x, y));
        return lit;
    };
    // Gives 0 for an empty list, so text that was not painted at all fails the brightness checks
    // too.
    const auto brightest = [] (const std::vector<juce::uint32>& pixels) {
        juce::uint8 best = 0;
        for (auto p : pixels)
            best = std::max (best, juce::Colour (p).getRed());
        return best;
    };

    // Painted before Instrument is selected, as the undimmed image to compare with.
    const auto enabledText = textPixels (p48);
    ASSERT_FALSE (enabledText.empty()) << "\"P48\" is painted";

    // Set on the property and not by a click, which shows that the panel follows changes made
    // elsewhere.
    source.microphoneType.set (1);
    EXPECT_TRUE (instrument.toggle->getToggleState());
    EXPECT_FALSE (p48.toggleEnabled.get());
    EXPECT_FALSE (p48.toggle->isEnabled());
    EXPECT_NEAR (p48.toggle->getAlpha(), 0.5f, 0.01f);
    EXPECT_TRUE (source.power.get()) << "phantom power itself stays";
    // White at half alpha over 0x17: a full stroke reaches (255 + 23) / 2 and no more.
    const auto dimmed = brightest (textPixels (p48));
    EXPECT_GT (brightest (enabledText), 0xf0);
    // The expected value is worked out from fill, so it follows if that colour changes. The
    // tolerance of 3 allows for rounding in the blend.
    EXPECT_NEAR (dimmed, juce::Colour (fill).overlaidWith (juce::Colour (0x80ffffff)).getRed(), 3);

    // The way back: the click goes from 1 to 3, and the switch, its opacity and the text must all
    // recover.
    instrument.buttonClicked (instrument.toggle.get());
    EXPECT_EQ (source.microphoneType.get(), 3);
    EXPECT_FALSE (instrument.toggle->getToggleState());
    EXPECT_TRUE (p48.toggleEnabled.get());
    EXPECT_TRUE (p48.toggle->isEnabled());
    EXPECT_NEAR (p48.toggle->getAlpha(), 1.0f, 0.01f);
    EXPECT_TRUE (source.power.get());
    EXPECT_GT (brightest (textPixels (p48)), 0xf0);
}

// JUCE does not paint what lies behind an opaque component, so a panel that says it is opaque has
// to fill its whole area. The corner pixels check that it does.
TEST_F (MicrophoneSubPanels, OpaqueFillsSwitchColoursAndTheBoostIcon)
{
    channel.hfBoost.set (true);
    channel.pad.set (false);
    HfBoostPanel boost (channel);
    boost.setSize (80, 28);
    boost.active.set (true);
    TogglePropertyPanel pad (channel.pad, "Pad");
    pad.setSize (80, 28);
    pad.active.set (true);

    EXPECT_TRUE (boost.isOpaque() && pad.isOpaque());
    EXPECT_EQ (boost.toggle->getBounds(), juce::Rectangle<int> (0, 0, 28, 28));
    // The icon starts 9 pixels after the switch, at 28 + 9 = 37, and is centred in the height: (28
    // - 13) / 2 = 7 in whole pixels.
    EXPECT_EQ (boost.getIconArea(), juce::Rectangle<int> (37, 7, 24, 13));
    EXPECT_EQ (pad.getTextArea(), juce::Rectangle<int> (37, 0, 43, 28)) << "text right of the switch";

    const auto boostImage = uitest::paintComponent (boost);
    EXPECT_EQ (uitest::pixel (boostImage, 79, 0), fill);
    // The point (14, 1) is the top middle of the 28 pixel switch, just inside its edge. The
    // tolerance of 6 leaves room for smoothing.
    EXPECT_TRUE (uitest::colourNear (uitest::pixel (boostImage, 14, 1), accent, 6)) << "the on rim";
    int white = 0;
    // Scans just the icon area, x 37 to 60 and y 7 to 19. The icon is a thin line, so more than 10
    // bright pixels out of 24 x 13 = 312 are enough to show it was drawn.
    for (int y = 7; y < 20; ++y)
        for (int x = 37; x < 61; ++x)
            white += juce::Colour (uitest::pixel (boostImage, x, y)).getBrightness() > 0.8f ? 1 : 0;
    EXPECT_GT (white, 10) << "the high-shelf icon";

    const auto padImage = uitest::paintComponent (pad);
    EXPECT_TRUE (uitest::colourNear (uitest::pixel (padImage, 14, 1), switchOff, 6)) << "the off rim";
    // This corner lies inside the text area, so it also shows that the short text does not reach
    // the end of its space.
    EXPECT_EQ (uitest::pixel (padImage, 79, 27), fill);

    uitest::saveForReview (boostImage, "hf_boost_panel");
    uitest::saveForReview (padImage, "pad_toggle_panel");
}
