#pragma once

/** The pages of the processing panel's advanced mode, in the order of its page index. */
enum class OstrelProcessingPage : int
{
    compressor = 0,
    noiseGate = 1,
    exciter = 2,
    highPass = 3,
    equaliser = 4,
    deesser = 5,
    panning = 6
};
