// The session file's loader over arbitrary bytes: it must return, never crash, hang or leak, and every
// text it gives goes through the conversions the program puts it through.
#include "ArchiveFileFuzz.h"
#include "ArchiveFuzzTexts.h"

#include <session/SessionFile.h>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static ArchiveFuzzFile& file = ArchiveFuzzFile::get ("Talmir Cohera.zsn");
    SessionData session;
    if (loadSessionData (session, file.write (data, size).getFullPathName().toStdString()))
    {
        const auto useChannel = [] (const SessionData::ChannelData& c) { useLoadedText (c.name); };
        for (const auto& d : session.audioDevices)
        {
            useChannel (d);
            for (const auto* text : { &d.fwVersion, &d.sn, &d.nonTalmirDeviceUID, &d.nonTalmirDeviceName })
                useLoadedText (*text);
        }
        for (const auto& c : session.virtualDevices)
            useChannel (c);
        useChannel (session.sounds);
    }
    file.clean();
    return 0;
}
