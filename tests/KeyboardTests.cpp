/*
 * Drives the installer's screen by keys and simulated clicks, and checks where the focus goes,
 * when the focus ring shows and which commands run. The fixture puts the screen in a desktop
 * window, since keys are sent through that window's peer. After each key or click it waits until
 * no pass is running and gives the focus back if the window lost it meanwhile, so a test can read
 * the focus and the installed files straight away. The tests then cover the main screen, the
 * licence and support pages and the failure panel, where closing by key and closing by click must
 * leave different focus and ring states.
 */
#include "InstalledState.h"
#include "InstallerInfo.h"
#include "KeyModifiers.h"
#include "MainComponent.h"
#include "Palette.h"
#include "ScreenDriver.h"
#include "ScreenUnderTest.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#if JUCE_WINDOWS
 #include <windows.h>
#endif

namespace
{
/** The main screen in a window of its own on the test display, driven through the window's own
    key handling, as the system's key events are.
*/
class KeyboardTest : public testing::Test, protected ScreenUnderTest
{
protected:
    // The order matters: addToDesktop creates the peer that press() uses, and JUCE gives the focus
    // only to a component that is showing.
    KeyboardTest()
    {
        screen->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        screen->setVisible (true);
        screen->grabKeyboardFocus();
    }

    /** Lets a pass that a key or a click started end. The test display has no window manager,
        and the window loses the focus there once messages run, or it falls back to the screen;
        it goes back where it was, or where the end of the pass put it.
    */
    void finishPass()
    {
        // What had the focus may go meanwhile: a result panel that a key dismissed, say.
        juce::Component::SafePointer<juce::Component> focused (juce::Component::getCurrentlyFocusedComponent());
        // The pointer is updated while waiting, so it ends on the last component seen with the
        // focus, other than the screen itself.
        ASSERT_TRUE (runMessagesUntil ([this, &focused]
        {
            if (screen->passRunning())
                return false;
            // The screen is left out because the window falls back to it when it loses the focus;
            // recording it would overwrite the control that has to get the focus back.
            if (auto* now = juce::Component::getCurrentlyFocusedComponent(); now != nullptr && now != screen.get())
                focused = now;
            return true;
        }));
        // The safe pointer turns null if the component was deleted, and a component that was
        // hidden or detached is not showing; in both cases the focus stays where it is.
        if (focused != nullptr && focused->isShowing() && juce::Component::getCurrentlyFocusedComponent() != focused.getComponent())
            focused->grabKeyboardFocus();
    }

    // Runs before the ScreenUnderTest base is destroyed, so the screen still exists when its
    // window is taken away.
    ~KeyboardTest() override  { screen->removeFromDesktop(); }

    // Sends the key through the peer, so JUCE offers it to whatever has the focus, and then waits
    // for a pass it may have started. On return a started install or uninstall has ended.
    void press (int key, juce::ModifierKeys modifiers = {})
    {
        screen->getPeer()->handleKeyPress (juce::KeyPress (key, modifiers, 0));
        finishPass();
    }
    void tab (int times = 1)  { for (int i = 0; i < times; ++i) press (juce::KeyPress::tabKey); }

    // Calls the screen's own handlers in the order of a real click, first the mouse press and then
    // the button's command, without sending an event through the window.
    void click (juce::Button& button)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        // The centre is in the coordinates of the button's parent.
        const auto at = button.getBounds().getCentre().toFloat();
        screen->mouseDown (juce::MouseEvent (source, at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &button, &button,
                                             juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false));
        screen->buttonClicked (&button);
        finishPass();
    }

    // Tells "nothing" (no component has the focus) from an empty name, which is what the screen
    // itself gives.
    juce::String focusedName() const
    {
        const auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused == nullptr ? "nothing" : focused->getName();
    }
};

const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);

/** The format first in the grid, which the second Tab reaches, and the one last in it. */
const int first = shippedSlots[0], last = shippedSlots.back();
} // namespace

