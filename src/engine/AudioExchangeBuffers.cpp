/*
 * Creates the one shared set of buffers on first use and silences its sample planes on request,
 * leaving the rings untouched.
 */
#include "AudioExchangeBuffers.h"

void AudioExchangeBuffers::zeroPlanes()
{
    for (auto& pair : inputPlanes)
        for (auto& plane : pair)
            plane.fill (0.0f);
    for (auto& pair : outputPlanes)
        for (auto& plane : pair)
            plane.fill (0.0f);
}

AudioExchangeBuffers& AudioExchangeBuffers::get()
{
    static AudioExchangeBuffers* buffers = new AudioExchangeBuffers(); // lives to the end of the process
    return *buffers;
}
