#include "InstallEngine.h"

#include "BundleArchive.h"
#include "BundleCheck.h"
#include "BundleSwap.h"
#include "FileSystem.h"
#include "FileTrust.h"
#include "InstalledState.h"
#include "Steps.h"
#include "Workers.h"

#include <optional>

namespace
{
using Change = InstallEngine::Change;

Change failed (const StepResult& why)  { return { why, false, false }; }
Change noFolderSet()  { return failed (StepResult::fail (FailureKind::installFolder, "no install folder is set")); }

Change folderCannotBeUsed (const juce::String& why)
{
    return failed (StepResult::fail (FailureKind::installFolder, "the install folder cannot be used: " + why));
}

/** Whether a bundle's change begins with the recovery of what an earlier attempt left, or the
    pass has done it for every bundle already.
*/
enum class TidyUp { first, doneByThePass };

/** Whether an install looks at the copy there first, which it leaves when it is whole, or knows
    already that it is not.
*/
enum class CopyThere { unread, knownNotWhole };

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

Change install (const BundleArchive::Archive& archive, const juce::File& installFolder, const juce::String& bundleName,
                FileOperations& operations, BundleArchive::Room* room, PassProgress* progress, TidyUp tidyUp,
                CopyThere there = CopyThere::unread)
{
    if (installFolder == juce::File())
        return noFolderSet();
    if (const auto tooLong = tooLongForWindows (installFolder); tooLong.isNotEmpty())
        return folderCannotBeUsed (tooLong);
    if (archive.data == nullptr)
        return failed (StepResult::of (payloadArchivesStatus(), FailureKind::damagedArchive));

    BundleSwap swap (installFolder.getChildFile (bundleName), operations);
    // The user knows the bundle's name, not its staging copy's.
    const SystemError::ShownAs shown { swap.staging, swap.bundle };
    juce::File firstMade;
    const auto takeBackFolders = [&] { if (firstMade != juce::File()) removeFoldersMade (installFolder, firstMade); };
    bool leftIntact = false;
    const auto unlessLeft = [&leftIntact] (auto step) { return [&leftIntact, step] { return leftIntact ? StepResult::ok() : step(); }; };

    const Steps::List steps {
        // Everything below is done by path, which is safe only where no one but administrators
        // can swap what the path leads through. A failed attempt leaves no folder it made.
        { "make the install folder", [&]
          {
              firstMade = firstMissingFolder (installFolder);
              const auto folder = operations.makeInstallFolder (installFolder);
              return folder.wasOk() ? StepResult::ok() : folderCannotBeUsed (folder.getErrorMessage()).result;
          },
          takeBackFolders },
        { "clear away an earlier attempt", [&]
          {
              if (tidyUp == TidyUp::first)
                  swap.recover();
              return swap.isClear() ? StepResult::ok()
                                    : StepResult::fail (FailureKind::other, "cannot clear away an earlier attempt in " + installFolder.getFullPathName());
          } },
        // A copy that holds the archive's files and nothing else, that no user can change, stays
        // as it is: a rewrite would change nothing in it, and a module a host has loaded stays
        // loaded, with no restart needed to finish a swap. Only reading it costs, much less than
        // decoding.
        { "look at the copy there", [&]
          {
              leftIntact = there == CopyThere::unread && FileSystem::pathExists (swap.bundle)
                        && BundleCheck::isWhole (archive, bundleName, swap.bundle);
              if (leftIntact && progress != nullptr)
                  progress->advance (archive.unpackedSize());
              return StepResult::ok();
          } },
        { "unpack the staging copy", unlessLeft ([&] { return BundleArchive::unpack (archive, bundleName, swap.staging, operations, room, progress); }),
          [&] { swap.rollBack(); } },
        { "move the installed copy aside", unlessLeft ([&] { return swap.moveAside(); }), [&] { swap.putBack(); } },
        { "put the new copy in place", unlessLeft ([&] { return swap.putInPlace(); }) },
    };
    if (const auto ran = Steps::run (steps); ran.failed())
        return failed (ran);
    if (leftIntact)
        return { StepResult::ok(), false, true };
    // For keeps: the copy it replaced goes, now or at the next restart.
    return { StepResult::ok(), swap.discardPrevious(), false };
}

Change uninstall (const juce::File& installFolder, const juce::String& bundleName, FileOperations& operations, TidyUp tidyUp)
{
    if (installFolder == juce::File())
        return noFolderSet();

    if (! FileSystem::pathExists (installFolder))
        return {};
    if (const auto folder = FileTrust::checkFolder (installFolder); folder.failed())
        return folderCannotBeUsed (folder.getErrorMessage());

    BundleSwap swap (installFolder.getChildFile (bundleName), operations);
    if (tidyUp == TidyUp::first)
        swap.recover();
    return swap.remove();
}
/** One slot's change within a pass, with what the pass shows of it: how far it has got, and a
    stop asked for before it began.
*/
template <typename ChangeTheSlot>
FormatOutcome changeOneSlot (int slot, const juce::File& path, PassProgress* progress, bool uninstallMode, ChangeTheSlot change)
{
    FormatOutcome outcome;
    outcome.path = path;
    outcome.asked = true;
    if (progress != nullptr && progress->stopRequested())
    {
        outcome.reason = PassProgress::stoppedReason;
        outcome.failure = FailureKind::stopped;
        return outcome;
    }
    if (progress != nullptr)
        progress->setWorking (slot, true);

    const auto ended = change();
    outcome.ok = ended.result.wasOk();
    outcome.reason = ended.result.getErrorMessage();
    outcome.failure = ended.result.kind();
    outcome.restartNeeded = outcome.ok && ended.restartNeeded;
    outcome.leftIntact = outcome.ok && ended.leftIntact;

    if (progress != nullptr)
    {
        if (uninstallMode)
            progress->advance (1);
        progress->setWorking (slot, false);
    }
    return outcome;
}

/** Runs work for each slot, each on a thread of its own, this one among them. Decoding takes
    most of an install, and each bundle has its own staging copy and names, so bundles are
    installed side by side: three on two cores keep both busy to the end, where two at a time
    would leave one idle while the third ran alone. Two bundles may share a folder: making it
    twice at once is fine, the second finds it made.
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

InstallEngine::Change InstallEngine::installBundle (const Resource& archive, const juce::File& installFolder, const juce::String& bundleName,
                                                    FileOperations& operations, BundleArchive::Room* room, PassProgress* progress)
{
    return install (BundleArchive::Archive (archive.data, (size_t) archive.size), installFolder, bundleName, operations, room,
                    progress, TidyUp::first);
}

InstallEngine::Change InstallEngine::uninstallBundle (const juce::File& installFolder, const juce::String& bundleName,
                                                      FileOperations& operations)
{
    return uninstall (installFolder, bundleName, operations, TidyUp::first);
}

void InstallEngine::tidyUp (const InstallFolders& folders, const juce::String& productName, FileOperations& operations)
{
    for (const auto slot : shippedSlots)
        if (const auto bundle = bundleFile (slot, folders, productName);
            bundle != juce::File() && FileTrust::checkFolder (folders[(size_t) slot]).wasOk())
            BundleSwap (bundle, operations).recover();
}

FormatOutcomes InstallEngine::runPass (const Selection& selected, PassAction action,
                                       const InstallFolders& folders, const juce::String& productName,
                                       const ArchiveForSlot& archiveFor, PassProgress* progress, FileOperations& operations)
{
    // Each archive's directory is read once, for the progress total and for the unpacking.
    std::array<std::optional<BundleArchive::Archive>, numFormatSlots> read;
    Archives archives {};
    for (int slot = 0; slot < numFormatSlots; ++slot)
    {
        if (! selected[(size_t) slot] || action == PassAction::uninstall)
            continue;
        const auto resource = archiveFor (slot);
        archives[(size_t) slot] = &read[(size_t) slot].emplace (resource.data, (size_t) resource.size);
    }
    return runPass (selected, action, folders, productName, archives, {}, progress, operations);
}

FormatOutcomes InstallEngine::runPass (const Selection& selected, PassAction action, const InstallFolders& folders,
                                       const juce::String& productName, const Archives& archives, const Selection& knownNotWhole,
                                       PassProgress* progress, FileOperations& operations)
{
    const bool uninstallMode = action == PassAction::uninstall;
    FormatOutcomes result;
    for (int slot = 0; slot < numFormatSlots; ++slot)
        result[(size_t) slot].path = bundleFile (slot, folders, productName);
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
    const auto change = [&] (int slot)
    {
        const auto name = bundleName (slot, productName);
        const auto& folder = folders[(size_t) slot];
        return uninstallMode ? uninstall (folder, name, operations, TidyUp::doneByThePass)
                             : install (*archives[(size_t) slot], folder, name, operations, &room, progress, TidyUp::doneByThePass,
                                        knownNotWhole[(size_t) slot] ? CopyThere::knownNotWhole : CopyThere::unread);
    };
    if (uninstallMode)
        for (const auto slot : slots)
            result[(size_t) slot] = changeOneSlot (slot, result[(size_t) slot].path, progress, true, [&] { return change (slot); });
    else
        sideBySide (slots, [&] (int slot)
        {
            result[(size_t) slot] = changeOneSlot (slot, result[(size_t) slot].path, progress, false, [&] { return change (slot); });
        });
    return result;
}
