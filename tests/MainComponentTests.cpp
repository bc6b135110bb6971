/*
 * Builds the real main screen over prepared folders and checks what a user would meet: its
 * children and layout, its painted pixels, what it selects at start-up, and how Shift and
 * uninstalling change it. The disk is set up first and the screen built afterwards, since start-up
 * takes its selection from what it finds installed. Tests reach the screen's parts through on (s),
 * act on buttons or the model directly, and compare snapshots with colours worked out from the
 * palette. Two tests stand apart: one drives ScreenModel alone, the other checks what Shutdown
 * clears from the temporary folder.
 */
#include "FileSystem.h"
#include "InstalledState.h"
#include "InstallEngine.h"
#include "InstallerInfo.h"
#include "MainComponent.h"
#include "Palette.h"
#include "ProductInfo.h"
#include "ScreenDriver.h"
#include "ScreenUnderTest.h"
#include "SettingsFile.h"
#include "Shutdown.h"
#include "SystemFolders.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Members are destroyed in reverse order, so the screen goes while its surroundings are still
// there; keep surroundings declared first. The screen is null until start() runs, and snapshot()
// dereferences it unchecked.
class MainComponentTest : public testing::Test
{
protected:
    // To be selected at start-up a format has to be on the disk before start(). A call made later
    // acts as a change behind the screen's back.
    void installBeforeStart (int slot)
    {
        ASSERT_OK (installStandIn (slot));
    }

    // The reference holds until the fixture drops the screen or start() runs again. A second call
    // builds the new screen before the old one is deleted, so a test that wants one at a time
    // clears the pointer itself.
    MainComponent& start()
    {
        screen = std::make_unique<MainComponent> (InstallSession::begin (product));
        return *screen;
    }

    // At scale 1 a pixel of the image is a pixel of the component, so layout coordinates pick
    // pixels directly. An image taken earlier does not follow later changes.
    juce::Image snapshot()  { return screen->createComponentSnapshot (screen->getLocalBounds(), true, 1.0f); }

    ScreenSurroundings surroundings;
    std::unique_ptr<MainComponent> screen;
};

// The colour a translucent fill leaves on the plain background, which is what a snapshot holds; an
// opaque colour comes back as it is.
juce::Colour over (juce::Colour fill)  { return colour_background.overlaidWith (fill); }

::testing::AssertionResult near (juce::Colour actual, juce::Colour expected)
{
    // Blending may round by a step or two, so each channel may be off by 2: red 100 passes against
    // 102 and fails against 103. Alpha is not compared.
    const auto d = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b); };
    if (d (actual.getRed(), expected.getRed()) <= 2 && d (actual.getGreen(), expected.getGreen()) <= 2
        && d (actual.getBlue(), expected.getBlue()) <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toDisplayString (true) << " is not " << expected.toDisplayString (true);
}

using Bounds = juce::Rectangle<int>;
} // namespace

TEST_F (MainComponentTest, ChildrenInOrderNamedAndInvisible)
{
    auto& s = start();
    juce::StringArray names { "EULA", "MANUAL", "WEBSITE", "SUPPORT" };
    names.addArray (shippedFormats());
    names.addArray ({ "INSTALL", "SELECT_ALL", "" });
    // Stops on a wrong count, as getChildComponent gives null past the end and the loop would
    // dereference it.
    ASSERT_EQ (s.getNumChildComponents(), names.size());
    for (int i = 0; i < names.size(); ++i)
    {
        auto* child = s.getChildComponent (i);
        EXPECT_EQ (child->getName(), names[i]);
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            // Fully transparent, a button adds no pixels of its own. The screen paints the
            // button's look from its state, which the painting test below relies on.
            EXPECT_EQ (button->getAlpha(), 0.0f) << names[i];
            EXPECT_TRUE (button->getButtonText().isEmpty());
        }
    }
    EXPECT_EQ (on (s).helpLabel()->getText(), InstallerInfo::version());
    EXPECT_EQ (on (s).helpLabel()->findColour (juce::Label::textColourId), colour_text_dim.withAlpha (0.5f));
    EXPECT_EQ (s.session.productName, ProductInfo::name());
    EXPECT_EQ (s.session.settingsFolder, SystemFolders::commonAppData().getChildFile ("Quorvane"));
    EXPECT_FALSE (on (s).model().uninstallMode());
}

