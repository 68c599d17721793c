/*
 * Lays out the live mixer page and drives its meters. A change of the session's channels leads to
 * updatePadsVisibility(), which shows or hides the pads panel with its fade and lays the page out
 * again. A timer started at the end of the constructor polls the details overlay, the mixer strips
 * and the sounds strip in turn; the destructor stops it before the panels go.
 */
#include "RecordPanel.h"

RecordPanel::Shadow::Shadow()
{
    setInterceptsMouseClicks (false, false);
}

void RecordPanel::Shadow::resized()
{
    // The gradient spans the whole width, so it must be rebuilt at each new size: clear at x 0,
    // solid black at the right edge.
    gradient = juce::ColourGradient (juce::Colour (0x00000000), 0.0f, 0.0f, juce::Colour (0xff000000), (float) getWidth(), 0.0f, false);
}

void RecordPanel::Shadow::paint (juce::Graphics& g)
{
    g.setGradientFill (gradient);
    g.fillAll();
}

//==============================================================================
RecordPanel::RecordPanel (Mixer& mixer, HidDevices& hidDevices, MixoraSession& sessionToUse, MixoraSmartPads& smartPads,
                          MultiTrackRecorder& recorder, SoundPadAssigner& padAssigner, juce::AudioFormatManager& formats,
                          ShowDetailsOverlay& overlay, AudioIODevices& audioDevices, MixerPanel::MenuSignal& mainMenuSelected,
                          LocalProperty<int>& attachedProductId, LocalProperty<bool>& fixed60HzMode, Session& deviceSession)
    : session (sessionToUse),
      detailsOverlay (overlay),
      mixerPanel (mixer, hidDevices, sessionToUse, recorder, overlay.channel, audioDevices, mainMenuSelected, smartPads, attachedProductId,
                  fixed60HzMode),
      padsPanel (mixer, recorder, sessionToUse, smartPads, padAssigner, formats, deviceSession)
{
    setOpaque (true);
    addAndMakeVisible (mixerPanel);
    addChildComponent (shadow);
    addChildComponent (padsPanel);
    channelsConnection = session.channelsChanged.connect ([this] { updatePadsVisibility(); });
    updatePadsVisibility();
    startTimer (tickMs);
}

RecordPanel::~RecordPanel()
{
    stopTimer();
    channelsConnection.disconnect();
}

void RecordPanel::updatePadsVisibility()
{
    const bool assigned = session.soundsChannel.uid.get() == MixoraSession::soundsUid();
    padsPanel.setVisible (assigned);
    shadow.setVisible (assigned);
    // Showing or hiding the panel does not change this component's size, so JUCE would not call
    // resized() by itself.
    resized();
}

void RecordPanel::refreshLevels()
{
    const int shown = static_cast<int> (detailsOverlay.channel.get());
    if (shown >= 0 && shown <= 6)
        detailsOverlay.refreshMeters();
    for (auto& strip : mixerPanel.getStrips())
        strip->pollLevels();
    if (padsPanel.isVisible())
        if (auto* sounds = padsPanel.getSoundsStrip())
            sounds->pollLevels();
}

void RecordPanel::timerCallback()
{
    refreshLevels();
}

void RecordPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void RecordPanel::resized()
{
    int c = juce::jmax (0, getWidth() - margin);
    const int hh = juce::jmax (0, getHeight() - 2 * margin);
    if (padsPanel.isVisible())
    {
        // At a width of 1000 c starts at 991: the pads take 644 to 991, the fade 569 to 644, and
        // the mixer panel ends at 635, so the fade lies over its last 66 pixels. On a narrow page
        // the pads are served first.
        const int p = juce::jmin (c, padsWidth);
        padsPanel.setBounds (c - p, margin, p, hh);
        c -= p;
        const int s = juce::jmin (c, shadowWidth);
        shadow.setBounds (c - s, margin, s, hh);
        c -= juce::jmin (c, margin);
    }
    mixerPanel.setBounds (0, margin, c, hh);
}
