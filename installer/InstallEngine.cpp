#include "InstallEngine.h"

#include "BundleArchive.h"
#include "FileSystem.h"
#include "FileTrust.h"
#include "InstalledState.h"

#include <atomic>
#include <optional>
#include <thread>

namespace
{
// Suffixes after the plug-in's own extension, so that no host takes these for plug-ins. A
// staging copy is thrown away, a previous bundle is put back if nothing replaced it, and a
// leftover is only ever removed: it may be a half-removed copy.
juce::File stagingFor (const juce::File& bundle)   { return bundle.getSiblingFile (bundle.getFileName() + ".qv-staging"); }
juce::File previousFor (const juce::File& bundle)  { return bundle.getSiblingFile (bundle.getFileName() + ".qv-previous"); }
juce::String leftoverPrefix (const juce::File& bundle)  { return bundle.getFileName() + ".qv-leftover-"; }

juce::File newLeftoverFor (const juce::File& bundle)
{
    return bundle.getSiblingFile (leftoverPrefix (bundle) + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
}

/** What cannot go now (a file in use, a path too long) goes at the next restart where the system
    offers that, or else at the next pass's tidy-up. True when it now waits for a restart.
*/
bool removeLeftover (FileOperations& operations, const juce::File& leftover)
{
    return operations.remove (leftover).failed() && operations.removeAtRestart (leftover);
}

/** Frees the name of a copy that must go. It is renamed to a leftover first, so that whatever
    part of it cannot be removed never blocks a later pass under the old name. True when some of
    it waits for a restart.
*/
bool discard (FileOperations& operations, const juce::File& copy, const juce::File& bundle)
{
    if (! FileSystem::pathExists (copy))
        return false;
    if (const auto leftover = newLeftoverFor (bundle); operations.rename (copy, leftover).wasOk())
        return removeLeftover (operations, leftover);
    operations.remove (copy);
    return false;
}

using Change = InstallEngine::Change;

Change failed (const juce::Result& why)  { return { why, FailureKind::other, false }; }
Change noFolderSet()  { return { juce::Result::fail ("no install folder is set"), FailureKind::installFolder, false }; }

Change folderCannotBeUsed (const juce::Result& why)
{
    return { juce::Result::fail ("the install folder cannot be used: " + why.getErrorMessage()), FailureKind::installFolder, false };
}

/** Whether a bundle's change begins with the tidy-up of what an earlier attempt left, or the
    pass has done it for every bundle already.
*/
enum class TidyUp { first, doneByThePass };

/** Finishes what a killed pass left: a bundle moved aside with nothing in its place goes back,
    staging copies go, and leftovers that could not be removed before are tried again.
*/
void tidyUpBundle (FileOperations& operations, const juce::File& bundle)
{
    discard (operations, stagingFor (bundle), bundle);

    const auto previous = previousFor (bundle);
    if (FileSystem::pathExists (previous) && ! FileSystem::pathExists (bundle))
        operations.rename (previous, bundle);
    discard (operations, previous, bundle);

    for (const auto& leftover : bundle.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false,
                                                                          leftoverPrefix (bundle) + "*"))
        operations.remove (leftover);
}

Change install (const BundleArchive::Archive& archive, const juce::File& installFolder, const juce::String& bundleName,
                FileOperations& operations, BundleArchive::Buffer* reusable, PassProgress* progress, TidyUp tidyUp)
{
    if (installFolder == juce::File())
        return noFolderSet();
    // Everything below is done by path, which is safe only where no one but administrators
    // can swap what the path leads through.
    if (const auto folder = operations.makeInstallFolder (installFolder); folder.failed())
        return folderCannotBeUsed (folder);

    if (archive.data == nullptr)
        return failed (payloadArchivesStatus());

    const auto bundle = installFolder.getChildFile (bundleName);
    const auto staging = stagingFor (bundle), previous = previousFor (bundle);
    if (tidyUp == TidyUp::first)
        tidyUpBundle (operations, bundle);
    if (FileSystem::pathExists (staging) || FileSystem::pathExists (previous))
        return failed (juce::Result::fail ("cannot clear away an earlier attempt in " + installFolder.getFullPathName()));

    // The user knows the bundle's name, not its staging copy's.
    const SystemError::ShownAs shown { staging, bundle };
    if (const auto unpacked = BundleArchive::unpack (archive, bundleName, staging, operations, reusable, progress); unpacked.failed())
    {
        discard (operations, staging, bundle);
        return failed (unpacked);
    }

    const bool hadBundle = FileSystem::pathExists (bundle);
    if (const auto aside = hadBundle ? operations.rename (bundle, previous) : juce::Result::ok(); aside.failed())
    {
        discard (operations, staging, bundle);
        return failed (aside);
    }
    if (const auto placed = operations.rename (staging, bundle); placed.failed())
    {
        // Should this fail as well, the next tidy-up puts the bundle back.
        if (hadBundle)
            operations.rename (previous, bundle);
        discard (operations, staging, bundle);
        return failed (placed);
    }
    return { juce::Result::ok(), FailureKind::none, discard (operations, previous, bundle) };
}

Change uninstall (const juce::File& installFolder, const juce::String& bundleName, FileOperations& operations, TidyUp tidyUp)
{
    if (installFolder == juce::File())
        return noFolderSet();

    const auto bundle = installFolder.getChildFile (bundleName);
    if (! FileSystem::pathExists (installFolder))
        return {};
    if (const auto folder = FileTrust::checkFolder (installFolder); folder.failed())
        return folderCannotBeUsed (folder);

    if (tidyUp == TidyUp::first)
        tidyUpBundle (operations, bundle);
    if (! FileSystem::pathExists (bundle))
        return {};

    // One rename takes the whole bundle away from its name, or leaves it whole there; the
    // removal after it can then stop halfway without leaving a broken bundle that still counts
    // as installed.
    const auto leftover = newLeftoverFor (bundle);
    if (const auto away = operations.rename (bundle, leftover); away.failed())
        return failed (away);
    return { juce::Result::ok(), FailureKind::none, removeLeftover (operations, leftover) };
}
} // namespace

