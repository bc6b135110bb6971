#include "BundleMend.h"

#include "FileSystem.h"
#include "FileTree.h"

namespace
{
juce::File at (juce::File folder, const juce::StringArray& parts)
{
    for (const auto& part : parts)
        folder = folder.getChildFile (part);
    return folder;
}
} // namespace

BundleMend::BundleMend (BundleSwap& s, FileOperations& o) : swap (s), operations (o) {}

StepResult BundleMend::unpack (const BundleArchive::Archive& archive, const juce::String& bundleName, const BundleCheck::Mend& m,
                               BundleArchive::Room* room, PassProgress* progress)
{
    mend = m;
    std::vector<size_t> entries;
    for (const auto& file : mend.files)
        entries.push_back (file.entry);
    // The staging copy holds only what is written anew, in the folders it goes in.
    return BundleArchive::unpack (archive, bundleName, swap.staging, operations, room, progress, &entries);
}

StepResult BundleMend::makeFoldersFor (const juce::File& top, const juce::StringArray& parts)
{
    auto folder = top;
    for (int i = -1; i < parts.size() - 1; ++i)
    {
        if (i >= 0)
            folder = folder.getChildFile (parts[i]);
        if (foldersMade.insert (folder.getFullPathName()).second)
            if (auto made = operations.createFolder (folder); made.failed())
                return made;
    }
    return StepResult::ok();
}

/** A copy of a file there, made through the tree's reading, which never follows a link. Only
    the bytes are kept: it goes back only if the pass fails, and is not made durable, since a
    killed pass leaves the file itself where it is.
*/
StepResult BundleMend::keepCopyOf (const juce::StringArray& parts)
{
    if (auto folders = makeFoldersFor (swap.previous, parts); folders.failed())
        return folders;
    const auto out = operations.createFile (at (swap.previous, parts));
    if (auto created = FileOperations::created (*out); created.failed())
        return created;
    auto written = StepResult::ok();
    const auto read = FileTree (swap.bundle).read (parts, std::numeric_limits<juce::uint64>::max(), [&] (const void* data, size_t size)
    {
        if (written.wasOk())
            written = operations.write (*out, data, size);
    });
    if (written.failed())
        return written;
    if (read.failed())
        return StepResult::fail (FailureKind::other, read.getErrorMessage());
    return operations.close (*out);
}

StepResult BundleMend::keepWhatGoes()
{
    for (const auto& file : mend.files)
        if (file.replaces)
            if (auto kept = keepCopyOf (file.parts); kept.failed())
                return kept;
    for (const auto& parts : mend.extra)
    {
        auto moved = makeFoldersFor (swap.previous, parts);
        if (moved.wasOk())
            moved = operations.rename (at (swap.bundle, parts), at (swap.previous, parts));
        if (moved.failed())
            return moved;
        movedAside.push_back (parts);
    }
    return StepResult::ok();
}

void BundleMend::putBack()
{
    // Should a rename back fail as well, the copy stays one of this version, not whole, which
    // the next install mends.
    for (auto it = movedAside.rbegin(); it != movedAside.rend(); ++it)
        if (operations.rename (at (swap.previous, *it), at (swap.bundle, *it)).wasOk())
            operations.flushFolder (at (swap.bundle, *it).getParentDirectory());
    movedAside.clear();
}

StepResult BundleMend::putInPlace()
{
    for (const auto& file : mend.files)
    {
        const auto from = at (swap.staging, file.parts), to = at (swap.bundle, file.parts);
        // Over the old file in one rename, made durable (FileSystem::moveReplacing); into a free
        // name by one that replaces nothing, then flushed.
        auto placedOne = file.replaces ? operations.replace (from, to) : operations.rename (from, to);
        if (placedOne.wasOk() && ! file.replaces)
            operations.flushFolder (to.getParentDirectory());
        if (placedOne.failed())
            return placedOne;
        placed.push_back (&file);
    }
    return StepResult::ok();
}

void BundleMend::takeBack()
{
    for (auto it = placed.rbegin(); it != placed.rend(); ++it)
    {
        const auto& file = **it;
        const auto in = at (swap.bundle, file.parts);
        if (file.replaces)
            operations.replace (at (swap.previous, file.parts), in);
        else if (operations.rename (in, at (swap.staging, file.parts)).wasOk())
            operations.flushFolder (in.getParentDirectory());
    }
    placed.clear();
}

bool BundleMend::discardReplaced()
{
    movedAside.clear();
    swap.rollBack();
    return swap.discardPrevious();
}
