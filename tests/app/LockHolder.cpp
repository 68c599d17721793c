// Holds the instance locks of the application kinds given on the command line, standing in for a
// running sibling application. Prints "held" when it entered all of them, "busy" when another process
// holds one, then keeps them until the stop file appears (or a minute passes).
//
// usage: mixora_lock_holder STOP_FILE KIND...

#include <app/InstanceLocks.h>

#include <cstdio>
#include <memory>
#include <vector>

int main (int argc, char** argv)
{
    if (argc < 3)
        return 2;

    const juce::File stopFile (juce::String::fromUTF8 (argv[1]));
    std::vector<std::unique_ptr<platform::instance::UserInstanceLock>> locks;
    bool allEntered = true;

    for (int i = 2; i < argc; ++i)
    {
        locks.push_back (makeAppInstanceLock (juce::String (argv[i]).getIntValue()));
        allEntered = locks.back()->enter (0) && allEntered;
    }

    std::printf ("%s\n", allEntered ? "held" : "busy");
    std::fflush (stdout);

    for (int waited = 0; waited < 60000 && ! stopFile.exists(); waited += 5)
        juce::Thread::sleep (5);

    return 0;
}
