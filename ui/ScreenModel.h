#pragma once

#include "FormatOutcome.h"
#include "FormatTable.h"
#include "InstalledState.h"
#include "PassRunner.h"

#include <algorithm>
#include <optional>
#include <vector>

/** What the main screen has been told and is doing, apart from how it shows it: what is
    installed, which formats are selected, whether INSTALL uninstalls them (uninstall mode, which
    follows Shift), and the pass it runs, with the look the screen keeps while it does. Only
    formats the product ships are ever selected. Whatever shows it listens: it is told of every
    change, and of a pass's end, which the model takes from the pass's runner itself.
*/
class ScreenModel
{
public:
    using Selection = std::array<bool, numFormatSlots>;

    /** SELECT ALL, the format buttons, the extras and INSTALL. */
    static constexpr size_t numButtons = 6 + (size_t) numShippedFormats;

    /** Told on the message thread, as the model changes. */
    struct Listener
    {
        virtual ~Listener() = default;

        /** Something the model holds changed: the selection, the mode, what is installed, or
            whether a pass runs.
        */
        virtual void screenModelChanged() = 0;

        /** A pass has ended: the model holds what it left installed, and no selection. */
        virtual void passEnded (const InstallPass::Outcome&) = 0;
    };

    void addListener (Listener* l)     { listeners.push_back (l); }
    void removeListener (Listener* l)  { listeners.erase (std::remove (listeners.begin(), listeners.end(), l), listeners.end()); }

    const Selection& selection() const  { return selected; }
    bool isSelected (int slot) const    { return selected[(size_t) slot]; }

    void select (int slot, bool on);
    void setSelection (const Selection&);
    void toggle (int slot)  { select (slot, ! isSelected (slot)); }
    void selectAll();

    bool uninstallMode() const  { return uninstall; }

    /** True when the mode changed. Once kept (keepUninstallMode), it stays on whatever Shift does. */
    bool setUninstallMode (bool on);

    /** Uninstall mode for good: a window opened to uninstall the product. */
    void keepUninstallMode();

    /** What INSTALL does now. */
    PassAction action() const  { return uninstall ? PassAction::uninstall : PassAction::install; }

    /** What is installed, as the screen shows it everywhere (painted, read out, in the hover
        help): read once at the start, after each pass and when the window comes to the front,
        and never while a pass runs, so that the screen shows what it showed as the pass began.
    */
    const InstalledSnapshot& installed() const  { return copies; }
    void setInstalled (InstalledSnapshot);

    /** How the buttons looked as a pass began, by keyboard order: they go on looking so until
        the pass ends, whatever the mouse or the keys do meanwhile.
    */
    struct Look
    {
        std::array<bool, numButtons> over {}, down {};
    };

    /** Runs the pass, showing the look until it ends; its end comes to the listeners. */
    void startPass (const InstallSession&, const InstallPass::Request&, Look);

    bool passRunning() const  { return pass != nullptr; }
    PassProgress& progress()  { jassert (passRunning()); return pass->progress; }

    /** The look kept while a pass runs; null otherwise. */
    const Look* frozenLook() const  { return frozen ? &*frozen : nullptr; }

    /** Asks a running pass to stop at its next entry; then is called once the listeners have
        heard of its end. False when no pass runs, and then nothing waits.
    */
    bool stopPassThen (std::function<void()> then);

private:
    /** The pass's end, from its runner on the message thread. */
    void endPass (const InstallPass::Outcome&);

    /** Tells each listener, from a copy of the list: a listener may come or go as it is told. */
    template <typename Tell>
    void tell (Tell told)
    {
        for (auto* l : std::vector<Listener*> (listeners))
            told (*l);
    }

    void changed()  { tell ([] (Listener& l) { l.screenModelChanged(); }); }

    InstalledSnapshot copies;
    Selection selected {};
    bool uninstall = false, uninstallKept = false;
    std::unique_ptr<PassRunner> pass;
    std::optional<Look> frozen;
    std::function<void()> whenStopped;
    std::vector<Listener*> listeners;
};
