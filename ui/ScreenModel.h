#pragma once

#include "FormatOutcome.h"
#include "FormatTable.h"
#include "PassRunner.h"

#include <optional>

/** What the main screen has been told and is doing, apart from how it shows it: which formats
    are selected, whether INSTALL uninstalls them (uninstall mode, which follows Shift), and the
    pass it runs, with the look the screen keeps while it does. Only formats the product ships
    are ever selected.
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

    /** True when the mode changed. */
    bool setUninstallMode (bool on)  { return std::exchange (uninstall, on) != on; }

    /** What INSTALL does now. */
    PassAction action() const  { return uninstall ? PassAction::uninstall : PassAction::install; }

    /** What the screen showed as a pass began, by keyboard order and slot: it goes on showing
        that until the pass ends, whatever the mouse, the keys or the disk do meanwhile.
    */
    struct Look
    {
        std::array<bool, numButtons> over {}, down {};
        std::array<bool, numFormatSlots> installed {};
        std::array<juce::String, numFormatSlots> versions;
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
    Selection selected {};
    bool uninstall = false;
    std::unique_ptr<PassRunner> pass;
    std::optional<Look> frozen;
    std::function<void()> whenStopped;
};
