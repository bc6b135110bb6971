#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "SquareClient.h"

// The window manager sizes the window in the units the framework constrains, so the
// constrainer's square is the client's.
void SquareClient::keep (juce::ComponentPeer&, SideRule) {}

bool SquareClient::isMaximised (juce::ComponentPeer& window)
{
    if (window.isFullScreen())
        return true;
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return false;

    auto& x = *juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    // True means look up only: None comes back when the atom does not exist, and then no window
    // can carry the property.
    const auto stateAtom = x.xInternAtom (display, "_NET_WM_STATE", True);
    if (stateAtom == None)
        return false;
    const juce::XWindowSystemUtilities::GetXProperty state (display, (::Window) window.getNativeHandle(), stateAtom,
                                                            0, 64, false, XA_ATOM);
    if (! state.success || state.actualType != XA_ATOM || state.actualFormat != 32 || state.data == nullptr)
        return false;

    const Atom maximised[] = { x.xInternAtom (display, "_NET_WM_STATE_MAXIMIZED_HORZ", True),
                               x.xInternAtom (display, "_NET_WM_STATE_MAXIMIZED_VERT", True),
                               x.xInternAtom (display, "_NET_WM_STATE_FULLSCREEN", True) };
    // One match is enough, so a window maximised in height alone counts too. A state the server
    // does not know is None in the array, hence the test for None.
    for (unsigned long i = 0; i < state.numItems; ++i)
    {
        Atom atom;      // 32-bit items arrive as longs, not necessarily aligned for them
        std::memcpy (&atom, state.data + i * sizeof (long), sizeof (atom));
        if (atom != None && std::find (std::begin (maximised), std::end (maximised), atom) != std::end (maximised))
            return true;
    }
    return false;
}
