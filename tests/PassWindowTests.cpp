/*
 * Drives the progress panel and the main screen through whole passes, the way a user would meet
 * them. One test feeds a PassProgress by hand and watches the panel's words, bar value and
 * accessibility data follow it. The other clicks install on a real MainComponent while the test
 * holds the machine lock, which keeps the pass in its waiting state for as long as the checks
 * need. Waits go through runMessagesUntil, since the panel and the finished callback change on the
 * message loop, so a test that blocked without it would see nothing move.
 */
#include "InstalledState.h"
#include "MainComponent.h"
#include "PassLock.h"
#include "ScreenDriver.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
juce::ProgressBar* barOf (juce::Component& panel)
{
    for (auto* child : panel.getChildren())
        if (auto* bar = dynamic_cast<juce::ProgressBar*> (child))
            return bar;
    return nullptr;
}

// Reads the bar the way a screen reader does, through its accessibility value as text. The handler
// is dereferenced unchecked, so callers assert it first; a missing value interface gives -1, which
// no expected fraction can match.
double valueOf (juce::ProgressBar& bar)
{
    auto* value = bar.getAccessibilityHandler()->getValueInterface();
    return value != nullptr ? value->getCurrentValueAsString().getDoubleValue() : -1.0;
}
} // namespace

TEST (PassWindow, TheProgressBoxWaitsAThirdOfASecondThenNamesTheFormatsAndFollowsTheBytes)
{
    // working is a bit mask over format slots: 3 is slots 0 and 1, named VST3 and CLAP, and 4 is
    // slot 2 alone, AAX. value is done divided by total, so 150 of 200 is 0.75.
    struct Case { const char* what; InstallPass::Action action; int working; juce::uint64 done, total; const char* words; double value; };
    const Case cases[] = {
        { "nothing begun",       InstallPass::Action::install,   0, 0,   200, "Installing",                0.0  },
        { "one format",          InstallPass::Action::install,   1, 50,  200, "Installing VST3",           0.25 },
        { "two side by side",    InstallPass::Action::install,   3, 150, 200, "Installing VST3 and CLAP",  0.75 },
        { "three side by side",  InstallPass::Action::install,   7, 190, 200, "Installing VST3, CLAP and AAX", 0.95 },
        { "uninstall",           InstallPass::Action::uninstall, 4, 2,   3,   "Uninstalling AAX",          2.0 / 3.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PassProgress progress;
        progress.addToTotal (c.total);
        progress.advance (c.done);
        for (int slot = 0; slot < numFormatSlots; ++slot)
            progress.setWorking (slot, (c.working & (1 << slot)) != 0);

        // Taken before the panel exists, so the measured time includes the panel's whole quiet
        // period and cannot come out shorter than it.
        const auto started = juce::Time::getMillisecondCounter();
        ProgressPanel panel (progress, c.action);
        panel.setBounds (0, 0, 600, 600);
        // JUCE gives an accessibility handler only to a component with a native window, so the
        // handler checks below depend on this.
        panel.addToDesktop (0);
        auto* bar = barOf (panel);
        ASSERT_NE (bar, nullptr);

        ASSERT_TRUE (runMessagesUntil ([&] { return panel.boxShown(); }));
        EXPECT_GE (juce::Time::getMillisecondCounter() - started, (juce::uint32) PassProgress::quietMs) << "shown too soon";
        EXPECT_TRUE (bar->isVisible());
        EXPECT_EQ (panel.words(), c.words);

        auto* handler = bar->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::progressBar);
        EXPECT_EQ (handler->getTitle(), c.words);
        EXPECT_NEAR (valueOf (*bar), c.value, 0.001);

        // Between two formats the box keeps naming the last one; a stop says so at once.
        progress.setWorking (0, false), progress.setWorking (1, false), progress.setWorking (2, false);
        const auto before = panel.words();
        // The pause lets a due refresh come up before messages run, so unchanged words mean the
        // panel kept them, not that it had no chance to change them.
        juce::Thread::sleep (100);
        runMessagesUntil ([] { return true; });
        EXPECT_EQ (panel.words(), before);

        // The next format begun is named in its turn.
        const int nextSlot = (c.working & 4) != 0 ? 0 : 2;
        progress.setWorking (nextSlot, true);
        const auto next = InstallPass::describe (c.action, progress.read(), false);
        // Slot 0 follows a case that included slot 2, and slot 2 follows the rest, so the new
        // words differ from the old. If they were equal, the wait below would pass without the
        // panel having changed.
        ASSERT_NE (next, before);
        EXPECT_TRUE (runMessagesUntil ([&] { return panel.words() == next; }, 5000)) << panel.words() << ", not " << next;
        progress.setWorking (nextSlot, false);

        progress.requestStop();
        // The text has bytes outside ASCII, which juce::String's plain constructor does not take
        // as UTF-8.
        ASSERT_TRUE (runMessagesUntil ([&] { return panel.words() == juce::String::fromUTF8 ("Stopping\xe2\x80\xa6"); }));
    }
}

