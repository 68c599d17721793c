#pragma once

#include <functional>

namespace testsupport
{
/** Runs the message loop until condition holds or timeoutMs passes; returns whether it held. */
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = 5000);

/** Runs the message loop for about ms milliseconds. */
void runMessageLoopFor (int ms);
} // namespace testsupport
