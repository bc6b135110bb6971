/*
 * Turns a request into one step per format slot, and those steps into the selection of slots to
 * change. Install and uninstall steps follow from the asked slots alone; a repair's steps come
 * only from its checks, so a slot without one keeps the plan's initial value.
 */
#include "PassPlan.h"

namespace
{
PassPlan::Format repairOf (const FormatCheck& check)
{
    using State = FormatCheck::State;
    PassPlan::Format format { check.state == State::damaged ? PassPlan::Step::reinstall : PassPlan::Step::leave, check.words() };
    // Both states leave the bundle as it is but carry a failure, so a leave step alone does not
    // mean the format is whole.
    if (check.state == State::notCompared || check.state == State::notTrusted)
    {
        format.failure = check.state == State::notCompared ? FailureKind::cannotCompare : FailureKind::installFolder;
        format.reason = check.state == State::notCompared ? check.reason : "the install folder cannot be used: " + check.reason;
    }
    return format;
}
} // namespace

PassPlan::Plan PassPlan::make (PassAction action, const Selection& asked, const std::vector<FormatCheck>& checks)
{
    Plan plan {};
    for (int slot = 0; slot < numFormatSlots; ++slot)
        if (asked[(size_t) slot] && action != PassAction::repair)
            plan[(size_t) slot].step = action == PassAction::install ? Step::install : Step::uninstall;
    for (const auto& check : checks)
    {
        jassert (action == PassAction::repair && asked[(size_t) check.slot]);
        plan[(size_t) check.slot] = repairOf (check);
    }
    return plan;
}

PassPlan::Selection PassPlan::changing (const Plan& plan)
{
    // A repair of slots 0 and 2 that finds only slot 0 damaged gives { true, false, false }.
    Selection changes {};
    for (size_t slot = 0; slot < plan.size(); ++slot)
        changes[slot] = plan[slot].step == Step::install || plan[slot].step == Step::uninstall || plan[slot].step == Step::reinstall;
    return changes;
}
