#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
 #include <X11/Xlib.h>

namespace
{
/** The test display has no window manager, and so none of the atoms one makes, which the
    framework needs for a window of its own (it asks for them without creating them). They are
    made here, and this connection stays open so that the display keeps them.
*/
void makeWindowManagerAtoms()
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
} // namespace
#endif

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
   #if JUCE_LINUX
    makeWindowManagerAtoms();
   #endif
    // Components, fonts and images need the framework's GUI layer; a few tests open a window.
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
