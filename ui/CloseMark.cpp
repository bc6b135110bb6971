/*
 * Paints the close mark from its button's bounds and hover state, and takes an overlay panel off
 * its parent.
 */
#include "CloseMark.h"

#include "Layout.h"
#include "Palette.h"

void drawCloseMark (juce::Graphics& g, const juce::Button& closeButton, float u)
{
    // Drawn with the origin at the panel's layout square.
    const auto* panel = closeButton.getParentComponent();
    const auto origin = panel != nullptr ? layoutSquare (*panel).getPosition() : juce::Point<int>();
    // Button bounds are relative to the panel: x 110 with the square at 100 draws from 10, before
    // the inset.
    const auto r = (closeButton.getBounds() - origin).toFloat().reduced (2.0f * u);
    g.setColour (closeButton.isMouseOver (false) ? colour_text_dim : colour_text_dim.withAlpha ((juce::uint8) 0x80));
    g.drawEllipse (r, 0.25f * u);
    g.setFont (3.0f * u);
    g.drawText ("X", r, juce::Justification::centred, true);
}

void detachFromParent (juce::Component& panel)
{
    if (auto* parent = panel.getParentComponent())
    {
        // The parent was fetched first, since the panel no longer knows it after this.
        parent->removeChildComponent (&panel);
        if (parent->isShowing())
            parent->grabKeyboardFocus();     // the screen has the keyboard back
    }
}
