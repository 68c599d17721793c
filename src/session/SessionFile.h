#pragma once

#include "SessionData.h"

#include <string>

/** Replaces the session file at path (UTF-8) with data, atomically; false when the file could not be
    written, the old file then being as it was. */
bool saveSessionData (const SessionData& data, std::string path);

/** Reads the session file at path (UTF-8) into data. A missing file gives false and leaves data as it
    was; a file that does not load (not XML, a required element missing, a number that does not parse,
    a version below 3, past the size or nesting bound) gives false and a default data, and a copy of
    the file is kept beside it. Nothing is thrown. */
bool loadSessionData (SessionData& data, std::string path);
