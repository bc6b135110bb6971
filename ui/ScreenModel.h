#pragma once

#include "FormatOutcome.h"
#include "FormatTable.h"
#include "InstalledState.h"
#include "PassRunner.h"

#include <optional>

/** What the main screen has been told and is doing, apart from how it shows it: what is
    installed, which formats are selected, whether INSTALL uninstalls them (uninstall mode, which
    follows Shift), and the pass it runs, with the look the screen keeps while it does. Only
    formats the product ships are ever selected.
*/
class ScreenModel
{
public:
    using Selection = std::array<bool, numFormatSlots>;

    /** SELECT ALL, the format buttons, the extras and INSTALL. */
    static constexpr size_t numButtons = 6 + (size_t) numShippedFormats;

    const Selection& selection() const  { return selected; }
    bool isSelected (int slot) const    { return selected[(size_t) slot]; }

    void select (int slot, bool on)
    {
        jassert (isShipped (slot) || ! on);
        selected[(size_t) slot] = on;
    }
    void setSelection (const Selection& s)
    {
        for (int slot = 0; slot < numFormatSlots; ++slot)
            select (slot, s[(size_t) slot]);
    }
    void toggle (int slot)  { select (slot, ! isSelected (slot)); }
    void selectAll()
    {
        for (const auto slot : shippedSlots)
            select (slot, true);
    }

    bool uninstallMode() const  { return uninstall; }

    /** True when the mode changed. Once kept (keepUninstallMode), it stays on whatever Shift does. */
    bool setUninstallMode (bool on)  { on = on || uninstallKept; return std::exchange (uninstall, on) != on; }

    /** Uninstall mode for good: a window opened to uninstall the product. */
    void keepUninstallMode()  { uninstallKept = uninstall = true; }

    /** What INSTALL does now. */
    PassAction action() const  { return uninstall ? PassAction::uninstall : PassAction::install; }

    /** What is installed, as the screen shows it everywhere (painted, read out, in the hover
        help): read once at the start, after each pass and when the window comes to the front,
        and never while a pass runs, so that the screen shows what it showed as the pass began.
    */
    const InstalledSnapshot& installed() const  { return copies; }
    void setInstalled (InstalledSnapshot snapshot)
    {
        jassert (! passRunning());
        copies = std::move (snapshot);
    }

    /** How the buttons looked as a pass began, by keyboard order: they go on looking so until
        the pass ends, whatever the mouse or the keys do meanwhile.
    */
    struct Look
    {
        std::array<bool, numButtons> over {}, down {};
    };

    /** Runs the pass, showing the look until it ends. */
    void startPass (std::unique_ptr<PassRunner> runner, Look look)
    {
        jassert (! passRunning());
        pass = std::move (runner);
        frozen = std::move (look);
    }

    bool passRunning() const  { return pass != nullptr; }
    PassProgress& progress()  { jassert (passRunning()); return pass->progress; }

    /** The look kept while a pass runs; null otherwise. */
    const Look* frozenLook() const  { return frozen ? &*frozen : nullptr; }

    /** The pass has ended (from its runner's own callback): the selection is cleared, and what
        was asked to happen once it stopped is handed back to be done.
    */
    std::function<void()> passEnded()
    {
        pass.reset();
        frozen.reset();
        selected.fill (false);
        return std::exchange (whenStopped, nullptr);
    }

    /** Asks a running pass to stop at its next entry; then is handed back by passEnded(). False
        when no pass runs, and then nothing waits.
    */
    bool stopPassThen (std::function<void()> then)
    {
        if (! passRunning())
            return false;
        whenStopped = std::move (then);
        pass->progress.requestStop();
        return true;
    }

private:
    InstalledSnapshot copies;
    Selection selected {};
    bool uninstall = false, uninstallKept = false;
    std::unique_ptr<PassRunner> pass;
    std::optional<Look> frozen;
    std::function<void()> whenStopped;
};
