#include "WindowSystem.h"

#include <windows.h>

bool WindowSystem::canOpenWindows (juce::String& whyNot)
{
    // A service, or a task that runs whether or not anyone is logged on, has a window station
    // nobody sees: a window there would wait for a click no one can give.
    USEROBJECTFLAGS flags {};
    DWORD length = 0;
    if (GetUserObjectInformationW (GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof (flags), &length)
        && (flags.dwFlags & WSF_VISIBLE) == 0)
    {
        whyNot = "it runs where no one can see a window (a service, or a task with no one logged on)";
        return false;
    }

    // Without a display driver (Wine with no X display, as on a server) every window fails to
    // be made, and the framework would go on with none. One hidden window tells.
    const auto probe = CreateWindowExW (0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, GetModuleHandleW (nullptr), nullptr);
    if (probe == nullptr)
    {
        whyNot = "this desktop has no display to draw on";
        return false;
    }
    DestroyWindow (probe);
    return true;
}