TEST_F (MainComponentTest, LayoutAt600And750)
{
    auto& s = start();
    // Expected pixels for one square window. A unit is a hundredth of the width; the bounds are
    // multiples of it rounded to whole pixels, while the label's font height stays a fraction.
    struct Size { int width; float unit; Bounds extras[4], install, selectAll, formats[3], label; float labelFont; };
    // The extra buttons start at 4 units and step by 11.5: at 6 pixels a unit that is 24, 93, 162
    // and 231, at 7.5 it is 30, 116.25, 202.5 and 288.75 before rounding.
    const Size sizes[] = {
        { 600, 6.0f, { { 24, 441, 60, 60 }, { 93, 441, 60, 60 }, { 162, 441, 60, 60 }, { 231, 441, 60, 60 } },
          { 516, 441, 60, 60 }, { 480, 135, 96, 24 },
          { { 24, 180, 270, 60 }, { 306, 180, 270, 60 }, { 24, 252, 270, 60 } }, { 24, 540, 552, 18 }, 18.0f },
        // Halves go to the even neighbour: 202.5 to 202, 337.5 to 338, 382.5 to 382, 22.5 to 22.
        { 750, 7.5f, { { 30, 551, 75, 75 }, { 116, 551, 75, 75 }, { 202, 551, 75, 75 }, { 289, 551, 75, 75 } },
          { 645, 551, 75, 75 }, { 600, 169, 120, 30 },
          { { 30, 225, 338, 75 }, { 382, 225, 338, 75 }, { 30, 315, 338, 75 } }, { 30, 675, 690, 22 }, 22.5f },
    };

    for (const auto& size : sizes)
    {
        SCOPED_TRACE (size.width);
        // The same screen is resized, so the second size also shows that nothing is left over from
        // the first layout.
        s.setSize (size.width, size.width);
        EXPECT_FLOAT_EQ (s.unit(), size.unit);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ (on (s).extraButton (i)->getBounds(), size.extras[i]) << i;
        EXPECT_EQ (on (s).installButton()->getBounds(), size.install);
        EXPECT_EQ (on (s).selectAllButton()->getBounds(), size.selectAll);
        // The grid's cells in reading order, one a shipped format.
        for (size_t cell = 0; cell < shippedSlots.size(); ++cell)
            EXPECT_EQ (on (s).formatButton (shippedSlots[cell])->getBounds(), size.formats[cell]) << cell;
        EXPECT_EQ (on (s).helpLabel()->getBounds(), size.label);
        // At 750 the font keeps the 22.5 that the label's height, 22, has lost to rounding.
        EXPECT_FLOAT_EQ (on (s).helpLabel()->getFont().getHeight(), size.labelFont);
    }
}

TEST_F (MainComponentTest, AnyWindowShapeShowsTheSquareScreenCentredOnTheBackground)
{
    installBeforeStart (1);
    auto& s = start();
    s.setSize (781, 781);
    // Taken before any reshaping, as the reference for both shapes below.
    const auto square = snapshot();

    for (const auto& [w, h] : { std::pair { 1280, 781 }, std::pair { 781, 1280 } })
    {
        SCOPED_TRACE (juce::String (w) + "x" + juce::String (h));
        s.setSize (w, h);
        EXPECT_FLOAT_EQ (s.unit(), 7.81f);          // from the shorter side
        for (auto* child : s.getChildren())
            EXPECT_TRUE (s.getLocalBounds().contains (child->getBounds())) << child->getName();

        // The same pixels in the centred square, but for the rasteriser's rounding; only the
        // background around it.
        const auto image = snapshot();
        // Half the spare length, rounded down: (1280 - 781) / 2 is 249, so the square starts at
        // (249, 0) in the wide window and at (0, 249) in the tall one.
        const auto offset = s.getLocalBounds().withSizeKeepingCentre (781, 781).getPosition();
        // Counted, not expected pixel by pixel: a shifted picture then gives one failure with a
        // number instead of up to a million messages.
        int differing = 0, notBackground = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto inSquare = juce::Rectangle<int> (offset.x, offset.y, 781, 781).contains (x, y);
                if (inSquare)
                    differing += near (image.getPixelAt (x, y), square.getPixelAt (x - offset.x, y - offset.y)) ? 0 : 1;
                else
                    notBackground += image.getPixelAt (x, y) != colour_background ? 1 : 0;
            }
        EXPECT_EQ (differing, 0);
        EXPECT_EQ (notBackground, 0);

        // A panel covers the whole window and lays itself out in the same square.
        s.buttonClicked (on (s).extraButton (0));
        EXPECT_EQ (on (s).eulaPanel()->getBounds(), s.getLocalBounds());
        // 88 units are 687.28 pixels and 1.5 units 11.715, so the button sits at (687, 12) in the
        // square and at (936, 12) in the wide window. The rounding comes before the offset is
        // added.
        EXPECT_EQ (on (s).eulaPanel()->closeButton->getBounds().getTopLeft(),
                   offset + juce::Point<int> (juce::roundToInt (88.0f * 7.81f), juce::roundToInt (1.5f * 7.81f)));
        // Closed again, or the next shape's snapshot would show the panel over the screen.
        on (s).eulaPanel()->buttonClicked (on (s).eulaPanel()->closeButton.get());
    }
}

