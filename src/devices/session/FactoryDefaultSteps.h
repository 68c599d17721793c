#pragma once

#include <vector>

class Ombril;
class ZelbinUsb;
class ZentriSeries;

/** The resets a microphone gets when the device session builds its object while the device's id is on
    the session's reset list (after a firmware update), each taking every occurrence of the id off the
    list. All values go through the observables' setters before the object is bound to its record, so
    the record takes them. Message thread. */
class FactoryDefaultSteps
{
public:
    /** A listed ZentriSeries microphone sends its reset command at its next attach. */
    static void applyResetPending (std::vector<int>& resetPendingIds, ZentriSeries& object, int deviceId);

    /** A listed ZelbinUsb: high-pass off, product 74's processing with the gate off, the enhancers at
        their factory levels and bypassed. */
    static void applyZelbinFactoryDefaults (std::vector<int>& resetPendingIds, ZelbinUsb& object, int deviceId);

    /** A listed Ombril (listed under the id the same device has as product 76, which the caller gives):
        high-pass off, product 76's processing, the enhancers at their factory levels. Returns whether
        the first input endpoint is to start at its factory level. */
    static bool applyOmbrilFactoryDefaults (std::vector<int>& resetPendingIds, Ombril& object, int product76Id);

    /** The level, dB, an Ombril's endpoint starts at after its factory reset. */
    static constexpr float ombrilStartLevelDb = 24.0f;
};
