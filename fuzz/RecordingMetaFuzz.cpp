// A recording's "Meta.xml" loader over arbitrary bytes: it must return, never crash, hang or leak, and
// the name and path it gives go through the conversions the program puts them through.
#include "ArchiveFileFuzz.h"
#include "ArchiveFuzzTexts.h"

#include <session/RecordingMetaFile.h>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static ArchiveFuzzFile& file = ArchiveFuzzFile::get ("Meta.xml");
    PodcastsContent::Item item;
    if (loadRecordingMeta (item, file.write (data, size).getFullPathName()))
    {
        useLoadedText (item.name);
        useLoadedText (item.path);
    }
    file.clean();
    return 0;
}