TEST_F (KeyboardTest, TabWalksTheButtonsInReadingOrderAndWraps)
{
    // The expected Tab order. If three formats ship it has 1 + 3 + 5 = 9 entries.
    juce::StringArray order { "SELECT_ALL" };
    order.addArray (shippedFormats());
    order.addArray ({ "EULA", "MANUAL", "WEBSITE", "SUPPORT", "INSTALL" });
    EXPECT_FALSE (screen->focusRingShown());
    // Runs one step past the end to see the wrap: with nine entries the tenth Tab has i = 9, and 9
    // % 9 = 0 expects SELECT_ALL again.
    for (int i = 0; i <= order.size(); ++i)
    {
        tab();
        EXPECT_EQ (focusedName(), order[i % order.size()]) << "Tab " << i + 1;
    }
    EXPECT_TRUE (screen->focusRingShown());
    ASSERT_EQ (focusedName(), "SELECT_ALL");
    // The focus is on the first entry here, so one step back has to wrap to the last.
    press (juce::KeyPress::tabKey, shift);
    EXPECT_EQ (focusedName(), "INSTALL");

    // The hover help follows the focus.
    press (juce::KeyPress::tabKey, shift);
    ASSERT_EQ (focusedName(), "SUPPORT");
    EXPECT_EQ (on (*screen).helpLabel()->getText(), "Email and Discord support");
}

TEST_F (KeyboardTest, KeysOnTheScreenPanelsAndAfterAClick)
{
    // Asks about the first shipped format, whichever that is, and reads the model afresh at each
    // call.
    const auto vst3 = [this] { return on (*screen).model().isSelected (first); };

    // Space and Return run the focused button's command; Escape does nothing on the screen.
    tab (2);
    press (juce::KeyPress::spaceKey);
    EXPECT_TRUE (vst3());
    press (juce::KeyPress::returnKey);
    EXPECT_FALSE (vst3());
    press (juce::KeyPress::escapeKey);
    EXPECT_EQ (focusedName(), formatNames[first]);

    // Return on INSTALL installs the selection; Shift+Return uninstalls it.
    press (juce::KeyPress::spaceKey);
    // Return has turned the format off, so the Space above selects it again. From the first format
    // one step back is SELECT_ALL and the second wraps to INSTALL.
    press (juce::KeyPress::tabKey, shift);
    press (juce::KeyPress::tabKey, shift);
    ASSERT_EQ (focusedName(), "INSTALL");
    press (juce::KeyPress::returnKey);
    EXPECT_TRUE (installed (first));
    // With a single shipped format, first and last are the same slot and the second half would
    // contradict the line above.
    EXPECT_TRUE (first == last || ! installed (last));
    // Sets the selection outright instead of toggling it, so the uninstall has its target whatever
    // the install left selected.
    on (*screen).model().select (first, true);
    press (juce::KeyPress::returnKey, shift);
    EXPECT_FALSE (installed (first));

    // A panel keeps every key: nothing behind it runs, whatever is pressed.
    for (const auto* panelName : { "EULA", "SUPPORT" })
    {
        SCOPED_TRACE (panelName);
        // The first format is selected but not installed, so a Return that reached INSTALL behind
        // the panel would show as an installed file.
        on (*screen).model().setSelection (just (first));
        click (*on (*screen).extraButton ((size_t) extraNames.indexOf (panelName)));
        // The two panels have different types, and the conditional needs one common pointer type.
        juce::Component* panel = juce::String (panelName) == "EULA" ? (juce::Component*) on (*screen).eulaPanel()
                                                                    : (juce::Component*) on (*screen).supportPanel();
        // Passing true also counts a focus held by one of the panel's children.
        EXPECT_TRUE (panel->hasKeyboardFocus (true));
        for (int i = 0; i < 6; ++i)
        {
            tab();
            EXPECT_TRUE (panel->hasKeyboardFocus (true)) << "Tab left the panel";
        }
        panel->grabKeyboardFocus();     // on no control of its own: Return and Space press nothing
        press (juce::KeyPress::spaceKey);
        // Shift+Return comes before Return: the other way round, a leaked uninstall could undo a
        // leaked install and hide both from the check below.
        press (juce::KeyPress::returnKey, shift);
        press (juce::KeyPress::returnKey);
        EXPECT_FALSE (installed (first));
        EXPECT_EQ (on (*screen).model().selection(), just (first));
        EXPECT_EQ (panel->getParentComponent(), screen.get());

        // Not even with the focus somehow left on a button beneath.
        on (*screen).formatButton (last)->grabKeyboardFocus();
        // Had this reached the button, it would have toggled the last format and the selection
        // would no longer be just the first.
        press (juce::KeyPress::returnKey);
        EXPECT_EQ (on (*screen).model().selection(), just (first));
        panel->grabKeyboardFocus();

        press (juce::KeyPress::escapeKey);
        EXPECT_EQ (panel->getParentComponent(), nullptr) << "Escape closes the panel";
        EXPECT_EQ (focusedName(), panelName) << "the keyboard goes back to the page's button";
    }

    // A click hides the ring and leaves no button with an invisible focus for Return to find.
    screen->grabKeyboardFocus();
    tab (2);
    ASSERT_EQ (focusedName(), formatNames[first]);
    // The focus is on the first format and the click goes to another button, so a focus left on
    // either would be noticed.
    click (*on (*screen).formatButton (last));
    EXPECT_FALSE (screen->focusRingShown());
    EXPECT_EQ (focusedName(), "");      // the screen itself
    // Taken after the click, which changes the selection itself; only the two keys that follow
    // must change nothing.
    const auto selection = on (*screen).model().selection();
    press (juce::KeyPress::returnKey);
    press (juce::KeyPress::spaceKey);
    EXPECT_EQ (on (*screen).model().selection(), selection);
}

