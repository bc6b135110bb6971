/*
 * Checks how a requested action, a repair's findings and the versions already installed turn into
 * one step per format slot, and how those steps become engine jobs. PassPlan::make decides the
 * step, failure and wording for each slot; PassPlan::work and InstallEngine::jobsFor turn that
 * plan into named steps. The tests compare names and decisions and run none of the jobs. Their
 * inputs are hand-built checks and snapshots, so the tables can cover damaged, newer or unreadable
 * copies without installing anything. The last test does the same for the steps that follow the
 * bundles.
 */
#include "AppsEntry.h"
#include "InstallEngine.h"
#include "PassPlan.h"
#include "ProductInfo.h"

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
    // One entry is enough to fix the expected text: a count of 1 and the name in brackets give
    // "damaged: 1 missing (a file)".
    if (state == State::damaged)
        check.differences.missing.add ("a file");
    return check;
}
} // namespace

TEST (PassPlan, EachFormatAskedForGetsTheStepItsActionAndCheckCallFor)
{
    const auto slot = shippedSlots[0];
    // The braces set each slot to false, so just the one set below is asked for. The loops over
    // the other slots rely on that when they expect Step::none.
    PassPlan::Selection asked {};
    asked[(size_t) slot] = true;

    struct Case { const char* what; PassAction action; std::vector<FormatCheck> checks; Step step; FailureKind failure; const char* found; };
    // Of a repair's states only damaged leads to a reinstall. Intact, not installed and another
    // version are left without a failure, while an archive that cannot be read is left with one,
    // since nothing is known about the copy.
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
        const auto plan = PassPlan::make (c.action, asked, { c.checks });
        // Step::none means the slot was not asked for; Step::leave means it was asked for and
        // needs no change. Mixing them up would report on formats nobody chose.
        for (int other = 0; other < numFormatSlots; ++other)
            EXPECT_EQ (plan[(size_t) other].step, other == slot ? c.step : Step::none) << other;
        EXPECT_EQ (plan[(size_t) slot].failure, c.failure);
        EXPECT_EQ (plan[(size_t) slot].found, c.found);
        // A reason goes with a failure and with nothing else: an intact copy is left with an empty
        // reason, an unreadable archive with a filled one.
        EXPECT_EQ (plan[(size_t) slot].reason.isEmpty(), c.failure == FailureKind::none);

        // What changes on the disk: the steps that install or remove, and nothing else.
        const auto changing = PassPlan::changing (plan);
        // Comparing with Step::leave alone is enough because no row expects Step::none for the
        // asked slot.
        for (int other = 0; other < numFormatSlots; ++other)
            EXPECT_EQ (changing[(size_t) other], other == slot && c.step != Step::leave) << other;
    }
}

TEST (PassPlan, ANewerInstalledCopyIsKeptUnlessADowngradeIsAllowed)
{
    const auto slot = shippedSlots[0];
    PassPlan::Selection asked {};
    asked[(size_t) slot] = true;
    const auto installedAt = [slot] (const juce::String& version)
    {
        InstalledSnapshot snapshot;
        // Both version fields get the same text, so a row's result does not depend on which of
        // them the plan reads.
        snapshot[(size_t) slot] = { juce::File(), true, version, version };
        return snapshot;
    };
    auto newerCheck = checkOf (slot, State::otherVersion);
    newerCheck.version = "3.0.15.0";

    struct Case { const char* what; PassAction action; std::vector<FormatCheck> checks; juce::String installed; bool allowDowngrade; Step step; };
    const Case cases[] = {
        { "install over a newer copy",                  PassAction::install, {},             "3.0.15.0",  false, Step::leave },
        { "install over a newer copy, allowed",         PassAction::install, {},             "3.0.15.0",  true,  Step::install },
        { "install over one newer in its last part",    PassAction::install, {},             "3.0.14.1",  false, Step::leave },
        { "install over an older copy",                 PassAction::install, {},             "3.0.13.0",  false, Step::install },
        { "install over one whose version is no number", PassAction::install, {},            "3.0.x",     false, Step::install },
        { "install over one whose version is unread",   PassAction::install, {},             "",          false, Step::install },
        { "repair of a newer copy",                     PassAction::repair,  { newerCheck }, "3.0.15.0",  false, Step::leave },
        { "repair of a newer copy, allowed",            PassAction::repair,  { newerCheck }, "3.0.15.0",  true,  Step::reinstall },
        { "uninstall of a newer copy",                  PassAction::uninstall, {},           "3.0.15.0",  false, Step::uninstall },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto plan = PassPlan::make (c.action, asked, { c.checks, installedAt (c.installed), c.allowDowngrade });
        // In this table a copy is left only for being newer, so the step also tells which failure
        // and reason to expect. A row left for another cause, such as an intact repair, would not
        // fit.
        const auto kept = c.step == Step::leave;
        EXPECT_EQ (plan[(size_t) slot].step, c.step);
        EXPECT_EQ (plan[(size_t) slot].failure, kept ? FailureKind::newerInstalled : FailureKind::none);
        EXPECT_EQ (plan[(size_t) slot].reason, kept ? PassPlan::keptNewer (c.installed) : juce::String());
    }
    EXPECT_EQ (PassPlan::keptNewer ("3.0.15.0"), "3.0.15 is installed, newer than this installer's " + ProductInfo::version()
                                                 + ": kept; --allow-downgrade replaces it");
}

