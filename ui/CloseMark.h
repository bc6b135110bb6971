#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The circled X at the top right of the licence and support panels, drawn over the invisible
    button that takes its clicks: full colour while the mouse is over it, half opacity otherwise.
    The graphics' origin is at the panel's layout square.
*/
void drawCloseMark (juce::Graphics&, const juce::Button& closeButton, float unit);

/** Closes an overlay panel: it leaves its parent's children but stays owned by the screen,
    until the next panel of its kind replaces it. The screen gets the keyboard back.
*/
void detachFromParent (juce::Component& panel);
