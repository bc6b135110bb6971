#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>

/** The square everything is drawn in: the window's content is one, and each screen lays itself
    out in the largest one its area holds. One rule for the side, which the window's first size,
    its frame's drag and the screens share, and one for centring a screen's square.
*/
namespace Square
{
    /** The side of the largest square within room, and no larger than limit. */
    inline int largestSide (juce::Rectangle<int> room, int limit = std::numeric_limits<int>::max())
    {
        return juce::jmin (limit, room.getWidth(), room.getHeight());
    }

    /** A square of the given side in the middle of area; an odd pixel left over goes after it. */
    inline juce::Rectangle<int> centredIn (juce::Rectangle<int> area, int side)
    {
        return area.withSizeKeepingCentre (side, side);
    }
}