// The steps each plan has the engine run, as the pass builds them, read without a disk: built,
// never run, they touch nothing.
TEST (PassPlan, EachPlanBuildsTheStepsOfItsChangesAndNoneForWhatItLeaves)
{
    const auto slot = shippedSlots[0];
    PassPlan::Selection asked {};
    asked[(size_t) slot] = true;
    // The name is chosen because nothing exists there, so the check at the end of the test can
    // tell whether building the jobs created anything.
    const auto nowhere = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qv_plan", {}, false);
    InstallFolders folders;
    folders.fill (nowhere.getChildFile ("Plug-Ins"));
    // An archive of no bytes will do, since the jobs are built but never unpack it. The table
    // below holds its address, so it has to outlive them.
    const BundleArchive::Archive archive (nullptr, 0);
    InstallEngine::Archives archives {};
    archives[(size_t) slot] = &archive;

    // The order matters: the new copy is unpacked before the installed one is moved aside, and the
    // replaced copy is discarded last, once the new one is in place.
    const juce::StringArray install { "check the install folder", "make the install folder", "clear away an earlier attempt",
                                      "look at the copy there", "unpack the staging copy", "move the installed copy aside",
                                      "put the new copy in place", "discard the copy it replaced" };
    auto reinstall = install;
    // The step is removed by its exact text. If it is renamed in the list above but not here,
    // nothing is removed and the repair rows fail.
    reinstall.removeString ("look at the copy there");
    const juce::StringArray uninstall { "check the install folder", "take the bundle away from its name", "remove what was taken away" };
    InstalledSnapshot newer;
    newer[(size_t) slot] = { juce::File(), true, "3.0.15.0", "3.0.15.0" };
    auto newerCheck = checkOf (slot, State::otherVersion);
    newerCheck.version = "3.0.15.0";

    InstalledSnapshot carried, unreadable;
    // The carried version is asked of the build instead of written out, so the row that expects
    // mending stays true when the version changes.
    carried[(size_t) slot] = { juce::File(), true, carriedFileVersion(), carriedFileVersion() };
    unreadable[(size_t) slot] = { juce::File(), true, "", "" };

    using Copy = InstallEngine::CopyThere::Way;
    struct Case { const char* what; PassAction action; PassPlan::Found found; juce::StringArray steps; Copy copy; };
    const Case cases[] = {
        { "install",                         PassAction::install,   {},                                             install,   Copy::look },
        { "install over a newer copy",       PassAction::install,   { {}, newer },                                  {},        Copy::look },
        { "install over it, allowed",        PassAction::install,   { {}, newer, true },                            install,   Copy::look },
        // Only a copy known to be of this version is mended file by file.
        { "install over its own version",    PassAction::install,   { {}, carried },                                install,   Copy::mend },
        { "install over a version unread",   PassAction::install,   { {}, unreadable },                             install,   Copy::look },
        { "repair, damaged",                 PassAction::repair,    { { checkOf (slot, State::damaged) }, carried }, reinstall, Copy::asChecked },
        { "repair, intact",                  PassAction::repair,    { { checkOf (slot, State::intact) } },          {},        Copy::look },
        { "repair, cannot compare",          PassAction::repair,    { { checkOf (slot, State::notCompared) } },     {},        Copy::look },
        { "repair of a newer copy, allowed", PassAction::repair,    { { newerCheck }, newer, true },                reinstall, Copy::asChecked },
        { "uninstall",                       PassAction::uninstall, { {}, carried },                                uninstall, Copy::look },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The plan must stay alive while the work is used: for a repair, the work points at the
        // mend stored inside this plan.
        const auto plan = PassPlan::make (c.action, asked, c.found);
        const auto work = PassPlan::work (c.action, plan);
        EXPECT_EQ ((int) work.copiesThere[(size_t) slot].way, (int) c.copy);
        // A repair mends as its check found, not from a look of its own.
        EXPECT_EQ (work.copiesThere[(size_t) slot].checked, c.copy == Copy::asChecked ? &plan[(size_t) slot].mend : nullptr);
        const auto jobs = InstallEngine::jobsFor (work.changing, work.action, folders, ProductInfo::name(), archives,
                                                  work.copiesThere, nullptr, nullptr, FileOperations::system());
        for (int other = 0; other < numFormatSlots; ++other)
        {
            const auto& job = jobs[(size_t) other];
            // A slot with no job and a job with no steps both read as an empty list, which is what
            // a row that leaves its copy expects.
            EXPECT_EQ (job != nullptr ? job->names() : juce::StringArray(), other == slot ? c.steps : juce::StringArray()) << other;
        }
    }
    EXPECT_FALSE (nowhere.exists());
}

// And after the bundles, the entry's steps, by what is installed once they are done.
TEST (PassPlan, TheEntrysStepsFollowWhatIsInstalledAfterThePass)
{
    const auto session = InstallSession::beginReadOnly (ProductInfo::name());
    InstalledSnapshot one;
    // One installed format is enough to keep the entry, and the last shipped slot is used so that
    // looking at the first alone would not pass.
    one[(size_t) shippedSlots.back()].installed = true;
    // The installer is kept before the entry is written, and below, with nothing installed, the
    // entry goes before the installer. Stopping between those two steps therefore does not leave a
    // new entry without its installer.
    EXPECT_EQ (AppsEntry::stepNames (session, one),
               juce::StringArray ({ "clear away what was left beside the kept installer", "keep the installer", "write the entry" }));
    EXPECT_EQ (AppsEntry::stepNames (session, {}), juce::StringArray ({ "remove the entry", "remove the kept installer" }));
}
