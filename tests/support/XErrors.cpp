/*
 * Installs a process-wide Xlib error handler that returns without acting on the error.
 */
#include "XErrors.h"

#include <X11/Xlib.h>

namespace testsupport
{
namespace
{
int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void tolerateXErrors()
{
    XSetErrorHandler (ignoreError);
}
} // namespace testsupport
