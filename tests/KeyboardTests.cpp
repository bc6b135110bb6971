#include "InstalledState.h"
#include "InstallerInfo.h"
#include "MainComponent.h"
#include "Palette.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** The main screen in a window of its own on the test display, driven through the window's own
    key handling, as the system's key events are.
*/
class KeyboardTest : public testing::Test
{
protected:
    KeyboardTest()
    {
        screen->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        screen->setVisible (true);
        screen->grabKeyboardFocus();
    }

    ~KeyboardTest() override  { screen->removeFromDesktop(); }

    void press (int key, juce::ModifierKeys modifiers = {})  { screen->getPeer()->handleKeyPress (juce::KeyPress (key, modifiers, 0)); }
    void tab (int times = 1)  { for (int i = 0; i < times; ++i) press (juce::KeyPress::tabKey); }

    void click (juce::Button& button)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto at = button.getBounds().getCentre().toFloat();
        screen->mouseDown (juce::MouseEvent (source, at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &button, &button,
                                             juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false));
        screen->buttonClicked (&button);
    }

    juce::String focusedName() const
    {
        const auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused == nullptr ? "nothing" : focused->getName();
    }

    bool installed (int slot) const  { return isFormatInstalled (slot, screen->installFolders, screen->productName); }

    ScreenSurroundings surroundings;
    std::unique_ptr<MainComponent> screen = std::make_unique<MainComponent>();
};

const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
} // namespace

TEST_F (KeyboardTest, TabWalksTheButtonsInReadingOrderAndWraps)
{
    const juce::StringArray order { "SELECT_ALL", "VST3", "CLAP", "AAX", "EULA", "MANUAL", "WEBSITE", "SUPPORT", "INSTALL" };
    EXPECT_FALSE (screen->showFocusRing);
    for (int i = 0; i < 10; ++i)
    {
        tab();
        EXPECT_EQ (focusedName(), order[i % 9]) << "Tab " << i + 1;
    }
    EXPECT_TRUE (screen->showFocusRing);
    ASSERT_EQ (focusedName(), "SELECT_ALL");
    press (juce::KeyPress::tabKey, shift);
    EXPECT_EQ (focusedName(), "INSTALL");

    // The hover help follows the focus.
    press (juce::KeyPress::tabKey, shift);
    ASSERT_EQ (focusedName(), "SUPPORT");
    EXPECT_EQ (screen->helpLabel->getText(), "Email and Discord support");
}

TEST_F (KeyboardTest, KeysOnTheScreenPanelsAndAfterAClick)
{
    const auto vst3 = [this] { return screen->formatSelected[0]; };

    // Space and Return run the focused button's command; Escape does nothing on the screen.
    tab (2);
    press (juce::KeyPress::spaceKey);
    EXPECT_TRUE (vst3());
    press (juce::KeyPress::returnKey);
    EXPECT_FALSE (vst3());
    press (juce::KeyPress::escapeKey);
    EXPECT_EQ (focusedName(), "VST3");

    // Return on INSTALL installs the selection; Shift+Return uninstalls it.
    press (juce::KeyPress::spaceKey);
    press (juce::KeyPress::tabKey, shift);
    press (juce::KeyPress::tabKey, shift);
    ASSERT_EQ (focusedName(), "INSTALL");
    press (juce::KeyPress::returnKey);
    EXPECT_TRUE (installed (0));
    EXPECT_FALSE (installed (1));
    screen->formatSelected[0] = true;
    press (juce::KeyPress::returnKey, shift);
    EXPECT_FALSE (installed (0));

    // A panel keeps every key: nothing behind it runs, whatever is pressed.
    for (const auto* panelName : { "EULA", "SUPPORT" })
    {
        SCOPED_TRACE (panelName);
        screen->formatSelected = { true, false, false };
        click (*screen->extraButtons[(size_t) extraNames.indexOf (panelName)]);
        juce::Component* panel = juce::String (panelName) == "EULA" ? (juce::Component*) screen->eulaPanel.get()
                                                                    : (juce::Component*) screen->supportPanel.get();
        EXPECT_TRUE (panel->hasKeyboardFocus (true));
        for (int i = 0; i < 6; ++i)
        {
            tab();
            EXPECT_TRUE (panel->hasKeyboardFocus (true)) << "Tab left the panel";
        }
        press (juce::KeyPress::spaceKey);
        press (juce::KeyPress::returnKey, shift);
        press (juce::KeyPress::returnKey);
        EXPECT_FALSE (installed (0));
        EXPECT_EQ (screen->formatSelected, (std::array<bool, 3> { true, false, false }));
        EXPECT_EQ (panel->getParentComponent(), screen.get());

        // Not even with the focus somehow left on a button beneath.
        screen->formatButtons[1]->grabKeyboardFocus();
        press (juce::KeyPress::returnKey);
        EXPECT_EQ (screen->formatSelected, (std::array<bool, 3> { true, false, false }));
        panel->grabKeyboardFocus();

        press (juce::KeyPress::escapeKey);
        EXPECT_EQ (panel->getParentComponent(), nullptr) << "Escape closes the panel";
        EXPECT_TRUE (screen->hasKeyboardFocus (false));
    }

    // A click hides the ring and leaves no button with an invisible focus for Return to find.
    tab (2);
    ASSERT_EQ (focusedName(), "VST3");
    click (*screen->formatButtons[1]);
    EXPECT_FALSE (screen->showFocusRing);
    EXPECT_EQ (focusedName(), "");      // the screen itself
    const auto selection = screen->formatSelected;
    press (juce::KeyPress::returnKey);
    press (juce::KeyPress::spaceKey);
    EXPECT_EQ (screen->formatSelected, selection);
}

TEST_F (KeyboardTest, TheFocusRingShowsOnlyForTheKeyboard)
{
    const auto looksSame = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    const auto snapshot = [this] { return screen->createComponentSnapshot (screen->getLocalBounds(), true, 1.0f); };

    const auto mouseOnly = snapshot();
    tab (2);
    const auto ringed = snapshot();
    EXPECT_FALSE (looksSame (mouseOnly, ringed));
    const auto ring = ringed.getPixelAt (screen->formatButtons[0]->getX() + 40, screen->formatButtons[0]->getY() - 5);
    EXPECT_GT (ring.getBrightness(), 0.8f) << "a light ring above VST3";
    EXPECT_NE (ring, colour_yellow);

    // Two clicks put the selection back; the help text is set back as a mouse leaving would.
    click (*screen->formatButtons[0]);
    click (*screen->formatButtons[0]);
    screen->helpLabel->setText (InstallerInfo::version, juce::dontSendNotification);
    EXPECT_TRUE (looksSame (mouseOnly, snapshot()));
}
