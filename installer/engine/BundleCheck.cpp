#include "BundleCheck.h"

#include "Crc32.h"
#include "EntryName.h"
#include "FileTree.h"
#include "NameCase.h"
#include "Workers.h"

#include <zlib.h>

#include <atomic>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace
{
/** A path below the bundle as the file system tells names apart. */
juce::String keyOf (const juce::StringArray& parts)
{
    const auto joined = parts.joinIntoString ("/");
   #if JUCE_WINDOWS
    return NameCase::foldedAsWindows (joined);
   #else
    return joined;
   #endif
}

/** The key of a name inside the folder of this key: the folder's key grows by one name, not the
    whole path joined again.
*/
juce::String childKey (const juce::String& folderKey, const juce::String& name)
{
    const auto last = keyOf (juce::StringArray (name));
    return folderKey.isEmpty() ? last : folderKey + "/" + last;
}

juce::StringArray parentOf (juce::StringArray parts)
{
    parts.remove (parts.size() - 1);
    return parts;
}

/** The key of the folder a key's item is in: names hold no '/'. */
juce::String parentKey (const juce::String& key)
{
    const auto slash = key.lastIndexOfChar ('/');
    return slash < 0 ? juce::String() : key.substring (0, slash);
}

/** Paths are looked up by hash: a bundle of 200,000 files spent a third of its check comparing
    whole paths in a sorted map.
*/
struct KeyHash
{
    size_t operator() (const juce::String& key) const noexcept  { return (size_t) key.hashCode64(); }
};

/** What the archive holds at one path below the bundle. */
struct Expected
{
    juce::StringArray parts;
    bool folder = false;
    juce::uint64 size = 0;
    juce::uint32 crc = 0;
    bool seen = false;      // something is there
    bool found = false;     // a file is there, of foundSize bytes
    juce::uint64 foundSize = 0;
    size_t order = 0;       // a file's place in the archive's order
    size_t entry = 0;       // and its entry's in the archive's directory
};

/** How much may be found to differ before reading stops: nothing for a look that stops at the
    first difference, a mend's share for a mend, all of it for a comparison.
*/
struct Allowance
{
    juce::uint64 files, bytes;

    bool allows (juce::uint64 differingFiles, juce::uint64 differingBytes) const
    {
        return differingFiles <= files && differingBytes <= bytes;
    }

    static Allowance none()  { return { 0, 0 }; }
    static Allowance all()   { return { std::numeric_limits<juce::uint64>::max(), std::numeric_limits<juce::uint64>::max() }; }
};

class Check
{
public:
    Check (const juce::String& name, const juce::File& bundle, PassProgress* p = nullptr) : bundleName (name), tree (bundle), progress (p) {}

    juce::Result readArchive (const ZipDirectory& directory)
    {
        if (directory.result.failed())
            return directory.result;
        if (const auto twins = EntryName::checkNoTwins (directory, bundleName); twins.failed())
            return twins;
        for (size_t index = 0; index < directory.entries.size(); ++index)
        {
            const auto& e = directory.entries[index];
            if (const auto name = EntryName::check (e.name, bundleName); name.failed())
                return ZipDirectory::damagedEntry (e, name.getErrorMessage());
            const auto parts = EntryName::partsBelowBundle (e.name);
            const bool folder = EntryName::isFolder (e.name);
            // Every folder above an entry is the archive's, whether or not it has an entry; once
            // its parent is expected, so is every folder above that.
            if (! parts.isEmpty() && expected.count (keyOf (parentOf (parts))) == 0)
                for (int depth = 0; depth < parts.size(); ++depth)
                    expect (juce::StringArray (parts.begin(), depth), true, 0, 0);
            if (parts.isEmpty() && folder)
                continue;       // the bundle's own folder
            if (auto* file = expect (parts, folder, e.size, e.crc); file != nullptr && ! folder)
            {
                file->order = filesInOrder.size();
                file->entry = index;
                filesInOrder.push_back (file);
                totalBytes += e.size;
            }
        }
        return juce::Result::ok();
    }

    BundleCheck::Comparison compare()
    {
        lookAtTheTree();
        const auto missing = missingItems();
        for (const auto* item : missing)
            differences.missing.add (shown (item->parts));
        // What the threads find is told in the archive's order.
        const auto contents = readContents (Allowance::all(), 0, 0);
        for (size_t i = 0; i < filesInOrder.size(); ++i)
        {
            const auto& file = *filesInOrder[i];
            if (file.found && contents.same[i] == 0)
                differences.changed.add (shown (file.parts));
            if (contents.open[i] != 0)
                differences.openToUsers.add (shown (file.parts));
        }
        return { juce::Result::ok(), differences, mendFrom (contents, missing) };
    }

    /** Whether compare() would find no difference, found out with no more reading than it
        takes to meet the first: an upgrade's module mostly differs in size already.
    */
    bool isWhole()
    {
        lookAtTheTree();
        if (! differences.none() || ! missingItems().empty())
            return false;
        for (const auto* file : filesInOrder)
            if (! file->found || file->foundSize != file->size)
                return false;
        const auto contents = readContents (Allowance::none(), 0, 0);
        for (size_t i = 0; i < filesInOrder.size(); ++i)
            if (contents.same[i] == 0 || contents.open[i] != 0)
                return false;
        return true;
    }

    /** What mending the copy takes, found out with no more reading than it takes to see that
        the mend would be past its share.
    */
    BundleCheck::Mend mend()
    {
        lookAtTheTree();
        const auto missing = missingItems();
        if (! mendable (missing))
            return {};

        // What differs already by the listings: files missing or of another size, and extra ones.
        juce::uint64 files = extraFiles.size(), bytes = 0;
        for (const auto* file : filesInOrder)
            if (! file->found || file->foundSize != file->size)
                bytes += file->size, ++files;
        if (! share().allows (files, bytes))
            return {};

        const auto contents = readContents (share(), files, bytes);
        return contents.complete ? mendFrom (contents, missing) : BundleCheck::Mend {};
    }

private:
    /** Walks the bundle's folders, noting what is there, extra or in the wrong kind's place. */
    void lookAtTheTree()
    {
        jassert (filesAsFound.empty());     // once for each check
        const auto& root = tree.root();
        const auto rootExpected = expected.find ({});
        const bool rootIsFolder = rootExpected == expected.end() || rootExpected->second.folder;
        if (root.kind != (rootIsFolder ? FileTree::Kind::folder : FileTree::Kind::file))
        {
            differences.changed.add (bundleName);
            onlyFilesDiffer = false;
        }
        else if (rootIsFolder)
            walk ({});
        else
            found (rootExpected->second, root.size);
    }

    /** A file this large is read in parts of partBytes, on every worker, through one handle,
        and the parts' CRC-32s joined: one large module would otherwise be read on one core.
    */
    static constexpr juce::uint64 partBytes = 16u << 20, largeFile = 2 * partBytes;

    /** For each file, whether it was read and holds the archive's bytes, and whether it is open
        to users. Files found at their archived size are read by a few threads at once, small
        ones whole and batch by batch, large ones in parts; with stopAtFirst, reading ends at the
        first that differs or is open to users.
    */
    struct Contents
    {
        std::vector<char> same, open;
        bool complete = true;       // every file found at its size was read to its end
    };

    Contents readContents (Allowance allowed, juce::uint64 filesDiffering, juce::uint64 bytesDiffering) const
    {
        const auto count = filesInOrder.size();
        Contents contents { std::vector<char> (count, 0), std::vector<char> (count, 0) };
        struct Part
        {
            size_t file;
            juce::uint64 offset, length;
        };
        std::vector<Part> parts;
        std::vector<std::unique_ptr<FileTree::OpenFile>> opened (count);
        FileTree::Reading here;
        // Read in the order the walk found them, a folder's files together, so that each thread
        // opens each folder about once: in the archive's order, neighbours may each be in a
        // folder of their own, every one walked to again from the bundle.
        for (const auto* found : filesAsFound)
        {
            const auto i = found->order;
            const auto& file = *found;
            if (file.foundSize != file.size)
                continue;
            if (file.size < largeFile)
            {
                parts.push_back ({ i, 0, file.size });
                continue;
            }
            bool openToUsers = false;
            auto result = juce::Result::ok();
            opened[i] = tree.open (file.parts, here, openToUsers, result);
            contents.open[i] = openToUsers;
            if (opened[i] == nullptr || opened[i]->size() != file.size)
            {
                opened[i].reset();
                continue;
            }
            for (juce::uint64 at = 0; at < file.size; at += partBytes)
                parts.push_back ({ i, at, std::min (partBytes, file.size - at) });
        }

        std::vector<juce::uint32> crcs (parts.size(), 0);
        std::vector<char> read (parts.size(), 0);
        std::atomic<bool> goOn { true };
        std::atomic<juce::uint64> differingFiles { filesDiffering }, differingBytes { bytesDiffering };
        const auto differs = [&] (juce::uint64 size)
        {
            if (! allowed.allows (++differingFiles, differingBytes += size))
                goOn = false;
        };
        onWorkers (inBatches (parts.size(), [&] (size_t k) { return parts[k].length; }), [&]
        {
            return [&, reading = std::make_unique<FileTree::Reading>()] (Batch batch)
            {
                for (auto k = batch.first; k < batch.end && goOn; ++k)
                {
                    // A stop ends the look unfinished: the copy then counts as not whole, and
                    // the unpacking that follows stops before it writes anything.
                    if (progress != nullptr && progress->stopRequested())
                    {
                        goOn = false;
                        break;
                    }
                    const auto& part = parts[k];
                    const auto& file = *filesInOrder[part.file];
                    juce::uint32 crc = 0;
                    juce::uint64 length = 0;
                    const auto take = [&] (const void* data, size_t size)
                    {
                        crc = crc32Of (crc, data, size);
                        length += size;
                        // Reading a copy is work of the pass's too, counted as it is done.
                        if (progress != nullptr)
                        {
                            progress->addToTotal (size);
                            progress->advance (size);
                        }
                    };
                    // One byte more than a file's is enough to tell a longer one, however it grows.
                    const auto toEnd = part.offset + part.length == file.size ? 1 : 0;
                    bool ok = false;
                    if (const auto& whole = opened[part.file])
                    {
                        ok = whole->readAt (part.offset, part.length + (juce::uint64) toEnd, take).wasOk() && length == part.length;
                    }
                    else
                    {
                        bool openToUsers = false;
                        ok = tree.read (file.parts, file.size + 1, take, *reading, openToUsers).wasOk() && length == file.size && crc == file.crc;
                        contents.open[part.file] = openToUsers;
                    }
                    crcs[k] = crc;
                    read[k] = ok;
                    // A large file whose parts all read may still differ, once they are joined.
                    if (! ok || contents.open[part.file] != 0)
                        differs (file.size);
                }
            };
        });

        contents.complete = goOn;
        // A large file's parts joined in order: crc32_combine gives the CRC-32 of two runs
        // one after the other from theirs and the second's length.
        for (size_t k = 0; k < parts.size();)
        {
            const auto file = parts[k].file;
            if (opened[file] == nullptr)
            {
                contents.same[file] = read[k++];
                continue;
            }
            uLong crc = 0;
            bool ok = true;
            for (; k < parts.size() && parts[k].file == file; ++k)
            {
                ok = ok && read[k] != 0;
                crc = crc32_combine (crc, crcs[k], (z_off_t) parts[k].length);      // a part fits any z_off_t
            }
            contents.same[file] = ok && (juce::uint32) crc == filesInOrder[file]->crc;
        }
        return contents;
    }

    Allowance share() const  { return { filesInOrder.size() / BundleCheck::mendShare, totalBytes / BundleCheck::mendShare }; }

    /** Whether what differs is files alone, none of them in a folder that is missing. */
    bool mendable (const std::vector<const Expected*>& missing) const
    {
        return onlyFilesDiffer && std::none_of (missing.begin(), missing.end(), [] (const Expected* item) { return item->folder; });
    }

    /** The mend of what the tree's walk and the files' reading found. */
    BundleCheck::Mend mendFrom (const Contents& contents, const std::vector<const Expected*>& missing) const
    {
        using Kind = BundleCheck::Mend::Kind;
        BundleCheck::Mend mend;
        if (! mendable (missing))
            return mend;
        // Past its share, a mend is a rewrite: a copy that differs throughout lists nothing.
        const auto withinShare = [&] { return share().allows (mend.files.size() + extraFiles.size(), mend.bytes); };
        for (size_t i = 0; i < filesInOrder.size() && withinShare(); ++i)
        {
            const auto& file = *filesInOrder[i];
            if (file.found && contents.same[i] != 0 && contents.open[i] == 0)
                continue;
            mend.files.push_back ({ file.entry, file.parts, file.found });
            mend.bytes += file.size;
        }
        if (! withinShare())
            return {};
        mend.extra = extraFiles;
        mend.kind = mend.files.empty() && mend.extra.empty() ? Kind::whole : Kind::files;
        return mend;
    }

    /** What is now expected at the path; null when it was expected before. */
    Expected* expect (const juce::StringArray& parts, bool folder, juce::uint64 size, juce::uint32 crc)
    {
        const auto [at, added] = expected.insert ({ keyOf (parts), Expected { parts, folder, size, crc } });
        return added ? &at->second : nullptr;
    }

    juce::String shown (const juce::StringArray& parts) const
    {
        return parts.isEmpty() ? bundleName : bundleName + "/" + parts.joinIntoString ("/");
    }

    void walk (const juce::StringArray& folder, const juce::String& folderKey = {})
    {
        entered.insert (folderKey);
        const auto listing = tree.list (folder);
        if (listing.openToUsers)
        {
            differences.openToUsers.add (shown (folder));
            onlyFilesDiffer = false;
        }
        for (const auto& item : listing.items)
        {
            const auto key = childKey (folderKey, item.name);
            const auto at = expected.find (key);
            if (at == expected.end())
            {
                auto parts = folder;
                parts.add (item.name);
                differences.extra.add (shown (parts));
                if (item.kind == FileTree::Kind::file)
                    extraFiles.push_back (parts);
                else
                    onlyFilesDiffer = false;
                continue;
            }
            at->second.seen = true;
            if (at->second.folder && item.kind == FileTree::Kind::folder)
                walk (at->second.parts, key);
            else if (! at->second.folder && item.kind == FileTree::Kind::file)
                found (at->second, item.size);
            else
            {
                differences.changed.add (shown (at->second.parts));
                onlyFilesDiffer = false;
            }
        }
    }

    void found (Expected& file, juce::uint64 size)
    {
        file.found = true;
        file.foundSize = size;
        filesAsFound.push_back (&file);
    }

    /** What the archive holds that is not there, in a folder that is: a folder that is not
        there is missing, not every file it held. Below something of another kind, reported as
        changed, nothing is missing but out of sight.
    */
    std::vector<const Expected*> missingItems() const
    {
        std::vector<const Expected*> missing;
        for (const auto& [key, item] : expected)
            if (! item.seen && ! item.parts.isEmpty() && entered.count (parentKey (key)) != 0)
                missing.push_back (&item);
        return missing;
    }

    const juce::String bundleName;
    const FileTree tree;
    PassProgress* const progress;
    // (An unordered_map's elements stay where they are as it grows.)
    std::unordered_map<juce::String, Expected, KeyHash> expected;
    std::vector<Expected*> filesInOrder, filesAsFound;
    std::unordered_set<juce::String, KeyHash> entered;
    BundleCheck::Differences differences;
    juce::uint64 totalBytes = 0;
    // What a mend can put right: files alone, with extra ones among them to take away.
    bool onlyFilesDiffer = true;
    std::vector<juce::StringArray> extraFiles;
};
} // namespace