TEST_F (KeyboardTest, TheFocusRingShowsOnlyForTheKeyboard)
{
    // Walks the size of the first image, so both must be equally large; here both are snapshots of
    // the same screen at scale 1.
    const auto looksSame = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    const auto snapshot = [this] { return screen->createComponentSnapshot (screen->getLocalBounds(), true, 1.0f); };

    // Taken before any key is pressed, as the picture without a ring.
    const auto mouseOnly = snapshot();
    tab (2);
    const auto ringed = snapshot();
    EXPECT_FALSE (looksSame (mouseOnly, ringed));
    // At scale 1 the button's coordinates serve as pixel positions. The point lies 5 pixels above
    // its top edge, outside the button, where the ring should be.
    const auto ring = ringed.getPixelAt (on (*screen).formatButton (first)->getX() + 40, on (*screen).formatButton (first)->getY() - 5);
    EXPECT_GT (ring.getBrightness(), 0.8f) << "a light ring above the first format";
    EXPECT_NE (ring, colour_yellow);

    // Two clicks put the selection back; the help text is set back as a mouse leaving would.
    click (*on (*screen).formatButton (first));
    click (*on (*screen).formatButton (first));
    on (*screen).helpLabel()->setText (InstallerInfo::version(), juce::dontSendNotification);
    EXPECT_TRUE (looksSame (mouseOnly, snapshot()));
}

