// A recording's "Meta.xml" loader over arbitrary bytes: it must return, never crash, hang or leak.
#include "ArchiveFileFuzz.h"

#include <session/RecordingMetaFile.h>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static ArchiveFuzzFile& file = ArchiveFuzzFile::get ("Meta.xml");
    PodcastsContent::Item item;
    loadRecordingMeta (item, file.write (data, size).getFullPathName());
    file.clean();
    return 0;
}
