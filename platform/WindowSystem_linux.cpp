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
    using InternAtom = unsigned long (*) (void*, const char*, int);
    auto open = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto intern = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    void* connection = open != nullptr && intern != nullptr ? open (nullptr) : nullptr;
    if (connection == nullptr)
    {
        dlclose (x11);
        whyNot = display.isEmpty() ? "no X display is set (DISPLAY is empty)"
                                   : "the X display \"" + display + "\" cannot be opened";
        return false;
    }

    // The protocol names the framework announces on its window and looks up only if they exist;
    // XInternAtom waits for its answer, so they exist once this returns. The connection is left
    // open on purpose (see the header).
    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING" })
        intern (connection, name, 0);
    return true;
}
