#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The ring around the control the keyboard is on, the same on the main screen and on its
    pages: outside the control's own outline, in the text colour. Shown only while the keyboard
    is in use.
*/
void drawFocusRing (juce::Graphics&, juce::Rectangle<float> controlBounds, float unit);
