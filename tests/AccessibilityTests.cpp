#include "InstallEngine.h"
#include "MainComponent.h"
#include "ScreenDriver.h"
#include "ScreenWords.h"
#include "ScreenUnderTest.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Serves both sides of a comparison, the table's and the handler's. Whether a control can be
// checked is kept apart from whether it is, so a plain button and an unselected format do not read
// alike.
struct Read
{
    juce::AccessibilityRole role;
    juce::String title, description;
    bool checkable, checked;
};

/** What assistive technology reads for a component, through the framework's own handler. */
Read read (juce::Component& c)
{
    auto* handler = c.getAccessibilityHandler();
    // A component without a handler reads as an ignored one without words, so the comparisons fail
    // instead of the test crashing.
    if (handler == nullptr)
        return { juce::AccessibilityRole::ignored, {}, {}, false, false };
    const auto state = handler->getCurrentState();
    return { handler->getRole(), handler->getTitle(), handler->getDescription(), state.isCheckable(), state.isChecked() };
}
} // namespace

TEST (Accessibility, EveryControlSaysWhatItIsAndWhatItDoes)
{
    using Role = juce::AccessibilityRole;
    ScreenSurroundings surroundings;
    // One format installed, and so selected: the last the build ships; the others are not.
    const auto chosen = shippedSlots.back();
    // Follows the status words in an installed format's description, hence the full stop in front.
    const auto update = ". Select to update " + formatNames[chosen] + " to " + ProductInfo::version();
    ASSERT_OK (installStandIn (chosen));
    MainComponent screen (InstallSession::begin (product));
    screen.addToDesktop (0);   // the framework describes only what is in a window
    screen.setVisible (true);
    // The expected words come from the copy found on disk, so no version is written out here.
    const auto statusOf = [&] (int slot)
    {
        const auto copy = installedCopy (slot, defaultInstallFolders(), product);
        return ScreenWords::status (copy.installed, copy.version);
    };

    struct Row { juce::String what; juce::Component* control; bool uninstallMode; Read expected; };
    // Indexed by the number of formats shipped: 2 gives "Selects both formats". The first two
    // places are blank because a build with one format names it instead.
    const juce::StringArray counts { "", "", "both", "all three", "all four" };
    std::vector<Row> rows {
        { "SELECT ALL", on (screen).selectAllButton(), false,
          { Role::button, "SELECT ALL", numShippedFormats == 1 ? "Selects " + formatNames[chosen] : "Selects " + counts[numShippedFormats] + " formats",
            false, false } },
        { "EULA", on (screen).extraButton (0), false, { Role::button, "EULA", "Click to read End-User License Agreement", false, false } },
        { "MANUAL", on (screen).extraButton (1), false,
          { Role::button, "MANUAL", "Click to open product manual in your web browser", false, false } },
        { "WEBSITE", on (screen).extraButton (2), false,
          { Role::button, "WEBSITE", "Click to open product page on the Quorvane website", false, false } },
        { "SUPPORT", on (screen).extraButton (3), false, { Role::button, "SUPPORT", "Email and Discord support", false, false } },
        { "INSTALL", on (screen).installButton(), false,
          { Role::button, "INSTALL", "Click to install selected. Shift-click to uninstall selected", false, false } },
        { "INSTALL with shift held", on (screen).installButton(), true,
          { Role::button, "UNINSTALL", "Click to install selected. Shift-click to uninstall selected", false, false } },
        { formatNames[chosen] + " with shift held", on (screen).formatButton (chosen), true,
          { Role::button, formatNames[chosen], statusOf (chosen) + update, true, true } },
    };
    for (const auto slot : shippedSlots)
    {
        const bool installed = slot == chosen;
        rows.push_back ({ formatNames[slot] + (installed ? ", installed and selected" : ", not installed"), on (screen).formatButton (slot), false,
                          { Role::button, formatNames[slot], installed ? statusOf (slot) + update : "NOT INSTALLED. Select to install " + formatNames[slot],
                            true, installed } });
    }
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Set for every row, to 0 as well, so that the shift held for one row does not carry over
        // into the next, which may expect the install words.
        screen.modifierKeysChanged (row.uninstallMode ? juce::ModifierKeys::shiftModifier : 0);
        const auto got = read (*row.control);
        EXPECT_EQ (got.role, row.expected.role);
        EXPECT_EQ (got.title, row.expected.title);
        EXPECT_EQ (got.description, row.expected.description);
        EXPECT_EQ (got.checkable, row.expected.checkable);
        EXPECT_EQ (got.checked, row.expected.checked);
    }

    // A checkable button is what UI Automation offers as a toggle. Selecting follows into the
    // checked state; the screen carries the header's words.
    auto* first = on (screen).formatButton (shippedSlots[0]);
    // Compared with its earlier state, not a fixed one: the first format is the selected one where
    // the build ships a single format, and unselected where it ships more.
    const bool wasChecked = read (*first).checked;
    screen.buttonClicked (first);
    EXPECT_NE (read (*first).checked, wasChecked);
    EXPECT_EQ (read (screen).title, product.toUpperCase() + " DEMO");
    EXPECT_TRUE (read (screen).description.startsWith ("Version " + ProductInfo::version() + " for Windows"));
    EXPECT_EQ (read (*on (screen).helpLabel()).role, Role::label);

    // The panels' controls, the read-only licence, and the result's words.
    screen.buttonClicked (on (screen).extraButton (0));
    screen.buttonClicked (on (screen).extraButton (3));
    // Read after both clicks, so opening the support panel must not have taken the licence panel
    // away.
    EXPECT_EQ (read (*on (screen).eulaPanel()->closeButton).title, "Close");
    EXPECT_TRUE (on (screen).eulaPanel()->licenceEditor->isReadOnly());
    EXPECT_EQ (read (*on (screen).supportPanel()->discordButton).title, "Discord");
    EXPECT_EQ (read (*on (screen).supportPanel()->mailButton).title, "E-mail");
    EXPECT_EQ (read (*on (screen).supportPanel()->closeButton).title, "Close");

    // An empty selection makes the pass fail without a damaged archive, which brings up the result
    // panel in its failed form.
    on (screen).model().setSelection ({ false, false, false });
    screen.installSelected();
    ASSERT_TRUE (finishPass (screen));
    // A failure is an alert, as the framework's own are: read whole, focusable (the keyboard tests
    // show it takes the focus), and pressed away.
    const auto failed = read (*on (screen).resultPanel());
    EXPECT_EQ (failed.role, Role::dialogWindow);
    EXPECT_EQ (failed.title, "Operation failed!");
    EXPECT_TRUE (failed.description.startsWith ("nothing was selected: choose the formats to ")) << failed.description;
    auto* handler = on (screen).resultPanel()->getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_TRUE (handler->getCurrentState().isFocusable());
    // Pressing through the handler has to dismiss the panel as a click would. The handler belongs
    // to that panel, so it is not used after this.
    EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_EQ (on (screen).resultPanel(), nullptr);
    screen.removeFromDesktop();
}
