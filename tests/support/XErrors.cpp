/*
 * Replaces Xlib's process-wide error handler, whose default exits, with a no-op.
 */
#include "support/XErrors.h"

#include <X11/Xlib.h>

namespace
{
    int ignoreXError (Display*, XErrorEvent*) { return 0; }
}

void installLenientXErrorHandler()
{
    XSetErrorHandler (ignoreXError);
}
