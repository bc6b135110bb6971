#pragma once

#include <juce_core/juce_core.h>

#if JUCE_LINUX
 #include <X11/Xlib.h>

/** The test display has no window manager, and so none of the atoms one makes, which the
    framework needs for a window of its own (it asks for them without creating them). They are
    made here, and this connection stays open so that the display keeps them.
*/
inline void makeWindowManagerAtoms()
{
    static Display* const display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                              "_NET_WM_STATE_HIDDEN", "_MOTIF_WM_HINTS" })
        XInternAtom (display, name, False);
    XFlush (display);
}
#else
inline void makeWindowManagerAtoms() {}
#endif
