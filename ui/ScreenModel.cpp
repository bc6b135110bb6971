/*
 * Holds the screen's state and tells the listeners of a change only once the new state is in
 * place. startPass creates the runner, whose end comes back through endPass, which clears the
 * pass, the look and the selection before anyone hears of it.
 */
#include "ScreenModel.h"

void ScreenModel::select (int slot, bool on)
{
    jassert (isShipped (slot) || ! on);
    selected[(size_t) slot] = on;
    changed();
}

void ScreenModel::setSelection (const Selection& s)
{
    for (int slot = 0; slot < numFormatSlots; ++slot)
    {
        jassert (isShipped (slot) || ! s[(size_t) slot]);
        selected[(size_t) slot] = s[(size_t) slot];
    }
    changed();
}

void ScreenModel::selectAll()
{
    for (const auto slot : shippedSlots)
        selected[(size_t) slot] = true;
    changed();
}

bool ScreenModel::setUninstallMode (bool on)
{
    // Once the mode is kept, false becomes true here, equals the stored mode and returns without
    // telling the listeners.
    on = on || uninstallKept;
    if (std::exchange (uninstall, on) == on)
        return false;
    changed();
    return true;
}

void ScreenModel::keepUninstallMode()
{
    uninstallKept = uninstall = true;
    changed();
}

void ScreenModel::setInstalled (InstalledSnapshot snapshot)
{
    jassert (! passRunning());
    copies = std::move (snapshot);
    changed();
}

void ScreenModel::startPass (const InstallSession& session, const InstallPass::Request& request, Look look)
{
    jassert (! passRunning());
    pass = std::make_unique<PassRunner> (session, request, [this] (const InstallPass::Outcome& outcome) { endPass (outcome); });
    frozen = std::move (look);
    changed();
}

bool ScreenModel::stopPassThen (std::function<void()> then)
{
    if (! passRunning())
        return false;
    whenStopped = std::move (then);
    pass->progress.requestStop();
    return true;
}

void ScreenModel::endPass (const InstallPass::Outcome& outcome)
{
    // The runner that calls this goes with it; what it handed over is copied first.
    const auto ended = outcome;
    pass.reset();
    frozen.reset();
    selected.fill (false);
    copies = ended.installed;     // as the pass read it at its end
    // Taken out before the listeners are told, so that a callback set by one of them for a new
    // pass is left alone. then runs last, and no member is touched after it.
    const auto then = std::exchange (whenStopped, nullptr);
    changed();
    tell ([&ended] (Listener& l) { l.passEnded (ended); });
    if (then != nullptr)
        then();
}
