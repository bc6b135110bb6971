/*
 * Strokes a rounded outline 0.75 units outside a control, 4.5 pixels when u is 6.
 */
#include "FocusRing.h"

#include "Palette.h"

void drawFocusRing (juce::Graphics& g, juce::Rectangle<float> controlBounds, float u)
{
    g.setColour (colour_text);
    g.drawRoundedRectangle (controlBounds.expanded (0.75f * u), 1.5f * u, 0.3f * u);
}
