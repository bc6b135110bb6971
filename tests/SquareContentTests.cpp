#include "SquareContentConstrainer.h"

#include <gtest/gtest.h>

TEST (SquareContent, ADragOfTheFrameSquaresTheContentNotTheWindow)
{
    juce::DocumentWindow window ("square", juce::Colours::black, juce::DocumentWindow::allButtons);
    window.setUsingNativeTitleBar (true);
    window.setResizable (true, false);
    SquareContentConstrainer constrainer (window);
    window.setConstrainer (&constrainer);
    window.centreWithSize (600, 600);
    window.setVisible (true);

    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto known = peer->getFrameSizeIfPresent();
    const auto frame = known ? *known : juce::BorderSize<int>();
    const juce::Rectangle<int> limits (-10000, -10000, 20000, 20000);

    // As Windows hands over a drag of the frame's corner: the outer rectangle, frame included.
    const auto outer = frame.addedTo (window.getBounds());
    auto dragged = outer.withSize (outer.getWidth() + 150, outer.getHeight() + 60);
    constrainer.checkBounds (dragged, outer, limits, false, false, true, true);
    const auto content = frame.subtractedFrom (dragged);
    EXPECT_EQ (content.getWidth(), content.getHeight()) << "frame " << frame.getTop() << " " << frame.getLeft();
    EXPECT_GT (content.getWidth(), 600);

    // As the framework's own calls do: the content's bounds.
    auto resized = window.getBounds().withSize (700, 650);
    constrainer.checkBounds (resized, window.getBounds(), limits, false, false, true, true);
    EXPECT_EQ (resized.getWidth(), resized.getHeight());

    window.setVisible (false);
    window.removeFromDesktop();
}
