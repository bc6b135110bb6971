#include "InstallEngine.h"

#include "BundleArchive.h"
#include "FileSystem.h"
#include "InstalledState.h"

#include <atomic>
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
    offers that, or else at the next pass's tidy-up.
*/
void removeLeftover (FileOperations& operations, const juce::File& leftover)
{
    if (! operations.remove (leftover))
        FileSystem::removeAtRestart (leftover);
}

/** Frees the name of a copy that must go. It is renamed to a leftover first, so that whatever
    part of it cannot be removed never blocks a later pass under the old name.
*/
void discard (FileOperations& operations, const juce::File& copy, const juce::File& bundle)
{
    if (! FileSystem::pathExists (copy))
        return;
    if (const auto leftover = newLeftoverFor (bundle); operations.rename (copy, leftover))
        removeLeftover (operations, leftover);
    else
        operations.remove (copy);
}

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
} // namespace

bool InstallEngine::installBundle (const Resource& archive, const juce::File& installFolder, const juce::String& bundleName,
                                   FileOperations& operations, BundleArchive::Buffer* reusable)
{
    if (installFolder == juce::File() || installFolder.createDirectory().failed())
        return false;

    const auto bundle = installFolder.getChildFile (bundleName);
    const auto staging = stagingFor (bundle), previous = previousFor (bundle);
    tidyUpBundle (operations, bundle);
    if (FileSystem::pathExists (staging) || FileSystem::pathExists (previous))
        return false;

    if (BundleArchive::unpack (archive.data, (size_t) archive.size, bundleName, staging, operations, reusable).failed())
    {
        discard (operations, staging, bundle);
        return false;
    }

    const bool hadBundle = FileSystem::pathExists (bundle);
    if (hadBundle && ! operations.rename (bundle, previous))
    {
        discard (operations, staging, bundle);
        return false;
    }
    if (! operations.rename (staging, bundle))
    {
        // Should this fail as well, the next tidy-up puts the bundle back.
        if (hadBundle)
            operations.rename (previous, bundle);
        discard (operations, staging, bundle);
        return false;
    }

    discard (operations, previous, bundle);
    return true;
}

bool InstallEngine::uninstallBundle (const juce::File& installFolder, const juce::String& bundleName, FileOperations& operations)
{
    if (installFolder == juce::File())
        return false;

    const auto bundle = installFolder.getChildFile (bundleName);
    tidyUpBundle (operations, bundle);
    if (! FileSystem::pathExists (bundle))
        return true;

    // One rename takes the whole bundle away from its name, or leaves it whole there; the
    // removal after it can then stop halfway without leaving a broken bundle that still counts
    // as installed.
    const auto leftover = newLeftoverFor (bundle);
    if (! operations.rename (bundle, leftover))
        return false;
    removeLeftover (operations, leftover);
    return true;
}

void InstallEngine::tidyUp (const FileLock&, const InstallFolders& folders, const juce::String& productName)
{
    for (int slot = 0; slot < numFormatSlots; ++slot)
        if (const auto bundle = bundleFile (slot, folders, productName); bundle != juce::File())
            tidyUpBundle (FileOperations::system(), bundle);
}

InstallEngine::PassResult InstallEngine::runPass (const FileLock&, Selection& selected, bool uninstallMode,
                                                 const InstallFolders& folders, const juce::String& productName,
                                                 const ArchiveForSlot& archiveFor)
{
    PassResult result;
    std::vector<int> slots;
    for (int slot = 0; slot < numFormatSlots; ++slot)
        if (std::exchange (selected[(size_t) slot], false))
            slots.push_back (slot);

    const auto run = [&] (int slot, BundleArchive::Buffer& buffer)
    {
        const auto bundleName = productName + formatExtensions[slot];
        const auto& folder = folders[(size_t) slot];
        const bool succeeded = uninstallMode ? uninstallBundle (folder, bundleName)
                                             : installBundle (archiveFor (slot), folder, bundleName,
                                                              FileOperations::system(), &buffer);
        result.slots[(size_t) slot] = succeeded ? SlotResult::succeeded : SlotResult::failed;
    };

    // Decoding takes most of an install, and each bundle has its own staging copy and names, so
    // bundles are installed side by side, one per worker, each worker with its own buffer. Two
    // bundles may share a folder: the folders are made first, one after the other, as making
    // one twice at once can fail.
    std::atomic<size_t> next { 0 };
    const auto worker = [&]
    {
        BundleArchive::Buffer buffer;
        for (size_t i; (i = next++) < slots.size();)
            run (slots[i], buffer);
    };

    const auto workers = uninstallMode ? size_t (1) : std::min ({ slots.size(), maxInstallWorkers,
                                                                 (size_t) juce::jmax (1, juce::SystemStats::getNumCpus()) });
    if (workers > 1)
        for (const auto slot : slots)
            folders[(size_t) slot].createDirectory();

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

bool InstallEngine::PassResult::succeeded() const
{
    return std::any_of (slots.begin(), slots.end(), [] (auto r) { return r != SlotResult::notSelected; })
        && std::none_of (slots.begin(), slots.end(), [] (auto r) { return r == SlotResult::failed; });
}
