/*
 * Tests what a ResultPanel says and draws once a pass is over. Success is compared pixel by pixel
 * with a stored picture; a failure is checked as text from failureText, as the layout made of that
 * text, as pixels, and by scrolling. The panels are driven directly: each gets its unit, its size
 * and its outcome, in that order, before its layout or picture is read.
 */
#include "CustomLookAndFeel.h"
#include "Palette.h"
#include "TestSupport.h"
#include "ResultPanel.h"

#include <gtest/gtest.h>

namespace
{
// At scale 1 a pixel has the same coordinates as the point of the panel it shows, so pixels can be
// compared with the layout's rectangles.
juce::Image render (ResultPanel& panel)
{
    return panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
}

/** A pass that failed for three formats with reasons as long as real ones get: deep folders named
    in a settings file, one with a name wider than any line, a program named as the holder of a
    file.
*/
InstallPass::Outcome longFailure()
{
    const juce::String folders = "C:\\Users\\Public\\Documents\\Studio Projects\\Shared Plug-in Folders\\Mastering\\";
    InstallPass::Outcome outcome;
    for (auto& f : outcome.formats)
        f.asked = true;
    // Twelve times nine letters make 108 characters without a space, so breaking lines at spaces
    // alone is not enough in a narrow panel.
    outcome.formats[0].reason = "the install folder cannot be used: a file stands where a folder belongs: " + folders
                              + juce::String::repeatedString ("Mastering", 12)
                              + " (the folder is named in C:\\ProgramData\\Quorvane\\Plugin_Manager_Settings.xml)";
    outcome.formats[1].reason = folders + "CLAP\\Nimbra 3.clap is in use by Studio Host 5 (host.exe) and Wave Editor: "
                                          "close them and try again";
    outcome.formats[2].reason = "the disk is full: there is no room to write " + folders
                              + "AAX\\Nimbra 3.aaxplugin\\Contents\\x64\\Nimbra 3.aaxplugin";
    outcome.log = juce::File ("C:\\ProgramData\\Quorvane\\PluginManager.log");
    return outcome;
}
} // namespace

TEST (ResultPanel, ASuccessLooksAsItAlwaysDid)
{
    // Drawn by the panel before failures were shown whole; the text is rasterised differently on
    // each system, so each has its own.
    const ProgramLook look;
    // 600 gives a whole unit of 6 and 413 a fractional one of 4.13, so rounding is covered too.
    for (const int side : { 600, 413 })
    {
        SCOPED_TRACE (side);
        // JUCE's values for the Windows versions share the Windows bit, so the mask matches each
        // of them; any other system takes the linux picture.
        const auto reference = juce::File (QV_TEST_DATA).getChildFile ("success_panel_" + juce::String (juce::SystemStats::getOperatingSystemType() & juce::SystemStats::Windows ? "windows" : "linux")
                                                                       + "_" + juce::String (side) + ".png");
        const auto expected = juce::ImageFileFormat::loadFrom (reference);
        ASSERT_TRUE (expected.isValid()) << reference.getFullPathName();

        ResultPanel panel;
        panel.setUnit ((float) side / 100.0f);
        panel.setSize (side, side);
        panel.showOutcome (true, {});
        const auto image = render (panel);
        // Through PNG as the reference went, which keeps colours unpremultiplied, so that the
        // box's soft edge rounds alike.
        juce::MemoryOutputStream png;
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, png));
        const auto drawn = juce::ImageFileFormat::loadFrom (png.getData(), png.getDataSize());
        int differing = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                differing += drawn.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0);
    }
}

