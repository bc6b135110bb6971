#pragma once

#include "FormatOutcome.h"
#include "FormatTable.h"

/** What the main screen has been told, apart from how it shows it: which formats are selected,
    and whether INSTALL uninstalls them (uninstall mode, which follows Shift). Only formats the
    product ships are ever selected.
*/
class ScreenModel
{
public:
    using Selection = std::array<bool, numFormatSlots>;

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
    void clearSelection()  { selected.fill (false); }

    bool uninstallMode() const  { return uninstall; }

    /** True when the mode changed. */
    bool setUninstallMode (bool on)  { return std::exchange (uninstall, on) != on; }

    /** What INSTALL does now. */
    PassAction action() const  { return uninstall ? PassAction::uninstall : PassAction::install; }

private:
    Selection selected {};
    bool uninstall = false;
};
