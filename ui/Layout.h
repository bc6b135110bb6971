#pragma once

#include "Square.h"

/** Where a screen or panel lays itself out: the largest square centred in its area, which is
    the whole area when that is square. Its side is 100 layout units; the rest of the area
    shows only the background.
*/
inline juce::Rectangle<int> layoutSquare (const juce::Component& c)
{
    return Square::centredIn (c.getLocalBounds(), Square::largestSide (c.getLocalBounds()));
}

/** Sets bounds computed in floats within a layout square at origin, each value rounded to the
    nearest integer, halves to even.
*/
inline void setBoundsRounded (juce::Component& c, juce::Point<int> origin, float x, float y, float w, float h)
{
    c.setBounds (juce::Rectangle<int> (juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h)) + origin);
}

/** Lays an overlay panel over the whole of its screen, in front of every other child. */
template <typename Panel>
void layOver (juce::Component& screen, Panel& panel, float unit)
{
    panel.setUnit (unit);
    panel.setBounds (screen.getBounds());
    panel.setAlwaysOnTop (true);
}

/** An invisible button that still takes the mouse: the owner draws its look and tells it
    apart from the others by its component name.
*/
inline std::unique_ptr<juce::TextButton> makeHitArea (juce::Component& owner, juce::Button::Listener& listener,
                                                       const juce::String& name)
{
    auto button = std::make_unique<juce::TextButton>();
    owner.addAndMakeVisible (*button);
    button->setName (name);
    button->setAlpha (0.0f);
    button->addListener (&listener);
    return button;
}