TEST (ResultPanel, AFailureSaysWhyForEachFormatAndWhereTheLogIs)
{
    const ProgramLook look;
    InstallPass::Outcome outcome;
    for (auto& f : outcome.formats)
        f.asked = true;
    // Slots 0, 1 and 2 read as VST3, CLAP and AAX. Formats with the same reason share a line even
    // when another stands between them, and one that went well is left out.
    outcome.formats[0].reason = outcome.formats[2].reason = "the disk is full";
    outcome.formats[1].ok = true;

    // The second change fills formats[1] by position, so it depends on the order of that struct's
    // members. In the third the formats keep their own reasons, yet the reason for the whole pass
    // is the only text expected. The log's path goes through juce::File because its spelling can
    // differ between systems.
    struct Case { const char* what; std::function<void (InstallPass::Outcome&)> change; juce::String text; };
    const Case cases[] = {
        { "two formats, one reason", [] (auto&) {}, "VST3 and AAX: the disk is full" },
        { "three, two reasons", [] (auto& o) { o.formats[1] = { true, false, {}, {}, false, false, {}, "access denied" }; },
          "VST3 and AAX: the disk is full\nCLAP: access denied" },
        { "a pass that could not start names no format", [] (auto& o) { o.reason = "another installer is busy"; },
          "another installer is busy" },
        { "with the log", [] (auto& o) { o.log = juce::File ("/var/log/PluginManager.log"); },
          "VST3 and AAX: the disk is full\nEvery pass is recorded in " + juce::File ("/var/log/PluginManager.log").getFullPathName() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto changed = outcome;
        c.change (changed);
        EXPECT_EQ (ResultPanel::failureText (changed), c.text);
    }
}

TEST (ResultPanel, EveryWordOfALongFailureIsInsideThePanelAtAnySize)
{
    // Declared before the panels, so it is still alive when each of them is destroyed.
    const ProgramLook look;
    const auto text = ResultPanel::failureText (longFailure());
    struct Case { const char* window; int width, height; };
    const Case cases[] = { { "small", 240, 240 }, { "as it starts", 600, 600 }, { "maximised", 1920, 1017 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.window);
        ResultPanel panel;
        // The shorter side sets the unit: 240 gives 2.4, and 1920 by 1017 gives 10.17.
        panel.setUnit ((float) juce::jmin (c.width, c.height) / 100.0f);
        panel.setSize (c.width, c.height);
        panel.showOutcome (false, text);
        const auto& layout = panel.failureLayout();

        EXPECT_TRUE (panel.getLocalBounds().toFloat().contains (layout.box));
        EXPECT_TRUE (layout.box.contains (layout.room));
        EXPECT_LE (layout.text.getHeight(), layout.room.getHeight() + 0.01f) << "it would have to scroll";

        // Every character is on some line, in order, and every line is within the room's width,
        // in type no smaller than the help line's and in the main text colour.
        const auto shown = layout.words.getText();
        // Line breaks may differ between the layout and the text it was given, but no other
        // character may be lost, added or changed.
        EXPECT_EQ (shown.removeCharacters ("\n"), text.removeCharacters ("\n"));
        // Each line must start where the one before ended, and the last must end at the length of
        // the text, so no stretch can be skipped or laid out twice.
        int next = 0;
        for (const auto& line : layout.text)
        {
            EXPECT_EQ (line.stringRange.getStart(), next);
            next = line.stringRange.getEnd();
            EXPECT_LE (line.getLineBoundsX().getEnd(), layout.room.getWidth() + 0.5f);
            for (const auto* run : line.runs)
            {
                // Blank runs show nothing, so their font and colour do not matter.
                if (run->glyphs.isEmpty() || shown.substring (run->stringRange.getStart(), run->stringRange.getEnd()).trim().isEmpty())
                    continue;
                EXPECT_GE (run->font.getHeight(), 3.0f * panel.getUnit() - 0.01f);
                EXPECT_EQ (run->colour, colour_text);
            }
        }
        EXPECT_EQ (next, shown.length());

        // Drawn there: light text inside the room, nothing at all outside the box.
        const auto image = render (panel);
        int lit = 0, outside = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                // Half a unit around the box, 3 pixels at a unit of 6, is left for its edge.
                // Pixels in that margin, or in the box but not in the room, count towards neither
                // total.
                if (! layout.box.expanded (0.5f * panel.getUnit()).contains ((float) x, (float) y))
                    outside += pixel.getAlpha() != 0 ? 1 : 0;
                else if (layout.room.contains ((float) x, (float) y))
                    lit += pixel.getBrightness() > 0.6f ? 1 : 0;
            }
        EXPECT_GT (lit, text.length() / 2) << "the text is not drawn";
        EXPECT_EQ (outside, 0);
    }
}

TEST (ResultPanel, AFailureTooLongForTheWindowScrolls)
{
    const ProgramLook look;
    ResultPanel panel;
    panel.setUnit (4.0f);
    panel.setSize (400, 400);
    panel.showOutcome (false, juce::String::repeatedString (ResultPanel::failureText (longFailure()) + "\n", 4));
    const auto& layout = panel.failureLayout();
    // The furthest the text can scroll, with its end at the bottom of the room. If nothing
    // overflowed, the steps below would prove nothing, so the test stops.
    const auto bottom = layout.text.getHeight() - layout.room.getHeight();
    ASSERT_GT (bottom, 0.0f);

    struct Step { const char* what; std::function<void()> act; std::function<bool (float)> expected; };
    // The steps share one panel and each starts where the last left off, so their order matters.
    // Down after End and Up after Home check that the position stops at either end. The wheel then
    // starts from 0, so a position above 0 is its own doing.
    const Step steps[] = {
        { "Down",     [&] { panel.keyPressed (juce::KeyPress (juce::KeyPress::downKey)); },     [] (float s) { return s > 0.0f; } },
        { "End",      [&] { panel.keyPressed (juce::KeyPress (juce::KeyPress::endKey)); },      [&] (float s) { return juce::approximatelyEqual (s, bottom); } },
        { "Down",     [&] { panel.keyPressed (juce::KeyPress (juce::KeyPress::downKey)); },     [&] (float s) { return juce::approximatelyEqual (s, bottom); } },
        { "Page Up",  [&] { panel.keyPressed (juce::KeyPress (juce::KeyPress::pageUpKey)); },   [&] (float s) { return s < bottom; } },
        { "Home",     [&] { panel.keyPressed (juce::KeyPress (juce::KeyPress::homeKey)); },     [] (float s) { return s == 0.0f; } },
        { "Up",       [&] { panel.keyPressed (juce::KeyPress (juce::KeyPress::upKey)); },       [] (float s) { return s == 0.0f; } },
        { "the wheel, down", [&]
          {
              juce::MouseWheelDetails wheel {};
              wheel.deltaY = -0.5f;
              panel.mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                                      0.0f, &panel, &panel, juce::Time(), {}, juce::Time(), 0, false), wheel);
          }, [] (float s) { return s > 0.0f; } },
    };
    for (const auto& step : steps)
    {
        step.act();
        EXPECT_TRUE (step.expected (panel.scrolled())) << step.what << ": " << panel.scrolled();
    }
}
