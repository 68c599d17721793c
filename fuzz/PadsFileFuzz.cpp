// The pads file's loader over arbitrary bytes: it must return, never crash, hang or leak, and every
// text it gives goes through the conversions the program puts it through.
#include "ArchiveFileFuzz.h"
#include "ArchiveFuzzTexts.h"

#include <session/SmartPadsFile.h>

#include <memory>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static ArchiveFuzzFile& file = ArchiveFuzzFile::get ("Talmir Cohera.pads");
    auto pads = std::make_unique<SmartPadDataArray>();
    if (loadSmartPads (*pads, file.write (data, size).getFullPathName().toStdString()))
        for (const auto& pad : *pads)
            for (const auto* text : { &pad.name, &pad.soundPath, &pad.censorPath })
                useLoadedText (*text);
    file.clean();
    return 0;
}