InstallEngine::Change InstallEngine::installBundle (const Resource& archive, const juce::File& installFolder, const juce::String& bundleName,
                                                    FileOperations& operations, BundleArchive::Buffer* reusable, PassProgress* progress)
{
    return install (BundleArchive::Archive (archive.data, (size_t) archive.size), installFolder, bundleName, operations, reusable,
                    progress, TidyUp::first);
}

InstallEngine::Change InstallEngine::uninstallBundle (const juce::File& installFolder, const juce::String& bundleName,
                                                      FileOperations& operations)
{
    return uninstall (installFolder, bundleName, operations, TidyUp::first);
}

void InstallEngine::tidyUp (const PassLock&, const InstallFolders& folders, const juce::String& productName, FileOperations& operations)
{
    for (const auto slot : shippedSlots)
        if (const auto bundle = bundleFile (slot, folders, productName);
            bundle != juce::File() && FileTrust::checkFolder (folders[(size_t) slot]).wasOk())
            tidyUpBundle (operations, bundle);
}

FormatOutcomes InstallEngine::runPass (const PassLock& lock, const Selection& selected, PassAction action,
                                       const InstallFolders& folders, const juce::String& productName,
                                       const ArchiveForSlot& archiveFor, PassProgress* progress, FileOperations& operations)
{
    // What killed passes left goes first, for every bundle, and so not again for each one.
    tidyUp (lock, folders, productName, operations);

    const bool uninstallMode = action == PassAction::uninstall;
    FormatOutcomes result;
    for (int slot = 0; slot < numFormatSlots; ++slot)
        result[(size_t) slot].path = bundleFile (slot, folders, productName);
    std::vector<int> slots;
    // Each archive's directory is read once, for the progress total and for the unpacking.
    std::array<std::optional<BundleArchive::Archive>, numFormatSlots> archives;
    for (int slot = 0; slot < numFormatSlots; ++slot)
    {
        if (! selected[(size_t) slot])
            continue;
        jassert (isShipped (slot));
        slots.push_back (slot);
        if (! uninstallMode)
        {
            const auto resource = archiveFor (slot);
            archives[(size_t) slot].emplace (resource.data, (size_t) resource.size);
        }
        if (progress != nullptr)
            progress->addToTotal (uninstallMode ? 1 : archives[(size_t) slot]->unpackedSize());
    }

    const auto run = [&] (int slot, BundleArchive::Buffer& buffer)
    {
        auto& outcome = result[(size_t) slot];
        outcome.asked = true;
        if (progress != nullptr && progress->stopRequested())
        {
            outcome.reason = PassProgress::stoppedReason;
            return;
        }
        if (progress != nullptr)
            progress->setWorking (slot, true);

        const auto name = bundleName (slot, productName);
        const auto& folder = folders[(size_t) slot];
        const auto ended = uninstallMode ? uninstall (folder, name, operations, TidyUp::doneByThePass)
                                         : install (*archives[(size_t) slot], folder, name, operations, &buffer, progress,
                                                    TidyUp::doneByThePass);
        outcome.ok = ended.result.wasOk();
        outcome.reason = ended.result.getErrorMessage();
        outcome.failure = ended.failure;
        outcome.restartNeeded = outcome.ok && ended.restartNeeded;

        if (progress != nullptr)
        {
            if (uninstallMode)
                progress->advance (1);
            progress->setWorking (slot, false);
        }
    };

    // Decoding takes most of an install, and each bundle has its own staging copy and names, so
    // bundles are installed side by side, one per worker, each worker with its own buffer. Two
    // bundles may share a folder: making it twice at once is fine, the second finds it made.
    std::atomic<size_t> next { 0 };
    const auto worker = [&]
    {
        BundleArchive::Buffer buffer;
        for (size_t i; (i = next++) < slots.size();)
            run (slots[i], buffer);
    };

    const auto workers = uninstallMode ? size_t (1) : std::min ({ slots.size(), maxInstallWorkers,
                                                                 (size_t) juce::jmax (1, juce::SystemStats::getNumCpus()) });

    std::vector<std::thread> helpers;
    for (size_t w = 1; w < workers; ++w)
    {
        try { helpers.emplace_back (worker); }
        catch (const std::system_error&) { break; }    // fewer workers: the others take the bundles
    }
    worker();
    for (auto& helper : helpers)
        helper.join();
    return result;
}

