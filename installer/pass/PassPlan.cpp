/*
 * Decides what happens to each format slot, working only on values handed in and leaving the disk
 * alone. An install or uninstall is decided slot by slot from the selection and the installed
 * copies; a repair is decided from its checks. The resulting plan is then read twice over: once
 * for the slots it changes, and once as the work handed to the engine. A slot that nothing decides
 * keeps Step::none.
 */
#include "PassPlan.h"

#include "ProductInfo.h"

namespace
{
/** A version as people write it: "3.0.15.0" is "3.0.15". */
juce::String shortVersion (juce::String version)
{
    while (version.endsWith (".0") && version.retainCharacters (".").length() > 2)
        version = version.dropLastCharacters (2);
    return version;
}

bool newerThanCarried (const InstalledCopy& copy)
{
    // Compares the library's version, which may come from another module than the version shown
    // for the copy (see installedCopy).
    return copy.installed && isNewerVersion (copy.libraryVersion, carriedFileVersion());
}

PassPlan::Format keptNewerCopy (const InstalledCopy& copy, const juce::String& found = {})
{
    // Step::leave together with a failure kind means the plan itself fails the format: changing
    // leaves it out, so the engine is not asked to change it.
    return { PassPlan::Step::leave, found, FailureKind::newerInstalled, PassPlan::keptNewer (copy.libraryVersion) };
}

PassPlan::Format repairOf (const FormatCheck& check, const InstalledCopy& copy, bool allowDowngrade)
{
    using State = FormatCheck::State;
    // Only a newer copy is settled here. An older one of another version goes on to the lines
    // below, where it is left as it is without a failure.
    if (check.state == State::otherVersion && newerThanCarried (copy))
        return allowDowngrade ? PassPlan::Format { PassPlan::Step::reinstall, check.words() } : keptNewerCopy (copy, check.words());
    PassPlan::Format format { check.state == State::damaged ? PassPlan::Step::reinstall : PassPlan::Step::leave, check.words() };
    format.mend = check.mend;
    // A copy that could not be compared is left alone but must not count as a success, so these
    // two states carry a failure and a reason.
    if (check.state == State::notCompared || check.state == State::notTrusted)
    {
        format.failure = check.state == State::notCompared ? FailureKind::cannotCompare : FailureKind::installFolder;
        format.reason = check.state == State::notCompared ? check.reason : "the install folder cannot be used: " + check.reason;
    }
    return format;
}
} // namespace

juce::String PassPlan::keptNewer (const juce::String& installedVersion)
{
    return shortVersion (installedVersion) + " is installed, newer than this installer's " + ProductInfo::version()
         + ": kept; --allow-downgrade replaces it";
}

PassPlan::Plan PassPlan::make (PassAction action, const Selection& asked, const Found& found)
{
    Plan plan {};
    for (int slot = 0; slot < numFormatSlots; ++slot)
    {
        // A repair skips this loop altogether, as its slots are filled from the checks below.
        if (! asked[(size_t) slot] || action == PassAction::repair)
            continue;
        const auto& copy = found.installed[(size_t) slot];
        // Uninstall is tested first, so a newer copy can still be removed; the version guards only
        // against replacing it with an older one.
        plan[(size_t) slot] = action == PassAction::uninstall                           ? Format { Step::uninstall }
                            : newerThanCarried (copy) && ! found.allowDowngrade ? keptNewerCopy (copy)
                                                                                : Format { Step::install };
        // An unreadable version is ruled out before comparing, since it cannot show that the copy
        // is the carried one.
        plan[(size_t) slot].carriedVersionThere = action == PassAction::install && copy.installed && copy.libraryVersion.isNotEmpty()
                                                  && sameVersion (copy.libraryVersion, carriedFileVersion());
    }
    for (const auto& check : found.checks)
    {
        // Checks belong to repairs alone, one for an asked slot; for any other action they would
        // overwrite the steps chosen above.
        jassert (action == PassAction::repair && asked[(size_t) check.slot]);
        plan[(size_t) check.slot] = repairOf (check, found.installed[(size_t) check.slot], found.allowDowngrade);
    }
    return plan;
}

PassPlan::Selection PassPlan::changing (const Plan& plan)
{
    Selection changes {};
    for (size_t slot = 0; slot < plan.size(); ++slot)
        changes[slot] = plan[slot].step == Step::install || plan[slot].step == Step::uninstall || plan[slot].step == Step::reinstall;
    return changes;
}

PassPlan::Work PassPlan::work (PassAction action, const Plan& plan)
{
    using Way = InstallEngine::CopyThere::Way;
    // The engine has no separate repair here: the slots a repair changes are all Step::reinstall,
    // so it is given an install of just those.
    Work work { changing (plan), {}, action == PassAction::uninstall ? PassAction::uninstall : PassAction::install };
    // The address taken is that of the caller's plan, so a temporary passed as the plan would
    // leave it dangling. The two special cases never meet, since carriedVersionThere is set only
    // for an install.
    for (size_t slot = 0; slot < plan.size(); ++slot)
        work.copiesThere[slot] = plan[slot].step == Step::reinstall ? InstallEngine::CopyThere { Way::asChecked, &plan[slot].mend }
                               : plan[slot].carriedVersionThere     ? InstallEngine::CopyThere { Way::mend }
                                                                    : InstallEngine::CopyThere {};
    return work;
}
