// The session file's loader over arbitrary bytes: it must return, never crash, hang or leak.
#include "ArchiveFileFuzz.h"

#include <session/SessionFile.h>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static ArchiveFuzzFile& file = ArchiveFuzzFile::get ("Talmir Cohera.zsn");
    SessionData session;
    loadSessionData (session, file.write (data, size).getFullPathName().toStdString());
    file.clean();
    return 0;
}
