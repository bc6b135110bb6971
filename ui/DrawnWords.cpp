#include "DrawnWords.h"

namespace
{
thread_local DrawnWords::Noting* noting = nullptr;

void note (const juce::Graphics& g, const juce::String& text, juce::Rectangle<float> room, bool wraps)
{
    if (noting != nullptr)
        noting->drawn.push_back ({ text, g.getCurrentFont(), room, wraps });
}
} // namespace

DrawnWords::Noting::Noting()
{
    jassert (noting == nullptr);
    noting = this;
}

DrawnWords::Noting::~Noting()
{
    noting = nullptr;
}

void DrawnWords::inBox (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Justification justification)
{
    note (g, text, box, false);
    g.drawText (text, box, justification, true);
}

void DrawnWords::onLine (juce::Graphics& g, const juce::String& text, float x, float baseline, float roomRight)
{
    const auto height = g.getCurrentFont().getHeight();
    note (g, text, { (float) (int) x, baseline - height, roomRight - (float) (int) x, height }, false);
    g.drawSingleLineText (text, (int) x, (int) baseline, juce::Justification::left);
}

void DrawnWords::wrapped (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Rectangle<float> room,
                          int maximumLines)
{
    note (g, text, room, true);
    g.drawFittedText (text, box.toNearestInt(), juce::Justification::topLeft, maximumLines, 0.0f);
}
