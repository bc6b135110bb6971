#include "InstallEngine.h"

#include "BundleArchive.h"
#include "BundleCheck.h"
#include "BundleSwap.h"
#include "FileSystem.h"
#include "FileTrust.h"
#include "InstalledState.h"
#include "Steps.h"
#include "SystemError.h"
#include "Workers.h"

#include <optional>

namespace
{
using Change = InstallEngine::Change;

StepResult noFolderSet()  { return StepResult::fail (FailureKind::installFolder, "no install folder is set"); }

StepResult folderCannotBeUsed (const juce::String& why)
{
    return StepResult::fail (FailureKind::installFolder, "the install folder cannot be used: " + why);
}

/** The outermost folder of the path that is not there yet, or nothing when the whole path is. */
juce::File firstMissingFolder (const juce::File& folder)
{
    juce::File missing;
    for (auto f = folder; ! FileSystem::pathExists (f) && f != f.getParentDirectory(); f = f.getParentDirectory())
        missing = f;
    return missing;
}

/** Takes back the folders an attempt made, from the innermost out to firstMade, as far as they
    are empty: what anyone else put in them meanwhile stays, and so do they.
*/
void removeFoldersMade (const juce::File& folder, const juce::File& firstMade)
{
    for (auto f = folder; FileSystem::removeEmptyFolder (f) && f != firstMade; f = f.getParentDirectory())
    {
    }
}

/** One slot's change within a pass, with what the pass shows of it: how far it has got, and a
    stop asked for before it began.
*/
template <typename ChangeTheSlot>
Change changeOneSlot (int slot, PassProgress* progress, bool uninstallMode, ChangeTheSlot change)
{
    if (progress != nullptr && progress->stopRequested())
        return { StepResult::fail (FailureKind::stopped, PassProgress::stoppedReason) };
    if (progress != nullptr)
        progress->setWorking (slot, true);

    const auto ended = change();

    if (progress != nullptr)
    {
        if (uninstallMode)
            progress->advance (1);
        progress->setWorking (slot, false);
    }
    return ended;
}

/** Runs work for each slot, each on a thread of its own, this one among them. Decoding takes
    most of an install, and each bundle has its own staging copy and names, so bundles are
    installed side by side: three on two cores keep both busy to the end, where two at a time
    would leave one idle while the third ran alone. Removals side by side wait on the disk
    together, where freeing a module's blocks waits for it. Two bundles may share a folder:
    making it twice at once is fine, the second finds it made.
*/
template <typename Work>
void sideBySide (const std::vector<int>& slots, Work work)
{
    std::vector<Batch> eachSlot;
    for (size_t i = 0; i < slots.size(); ++i)
        eachSlot.push_back ({ i, i + 1 });
    onWorkers (eachSlot, [&] { return [&] (Batch batch) { work (slots[batch.first]); }; }, slots.size());
}
} // namespace

