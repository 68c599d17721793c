// The pads file's loader over arbitrary bytes: it must return, never crash, hang or leak.
#include "ArchiveFileFuzz.h"

#include <session/SmartPadsFile.h>

#include <memory>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static ArchiveFuzzFile& file = ArchiveFuzzFile::get ("Talmir Cohera.pads");
    auto pads = std::make_unique<SmartPadDataArray>();
    loadSmartPads (*pads, file.write (data, size).getFullPathName().toStdString());
    file.clean();
    return 0;
}
