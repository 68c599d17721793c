/*
 * A test rig that builds a whole MixoraEngine on simulated hardware and lets tests drive both its
 * sound and its views. build sets up language, look-and-feel, engine and sample buffers;
 * renderBlocks then feeds the signal function through the mixer as an audio callback would, and
 * lastOutput reads the result. TestWindow puts a component in a real desktop window, sends it
 * input through its peer and captures what the display shows. Default look-and-feel and
 * translations are global, so the destructor resets them once the engine is gone.
 */
#include "ViewRig.h"

#include "UiImages.h"

#include <app/shell/InputSources.h>
#include <app/shell/Localisation.h>

#include <cmath>

namespace uitest
{
ViewRig::ViewRig() : ViewRig (Options {})
{
}

ViewRig::ViewRig (Options options)
{
    build (std::move (options));
}

void ViewRig::build (Options options)
{
    setUILanguage (settings.language.get());
    loadLocalisation (settings.language.get());
    // Makes JUCE draw alerts as its own components, which a test can find and click.
    lookAndFeel.setUsingNativeAlertWindows (false);
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    // Runs before the engine exists, so it can still change the settings and cards the engine
    // starts with, but must not use the engine or its session.
    if (options.prepare)
        options.prepare (*this);

    MixoraEngine::Platform p;
    p.audioSystem = &cards;
    p.startClock = options.startClock;
    p.pcmNamer = std::move (options.pcmNamer);
    // Copied out because the lambda may be called after build has returned and its options are
    // gone.
    const bool withDriver = options.virtualDriver;
    p.chooseAudioServer = [this, withDriver] {
        platform::audio::AudioServerChoice choice;
        if (withDriver)
        {
            auto simulated = std::make_unique<testsupport::SimulatedVirtualDriver>();
            // The rig keeps a plain pointer for the tests, while ownership moves on with the
            // choice. It stays unset until the engine asks for its audio server.
            driver = simulated.get();
            choice.driver = std::move (simulated);
        }
        return choice;
    };
    engine = std::make_unique<MixoraEngine> (hidSystem, settings, suspended, nullptr, nullptr, std::move (p));
    // The session's sources and their names, as the application gives them.
    auto& registry = engine->getHidDevices();
    engine->setSourceLists ([&registry] { return InputSources::listAvailableSources (registry, false); },
                            [&registry] (const ChannelUID& source, std::uint16_t productId) {
                                return InputSources::getSourceDisplayName (registry, source, productId);
                            });

    // Allocated once at full length, so the pointers handed to the mixer stay valid from block to
    // block.
    planes.resize (2 * Mixer::numPointerSlots);
    for (auto& plane : planes)
        plane.assign (maxFrames, 0.0f);
}

ViewRig::~ViewRig()
{
    // Views deleted just before may have deferred work (a strip's is due 50 ms after it was made)
    // that must run out while the look-and-feel and the engine are still there.
    testsupport::runMessageLoopFor (100);
    // The engine goes while the look-and-feel is still the default, and the driver pointer is
    // cleared after it.
    engine = nullptr;
    driver = nullptr;
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}

MixoraSession::Channel& ViewRig::addVirtualChannel (MixerChannelTypeMixora type)
{
    auto& session = getSession();
    const auto uid = MixoraSession::virtualUid (toIndex (type));
    auto& channel = session.channelForInput (toIndex (type));
    if (channel.uid.get() != uid)
        session.addChannel (uid);
    // Looked up again, so the result is right even if addChannel put another object in the slot
    // that the earlier reference names.
    return session.channelForInput (toIndex (type));
}

ViewRig::Signal ViewRig::tone (int id, double frequency, float amplitude)
{
    // The phase follows the running sample number, so the sine continues across blocks without a
    // jump. At 1000 Hz, sample 12 is a quarter turn (1000 * 12 / 48000 = 0.25) and gives the full
    // amplitude.
    return [id, frequency, amplitude] (int forId, int, std::int64_t sample) -> float {
        if (forId != id)
            return 0.0f;
        constexpr double twoPi = 6.283185307179586;
        return amplitude * (float) std::sin (twoPi * frequency * (double) sample / 48000.0);
    };
}

int ViewRig::getBlockSize() const
{
    // Capped at maxFrames, the length of each plane; a larger device block would otherwise write
    // past its end.
    return (int) std::min<std::uint32_t> (engine->getAggregateDevice().getBlockSize(), maxFrames);
}

void ViewRig::renderBlocks (int count)
{
    auto& device = engine->getAggregateDevice();
    auto& mixer = engine->getMixer();

    for (int b = 0; b < count; ++b)
    {
        // Held from reading the device map until the mixer has finished, so the channel numbers
        // stay true for the whole block; it is released between blocks.
        const juce::ScopedLock sl (device.getDeviceSetLock());
        const int frames = getBlockSize();
        // A skipped block still uses up one of count, but renderedFrames stays put, so the signal
        // does not jump.
        if (frames <= 0)
            continue;

        // Clears the pointers of the previous block, so a channel that is no longer mapped reads
        // as null rather than as old samples.
        inputs.fill (nullptr);
        outputs.fill (nullptr);
        // Hands out planes in the order of the map, inputs before outputs for each device; once
        // they run out, the remaining channels stay null.
        std::size_t next = 0;

        for (const auto& [id, entry] : device.getIOMap())
        {
            for (std::size_t k = 0; k < entry.inputs.size() && next < planes.size(); ++k)
            {
                auto* plane = planes[next++].data();
                for (int i = 0; i < frames; ++i)
                    plane[i] = signal ? signal (id, (int) k, renderedFrames + i) : 0.0f;
                // The entry is the channel's place in the mixer's arrays. A negative one would
                // become a huge unsigned number here and fail the bounds check.
                if (const auto c = (std::size_t) entry.inputs[k]; c < inputs.size())
                    inputs[c] = plane;
            }
            for (std::size_t k = 0; k < entry.outputs.size() && next < planes.size(); ++k)
            {
                auto* plane = planes[next++].data();
                // An output the mixer does not write then reads as silence, not as the previous
                // block.
                std::fill (plane, plane + frames, 0.0f);
                if (const auto c = (std::size_t) entry.outputs[k]; c < outputs.size())
                    outputs[c] = plane;
            }
        }

        mixer.render (inputs.data(), outputs.data(), frames);
        renderedFrames += frames;
    }
}

// Points into the rig's own planes, so the next renderBlocks overwrites it, and just the block's
// frames are current. Null for an unknown device, a channel out of range or one that got no plane.
const float* ViewRig::lastOutput (int id, int channel) const
{
    const auto& map = engine->getAggregateDevice().getIOMap();
    const auto it = map.find (id);
    if (it == map.end() || channel < 0 || (std::size_t) channel >= it->second.outputs.size())
        return nullptr;
    const auto c = (std::size_t) it->second.outputs[(std::size_t) channel];
    return c < outputs.size() ? outputs[c] : nullptr;
}

//==============================================================================
ViewRig::TestWindow::TestWindow (juce::Component& contentToShow, juce::Point<int> topLeft) : content (contentToShow)
{
    setOpaque (true);
    addAndMakeVisible (content);
    // Content without a size still gets a 1 x 1 window.
    setBounds (topLeft.x, topLeft.y, juce::jmax (1, content.getWidth()), juce::jmax (1, content.getHeight()));
    addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    setVisible (true);
}

ViewRig::TestWindow::~TestWindow()
{
    removeFromDesktop();
    // The content belongs to the caller, so it is only detached and can be shown again.
    removeChildComponent (&content);
}

void ViewRig::TestWindow::resized()
{
    content.setTopLeftPosition (0, 0);
}

void ViewRig::TestWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

bool ViewRig::TestWindow::waitUntilShown (int timeoutMs)
{
    if (! testsupport::runMessageLoopUntil ([this] { return isShowing() && getPeer() != nullptr; }, timeoutMs))
        return false;

    // The first expose arrives from the server shortly after mapping; a synchronous paint of the
    // whole window then makes sure the server holds the present picture.
    testsupport::runMessageLoopFor (200);
    if (auto* peer = getPeer())
        peer->performAnyPendingRepaintsNow();
    testsupport::runMessageLoopFor (100);
    return true;
}

void ViewRig::TestWindow::send (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods)
{
    auto* peer = getPeer();
    if (peer == nullptr)
        return;

    // Each event a millisecond after the one before, so no two look like a double click by accident.
    lastEventTime = juce::jmax (lastEventTime + 1, juce::Time::currentTimeMillis());
    // The peer takes positions relative to the window, while callers give them relative to target,
    // which may be nested deep inside.
    const auto inWindow = getLocalPoint (&target, position);
    // The pointer goes there too: hover tests ask the display where it is.
    juce::Desktop::setMousePosition (localPointToGlobal (inWindow).roundToInt());
    // Code that asks JUCE for the current modifiers, not the event's, has to see the same ones;
    // sendMouseUp clears them.
    juce::ModifierKeys::currentModifiers = mods;
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow, mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, lastEventTime);
}

