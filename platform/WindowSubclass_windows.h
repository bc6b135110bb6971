#pragma once

#include <windows.h>
#include <commctrl.h>

/** The window services hook the framework's window through comctl32's subclassing, which
    chains them in front of its own procedure. A subclass procedure hands every message on
    through this, which also takes the subclass off as the window goes.
*/
inline LRESULT passToWindow (HWND window, UINT message, WPARAM wParam, LPARAM lParam, SUBCLASSPROC subclass, UINT_PTR id)
{
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass (window, subclass, id);
    return DefSubclassProc (window, message, wParam, lParam);
}
