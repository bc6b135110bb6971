#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps a resizable window's client area exactly square in the screen's own pixels, and its
    frame no larger than the work area of its screen. The framework sizes windows in scaled
    units and rounds the frame and the content apart, so at 150% a square content came out
    899x900 pixels; the system's sizing of the window is trimmed here, by the pixel that
    rounding left over, after the framework has constrained it.
*/
namespace SquareClient
{
    /** The side of the largest square within room, no larger than limit: the screens' rule
        (Square::largestSide), which the window's sizing follows too.
    */
    using SideRule = int (*) (juce::Rectangle<int> room, int limit);

    void keep (juce::ComponentPeer& window, SideRule);

    /** Whether the system has maximised the window (or made it fill the screen), whatever its
        shape: such a window is left as the system made it. The framework knows this on
        Windows only; on X11 the window manager says so in the window's state.
    */
    bool isMaximised (juce::ComponentPeer& window);
}
