#pragma once

#include <hid/ConsoleChannelSettings.h>
#include <session/MixoraSession.h>

#include <cstdint>
#include <initializer_list>

class Session;

/** What the processing pages ask about the channel they show: which console input record holds its
    processing, and whether it is the console's USB input, whose pages depend on the device plugged
    into it. Message thread. */

/** The console input's processing record of channel, kept in step with the console by the console
    link: for a console (device kind 1) input bitmaps 1, 2, 4, 0x60 and 0x180 give records 0, 1, 2, 5
    and 6 of its settings. Null for every other device and bitmap, and while the console has no active
    record; never the device session's shared default record, so a page may write what it gets. */
ConsoleChannelSettings* findChannelProcessing (const MixoraSession::AudioDeviceChannel& channel, Session& session);

/** The index of the console input record of an input bitmap (1, 2, 4, 0x60, 0x180 -> 0, 1, 2, 5, 6),
    or -1 for any other bitmap. */
int consoleProcessingRecordIndex (std::uint32_t inputChannelBitmap) noexcept;

/** The console's USB input: the channel's device is product 0x55 and its input bitmap is 0x180. */
bool isConsoleUsbInput (const MixoraSession::AudioDeviceChannel& channel);

/** The channel is the console's USB input and the device attached to it is one of products. */
bool isConsoleUsbInputWith (const MixoraSession::AudioDeviceChannel& channel, int attachedProductId,
                            std::initializer_list<int> products);