TEST_F (KeyboardTest, PagesOpenedByKeyAreReadyForKeysAndGiveTheKeyboardBack)
{
    // The controls are given as functions because the table is built before a page is opened; each
    // call looks the panel up at that moment.
    struct Page
    {
        const char* opener;
        int tabs;
        std::function<PanelKeys&()> keys;
        std::function<juce::Component&()> first, close;
        std::function<void()> clickClose;
    };
    // The tabs are counted from the screen itself. With three formats EULA takes 5 (SELECT_ALL,
    // three formats, EULA), and SUPPORT takes 8, as MANUAL and WEBSITE come between.
    const Page pages[] = {
        { "EULA", 2 + numShippedFormats, [this]() -> PanelKeys& { return *on (*screen).eulaPanel()->keys; },
          [this]() -> juce::Component& { return *on (*screen).eulaPanel()->licenceEditor; },
          [this]() -> juce::Component& { return *on (*screen).eulaPanel()->closeButton; },
          [this] { on (*screen).eulaPanel()->buttonClicked (on (*screen).eulaPanel()->closeButton.get()); } },
        { "SUPPORT", 5 + numShippedFormats, [this]() -> PanelKeys& { return *on (*screen).supportPanel()->keys; },
          [this]() -> juce::Component& { return *on (*screen).supportPanel()->discordButton; },
          [this]() -> juce::Component& { return *on (*screen).supportPanel()->closeButton; },
          [this] { on (*screen).supportPanel()->buttonClicked (on (*screen).supportPanel()->closeButton.get()); } },
    };
    enum class Close { escape, returnOnX, spaceOnX, clickOnX };
    // byKey decides what must be left afterwards: the ring, the focus and the help text of the
    // opener, or none of them.
    struct Way { const char* what; Close close; bool byKey; };
    const Way ways[] = {
        { "Escape", Close::escape, true }, { "Return on X", Close::returnOnX, true },
        { "Space on X", Close::spaceOnX, true }, { "a click on X", Close::clickOnX, false },
    };

    for (const auto& page : pages)
        for (const auto& way : ways)
        {
            SCOPED_TRACE (juce::String (page.opener) + ", closed by " + way.what);
            // A round closed by key ends on a button further along, so the Tab count has to start
            // from the screen again.
            screen->grabKeyboardFocus();
            tab (page.tabs);
            ASSERT_EQ (focusedName(), page.opener);
            press (juce::KeyPress::returnKey);

            // The first control has the focus and the ring; Return works at once.
            EXPECT_TRUE (page.first().hasKeyboardFocus (false));
            // Compares addresses: the ring must belong to this very control, not to one like it.
            EXPECT_EQ (page.keys().ringedControl(), &page.first());

            switch (way.close)
            {
                case Close::escape:     press (juce::KeyPress::escapeKey); break;
                // Opening the page put the focus on its first control, so it is moved to the X
                // before the key is sent.
                case Close::returnOnX:  page.close().grabKeyboardFocus(); press (juce::KeyPress::returnKey); break;
                case Close::spaceOnX:   page.close().grabKeyboardFocus(); press (juce::KeyPress::spaceKey); break;
                // Calls the panel's handler directly, so no key is involved in the closing.
                case Close::clickOnX:   page.clickClose(); break;
            }
            EXPECT_FALSE (screen->panelShown());
            EXPECT_EQ (screen->focusRingShown(), way.byKey);
            // After a click the expected name is empty, which stands for the screen itself.
            EXPECT_EQ (focusedName(), way.byKey ? juce::String (page.opener) : juce::String());
            EXPECT_EQ (on (*screen).helpLabel()->getText(),
                       way.byKey ? screen->helpTextFor (*on (*screen).extraButton ((size_t) extraNames.indexOf (page.opener))) : juce::String());
            if (way.byKey)
            {
                tab();
                // These are the entries that follow each opener in the main screen's Tab order.
                EXPECT_EQ (focusedName(), juce::String (page.opener) == "EULA" ? "MANUAL" : "INSTALL") << "the next Tab goes on from the opener";
            }
        }
}

