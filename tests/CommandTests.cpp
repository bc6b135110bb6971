/*
 * Presses the installer screen's buttons from code and checks what is left behind: the model's
 * selection and uninstall mode, the panels laid over the screen, the help line and the bundles on
 * disk. The fixture brings in the screen and helpers such as click and button, while on (*screen)
 * reaches the model, the panels and the label. Within a test the screen, and the disk beneath it,
 * carry over from case to case, so the order of the rows and clicks matters. The ResultPanel and
 * LicencePage tests need no screen and build their component alone.
 */
#include "InstallEngine.h"
#include "MainComponent.h"
#include "Palette.h"
#include "ProductInfo.h"
#include "FileSystem.h"
#include "ScreenDriver.h"
#include "ScreenUnderTest.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// GoogleTest makes a new fixture object for each TEST_F, so no test sees the selection or panels
// another left. The bodies are classes derived from this one, which is why protected inheritance
// is enough for them to use screen and click.
class CommandTest : public testing::Test, protected ScreenUnderTest {};

using Selection = InstallEngine::Selection;
} // namespace

TEST_F (CommandTest, ClicksChangeTheSelectionAndLayPanels)
{
    // Clicked in turn, each changing what the one before left.
    const auto first = shippedSlots[0], last = shippedSlots.back();
    auto allButFirst = shippedSelection();
    allButFirst[(size_t) first] = false;
    struct Case { juce::String name; Selection selected; bool eula, support; };
    // The first row holds only if nothing is selected at the start. The second SELECT_ALL must
    // change nothing, so it is no toggle; the format click after it then takes just that one away.
    // With a single shipped format, first and last are the same slot and the rows still hold,
    // allButFirst being empty.
    const Case cases[] = {
        { formatNames[first], just (first),        false, false },
        { formatNames[first], {},                  false, false },
        { formatNames[last],  just (last),         false, false },
        { "SELECT_ALL",       shippedSelection(),  false, false },
        { "SELECT_ALL",       shippedSelection(),  false, false },
        { formatNames[first], allButFirst,    false, false },
        { "WEBSITE",          allButFirst,    false, false },
        { "EULA",             allButFirst,    true,  false },
        { "SUPPORT",          allButFirst,    true,  true  },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        click (c.name);
        EXPECT_EQ (on (*screen).model().selection(), c.selected);
        // The flags say whether the panel exists. Opening SUPPORT leaves the EULA panel in place,
        // so the last row expects both.
        EXPECT_EQ (on (*screen).eulaPanel() != nullptr, c.eula);
        EXPECT_EQ (on (*screen).supportPanel() != nullptr, c.support);
        EXPECT_EQ (on (*screen).resultPanel(), nullptr);
    }
}

TEST_F (CommandTest, InstallRunsThePassAndShowsItsOutcome)
{
    // Everything installed, then all but one uninstalled (all, where the build ships one).
    const auto kept = nthShipped (1);
    // Where kept is negative the selection stays complete, and slot == kept at the end of the test
    // is false for every slot, so no bundle may be left.
    auto allButKept = shippedSelection();
    if (kept >= 0)
        allButKept[(size_t) kept] = false;
    struct Case { Selection selected; bool uninstall; bool succeeded; };
    // The order is needed: the uninstall has something to remove only because the row before it
    // installed everything.
    const Case cases[] = {
        { {},                 false, false },   // nothing selected
        { shippedSelection(), false, true  },
        { allButKept,         true,  true  },   // shift held: uninstall
    };

    for (const auto& c : cases)
    {
        // Set anew for each case, because a pass clears the selection, whether it succeeded or
        // failed.
        on (*screen).model().setSelection (c.selected);
        on (*screen).model().setUninstallMode (c.uninstall);
        click ("INSTALL");
        EXPECT_EQ (on (*screen).model().selection(), Selection {});
        // An ASSERT, since the lines below go through the pointer.
        ASSERT_NE (on (*screen).resultPanel(), nullptr);
        EXPECT_EQ (on (*screen).resultPanel()->succeeded(), c.succeeded);
        EXPECT_FLOAT_EQ (on (*screen).resultPanel()->getUnit(), screen->unit());
        // The panel's bounds are relative to the screen and the screen's to its own parent, so the
        // two are equal only while the screen sits at the origin.
        EXPECT_EQ (on (*screen).resultPanel()->getBounds(), screen->getBounds());
        EXPECT_TRUE (on (*screen).resultPanel()->isAlwaysOnTop());
        // A success: the animator's snapshot fades instead. A failure stays to be read.
        EXPECT_EQ (on (*screen).resultPanel()->isVisible(), ! c.succeeded);

        // The screen shows what the pass left, at once.
        for (const auto slot : shippedSlots)
            EXPECT_EQ (screen->helpTextFor (button (formatNames[slot])).startsWith ("Select to update "),
                       FileSystem::pathExists (screen->session.bundle (slot))) << formatNames[slot];
    }
    // Goes over all the slots, not just the shipped ones, so a bundle written for a format this
    // build does not ship would fail here too. The path is put together from its parts.
    for (int slot = 0; slot < numFormatSlots; ++slot)
        EXPECT_EQ (FileSystem::pathExists (screen->session.installFolders[(size_t) slot].getChildFile (screen->session.productName + formatExtensions[slot])),
                   slot == kept);
}

