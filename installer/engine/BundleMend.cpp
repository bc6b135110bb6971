#include "BundleMend.h"

#include "EntryName.h"
#include "FileSystem.h"

#include <set>

namespace
{
juce::File at (juce::File folder, const juce::StringArray& parts)
{
    for (const auto& part : parts)
        folder = folder.getChildFile (part);
    return folder;
}

/** Each rename of a list, in turn, up to the first that fails; done lists those made, for the
    step's undo.
*/
template <typename Rename>
StepResult renameEach (const std::vector<juce::StringArray>& list, std::vector<juce::StringArray>& done, Rename rename)
{
    for (const auto& parts : list)
    {
        if (auto renamed = rename (parts); renamed.failed())
            return renamed;
        done.push_back (parts);
    }
    return StepResult::ok();
}
} // namespace

BundleMend::BundleMend (BundleSwap& s, FileOperations& o) : swap (s), operations (o) {}

StepResult BundleMend::unpack (const BundleArchive::Archive& archive, const juce::String& bundleName, const BundleCheck::Mend& mend,
                               BundleArchive::Room* room, PassProgress* progress)
{
    toTakeAway = mend.takeAway;
    toPlace.clear();
    for (const auto entry : mend.entries)
        toPlace.push_back (EntryName::partsBelowBundle (archive.directory.entries[entry].name));
    // The staging copy holds only what is written anew, in the folders it goes in.
    return BundleArchive::unpack (archive, bundleName, swap.staging, operations, room, progress, &mend.entries);
}

StepResult BundleMend::moveAside()
{
    if (toTakeAway.empty())
        return StepResult::ok();
    std::set<juce::String> made;
    const auto makeFoldersFor = [&] (const juce::StringArray& parts)
    {
        auto folder = swap.previous;
        for (int i = 0; i < parts.size() - 1; ++i)
        {
            folder = folder.getChildFile (parts[i]);
            if (made.insert (folder.getFullPathName()).second)
                if (auto created = operations.createFolder (folder); created.failed())
                    return created;
        }
        return StepResult::ok();
    };
    if (auto created = operations.createFolder (swap.previous); created.failed())
        return created;
    return renameEach (toTakeAway, movedAside, [&] (const juce::StringArray& parts)
    {
        jassert (! parts.isEmpty());
        auto folders = makeFoldersFor (parts);
        return folders.failed() ? folders : operations.rename (at (swap.bundle, parts), at (swap.previous, parts));
    });
}

void BundleMend::putBack()
{
    // Should one fail as well, the copy stays a copy of this version, not whole, which the
    // next install mends.
    for (auto it = movedAside.rbegin(); it != movedAside.rend(); ++it)
        operations.rename (at (swap.previous, *it), at (swap.bundle, *it));
    flushFolders (movedAside);
    movedAside.clear();
}

StepResult BundleMend::putInPlace()
{
    auto placedAll = renameEach (toPlace, placed, [this] (const juce::StringArray& parts)
    {
        return operations.rename (at (swap.staging, parts), at (swap.bundle, parts));
    });
    if (placedAll.wasOk())
        flushFolders (placed);
    return placedAll;
}

void BundleMend::takeBack()
{
    for (auto it = placed.rbegin(); it != placed.rend(); ++it)
        operations.rename (at (swap.bundle, *it), at (swap.staging, *it));
    flushFolders (placed);
    placed.clear();
}

bool BundleMend::discardReplaced()
{
    movedAside.clear();
    swap.rollBack();
    return swap.discardPrevious();
}

/** Renames are durable once the folders that record them are (BundleSwap): each folder of the
    bundle that changed, once.
*/
void BundleMend::flushFolders (const std::vector<juce::StringArray>& changed)
{
    std::set<juce::String> flushed;
    for (const auto& parts : changed)
        if (const auto folder = at (swap.bundle, parts).getParentDirectory(); flushed.insert (folder.getFullPathName()).second)
            operations.flushFolder (folder);
}
