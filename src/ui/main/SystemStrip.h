#pragma once

#include "InputLevelPanel.h"
#include "InputMeterPanel.h"
#include "Strip.h"

#include <ui/pads/FillComponent.h>

/** The strip of a virtual channel (types 7 to 12, each fed by one of the system's virtual endpoints).
    While selected, the area below its channel button shows the channel's input meter and its stepped
    input gain in place of the fader, meter and switches; the mixer's meter of the channel then reads
    the input itself rather than its send. The other-maker strip builds on it. Message thread. */
class SystemStrip : public Strip
{
public:
    /** As Strip's; the channel button shows the picture of channelType. */
    SystemStrip (MixoraSession::Channel& channel, MeterLevels meterLevels, Mixer& mixer, MultiTrackRecorder& recorder,
                 MixoraSession& session, int channelType);
    ~SystemStrip() override;

    /** The strip's own tick, then, while selected, the input meter's. */
    void pollLevels() override;
    void resized() override;

    static constexpr int detailsTop = 140;      // where the details panel starts
    static constexpr int panelWidth = 110;       // the input meter and gain panels
    static constexpr juce::uint32 detailsColour = 0xff262626;

protected:
    void onSelectedChanged (bool isSelected);

    FillComponent detailsPanel { juce::Colour (detailsColour), 0, 3.0f };
    InputMeterPanel inputMeterPanel;
    InputLevelPanel inputLevelPanel;

private:
    sigslot::scoped_connection selectedConnection;

    JUCE_DECLARE_NON_COPYABLE (SystemStrip)
};
