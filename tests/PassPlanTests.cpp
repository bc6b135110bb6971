#include "PassPlan.h"

#include <gtest/gtest.h>

namespace
{
using Step = PassPlan::Step;
using State = FormatCheck::State;

/** A repair's check of one slot, as FormatCheck would have made it from a snapshot. */
FormatCheck checkOf (int slot, State state)
{
    FormatCheck check;
    check.slot = slot;
    check.state = state;
    check.version = state == State::otherVersion ? "3.0.13.0" : "";
    check.carriedVersion = "3.0.14.0";
    check.reason = state == State::notCompared ? "the archive is damaged" : "";
    if (state == State::damaged)
        check.differences.missing.add ("a file");
    return check;
}
} // namespace

TEST (PassPlan, EachFormatAskedForGetsTheStepItsActionAndCheckCallFor)
{
    const auto slot = shippedSlots[0];
    PassPlan::Selection asked {};
    asked[(size_t) slot] = true;

    struct Case { const char* what; PassAction action; std::vector<FormatCheck> checks; Step step; FailureKind failure; const char* found; };
    const Case cases[] = {
        { "install",                         PassAction::install,   {},                                       Step::install,   FailureKind::none,  "" },
        { "uninstall",                       PassAction::uninstall, {},                                       Step::uninstall, FailureKind::none,  "" },
        { "repair, damaged",                 PassAction::repair,    { checkOf (slot, State::damaged) },       Step::reinstall, FailureKind::none,  "damaged: 1 missing (a file)" },
        { "repair, intact",                  PassAction::repair,    { checkOf (slot, State::intact) },        Step::leave,     FailureKind::none,  "intact" },
        { "repair, not installed",           PassAction::repair,    { checkOf (slot, State::notInstalled) },  Step::leave,     FailureKind::none,  "not installed" },
        { "repair, another version",         PassAction::repair,    { checkOf (slot, State::otherVersion) },  Step::leave,     FailureKind::none,
          "another version is installed: 3.0.13.0, not 3.0.14.0; nothing else was compared" },
        { "repair, archive cannot be read",  PassAction::repair,    { checkOf (slot, State::notCompared) },   Step::leave,     FailureKind::cannotCompare,
          "cannot be compared: the archive is damaged" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto plan = PassPlan::make (c.action, asked, c.checks);
        for (int other = 0; other < numFormatSlots; ++other)
            EXPECT_EQ (plan[(size_t) other].step, other == slot ? c.step : Step::none) << other;
        EXPECT_EQ (plan[(size_t) slot].failure, c.failure);
        EXPECT_EQ (plan[(size_t) slot].found, c.found);
        EXPECT_EQ (plan[(size_t) slot].reason.isEmpty(), c.failure == FailureKind::none);

        // What changes on the disk: the steps that install or remove, and nothing else.
        const auto changing = PassPlan::changing (plan);
        for (int other = 0; other < numFormatSlots; ++other)
            EXPECT_EQ (changing[(size_t) other], other == slot && c.step != Step::leave) << other;
    }
}
