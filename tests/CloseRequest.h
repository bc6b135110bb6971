/* The close request a window manager's close button sends: a WM_PROTOCOLS client message naming
   WM_DELETE_WINDOW, sent to the window's own program. Shared by the tests (C++) and the test
   tool qv_close_request (C). */
#pragma once

#include <X11/Xlib.h>

static inline void sendCloseRequest (Display* display, Window window)
{
    XEvent event = { 0 };
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    XSync (display, False);
}
