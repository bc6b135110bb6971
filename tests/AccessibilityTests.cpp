#include "InstallEngine.h"
#include "MainComponent.h"
#include "ScreenUnderTest.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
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
    const juce::String version ("v" + carriedFileVersion() + " INSTALLED");
    const auto update = ". Select to update CLAP to " + ProductInfo::version();
    ASSERT_OK (installStandIn (1));
    MainComponent screen (InstallSession::begin (product));      // CLAP installed, and so selected
    screen.addToDesktop (0);   // the framework describes only what is in a window
    screen.setVisible (true);

    struct Row { const char* what; std::function<juce::Component&()> control; bool uninstallMode; Read expected; };
    const auto button = [&] (auto& b) { return [&b] () -> juce::Component& { return *b; }; };
    const Row rows[] = {
        { "SELECT ALL", button (screen.selectAllButton), false, { Role::button, "SELECT ALL", "Selects all three formats", false, false } },
        { "VST3, not installed", button (screen.formatButtons[0]), false,
          { Role::button, "VST3", "NOT INSTALLED. Select to install VST3", true, false } },
        { "CLAP, installed and selected", button (screen.formatButtons[1]), false,
          { Role::button, "CLAP", version + update, true, true } },
        { "AAX", button (screen.formatButtons[2]), false, { Role::button, "AAX", "NOT INSTALLED. Select to install AAX", true, false } },
        { "EULA", button (screen.extraButtons[0]), false, { Role::button, "EULA", "Click to read End-User License Agreement", false, false } },
        { "MANUAL", button (screen.extraButtons[1]), false,
          { Role::button, "MANUAL", "Click to open product manual in your web browser", false, false } },
        { "WEBSITE", button (screen.extraButtons[2]), false,
          { Role::button, "WEBSITE", "Click to open product page on the Quorvane website", false, false } },
        { "SUPPORT", button (screen.extraButtons[3]), false, { Role::button, "SUPPORT", "Email and Discord support", false, false } },
        { "INSTALL", button (screen.installButton), false,
          { Role::button, "INSTALL", "Click to install selected. Shift-click to uninstall selected", false, false } },
        { "INSTALL with shift held", button (screen.installButton), true,
          { Role::button, "UNINSTALL", "Click to install selected. Shift-click to uninstall selected", false, false } },
        { "CLAP with shift held", button (screen.formatButtons[1]), true,
          { Role::button, "CLAP", version + update, true, true } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        screen.modifierKeysChanged (row.uninstallMode ? juce::ModifierKeys::shiftModifier : 0);
        const auto got = read (row.control());
        EXPECT_EQ (got.role, row.expected.role);
        EXPECT_EQ (got.title, row.expected.title);
        EXPECT_EQ (got.description, row.expected.description);
        EXPECT_EQ (got.checkable, row.expected.checkable);
        EXPECT_EQ (got.checked, row.expected.checked);
    }

    // A checkable button is what UI Automation offers as a toggle. Selecting follows into the
    // checked state; the screen carries the header's words.
    screen.buttonClicked (screen.formatButtons[0].get());
    EXPECT_TRUE (read (*screen.formatButtons[0]).checked);
    EXPECT_EQ (read (screen).title, product.toUpperCase() + " DEMO");
    EXPECT_TRUE (read (screen).description.startsWith ("Version " + ProductInfo::version() + " for Windows"));
    EXPECT_EQ (read (*screen.helpLabel).role, Role::label);

    // The panels' controls, the read-only licence, and the result's words.
    screen.buttonClicked (screen.extraButtons[0].get());
    screen.buttonClicked (screen.extraButtons[3].get());
    EXPECT_EQ (read (*screen.eulaPanel->closeButton).title, "Close");
    EXPECT_TRUE (screen.eulaPanel->licenceEditor->isReadOnly());
    EXPECT_EQ (read (*screen.supportPanel->discordButton).title, "Discord");
    EXPECT_EQ (read (*screen.supportPanel->mailButton).title, "E-mail");
    EXPECT_EQ (read (*screen.supportPanel->closeButton).title, "Close");

    screen.model.setSelection ({ false, false, false });
    screen.installSelected();
    ASSERT_TRUE (finishPass (screen));
    // A failure is an alert, as the framework's own are: read whole, focusable (the keyboard tests
    // show it takes the focus), and pressed away.
    const auto failed = read (*screen.resultPanel);
    EXPECT_EQ (failed.role, Role::dialogWindow);
    EXPECT_EQ (failed.title, "Operation failed!");
    EXPECT_TRUE (failed.description.startsWith ("nothing was selected: choose the formats to ")) << failed.description;
    auto* handler = screen.resultPanel->getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_TRUE (handler->getCurrentState().isFocusable());
    EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_EQ (screen.resultPanel, nullptr);
    screen.removeFromDesktop();
}
