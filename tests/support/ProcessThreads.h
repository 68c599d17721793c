#pragma once

#include <string>

namespace testsupport
{
/** The threads of this process that carry the name, as the kernel lists them (/proc/self/task). */
int countThreadsNamed (const std::string& name);
} // namespace testsupport
