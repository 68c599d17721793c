#pragma once

#include <engine/backend/MixoraEngine.h>
#include <ui/widgets/TalmirLookAndFeel.h>

#include <support/FakeAudioSystem.h>
#include <support/MessageLoop.h>
#include <support/ScriptedHidSystem.h>
#include <support/SimulatedVirtualDriver.h>
#include <support/TemporaryHome.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace uitest
{
/** The world a view lives in, as the application builds it, for view tests and benchmarks.

    Construction, in the application's order: a home folder of its own (settings, session and pads
    files land there), the settings, the built-in English translation table, TalmirLookAndFeel installed
    as the default look (native alert windows off), then the real MixoraEngine, headless: the HID
    registry on ScriptedHidSystem (no device until a test plugs one), the sound cards on
    FakeAudioSystem (none until Options::prepare adds some), no sound server, and with
    Options::virtualDriver a SimulatedVirtualDriver, so the eight virtual endpoints are open and every
    virtual channel the session uses is an input of the mixer. Destruction reverses it; views made by
    a test must go before the rig does (declare them after it).

    Destruction first runs the message loop for 100 ms, so that deferred work of views deleted just
    before (a strip's hover update is due 50 ms after it was made) runs out while everything it may
    reach is still there.

    Audio: by default the engine's clock does not run and the test renders with renderBlocks, which
    does what one tick of the clock does to the mixer: every input of the aggregate device's map is
    filled from `signal`, the mixer renders (meters, sends, mixes), the outputs land in the rig's
    planes (lastOutput). With Options::startClock the engine's own clock thread renders instead
    (audio paced by the system clock, nothing fed in) and renderBlocks must not be used.

    Message loop: testsupport::runMessageLoopUntil (condition, timeout) and runMessageLoopFor (ms)
    (included here) run it; the strips' deferred work, asynchronous slider notifications and
    repaints happen there.

    Windows (an X display; a test that uses TestWindow moves the pointer and captures the screen, so it
    names itself with MIXORA_OWN_X_SERVER and runs on a server of its own): TestWindow puts a component
    on the desktop, sends mouse and key events through its peer as the X server's would arrive, and
    captures what the X server shows. Pictures for a person to look at go through saveForReview (UiImages.h).

    Message thread, except renderBlocks (any one thread at a time). */
class ViewRig
{
public:
    struct Options
    {
        /** A simulated virtual driver: the virtual endpoints exist (map ids 7 to 13). */
        bool virtualDriver = true;
        /** The engine's clock thread runs (renderBlocks is then not to be used). */
        bool startClock = false;
        /** Runs before the engine is built: add cards, plug devices, change settings. */
        std::function<void (ViewRig&)> prepare;
        /** The ALSA name of a card's PCM (tests/support NullPcms' names); empty: the hardware name. */
        KsDeviceSet::PcmNamer pcmNamer;
    };

    /** The capture signal of renderBlocks: (map id, channel 0 or 1, sample index since the first
        rendered block) -> sample. */
    using Signal = std::function<float (int id, int channel, std::int64_t sample)>;

    ViewRig();
    explicit ViewRig (Options options);
    ~ViewRig();

    MixoraEngine& getEngine() noexcept { return *engine; }
    MixoraSession& getSession() noexcept { return engine->getSession(); }
    Mixer& getMixer() noexcept { return engine->getMixer(); }
    MultiTrackRecorder& getRecorder() noexcept { return engine->getRecorder(); }
    ApplicationSettings& getSettings() noexcept { return settings; }
    TalmirLookAndFeel& getLookAndFeel() noexcept { return lookAndFeel; }
    testsupport::ScriptedHidSystem& getHidSystem() noexcept { return hidSystem; }
    testsupport::FakeAudioSystem& getCards() noexcept { return cards; }
    /** The simulated driver the engine runs on; null without Options::virtualDriver. */
    testsupport::SimulatedVirtualDriver* getVirtualDriver() noexcept { return driver; }
    const testsupport::TemporaryHome& getHome() const noexcept { return home; }

    /** Puts a virtual channel (system 7 to virtual playback 12) on the session, if it is not there
        yet, and returns it; with the driver, its map id is then an input of renderBlocks. */
    MixoraSession::Channel& addVirtualChannel (MixerChannelTypeMixora type);

    /** A sine of frequency Hz and peak amplitude on both channels of map id, silence elsewhere. */
    static Signal tone (int id, double frequency, float amplitude);

    /** What renderBlocks feeds; silence at the start. Set it between renders, not during one. */
    Signal signal;

    /** Renders count blocks of the aggregate device's block size through the engine's mixer, holding
        the device-set lock around each as the clock's tick does. Allocates nothing. */
    void renderBlocks (int count = 1);
    /** Frames per block (the aggregate device's block size). */
    int getBlockSize() const;
    /** Channel 0 or 1 of map id's output in the last rendered block (13 the stream, 8 chat, a device
        slot's headphones); null when the id has no output. */
    const float* lastOutput (int id, int channel) const;

    /** The component on the X display in a borderless window of its own, at its present size, until
        the TestWindow goes (the component stays the test's). */
    class TestWindow : public juce::Component
    {
    public:
        explicit TestWindow (juce::Component& content, juce::Point<int> topLeft = { 40, 40 });
        ~TestWindow() override;

        /** Waits (running the message loop) until the window is on screen and painted. */
        bool waitUntilShown (int timeoutMs = 5000);
        juce::ComponentPeer* getWindowPeer() const { return getPeer(); }

        /** Mouse events through the window's peer at position in target's coordinates (target inside
            the window): a move, a press, a drag to another position, a release. The display's pointer
            is moved there first, so that hover checks (isMouseOver) agree. mods adds keys (Ctrl:
            juce::ModifierKeys::ctrlModifier); the left button is added while it is held. */
        void sendMouseMove (juce::Component& target, juce::Point<float> position);
        void sendMouseDown (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods = {});
        void sendMouseDrag (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods = {});
        void sendMouseUp (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods = {});
        /** A press and release at position. */
        void sendClick (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods = {});
        /** A key press through the peer, to the component with keyboard focus. */
        bool sendKeyPress (const juce::KeyPress& key);

        /** The window as the X server shows it (ImageMagick's import), kept as <name>.png beside the
            review pictures; an invalid image when the capture failed. */
        juce::Image captureScreen (const juce::String& name);

        void resized() override;
        /** Black behind the content. */
        void paint (juce::Graphics& g) override;

    private:
        void send (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods);

        juce::Component& content;
        juce::int64 lastEventTime = 0;
    };

private:
    void build (Options options);

    testsupport::TemporaryHome home;
    ApplicationSettings settings;
    LocalProperty<bool> suspended { false };
    TalmirLookAndFeel lookAndFeel { settings.language };
    testsupport::ScriptedHidSystem hidSystem;
    testsupport::FakeAudioSystem cards;
    testsupport::SimulatedVirtualDriver* driver = nullptr;   // owned by the engine's aggregate device
    std::unique_ptr<MixoraEngine> engine;

    // renderBlocks' state, sized once so that rendering allocates nothing.
    static constexpr int maxFrames = 4096;
    std::vector<std::vector<float>> planes;
    std::array<float*, Mixer::numPointerSlots> inputs {}, outputs {};
    std::int64_t renderedFrames = 0;

    JUCE_DECLARE_NON_COPYABLE (ViewRig)
};
} // namespace uitest
