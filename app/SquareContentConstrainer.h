#pragma once

#include "Square.h"

/** Keeps a window's content square while its frame is dragged, and the frame within the work
    area of the screen it is on. On Windows the system hands a drag of the native frame to the
    constrainer with the frame included, where a plain fixed aspect ratio would square the outer
    window and leave the content short; the framework's own calls pass the content's bounds.
    The frame size comes from the window's peer.
*/
class SquareContentConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    explicit SquareContentConstrainer (juce::Component& w) : window (w)  { setFixedAspectRatio (1.0); }

    /** The frame around the content, as far as the system has told. */
    juce::BorderSize<int> frameSize() const
    {
        if (auto* peer = window.getPeer())
            if (const auto known = peer->getFrameSizeIfPresent())
                return *known;
        return {};
    }

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous, const juce::Rectangle<int>& limits,
                      bool top, bool left, bool bottom, bool right) override
    {
        const auto windowFrame = frameSize();
        const auto frame = previous != window.getBounds() ? windowFrame : juce::BorderSize<int>();
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (bounds))
        {
            const auto room = windowFrame.subtractedFrom (display->userArea);
            const auto side = juce::jmax (getMinimumWidth(), Square::largestSide (room));
            setMaximumSize (side, side);
        }
        auto content = frame.subtractedFrom (bounds);
        ComponentBoundsConstrainer::checkBounds (content, frame.subtractedFrom (previous), frame.subtractedFrom (limits),
                                                 top, left, bottom, right);
        bounds = frame.addedTo (content);
    }

private:
    juce::Component& window;
};