TEST_F (MainComponentTest, StartUpSelectsExactlyTheInstalledFormats)
{
    // Unless a single format ships, the last slot differs from the first, which leaves slot 0 free
    // for the later change on the disk.
    const auto installed = shippedSlots.back();
    installBeforeStart (installed);
    auto& s = start();
    EXPECT_EQ (on (s).model().selection(), just (installed));

    // Later changes on the disk leave the selection alone, even once they are read.
    installBeforeStart (shippedSlots[0]);
    // Reading the disk again may update what is installed but must not touch what is selected,
    // which by now is the user's choice.
    s.refreshInstalled();
    EXPECT_EQ (on (s).model().selection(), just (installed));
}

TEST_F (MainComponentTest, StartUpPutsBackABundleThatAKilledPassMovedAside)
{
    const auto slot = shippedSlots.back();
    installBeforeStart (slot);
    const auto bundle = bundleFile (slot, defaultInstallFolders(), product);
    // Leaves the disk as a pass killed halfway would: nothing at the bundle's own path, and the
    // old copy beside it under the suffix.
    ASSERT_TRUE (bundle.moveFileTo (bundle.getSiblingFile (bundle.getFileName() + ".qv-previous")));

    auto& s = start();
    // Holds only if the bundle is put back before the start-up selection is made.
    EXPECT_EQ (on (s).model().selection(), just (slot));
    EXPECT_TRUE (FileSystem::pathExists (bundle));
    // A single entry means the copy was moved back and not duplicated: the name with the suffix is
    // gone.
    EXPECT_EQ (bundle.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (MainComponentTest, HostileSettingsFilesStartWithTheDefaults)
{
    // In the first, the entity stands for another that is not declared. In the second, a and b
    // stand for each other, so a reader expanding them without a limit would never finish.
    const juce::String files[] = {
        "<!DOCTYPE r [<!ENTITY a \"&xa;\">]><Plugin_Manager_Settings VST3_Path=\"&a;\"/>",
        "<!DOCTYPE r [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><Plugin_Manager_Settings VST3_Path=\"&a;\" CLAP_Path=\"&b;\"/>",
    };
    for (const auto& contents : files)
    {
        const auto settings = SettingsFile::folderIn (SystemFolders::commonAppData()).getChildFile (SettingsFile::fileName);
        settings.getParentDirectory().createDirectory();
        settings.replaceWithText (contents);

        // The whole set of folders has to equal the defaults, so neither path may come through
        // from the file, not even as an empty one.
        EXPECT_EQ (start().session.installFolders, defaultInstallFolders());
        // A file that cannot be used is left as it was found and not overwritten with the
        // defaults.
        EXPECT_EQ (settings.loadFileAsString(), contents);
        // Gone before the next file is written; otherwise start() would build the next screen
        // while this one was still alive.
        screen = nullptr;
    }
}

TEST_F (MainComponentTest, TextsStandOutFromWhatTheyAreDrawnOn)
{
    // With a single shipped format that one is installed, and the loop below meets no grey field.
    const auto installed = nthShipped (numShippedFormats > 1 ? 1 : 0);     // a blue field; the others grey
    installBeforeStart (installed);
    auto& s = start();
    const auto image = snapshot();
    const auto u = s.unit();

    // How many pixels of a region pass a test.
    const auto count = [&] (juce::Rectangle<int> region, std::function<bool (juce::Colour)> passes)
    {
        int n = 0;
        for (int y = region.getY(); y < region.getBottom(); ++y)
            for (int x = region.getX(); x < region.getRight(); ++x)
                n += passes (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    };
    // Makes a test for count(). The colour is captured by value because the returned lambda
    // outlives this call.
    const auto nearTo = [] (juce::Colour c) { return [c] (juce::Colour p) { return (bool) near (p, c); }; };

    // The status line of each field, in the field's bottom left: dark letters on blue or grey.
    for (const auto slot : shippedSlots)
    {
        SCOPED_TRACE (formatNames[slot]);
        const auto field = on (s).formatButton (slot)->getBounds();
        // Placed in units, so it follows the size the screen starts at. At 6 pixels a unit it
        // begins 69 pixels in and 27 above the field's bottom, and measures 150 by 18.
        const auto status = juce::Rectangle<int> (field.getX() + juce::roundToInt (11.5f * u), field.getBottom() - juce::roundToInt (4.5f * u),
                                                  juce::roundToInt (25.0f * u), juce::roundToInt (3.0f * u));
        const auto fill = over (slot == installed ? colour_blue.withAlpha (0.9f) : colour_text_dim.withAlpha (0.35f));
        // Finding the fill shows that the region really lies on the field; only then do dark
        // pixels in it count as letters.
        EXPECT_GT (count (status, nearTo (fill)), 20);
        EXPECT_GT (count (status, [fill] (juce::Colour p) { return p.getBrightness() < fill.getBrightness() * 0.5f; }), 20)
            << "no dark letters on the field";
    }

    // The version line under the title is drawn at half opacity: nowhere as bright as full.
    const auto subtitle = juce::Rectangle<int> (juce::roundToInt (4.0f * u), juce::roundToInt (17.5f * u),
                                                juce::roundToInt (45.0f * u), juce::roundToInt (2.5f * u));
    // Needed beside the next check, since a region with no text at all would also hold no pixel of
    // full brightness.
    EXPECT_GT (count (subtitle, nearTo (over (colour_text_dim.withAlpha (0.5f)))), 20);
    EXPECT_EQ (count (subtitle, nearTo (colour_text_dim)), 0);
}

TEST_F (MainComponentTest, PaintingShowsStateHoverPressAndSelection)
{
    // By the grid's cells: the first format not installed, the second installed and so selected,
    // the third not installed; a cell with no format shows the background.
    const auto first = shippedSlots[0], second = nthShipped (1), third = nthShipped (2);
    // A negative slot means that fewer formats ship than the grid has cells; the cases for that
    // cell then expect background.
    if (second >= 0)
        installBeforeStart (second);
    auto& s = start();

    const auto dim = colour_text_dim;
    // setUp brings about the state just before the snapshot, at is a point of the component, and
    // expected is the colour after blending.
    struct Case { const char* what; std::function<void()> setUp; juce::Point<int> at; juce::Colour expected; };
    // The points fit the 600-pixel layout tested above. The first field spans 24 to 293 across and
    // 180 to 239 down, so (284, 183) lies on its fill and (150, 180) on its top edge, where the
    // outline runs. A change to the layout needs new points here.
    std::vector<Case> cases {
        { "top bar",                       [] {}, { 300, 3 },   colour_blue },
        { "background",                    [] {}, { 300, 380 }, colour_background },
        { "corner dot",                    [] {}, { 591, 591 }, over (dim.withAlpha (0.5f)) },
        { "corner dot above",              [] {}, { 591, 579 }, over (dim.withAlpha (0.5f)) },
        { "corner dot left",               [] {}, { 579, 591 }, over (dim.withAlpha (0.5f)) },
        { "no dot at the fourth corner",   [] {}, { 579, 579 }, colour_background },
        { "FORMATS rule",                  [] {}, { 300, 165 }, over (dim) },
        { "first not installed",           [] {}, { 284, 183 }, over (dim.withAlpha (0.35f)) },
        { "first not installed, hovered",  [&] { on (s).formatButton (first)->setState (juce::Button::buttonOver); }, { 284, 183 }, over (dim.withAlpha (0.5f)) },
        { "first pressed: fill unchanged", [&] { on (s).formatButton (first)->setState (juce::Button::buttonDown); }, { 284, 183 }, over (dim.withAlpha (0.5f)) },
        { "first unselected: no outline",  [] {}, { 150, 180 }, over (dim.withAlpha (0.35f)) },
        { "first selected: yellow outline", [&] { on (s).model().select (first, true); }, { 150, 180 }, colour_yellow },
        { "third cell",                    [] {}, { 284, 255 }, third >= 0 ? over (dim.withAlpha (0.35f)) : colour_background },
        { "EULA",                          [] {}, { 27, 470 },  over (dim.withAlpha (0.5f)) },
        { "EULA hovered",                  [&] { on (s).extraButton (0)->setState (juce::Button::buttonOver); }, { 27, 470 }, over (dim.withAlpha (0.75f)) },
        { "EULA pressed",                  [&] { on (s).extraButton (0)->setState (juce::Button::buttonDown); }, { 27, 470 }, colour_green },
        { "INSTALL",                       [] {}, { 519, 470 }, over (dim.withAlpha (0.5f)) },
        { "INSTALL hovered",               [&] { on (s).installButton()->setState (juce::Button::buttonOver); }, { 519, 470 }, over (dim.withAlpha (0.75f)) },
        { "INSTALL pressed",               [&] { on (s).installButton()->setState (juce::Button::buttonDown); }, { 519, 470 }, colour_green },
        { "SELECT ALL",                    [] {}, { 483, 147 }, over (dim.withAlpha (0.1f)) },
        { "SELECT ALL hovered: unchanged", [&] { on (s).selectAllButton()->setState (juce::Button::buttonOver); }, { 483, 147 }, over (dim.withAlpha (0.1f)) },
        { "SELECT ALL pressed",            [&] { on (s).selectAllButton()->setState (juce::Button::buttonDown); }, { 483, 147 }, colour_green },
    };
    if (second >= 0)
    {
        // An installed field is blue at 0.9 and goes to full blue when hovered, where one not
        // installed goes from 0.35 to 0.5 of the dim colour.
        cases.push_back ({ "second installed",                [] {}, { 566, 183 }, over (colour_blue.withAlpha (0.9f)) });
        cases.push_back ({ "second installed, hovered",       [&] { on (s).formatButton (second)->setState (juce::Button::buttonOver); }, { 566, 183 }, colour_blue });
        // No set-up is needed, as start-up has already selected the installed format.
        cases.push_back ({ "second selected: yellow outline", [] {}, { 440, 180 }, colour_yellow });
    }
    else
    {
        cases.push_back ({ "no second cell",                  [] {}, { 566, 183 }, colour_background });
    }
    // The selection start-up makes, put back after each case.
    const auto startedWith = second >= 0 ? just (second) : InstallEngine::Selection {};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.setUp();
        EXPECT_TRUE (near (snapshot().getPixelAt (c.at.x, c.at.y), c.expected));

        // Each case has to begin from the same state. Without this the press on the first field
        // would last into the no-outline case, which expects a fill at 0.35 and would find 0.5.
        for (auto* b : s.keyboardOrder())
            b->setState (juce::Button::buttonNormal);
        on (s).model().setSelection (startedWith);
    }
}

TEST_F (MainComponentTest, PressedSelectAllDrawsItsTextDark)
{
    auto& s = start();
    const auto textPixels = [&] (juce::Colour colour)
    {
        const auto image = snapshot();
        int count = 0;
        // At 600 pixels SELECT ALL covers 480 to 575 across and 135 to 158 down; the scan stays
        // one pixel inside it on every side.
        for (int y = 136; y < 158; ++y)
            for (int x = 481; x < 575; ++x)
                count += near (image.getPixelAt (x, y), colour) ? 1 : 0;
        return count;
    };

    // Checked before the press, so that the zero at the end means the text changed colour and not
    // that the scan misses it.
    EXPECT_GT (textPixels (colour_text_dim), 20);
    on (s).selectAllButton()->setState (juce::Button::buttonDown);
    EXPECT_GT (textPixels (colour_surface), 10);
    EXPECT_EQ (textPixels (colour_text_dim), 0);
}

TEST (ScreenModel, UninstallModeSaysWhetherItChanged)
{
    // The screen redraws and tells screen readers only when it did.
    ScreenModel model;
    // The pairs are one sequence on one model: off while already off, on, on again, off. Only the
    // second and fourth are changes. Inside the loop the name on is the pair's flag and hides the
    // helper function.
    for (const auto& [on, changed] : { std::pair { false, false }, std::pair { true, true }, std::pair { true, false },
                                       std::pair { false, true } })
    {
        EXPECT_EQ (model.setUninstallMode (on), changed) << on;
        EXPECT_EQ (model.uninstallMode(), on);
        EXPECT_EQ (model.action(), on ? PassAction::uninstall : PassAction::install);
    }
    // Kept, it stays on.
    model.keepUninstallMode();
    // The loop left the mode off, so keeping it has also turned it on. Asking for off then changes
    // nothing, and the return value says so.
    EXPECT_FALSE (model.setUninstallMode (false));
    EXPECT_EQ (model.action(), PassAction::uninstall);
}

TEST_F (MainComponentTest, ShiftTurnsOnUninstallModeOtherModifiersDoNot)
{
    auto& s = start();
    // A strip from 500 to 521 down, at the foot of the INSTALL button, whose last row at 600
    // pixels is 500.
    const auto caption = [&] { return snapshot().getClippedImage ({ 500, 500, 92, 22 }); };
    const auto installCaption = caption();

    struct Case { int flags; bool uninstall; };
    // The order matters: ctrl alone follows two cases with shift, so it also shows the mode going
    // off again.
    const Case cases[] = {
        { juce::ModifierKeys::shiftModifier, true },
        { juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier, true },
        { juce::ModifierKeys::ctrlModifier, false },
        { juce::ModifierKeys::altModifier, false },
        { 0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.flags);
        s.modifierKeysChanged (juce::ModifierKeys (c.flags));
        EXPECT_EQ (on (s).model().uninstallMode(), c.uninstall);
        // JUCE keeps the keyboard modifiers in the low four bits, with shift 1, ctrl 2 and alt 4,
        // so shift with ctrl gives 3. Mouse buttons sit above them.
        EXPECT_EQ (s.modifierBits(), c.flags & 0xf);

        // The caption reads UNINSTALL exactly while shift is held.
        const auto now = caption();
        bool same = true;
        for (int y = 0; y < now.getHeight(); ++y)
            for (int x = 0; x < now.getWidth(); ++x)
                same = same && now.getPixelAt (x, y) == installCaption.getPixelAt (x, y);
        // Checked both ways: the caption differs while shift is held and returns to the very same
        // pixels without it.
        EXPECT_EQ (same, ! c.uninstall);
    }
}

TEST_F (MainComponentTest, AWindowOpenedToUninstallStaysSoAndRemovesWhatIsInstalled)
{
    // As the installed apps' entry opens it: the installed formats selected, INSTALL reading
    // UNINSTALL whatever Shift does, and one press removing them.
    const auto installed = shippedSlots.back();
    installBeforeStart (installed);
    auto& s = start();
    s.setSize (781, 781);
    s.startUninstalling();
    EXPECT_EQ (on (s).model().selection(), just (installed));
    // Shift pressed, then released. In a window opened normally the release would end uninstall
    // mode.
    for (const int flags : { (int) juce::ModifierKeys::shiftModifier, 0 })
    {
        s.modifierKeysChanged (juce::ModifierKeys (flags));
        EXPECT_TRUE (on (s).model().uninstallMode()) << flags;
    }
    // The same call serves installing and removing; the model's mode decides which.
    s.installSelected();
    // Stops here if the pass does not finish, since the checks below read its results.
    ASSERT_TRUE (finishPass (s));
    EXPECT_FALSE (s.session.installedCopy (installed).installed);
    EXPECT_TRUE (on (s).model().uninstallMode());
    ASSERT_NE (on (s).resultPanel(), nullptr);
    EXPECT_TRUE (on (s).resultPanel()->succeeded());
}

TEST_F (MainComponentTest, ShutdownRemovesAStrayScriptButNotAFolder)
{
    const auto script = SystemFolders::temporary().getChildFile ("script.sh");
   #if JUCE_LINUX
    EXPECT_TRUE (script.isAChildOf (SystemFolders::driveC())) << "not the prefix's own temporary folder";
   #endif
    script.getParentDirectory().createDirectory();

    ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\n"));
    Shutdown::tidyTemporaryFolder();
    EXPECT_FALSE (script.exists());

    // A folder of the same name is not the stray script and may hold anything, so it has to
    // survive.
    script.createDirectory();
    Shutdown::tidyTemporaryFolder();
    EXPECT_TRUE (script.isDirectory());
    // Removed by hand, because the same path has to take a file again below.
    script.deleteRecursively();

    // Closing the screen alone leaves the folder to the application's end.
    start();
    // Written after start(), so the closing of the screen is the only step left that could remove
    // it.
    ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\n"));
    screen.reset();
    EXPECT_TRUE (script.exists());
    script.deleteFile();
}
