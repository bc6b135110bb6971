#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** How the screens draw their words: each text with the room it has, which a test of every
    language measures it against (the fit check). Drawing is the framework's; only the room is
    noted, while a Noting lives on the thread that paints.
*/
namespace DrawnWords
{
/** A text drawn, the font it was drawn in and the room it has. */
struct Drawn
{
    juce::String text;
    juce::Font font;
    juce::Rectangle<float> room;
    bool wraps = false;      // broken into lines at the room's width, else one line
};

/** Every text drawn on this thread while it lives. */
class Noting
{
public:
    Noting();
    ~Noting();
    std::vector<Drawn> drawn;
    JUCE_DECLARE_NON_COPYABLE (Noting)
};

/** One line in a box, as Graphics::drawText with an ellipsis where it cannot fit. */
void inBox (juce::Graphics&, const juce::String&, juce::Rectangle<float> box, juce::Justification);

/** One line from x on a baseline, at whole pixels, with the room up to roomRight. */
void onLine (juce::Graphics&, const juce::String&, float x, float baseline, float roomRight);

/** Lines broken at the box's width, as Graphics::drawFittedText; room is where they may go,
    which may be less than the box they are laid out in.
*/
void wrapped (juce::Graphics&, const juce::String&, juce::Rectangle<float> box, juce::Rectangle<float> room, int maximumLines);
} // namespace DrawnWords