TEST_F (CommandTest, ASecondRunReplacesTheFadingResult)
{
    click ("INSTALL");
    // A SafePointer turns null when its component is deleted. Comparing plain pointers would not
    // do, as the new panel could be given the old one's address.
    juce::Component::SafePointer<ResultPanel> first (on (*screen).resultPanel());
    click ("INSTALL");
    EXPECT_EQ (first.getComponent(), nullptr);
    EXPECT_NE (on (*screen).resultPanel(), nullptr);
}

TEST_F (CommandTest, HoverHelpTexts)
{
    // Installed after the screen began: it shows so once it reads the disk again, as when the
    // window comes to the front.
    const auto installed = shippedSlots[0];
    EXPECT_OK (installStandIn (installed));
    screen->refreshInstalled();
    const juce::String version (ProductInfo::version());

    struct Case { juce::String name; bool shift; juce::String expected; };
    // A vector, because the rows for the formats are added below and their number depends on the
    // build.
    std::vector<Case> cases {
        { "EULA",    false, "Click to read End-User License Agreement" },
        { "MANUAL",  false, "Click to open product manual in your web browser" },
        { "WEBSITE", false, "Click to open product page on the Quorvane website" },
        { "SUPPORT", false, "Email and Discord support" },
        { "INSTALL", false, "Click to install selected. Shift-click to uninstall selected" },
        { "INSTALL", true,  "Click to install selected. Shift-click to uninstall selected" },
    };
    for (const auto slot : shippedSlots)
        cases.push_back ({ formatNames[slot], false, slot == installed ? "Select to update " + formatNames[slot] + " to " + version
                                                                       : "Select to install " + formatNames[slot] });
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Set for every row, or the shift of the second INSTALL row would stay on for the format
        // rows after it.
        on (*screen).model().setUninstallMode (c.shift);
        EXPECT_EQ (screen->helpTextFor (button (c.name)), c.expected);
    }

    // SELECT_ALL has no help: the label goes idle rather than keep another button's.
    on (*screen).helpLabel()->setText ("stale", juce::dontSendNotification);
    EXPECT_EQ (screen->helpTextFor (button ("SELECT_ALL")), "");

    // Removed behind the screen's back: what it shows changes when it reads the disk again.
    const auto name = formatNames[installed];
    InstallEngine::uninstallBundle (screen->session.installFolders[(size_t) installed], bundleName (installed, product)).result;
    // Still the old text: the screen answers from its last reading of the disk, not from the disk
    // itself.
    EXPECT_EQ (screen->helpTextFor (button (name)), "Select to update " + name + " to " + version);
    screen->refreshInstalled();
    EXPECT_EQ (screen->helpTextFor (button (name)), "Select to install " + name);
    EXPECT_TRUE (on (*screen).formatButton (installed)->getDescription().startsWith ("NOT INSTALLED. "));

    // Leaving a button empties the label.
    screen->buttonStateChanged (&button ("EULA"));
    EXPECT_EQ (on (*screen).helpLabel()->getText(), "");
}

