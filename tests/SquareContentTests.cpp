/*
 * Tests the rules that keep a window's content square and its whole frame on the screen. The first
 * test needs a real desktop window, since it passes SquareContentConstrainer rectangles both with
 * and without the system's frame. The other two call fitSquareContent and refitSquareContent with
 * plain numbers, so they cover screens and scales the machine does not have.
 */
#include "SquareContentConstrainer.h"
#include "WorkAreaFit.h"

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
    // Where the system reports no frame, an empty border makes the outer and content rectangles
    // the same.
    const auto frame = known ? *known : juce::BorderSize<int>();
    const juce::Rectangle<int> limits (-10000, -10000, 20000, 20000);

    // As Windows hands over a drag of the frame's corner: the outer rectangle, frame included.
    const auto outer = frame.addedTo (window.getBounds());
    // The uneven drag would make a 600 by 600 content 750 by 660. checkBounds corrects the
    // rectangle in place; its last two flags say that the bottom and right edges are moving.
    auto dragged = outer.withSize (outer.getWidth() + 150, outer.getHeight() + 60);
    constrainer.checkBounds (dragged, outer, limits, false, false, true, true);
    const auto content = frame.subtractedFrom (dragged);
    EXPECT_EQ (content.getWidth(), content.getHeight()) << "frame " << frame.getTop() << " " << frame.getLeft();
    EXPECT_GT (content.getWidth(), 600);

    // However far the corner goes, the frame stays within the work area of its screen.
    auto far = outer.withSize (outer.getWidth() + 4000, outer.getHeight() + 3000);
    constrainer.checkBounds (far, outer, limits, false, false, true, true);
    const auto work = juce::Desktop::getInstance().getDisplays().getDisplayForRect (outer)->userArea;
    EXPECT_LE (far.getWidth(), work.getWidth());
    EXPECT_LE (far.getHeight(), work.getHeight());
    EXPECT_EQ (frame.subtractedFrom (far).getWidth(), frame.subtractedFrom (far).getHeight());

    // As the framework's own calls do: the content's bounds.
    auto resized = window.getBounds().withSize (700, 650);
    constrainer.checkBounds (resized, window.getBounds(), limits, false, false, true, true);
    EXPECT_EQ (resized.getWidth(), resized.getHeight());

    // Taken off the desktop while the constrainer still exists: declared after the window, it is
    // destroyed first.
    window.setVisible (false);
    window.removeFromDesktop();
}

// Screens in the framework's units: a 1366x768 desktop at 150% is 911x512, 1280x1024 at 200% is
// 640x512; frames as Windows draws them at those scales.
TEST (SquareContent, TheWindowStartsAsTheLargestSquareThatFitsTheWorkArea)
{
    struct Case { const char* screen; juce::Rectangle<int> work; juce::BorderSize<int> frame; juce::Rectangle<int> content; };
    // Borders are top, left, bottom, right. At 150% the frame leaves 905 by 487 of 911 by 512, so
    // the side is 487. Centred, the content would start at y = 12, but the title bar needs 22, so
    // it moves down to there.
    const Case cases[] = {
        { "unscaled, roomy: centred as always", { 0, 0, 1200, 1000 }, { 23, 4, 4, 4 }, { 300, 200, 600, 600 } },
        { "150% on 1366x768",                   { 0, 0, 911, 512 },   { 22, 3, 3, 3 }, { 212, 22, 487, 487 } },
        { "200% on 1280x1024",                  { 0, 0, 640, 512 },   { 21, 2, 2, 2 }, { 76, 21, 489, 489 } },
        { "a taskbar along the top",            { 0, 40, 911, 472 },  { 22, 3, 3, 3 }, { 232, 62, 447, 447 } },
        { "a narrow upright screen",            { 0, 0, 500, 900 },   { 22, 3, 3, 3 }, { 3, 203, 494, 494 } },
        { "a second screen left of the first",  { -800, 0, 800, 560 }, { 22, 3, 3, 3 }, { -667, 22, 535, 535 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.screen);
        const auto content = fitSquareContent (c.work, c.frame, 600);
        EXPECT_EQ (content, c.content);
        EXPECT_TRUE (c.work.contains (c.frame.addedTo (content))) << "the whole frame, title bar first, is in the work area";
    }
}

TEST (SquareContent, AWindowThatOutgrowsItsScreenIsFittedAgainAndOneThatFitsStaysPut)
{
    const juce::BorderSize<int> frame (22, 3, 3, 3);
    struct Case { const char* change; juce::Rectangle<int> content, work; std::optional<juce::Rectangle<int>> after; };
    // Size decides, not position: the framed 600 square measures 606 by 625, which fits 1366 by
    // 768 even when partly outside it. At 911 by 512 it is too tall, and on the 500 wide screen
    // too wide, so both are fitted anew.
    const Case cases[] = {
        { "still fits, partly off the screen", { 900, 600, 600, 600 }, { 0, 0, 1366, 768 }, std::nullopt },
        { "fills the work area exactly",       { 3, 22, 600, 600 },    { 0, 0, 606, 625 },  std::nullopt },
        { "the work area shrank below it",     { 300, 100, 600, 600 }, { 0, 0, 911, 512 },  juce::Rectangle<int> (212, 22, 487, 487) },
        { "moved onto a narrower screen",      { 1400, 50, 600, 600 }, { 1366, 0, 500, 900 }, juce::Rectangle<int> (1369, 203, 494, 494) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.change);
        EXPECT_EQ (refitSquareContent (c.content, frame, c.work), c.after);
    }
}
