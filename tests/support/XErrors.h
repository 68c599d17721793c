#pragma once

namespace testsupport
{
/** Makes X protocol errors non-fatal for the test process, as the framework does for a real
    application: on a bare X server (no window manager) it asks for properties with atoms that do not
    exist, and the default handler would end the process. */
void tolerateXErrors();
} // namespace testsupport
