#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Sets bounds computed in floats, each value rounded to the nearest integer, halves to even. */
inline void setBoundsRounded (juce::Component& c, float x, float y, float w, float h)
{
    c.setBounds (juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h));
}

/** Lays an overlay panel over the whole of its screen, in front of every other child. */
template <typename Panel>
void layOver (juce::Component& screen, Panel& panel, float unit)
{
    panel.unit = unit;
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