TEST_F (CommandTest, PanelsCoverTheScreenFollowItAndCloseWithoutBeingDeleted)
{
    // getComponentAt finds nothing in a component that is not visible, so the mouse check below
    // depends on this.
    screen->setVisible (true);
    click ("EULA");
    click ("SUPPORT");
    // These references stay good through the resizes and the closing of the support panel. The one
    // to the EULA panel ends at the second EULA click, which deletes it.
    auto& eula = *on (*screen).eulaPanel();
    auto& support = *on (*screen).supportPanel();

    for (const int size : { 600, 750 })
    {
        SCOPED_TRACE (size);
        screen->setSize (size, size);
        for (juce::Component* panel : { (juce::Component*) &eula, (juce::Component*) &support })
        {
            EXPECT_EQ (panel->getBounds(), screen->getBounds());
            EXPECT_TRUE (panel->isAlwaysOnTop());
        }
        EXPECT_FLOAT_EQ (eula.unit, screen->unit());
        EXPECT_FLOAT_EQ (support.unit, screen->unit());
        const auto u = screen->unit();
        // At 600 the unit is 6, which gives 528, 9, 48, 48. At 750 it is 7.5, which gives 660,
        // 11.25, 60, 60, with the 11.25 rounded to 11.
        EXPECT_EQ (eula.closeButton->getBounds(), juce::Rectangle<float> (88.0f * u, 1.5f * u, 8.0f * u, 8.0f * u).toNearestInt());
        // The panel opened last is in front, and nothing beneath takes the mouse.
        EXPECT_EQ (screen->getChildComponent (screen->getNumChildComponents() - 1), &support);
        EXPECT_TRUE (&support == screen->getComponentAt (on (*screen).formatButton (shippedSlots[0])->getBounds().getCentre())
                     || support.isParentOf (screen->getComponentAt (on (*screen).formatButton (shippedSlots[0])->getBounds().getCentre())));
    }

    EXPECT_EQ (support.settingsFolderPath, screen->session.settingsFolder.getFullPathName());

    support.buttonClicked (support.closeButton.get());
    EXPECT_EQ (support.getParentComponent(), nullptr);
    // Closing takes the panel off the screen but does not delete it, so the reference may still be
    // used below.
    EXPECT_EQ (on (*screen).supportPanel(), &support);         // still owned
    screen->setSize (600, 600);
    EXPECT_EQ (support.getParentComponent(), nullptr);        // a closed panel does not come back
    EXPECT_EQ (support.getBounds(), screen->getBounds());     // but keeps following the screen

    juce::Component::SafePointer<LicencePage> first (&eula);
    // Marks the old page, so that the licence text found after the click can only come from a new
    // one.
    first->licenceEditor->setText ("changed");
    click ("EULA");
    EXPECT_EQ (first.getComponent(), nullptr);
    EXPECT_TRUE (on (*screen).eulaPanel()->licenceEditor->getText().startsWith ("QUORVANE, INC. END-USER LICENSE AGREEMENT"));
    EXPECT_EQ (screen->getChildComponent (screen->getNumChildComponents() - 1), on (*screen).eulaPanel());
}

TEST_F (CommandTest, AResizeLeavesAFadingResultWhereItWasAndAFailureFollowsTheScreen)
{
    for (const bool succeeds : { true, false })
    {
        SCOPED_TRACE (succeeds ? "success" : "failure");
        // The round before left the screen at 750.
        screen->setSize (600, 600);
        // An empty selection is what makes the pass fail.
        on (*screen).model().setSelection (succeeds ? just (shippedSlots[0]) : Selection {});
        click ("INSTALL");
        ASSERT_EQ (on (*screen).resultPanel()->succeeded(), succeeds);
        screen->setSize (750, 750);
        // The successful result keeps the 600 by 600 and unit 6 it was shown with; the failed one
        // takes the new 750 and unit 7.5.
        EXPECT_EQ (on (*screen).resultPanel()->getBounds(), succeeds ? juce::Rectangle<int> (600, 600) : screen->getLocalBounds());
        EXPECT_FLOAT_EQ (on (*screen).resultPanel()->getUnit(), succeeds ? 6.0f : 7.5f);
    }
}

TEST (ResultPanel, SaysWhatHappened)
{
    // One panel serves both outcomes, so the second call must replace the words of the first.
    ResultPanel panel;
    for (const auto& [succeeded, words] : { std::pair { true, "Operation Successful!" }, std::pair { false, "Operation failed!" } })
    {
        panel.showOutcome (succeeded, {});
        EXPECT_EQ (panel.outcomeText(), words);
    }
}

