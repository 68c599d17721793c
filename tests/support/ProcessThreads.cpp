/*
 * Counts threads by comparing each task's comm file with the name; the kernel keeps at most 15
 * characters there, so a longer name never matches.
 */
#include "ProcessThreads.h"

#include <filesystem>
#include <fstream>

namespace testsupport
{
int countThreadsNamed (const std::string& name)
{
    int n = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task", error))
    {
        std::ifstream comm (task.path() / "comm");
        std::string line;
        std::getline (comm, line);
        n += line == name ? 1 : 0;
    }
    return n;
}
} // namespace testsupport