InstallEngine::BundleJob::BundleJob (const juce::File& installFolder, const juce::String& bundleName, const Install& job,
                                     FileOperations& ops, bool tidyUpFirst)
    : folder (installFolder), operations (ops), swap (installFolder.getChildFile (bundleName), ops), mender (swap, ops)
{
    steps.push_back ({ "check the install folder", [this, job]
    {
        if (folder == juce::File())
            return noFolderSet();
        if (const auto tooLong = tooLongForWindows (folder); tooLong.isNotEmpty())
            return folderCannotBeUsed (tooLong);
        return job.archive.data != nullptr ? StepResult::ok() : StepResult::of (payloadArchivesStatus(), FailureKind::damagedArchive);
    } });
    // Everything below is done by path, which is safe only where no one but administrators can
    // swap what the path leads through. A failed attempt leaves no folder it made.
    steps.push_back ({ "make the install folder", [this]
    {
        firstMade = firstMissingFolder (folder);
        const auto made = operations.makeInstallFolder (folder);
        return made.wasOk() ? StepResult::ok() : folderCannotBeUsed (made.getErrorMessage());
    },
    [this] { if (firstMade != juce::File()) removeFoldersMade (folder, firstMade); } });
    steps.push_back ({ "clear away an earlier attempt", [this, tidyUpFirst]
    {
        if (tidyUpFirst)
            swap.recover();
        return swap.isClear() ? StepResult::ok()
                              : StepResult::fail (FailureKind::other, "cannot clear away an earlier attempt in " + folder.getFullPathName());
    } });
    // A copy that holds the archive's files and nothing else, that no user can change, stays as
    // it is: a rewrite would change nothing in it, and a module a host has loaded stays loaded,
    // with no restart needed to finish a swap. Only reading it costs, much less than decoding.
    // A copy of the carried version that differs in a few files has just those put right.
    using Way = CopyThere::Way;
    if (job.copyThere.way == Way::asChecked && job.copyThere.checked != nullptr && job.copyThere.checked->kind == BundleCheck::Mend::Kind::files)
        mending = *job.copyThere.checked;
    if (job.copyThere.way != Way::asChecked)
        steps.push_back ({ "look at the copy there", [this, job, bundleName]
        {
            if (! FileSystem::pathExists (swap.bundle))
                return StepResult::ok();
            if (job.copyThere.way == Way::mend)
            {
                auto mend = BundleCheck::mend (job.archive, bundleName, swap.bundle, job.progress);
                leftIntact = mend.kind == BundleCheck::Mend::Kind::whole;
                if (mend.kind == BundleCheck::Mend::Kind::files)
                    mending = std::move (mend);
            }
            else
            {
                leftIntact = BundleCheck::isWhole (job.archive, bundleName, swap.bundle, job.progress);
            }
            skipTheRest = leftIntact;
            if (leftIntact && job.progress != nullptr)
                job.progress->advance (job.archive.unpackedSize());
            return StepResult::ok();
        } });
    steps.push_back ({ "unpack the staging copy", unlessSkipped ([this, job, bundleName]
    {
        // What a mend leaves as it is counts as done.
        if (mending && job.progress != nullptr)
            job.progress->advance (job.archive.unpackedSize() - mending->bytes);
        return mending ? mender.unpack (job.archive, bundleName, *mending, job.room, job.progress)
                       : BundleArchive::unpack (job.archive, bundleName, swap.staging, operations, job.room, job.progress);
    }),
    [this] { swap.rollBack(); } });
    steps.push_back ({ "move the installed copy aside", unlessSkipped ([this] { return mending ? mender.keepWhatGoes() : swap.moveAside(); }),
                       [this] { mending ? mender.putBack() : swap.putBack(); } });
    steps.push_back ({ "put the new copy in place", unlessSkipped ([this] { return mending ? mender.putInPlace() : swap.putInPlace(); }),
                       [this] { if (mending) mender.takeBack(); } });
    // For keeps: the copy it replaced goes, now or at the next restart.
    steps.push_back ({ "discard the copy it replaced", unlessSkipped ([this]
    {
        restartNeeded = mending ? mender.discardReplaced() : swap.discardPrevious();
        return StepResult::ok();
    }) });
}

InstallEngine::BundleJob::BundleJob (const juce::File& installFolder, const juce::String& bundleName, FileOperations& ops, bool tidyUpFirst)
    : folder (installFolder), operations (ops), swap (installFolder.getChildFile (bundleName), ops), mender (swap, ops)
{
    steps.push_back ({ "check the install folder", [this]
    {
        if (folder == juce::File())
            return noFolderSet();
        // No folder, no bundle: nothing to do.
        skipTheRest = ! FileSystem::pathExists (folder);
        if (skipTheRest)
            return StepResult::ok();
        const auto trusted = FileTrust::checkFolder (folder);
        return trusted.wasOk() ? StepResult::ok() : folderCannotBeUsed (trusted.getErrorMessage());
    } });
    if (tidyUpFirst)
        steps.push_back ({ "clear away an earlier attempt", unlessSkipped ([this] { swap.recover(); return StepResult::ok(); }) });
    steps.push_back ({ "take the bundle away from its name", unlessSkipped ([this] { return swap.takeAway(); }) });
    steps.push_back ({ "remove what was taken away", unlessSkipped ([this] { restartNeeded = swap.removeTakenAway(); return StepResult::ok(); }) });
}

juce::StringArray InstallEngine::BundleJob::names() const
{
    return Steps::names (steps);
}

InstallEngine::Change InstallEngine::BundleJob::run()
{
    // The user knows the bundle's name, not its staging copy's.
    const SystemError::ShownAs shown { swap.staging, swap.bundle };
    if (const auto ran = Steps::run (steps); ran.failed())
        return { ran };
    return { StepResult::ok(), restartNeeded, leftIntact };
}

