#pragma once

#include "FormatCheck.h"
#include "FormatOutcome.h"
#include "InstallEngine.h"

/** What a pass is to do with each format, decided from what it asked for and what it found
    installed before anything is changed: data, so that it can be made and tested without a disk.
*/
namespace PassPlan
{
    enum class Step
    {
        none,           // not asked for
        install,        // unpack the carried bundle in its place, replacing any installed copy
        uninstall,      // remove the installed copy, if there is one
        reinstall,      // a repair: installed at the carried version, not whole, installed again
        leave           // a repair: left as it is (see found, and failure)
    };

    struct Format
    {
        Step step = Step::none;

        /** For a repair, what its check found (FormatCheck::words); empty otherwise. */
        juce::String found {};

        /** For a format the plan itself fails (a repair that cannot compare), why and how. */
        FailureKind failure = FailureKind::none;
        juce::String reason {};

        /** For an install, the copy there is of the carried version, by its library's version:
            one that is not whole has only the files that differ put right.
        */
        bool carriedVersionThere = false;

        /** For a reinstall, what mending the copy takes, as its check found. */
        BundleCheck::Mend mend {};
    };

    using Plan = std::array<Format, numFormatSlots>;
    using Selection = std::array<bool, numFormatSlots>;

    /** What decides the plan besides the formats asked for: for a repair, each asked format's
        check (FormatCheck::of); for an install or a repair, what was installed, and whether a
        newer copy may be replaced by this installer's older one.
    */
    struct Found
    {
        std::vector<FormatCheck> checks {};
        InstalledSnapshot installed {};
        bool allowDowngrade = false;
    };

    /** The plan for a pass's action over the formats asked for. An install or repair leaves a
        format whose installed library is newer than the carried one, failing it as
        newerInstalled, unless a downgrade is allowed.
    */
    Plan make (PassAction, const Selection& asked, const Found& = {});

    /** Why a newer copy was kept: "3.0.15 is installed, newer than this installer's 3.0.14:
        kept; --allow-downgrade replaces it".
    */
    juce::String keptNewer (const juce::String& installedVersion);

    /** The formats the plan changes on the disk. */
    Selection changing (const Plan&);

    /** What the plan has the engine do: which formats it changes, the engine's action for
        them, and what it does with each copy there: a repair's check found some not whole, and
        a copy of the carried version may be mended. It points into the plan, which outlives it.
    */
    struct Work
    {
        Selection changing {};
        InstallEngine::CopiesThere copiesThere {};
        PassAction action = PassAction::install;
    };

    Work work (PassAction, const Plan&);
}
