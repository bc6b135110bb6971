/* Stand-in plug-in module: a valid Windows DLL that loads and unloads cleanly but exports no
   plug-in entry point, so a host that scans it skips it instead of calling into it. */
#include <windows.h>

BOOL WINAPI DllMain (HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void) instance;
    (void) reason;
    (void) reserved;
    return TRUE;
}