void BundleCheck::Names::add (const juce::String& name)
{
    ++count;
    const auto at = std::lower_bound (first.begin(), first.end(), name,
                                      [] (const juce::String& a, const juce::String& b) { return a.compareNatural (b) < 0; });
    const auto index = (int) (at - first.begin());
    if (index < shown)
    {
        first.insert (index, name);
        if (first.size() > shown)
            first.remove (shown);
    }
}

bool BundleCheck::isWhole (const BundleArchive::Archive& archive, const juce::String& bundleName, const juce::File& bundle,
                           PassProgress* progress)
{
    Check check (bundleName, bundle, progress);
    return check.readArchive (archive.directory).wasOk() && check.isWhole();
}

BundleCheck::Comparison BundleCheck::compare (const BundleArchive::Archive& archive, const juce::String& bundleName, const juce::File& bundle)
{
    Check check (bundleName, bundle);
    if (const auto read = check.readArchive (archive.directory); read.failed())
        return { read, {} };
    return check.compare();
}

BundleCheck::Mend BundleCheck::mend (const BundleArchive::Archive& archive, const juce::String& bundleName, const juce::File& bundle,
                                     PassProgress* progress)
{
    Check check (bundleName, bundle, progress);
    if (check.readArchive (archive.directory).failed())
        return {};
    return check.mend();
}