void ViewRig::TestWindow::sendMouseMove (juce::Component& target, juce::Point<float> position)
{
    send (target, position, {});
}

void ViewRig::TestWindow::sendMouseDown (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods)
{
    send (target, position, {});   // the pointer arrives before it presses
    send (target, position, mods.withFlags (juce::ModifierKeys::leftButtonModifier));
}

void ViewRig::TestWindow::sendMouseDrag (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods)
{
    // A drag is a move with the button still down; without the flag JUCE would take it for the
    // release.
    send (target, position, mods.withFlags (juce::ModifierKeys::leftButtonModifier));
}

void ViewRig::TestWindow::sendMouseUp (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods)
{
    // Dropping the button flags is what makes this a release; Shift or Ctrl stay in the event for
    // handlers that ask.
    send (target, position, mods.withoutMouseButtons());
    juce::ModifierKeys::currentModifiers = {};
}

void ViewRig::TestWindow::sendClick (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods)
{
    sendMouseDown (target, position, mods);
    sendMouseUp (target, position, mods);
}

bool ViewRig::TestWindow::sendKeyPress (const juce::KeyPress& key)
{
    auto* peer = getPeer();
    // False means either that there is no peer or that nothing used the key.
    return peer != nullptr && peer->handleKeyPress (key);
}

// Takes the picture from the display server, not by painting again, so it shows what a person
// would see. Any failure gives a null image.
juce::Image ViewRig::TestWindow::captureScreen (const juce::String& name)
{
    auto* peer = getPeer();
    if (peer == nullptr)
        return {};

    // Removes the older picture first, so a stale one can't be loaded as this capture.
    const auto file = reviewFile (name);

    juce::ChildProcess import;
    // On X11 the native handle is the window's id, passed to import as a decimal number.
    const auto windowId = juce::String ((juce::uint64) (juce::pointer_sized_uint) peer->getNativeHandle());
    if (! import.start (juce::StringArray { "/usr/bin/import", "-window", windowId, file.getFullPathName() })
        || ! import.waitForProcessToFinish (20000) || import.getExitCode() != 0)
        return {};

    return juce::ImageFileFormat::loadFrom (file);
}
} // namespace uitest
