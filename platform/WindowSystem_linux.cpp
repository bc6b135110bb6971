#include "WindowSystem.h"

#include <dlfcn.h>

bool WindowSystem::canOpenWindows (juce::String& whyNot)
{
    // The framework loads the X library itself, at run time; so does this check, so that the
    // program still starts (for its command line) on a machine without it.
    const juce::String display (std::getenv ("DISPLAY"));
    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
    if (x11 == nullptr)
    {
        whyNot = "the X11 library (libX11.so.6) is not installed";
        return false;
    }

    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    auto open = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto close = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
    void* connection = open != nullptr && close != nullptr ? open (nullptr) : nullptr;
    if (connection != nullptr)
        close (connection);
    dlclose (x11);

    if (connection == nullptr)
        whyNot = display.isEmpty() ? "no X display is set (DISPLAY is empty)"
                                   : "the X display \"" + display + "\" cannot be opened";
    return connection != nullptr;
}