TEST_F (KeyboardTest, TheLicenceScrollsByKeyAndStaysReadOnly)
{
    // Button 0 opens the licence page, whose editor the next line reads.
    screen->buttonClicked (on (*screen).extraButton (0));
    auto& text = *on (*screen).eulaPanel()->licenceEditor;
    juce::Viewport* view = nullptr;
    // The editor scrolls through a viewport among its children, so it is searched for by type.
    for (auto* child : text.getChildren())
        if ((view = dynamic_cast<juce::Viewport*> (child)) != nullptr)
            break;
    ASSERT_NE (view, nullptr);
    text.grabKeyboardFocus();
    const auto original = text.getText();
    // The furthest scroll position is the content height less the visible height: 900 pixels of
    // text in a view of 300 would give 600.
    const auto bottom = view->getViewedComponent()->getHeight() - view->getViewHeight();
    ASSERT_GT (bottom, 0) << "the licence fits without scrolling";

    // JUCE's command modifier is Ctrl on Windows and Linux.
    const juce::ModifierKeys ctrl (juce::ModifierKeys::commandModifier);
    struct Case { const char* what; juce::KeyPress key; std::function<bool (int before, int after)> moved; };
    const auto down = [] (int before, int after) { return after > before; };
    const auto up = [] (int before, int after) { return after < before; };
    // The order of the rows matters, as each starts where the one before left the view. Up can
    // move only because Down went first, and Home returns to 0 so that Ctrl+End has the whole way
    // to go.
    const Case cases[] = {
        { "Down",        juce::KeyPress (juce::KeyPress::downKey),               down },
        { "Up",          juce::KeyPress (juce::KeyPress::upKey),                 up },
        { "Space",       juce::KeyPress (juce::KeyPress::spaceKey),              down },
        { "Shift+Space", juce::KeyPress (juce::KeyPress::spaceKey, shift, 0),    up },
        { "PageDown",    juce::KeyPress (juce::KeyPress::pageDownKey),           down },
        { "PageUp",      juce::KeyPress (juce::KeyPress::pageUpKey),             up },
        { "End",         juce::KeyPress (juce::KeyPress::endKey),                [bottom] (int, int after) { return after == bottom; } },
        { "Home",        juce::KeyPress (juce::KeyPress::homeKey),               [] (int, int after) { return after == 0; } },
        { "Ctrl+End",    juce::KeyPress (juce::KeyPress::endKey, ctrl, 0),       [bottom] (int, int after) { return after == bottom; } },
        { "Ctrl+Home",   juce::KeyPress (juce::KeyPress::homeKey, ctrl, 0),      [] (int, int after) { return after == 0; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = view->getViewPositionY();
        // Sent without press(), as no pass has to be waited for and the position is read at once.
        screen->getPeer()->handleKeyPress (c.key);
        EXPECT_TRUE (c.moved (before, view->getViewPositionY())) << before << " to " << view->getViewPositionY();
    }
    // Space and the other keys must scroll without typing into or deleting from the text.
    EXPECT_EQ (text.getText(), original);
    EXPECT_TRUE (screen->panelShown());
}

TEST_F (KeyboardTest, ThePagesShowTheRingOnlyForTheKeyboardAndOnlyAroundTheFocusedControl)
{
    struct Page { const char* opener; int tabs; std::function<juce::Component&()> panel, first; };
    const Page pages[] = {
        { "EULA", 2 + numShippedFormats, [this]() -> juce::Component& { return *on (*screen).eulaPanel(); },
          [this]() -> juce::Component& { return *on (*screen).eulaPanel()->licenceEditor; } },
        { "SUPPORT", 5 + numShippedFormats, [this]() -> juce::Component& { return *on (*screen).supportPanel(); },
          [this]() -> juce::Component& { return *on (*screen).supportPanel()->discordButton; } },
    };
    for (const auto& page : pages)
    {
        SCOPED_TRACE (page.opener);
        const auto snapshot = [&] { return page.panel().createComponentSnapshot (page.panel().getLocalBounds(), true, 1.0f); };

        // The page is opened by mouse first, to get a picture without the ring for comparison.
        click (*on (*screen).extraButton ((size_t) extraNames.indexOf (page.opener)));
        const auto byMouse = snapshot();
        press (juce::KeyPress::escapeKey);

        // Puts the focus back at the start, because Escape may have left it on the opener and the
        // Tab count begins at the screen.
        screen->grabKeyboardFocus();
        tab (page.tabs);
        press (juce::KeyPress::returnKey);
        const auto byKey = snapshot();

        // Every pixel that differs lies on a ring just outside the first control.
        const auto around = page.first().getBounds().expanded (juce::roundToInt (screen->unit() * 1.2f));
        // One pixel is taken off each side, so a ring that touches the control's outermost pixels
        // still counts as ring.
        const auto inside = page.first().getBounds().reduced (1);
        int ringPixels = 0, elsewhere = 0;
        for (int y = 0; y < byKey.getHeight(); ++y)
            for (int x = 0; x < byKey.getWidth(); ++x)
                if (byKey.getPixelAt (x, y) != byMouse.getPixelAt (x, y))
                    (around.contains (x, y) && ! inside.contains (x, y) ? ringPixels : elsewhere)++;
        // A minimum count is needed as well, since two equal pictures would pass the check for
        // stray pixels.
        EXPECT_GT (ringPixels, 100);
        EXPECT_EQ (elsewhere, 0);
        press (juce::KeyPress::escapeKey);
    }
}

#if JUCE_WINDOWS
/* A chord sent all at once is handled after it has been let go: Shift is no longer down on the
   keyboard, but the key message still carries it. Here the message's own keyboard state (what
   the system keeps with each message) says whether Shift was sent with Tab; the keyboard itself
   has nothing held. Shift+Tab must go back, on the main screen and on a page.
*/
TEST_F (KeyboardTest, ShiftSentWithAKeyMessageCountsThoughTheKeyIsLetGoBeforeItIsHandled)
{
    auto* window = (HWND) screen->getPeer()->getNativeHandle();
    // Set up before the first message is sent, so that each Tab below is handled with it in place.
    KeyModifiers::followKeyMessages (*screen->getPeer());
    const auto tabMessage = [window] (bool shiftSent)
    {
        // Starts from the thread's present key state and changes only the Shift entries.
        BYTE state[256] {};
        GetKeyboardState (state);
        // The high bit, 0x80, marks a key as down. Both the general and the left Shift entry are
        // set, as for a real left Shift.
        state[VK_SHIFT] = state[VK_LSHIFT] = shiftSent ? 0x80 : 0;
        SetKeyboardState (state);
        // SendMessageW returns only when the window has handled the message, so Shift can be
        // cleared afterwards without affecting it.
        SendMessageW (window, WM_KEYDOWN, VK_TAB, 1);
        state[VK_SHIFT] = state[VK_LSHIFT] = 0;
        SetKeyboardState (state);
    };
    // Reads the keyboard itself and not the thread's state; a Shift really held down would make
    // the test pass for the wrong reason.
    ASSERT_EQ (GetAsyncKeyState (VK_SHIFT) & 0x8000, 0) << "the test needs Shift up on the keyboard";

    struct Case { const char* where; bool shiftSent; const char* from; juce::String to; };
    // Shift+Tab wraps backwards from the first control, to INSTALL on the screen and to the X on
    // the page; Tab alone goes one forward.
    const Case cases[] = {
        { "screen", true, "SELECT_ALL", "INSTALL" }, { "screen", false, "SELECT_ALL", formatNames[first] },
        { "support page", true, "DISCORD", "X" },    { "support page", false, "DISCORD", "MAIL" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.where) + (c.shiftSent ? ", Shift sent with Tab" : ", Tab alone"));
        screen->grabKeyboardFocus();
        if (juce::String (c.where) == "screen")
            tab();
        else
        {
            tab (5 + numShippedFormats);
            // Opening the page by key puts the focus on DISCORD, its first control.
            press (juce::KeyPress::returnKey);
        }
        ASSERT_EQ (focusedName(), c.from);
        tabMessage (c.shiftSent);
        EXPECT_EQ (focusedName(), c.to);
        // The page has to be closed before the next row, whose Tabs are meant for the main screen.
        if (screen->panelShown())
            press (juce::KeyPress::escapeKey);
    }
}
#endif

TEST_F (KeyboardTest, AFailedPassStaysUntilAKeyOrAClickDismissesIt)
{
    enum class Way { escape, enter, space, click };
    struct Case { const char* what; Way way; bool byKey; };
    const Case cases[] = {
        { "Escape", Way::escape, true }, { "Return", Way::enter, true }, { "Space", Way::space, true }, { "a click", Way::click, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        on (*screen).model().setSelection ({ false, false, false });       // nothing selected: the pass fails
        on (*screen).installButton()->grabKeyboardFocus();
        press (juce::KeyPress::returnKey);
        ASSERT_TRUE (screen->failureShown());
        // Kept so that the same panel can be recognised after the keys that must not dismiss it.
        auto* panel = on (*screen).resultPanel();
        EXPECT_TRUE (panel->isVisible());
        EXPECT_FALSE (juce::Desktop::getInstance().getAnimator().isAnimating (panel)) << "a failure fades away unread";
        // Passing false asks for the panel itself, not for a child of it.
        EXPECT_TRUE (panel->hasKeyboardFocus (false));

        // Other keys neither dismiss it nor reach the screen beneath.
        for (const int key : { (int) juce::KeyPress::tabKey, (int) 'a', (int) juce::KeyPress::downKey })
            press (key);
        ASSERT_EQ (on (*screen).resultPanel(), panel);
        EXPECT_EQ (on (*screen).model().selection(), InstallEngine::Selection {});

        // Return and Space would also run INSTALL, which had the focus before the pass, so a key
        // that dismissed the panel and was then passed on would start the pass again.
        switch (c.way)
        {
            case Way::escape:  press (juce::KeyPress::escapeKey); break;
            case Way::enter:   press (juce::KeyPress::returnKey); break;
            case Way::space:   press (juce::KeyPress::spaceKey); break;
            case Way::click:
            {
                auto source = juce::Desktop::getInstance().getMainMouseSource();
                const juce::Point<float> at (10.0f, 10.0f);
                // Hands the press to the panel's own handler, at a point 10 pixels in from its
                // corner.
                panel->mouseDown (juce::MouseEvent (source, at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, panel, panel,
                                                    juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false));
                break;
            }
        }
        EXPECT_EQ (on (*screen).resultPanel(), nullptr);
        EXPECT_FALSE (screen->passRunning()) << "the key that dismissed it started another pass";
        EXPECT_EQ (screen->focusRingShown(), c.byKey);
        EXPECT_EQ (focusedName(), c.byKey ? "INSTALL" : "") << "a click leaves the focus on the screen itself";
    }
}