bool InstallEngine::allSucceeded (const Changes& changes)
{
    const auto selected = std::count_if (changes.begin(), changes.end(), [] (const auto& c) { return c.has_value(); });
    return selected > 0 && std::all_of (changes.begin(), changes.end(), [] (const auto& c) { return ! c.has_value() || c->result.wasOk(); });
}

InstallEngine::Change InstallEngine::installBundle (const Resource& archive, const juce::File& installFolder, const juce::String& bundleName,
                                                    FileOperations& operations, BundleArchive::Room* room, PassProgress* progress)
{
    const BundleArchive::Archive read (archive.data, (size_t) archive.size);
    return BundleJob (installFolder, bundleName, { read, room, progress }, operations, true).run();
}

InstallEngine::Change InstallEngine::uninstallBundle (const juce::File& installFolder, const juce::String& bundleName,
                                                      FileOperations& operations)
{
    return BundleJob (installFolder, bundleName, operations, true).run();
}

void InstallEngine::tidyUp (const InstallFolders& folders, const juce::String& productName, FileOperations& operations)
{
    for (const auto slot : shippedSlots)
        if (const auto bundle = bundleFile (slot, folders, productName);
            bundle != juce::File() && FileTrust::checkFolder (folders[(size_t) slot]).wasOk())
            BundleSwap (bundle, operations).recover();
}

InstallEngine::Changes InstallEngine::runPass (const Selection& selected, PassAction action,
                                               const InstallFolders& folders, const juce::String& productName,
                                               const ArchiveForSlot& archiveFor, PassProgress* progress, FileOperations& operations)
{
    // Each archive's directory is read once, for the progress total and for the unpacking.
    const ReadArchives archives (selected, action, archiveFor);
    return runPass (selected, action, folders, productName, archives.get(), {}, progress, operations);
}

InstallEngine::ReadArchives::ReadArchives (const Selection& selected, PassAction action, const ArchiveForSlot& archiveFor)
{
    for (int slot = 0; slot < numFormatSlots; ++slot)
    {
        if (! selected[(size_t) slot] || action == PassAction::uninstall)
            continue;
        const auto resource = archiveFor (slot);
        archives[(size_t) slot] = &read[(size_t) slot].emplace (resource.data, (size_t) resource.size);
    }
}

InstallEngine::Jobs InstallEngine::jobsFor (const Selection& selected, PassAction action, const InstallFolders& folders,
                                            const juce::String& productName, const Archives& archives, const CopiesThere& copiesThere,
                                            BundleArchive::Room* room, PassProgress* progress, FileOperations& operations)
{
    jassert (action != PassAction::repair);
    Jobs jobs;
    for (int slot = 0; slot < numFormatSlots; ++slot)
    {
        if (! selected[(size_t) slot])
            continue;
        const auto name = bundleName (slot, productName);
        const auto& folder = folders[(size_t) slot];
        // The pass has tidied up every bundle already.
        jobs[(size_t) slot] = action == PassAction::uninstall
                                ? std::make_unique<BundleJob> (folder, name, operations, false)
                                : std::make_unique<BundleJob> (folder, name, BundleJob::Install { *archives[(size_t) slot], room, progress,
                                                                                                  copiesThere[(size_t) slot] },
                                                               operations, false);
    }
    return jobs;
}

InstallEngine::Changes InstallEngine::runPass (const Selection& selected, PassAction action, const InstallFolders& folders,
                                               const juce::String& productName, const Archives& archives, const CopiesThere& copiesThere,
                                               PassProgress* progress, FileOperations& operations)
{
    const bool uninstallMode = action == PassAction::uninstall;
    std::vector<int> slots;
    for (int slot = 0; slot < numFormatSlots; ++slot)
    {
        if (! selected[(size_t) slot])
            continue;
        jassert (isShipped (slot) && (uninstallMode || archives[(size_t) slot] != nullptr));
        slots.push_back (slot);
        if (progress != nullptr)
            progress->addToTotal (uninstallMode ? 1 : archives[(size_t) slot]->unpackedSize());
    }

    // What every bundle's whole entries are decoded in, together.
    BundleArchive::Room room (BundleArchive::passRoom);
    const auto jobs = jobsFor (selected, action, folders, productName, archives, copiesThere, &room, progress, operations);
    Changes changes;
    const auto change = [&] (int slot)
    {
        changes[(size_t) slot] = changeOneSlot (slot, progress, uninstallMode, [&] { return jobs[(size_t) slot]->run(); });
    };
    sideBySide (slots, change);
    return changes;
}