TEST (ResultPanel, ShowsATickOrAnExclamationMark)
{
    for (const bool succeeded : { true, false })
    {
        ResultPanel panel;
        panel.setUnit (6.0f);
        panel.showOutcome (succeeded, {});
        panel.setSize (600, 600);
        // At scale 1 a pixel of the image is a point of the panel, so the coordinates below can be
        // read straight off its 600 by 600 layout.
        const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);

        const auto disc = succeeded ? juce::Colour (40, 201, 55) : juce::Colour (255, 170, 0);
        // The alpha is set to full on the pixel read, so only its colour is compared.
        EXPECT_EQ (image.getPixelAt (300, 266).withAlpha ((juce::uint8) 255), disc) << succeeded;
        EXPECT_EQ (image.getPixelAt (215, 215), juce::Colours::black);      // inside the box
        EXPECT_EQ (image.getPixelAt (100, 100).getAlpha(), 0);             // outside it
    }
}

#if JUCE_LINUX
// A stand-in for the system's default handler records which link each button opens.
TEST_F (CommandTest, LinksOpenInTheDefaultHandler)
{
    // Run as root, the links go to the user who ran the program through sudo.
    const RecordingXdgOpen xdgOpen;
    const bool root = geteuid() == 0;
    // The last argument overwrites a SUDO_UID the test run may have itself.
    if (root)
        setenv ("SUDO_UID", "65534", 1);
    // Drops the first word of each recorded line and keeps the link after it. The list holds the
    // links since the start of the test, so the newest after count clicks is at count - 1.
    const auto opened = [&] (int count)
    {
        juce::StringArray links;
        for (const auto& line : xdgOpen.lines (count))
            links.add (line.fromFirstOccurrenceOf (" ", false, false));
        return links;
    };

    click ("WEBSITE");
    EXPECT_EQ (opened (1)[0], ProductInfo::pageUrl());
    click ("MANUAL");
    EXPECT_EQ (opened (2)[1], ProductInfo::manualUrl());
    // Opens the panel and no link, so the count goes up only with the button pressed in it.
    click ("SUPPORT");
    on (*screen).supportPanel()->buttonClicked (on (*screen).supportPanel()->discordButton.get());
    EXPECT_EQ (opened (3)[2], ProductInfo::communityUrl());
    on (*screen).supportPanel()->buttonClicked (on (*screen).supportPanel()->mailButton.get());
    EXPECT_EQ (opened (4)[3], "mailto:" + ProductInfo::supportEmail());
    EXPECT_NE (on (*screen).supportPanel()->getParentComponent(), nullptr);   // the links leave the panel open

    if (! root)
        return;
    // Root with no user to open it for: nothing starts, and the help line says so.
    unsetenv ("SUDO_UID");
    on (*screen).supportPanel()->closePanel (false);
    click ("WEBSITE");
    EXPECT_EQ (on (*screen).helpLabel()->getText(), "The link could not be opened: " + ProductInfo::pageUrl());
    // Asks for a fifth line so that one more start would be seen; the four are those recorded
    // above.
    EXPECT_EQ (xdgOpen.lines (5).size(), 4) << "a browser was started as root";
}
#endif


TEST (LicencePage, ShowsAMakersOwnTextAsItIs)
{
    // What a maker's licence file may hold: letters beyond ASCII, tabs, and one paragraph of
    // thousands of characters.
    const auto paragraph = juce::String::repeatedString (juce::String::fromUTF8 ("Diese Lizenz gilt f\xc3\xbcr jede Kopie. "), 150);
    // The letters are written as UTF-8 bytes and read with fromUTF8, since a juce::String made
    // from a plain literal expects ASCII.
    const auto text = juce::String::fromUTF8 ("LIZENZVERTRAG F\xc3\x9cR NIMBR\xc3\x84 3 \xe2\x80\x94 \xc2\xa9 2026\n\n1.\tGeltungsbereich. ")
                    + paragraph + "\n\n2.\tSchluss.";
    // Declared before the page, and so destroyed after it.
    const ProgramLook look;
    LicencePage page (text);
    // In place before setSize, which calls resized, where a component lays out its children.
    page.unit = 6.0f;
    page.setSize (600, 600);
    auto& editor = *page.licenceEditor;
    EXPECT_EQ (editor.getText(), text);
    EXPECT_TRUE (editor.isReadOnly());
    // The long paragraph is wrapped to the page's width, and the page scrolls to its end.
    EXPECT_LE (editor.getTextWidth(), editor.getWidth());
    // The sentence has 34 characters, so its 150 copies make a paragraph of 5100, enough to run
    // past the bottom of the editor.
    EXPECT_GT (editor.getTextHeight(), editor.getHeight());
}
