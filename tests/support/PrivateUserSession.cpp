#include "PrivateUserSession.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace testsupport
{
namespace
{
const PrivateUserSession* live = nullptr;
} // namespace

const PrivateUserSession* PrivateUserSession::current()
{
    return live;
}

PrivateUserSession::PrivateUserSession()
{
    std::string pattern = "/tmp/mixora-test-XXXXXX";
    if (::mkdtemp (pattern.data()) == nullptr)
    {
        std::fprintf (stderr, "no private folder for the test session\n");
        std::abort();
    }

    root = juce::File (juce::String (pattern));
    ::mkdir (getHome().getFullPathName().toRawUTF8(), 0700);
    ::mkdir (getRuntimeFolder().getFullPathName().toRawUTF8(), 0700);
    ::mkdir (getTemporaryFolder().getFullPathName().toRawUTF8(), 0700);

    ::setenv ("HOME", getHome().getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_RUNTIME_DIR", getRuntimeFolder().getFullPathName().toRawUTF8(), 1);
    // The framework's temporary folder too: test programs that run side by side never pick the same
    // "nonexistent" name there, nor delete each other's folders.
    ::setenv ("TMPDIR", getTemporaryFolder().getFullPathName().toRawUTF8(), 1);
    // A sound server is found through the runtime folder unless these name another one.
    for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                              "PIPEWIRE_RUNTIME_DIR", "PIPEWIRE_REMOTE" })
        ::unsetenv (name);
    // Nothing reaches the machine's system bus (the audio threads would ask its real-time service):
    // a test that needs a bus starts a private one and names it.
    ::setenv ("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + root.getChildFile ("no-system-bus").getFullPathName()).toRawUTF8(), 1);
    live = this;
}

PrivateUserSession::~PrivateUserSession()
{
    if (live == this)
        live = nullptr;
    root.deleteRecursively();
}
} // namespace testsupport
