/* Where a window is, as Windows itself reports it, in the screen's own pixels: its outer
   rectangle, its client area in screen coordinates and the work area of its monitor. The
   window tests read the installer's frame with this instead of trusting its own arithmetic.
   usage: window_geometry TITLE
   prints: window L T R B / client L T R B / work L T R B */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <stdio.h>

int main (int argc, char** argv)
{
    typedef BOOL (WINAPI* SetContext) (HANDLE);
    SetContext setContext = (SetContext) (void*) GetProcAddress (GetModuleHandleA ("user32.dll"), "SetProcessDpiAwarenessContext");
    if (setContext == NULL || ! setContext ((HANDLE) -4))    /* per monitor, version 2 */
        SetProcessDPIAware();

    if (argc != 2)
    {
        fprintf (stderr, "usage: window_geometry TITLE\n");
        return 2;
    }
    HWND window = FindWindowA (NULL, argv[1]);
    if (window == NULL)
    {
        fprintf (stderr, "no window titled %s\n", argv[1]);
        return 1;
    }

    RECT outer, client;
    POINT origin = { 0, 0 };
    MONITORINFO monitor = { sizeof (monitor) };
    GetWindowRect (window, &outer);
    GetClientRect (window, &client);
    ClientToScreen (window, &origin);
    GetMonitorInfoA (MonitorFromWindow (window, MONITOR_DEFAULTTONEAREST), &monitor);
    printf ("window %ld %ld %ld %ld\n", outer.left, outer.top, outer.right, outer.bottom);
    printf ("client %ld %ld %ld %ld\n", origin.x, origin.y, origin.x + client.right, origin.y + client.bottom);
    printf ("work %ld %ld %ld %ld\n", monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right, monitor.rcWork.bottom);
    return 0;
}
