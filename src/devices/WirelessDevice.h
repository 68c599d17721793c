#pragma once

/** The common base of the wireless transmitter and receiver objects. Only its enumerations exist so
    far: the console mirrors the first transmitter's gain-assist mode without interpreting it. */
class WirelessDevice
{
public:
    /** The transmitter's gain assist; 2 is off. Values are the device's own. */
    enum class GainAssistMode : int {};
};
