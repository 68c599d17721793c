#pragma once

#include "SessionData.h"

#include <string>

/** Replaces the session file at path (UTF-8) with data, atomically; false when the file could not be
    written, the old file then being as it was. */
bool saveSessionData (const SessionData& data, std::string path);

/** Reads the session file at path (UTF-8) into data. A missing file gives false and leaves data as it
    was; a file that does not load (unreadable, not XML, a required element missing, a number that
    does not parse whole as its type, a text not in strict UTF-8, a version below 3, past the size or
    nesting bound) gives false and a default data, and the file is set aside as "<name>.damaged"
    (when it is still at path afterwards, that could not be done). Nothing is thrown. */
bool loadSessionData (SessionData& data, std::string path);
