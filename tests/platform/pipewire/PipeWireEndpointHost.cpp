// Holds the eight virtual endpoints open on the server the environment names until it is killed.
#include <support/PipeWireRig.h>

#include <cstdio>

int main()
{
    PipeWireRig rig;
    std::printf ("%d endpoints open\n", rig.opened);
    std::fflush (stdout);
    for (;;)
        std::this_thread::sleep_for (std::chrono::seconds (1));
}
