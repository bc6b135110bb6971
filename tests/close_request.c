/* Sends a window the close request a window manager's close button sends.
   usage: qv_close_request WINDOW_ID */
#include "CloseRequest.h"

#include <stdio.h>
#include <stdlib.h>

int main (int argc, char** argv)
{
    Display* display = argc == 2 ? XOpenDisplay (NULL) : NULL;
    if (display == NULL)
    {
        fprintf (stderr, "usage: qv_close_request WINDOW_ID, with an X display\n");
        return 2;
    }
    sendCloseRequest (display, (Window) strtoul (argv[1], NULL, 0));
    XCloseDisplay (display);
    return 0;
}