TEST (PassWindow, TheScreenAnswersDuringAPassAndAStopKeepsEveryBundleAsItWas)
{
    ScreenSurroundings surroundings;
    const auto first = shippedSlots[0], last = shippedSlots.back();
    ASSERT_OK (installStandIn (first));
    // The one bundle present before the pass; the same snapshot is taken at the end to show that
    // the stop left it alone.
    const auto firstBefore = snapshotTree (defaultInstallFolders()[(size_t) first]);

    MainComponent screen (InstallSession::begin (product));
    screen.addToDesktop (0);
    on (screen).model().setSelection (shippedSelection());

    // Another installer holds the lock: the pass waits for it, on its own thread.
    auto held = PassLock::acquire (machineLockFolders());
    ASSERT_NE (held, nullptr);
    screen.buttonClicked (on (screen).installButton());
    ASSERT_TRUE (screen.passRunning()) << "the pass ran inside the click";
    ASSERT_NE (on (screen).progressPanel(), nullptr);
    EXPECT_TRUE (on (screen).progressPanel()->isVisible());
    EXPECT_EQ (on (screen).progressPanel()->getBounds(), screen.getLocalBounds());

    // Meanwhile the screen shows what it showed at the click, whatever the mouse does.
    const auto drawn = [&screen]
    {
        // Encoding the rendering as PNG turns it into one block of bytes, so two states of the
        // screen compare with ==.
        const auto image = screen.createComponentSnapshot (screen.getLocalBounds());
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (image, png);
        return png.getMemoryBlock();
    };
    const auto atTheClick = drawn();
    on (screen).installButton()->setState (juce::Button::buttonNormal);
    on (screen).formatButton (last)->setState (juce::Button::buttonOver);
    EXPECT_TRUE (drawn() == atTheClick) << "the screen changed under a running pass";

    // Nor does it take commands.
    screen.buttonClicked (on (screen).selectAllButton());
    screen.buttonClicked (on (screen).formatButton (last));
    EXPECT_EQ (on (screen).model().selection(), shippedSelection());
    EXPECT_TRUE (screen.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));

    ASSERT_TRUE (runMessagesUntil ([&] { return on (screen).progressPanel()->boxShown(); }));
    bool stopped = false;
    screen.stopPassThen ([&] { stopped = true; });
    // The lock is still held here, so the pass cannot have ended; a callback in this interval
    // would mean the stop was reported too early.
    juce::Thread::sleep (200);
    runMessagesUntil ([] { return true; });
    EXPECT_FALSE (stopped) << "the stop did not wait for the pass";

    // Releasing the lock lets the waiting pass go on to its end, after which the callback sets
    // stopped.
    held.reset();
    ASSERT_TRUE (runMessagesUntil ([&] { return stopped; }));
    EXPECT_FALSE (screen.passRunning());
    EXPECT_EQ (on (screen).progressPanel(), nullptr);
    ASSERT_NE (on (screen).resultPanel(), nullptr);
    EXPECT_FALSE (on (screen).resultPanel()->succeeded());
    EXPECT_TRUE (on (screen).resultPanel()->reason().startsWith (shippedFormatList() + ": " + juce::String (PassProgress::stoppedReason) + "\n"))
        << on (screen).resultPanel()->reason();

    EXPECT_EQ (snapshotTree (defaultInstallFolders()[(size_t) first]), firstBefore);
    // The first slot is exempt because its bundle was there beforehand; the others must still be
    // absent.
    for (const auto slot : shippedSlots)
        EXPECT_TRUE (slot == first || ! isFormatInstalled (slot, screen.session.installFolders, product)) << formatNames[slot];
    screen.removeFromDesktop();
}
