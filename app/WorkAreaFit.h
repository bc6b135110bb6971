#pragma once

#include "Square.h"

#include <optional>

/** Where a window with square content goes in a screen's work area: `side` square when that
    square and the frame fit, otherwise the largest square that does. The content is centred, as
    it always was; then the whole frame is moved into the work area, so that the title bar is
    never above it, where it could not be reached to move the window. Returns the content's
    bounds.
*/
inline juce::Rectangle<int> fitSquareContent (juce::Rectangle<int> workArea, juce::BorderSize<int> frame, int side)
{
    const auto room = frame.subtractedFrom (workArea);
    side = juce::jmax (1, Square::largestSide (room, side));
    const auto content = juce::Rectangle<int> (side, side).withCentre (workArea.getCentre());
    return frame.subtractedFrom (frame.addedTo (content).constrainedWithin (workArea));
}

/** After the window's screen, its work area or its scale changed: a window whose frame has
    outgrown the work area is fitted to it again; one that fits stays where the user put it
    (nothing is returned).
*/
inline std::optional<juce::Rectangle<int>> refitSquareContent (juce::Rectangle<int> content, juce::BorderSize<int> frame,
                                                              juce::Rectangle<int> workArea)
{
    const auto outer = frame.addedTo (content);
    if (outer.getWidth() <= workArea.getWidth() && outer.getHeight() <= workArea.getHeight())
        return std::nullopt;
    return fitSquareContent (workArea, frame, content.getWidth());
}
