#pragma once

#include <juce_core/juce_core.h>

/** Whether the program can open its window here, and the display made ready for it. On Linux
    that needs an X display, which a program started over ssh, from a service or in a container
    may not have; the framework would crash without one.
*/
namespace WindowSystem
{
    /** True when a window can open; otherwise why not.

        On X11 the framework only looks up the window manager's protocol names (WM_PROTOCOLS,
        WM_DELETE_WINDOW and the others of that list), never makes them. On a display where
        nothing has made them yet (no window manager has run since the server started) its
        window would announce no protocols, and a close request sent to it would never be
        recognised. So they are made here, before the framework connects, on a connection kept
        open for the program's life: a server that resets when its last client leaves cannot
        forget them meanwhile.
    */
    bool canOpenWindows (juce::String& whyNot);
}
