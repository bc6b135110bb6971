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
    void keep (juce::ComponentPeer& window);
}
