#pragma once

#include "SmartPadData.h"

#include <array>
#include <string>

using SmartPadDataArray = std::array<SmartPadData, 64>;

/** Replaces the pads file at path (UTF-8) with the 64 records, atomically; false when the file could
    not be written, the old file then being as it was. */
bool saveSmartPads (const SmartPadDataArray& pads, std::string path);

/** Reads the pads file at path (UTF-8) into the 64 records. A missing file gives false and leaves the
    records as they were; a file that does not load (unreadable, fewer than 64 pads, a required element
    missing, a number that does not parse whole as its type, a text not in strict UTF-8, past the size
    or nesting bound) gives false and every record at its defaults, and the file is set aside as
    "<name>.damaged" (when it is still at path afterwards, that could not be done). Effect blocks of the older form (version 0 or
    none) have their cut-off frequencies converted; after a load every block has version 1. */
bool loadSmartPads (SmartPadDataArray& pads, std::string path);
