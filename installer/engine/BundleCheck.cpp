#include "BundleCheck.h"

#include "EntryName.h"
#include "FileTree.h"
#include "NameCase.h"
#include "Workers.h"

#include <libdeflate.h>

#include <atomic>
#include <map>
#include <set>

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

juce::StringArray parentOf (juce::StringArray parts)
{
    parts.remove (parts.size() - 1);
    return parts;
}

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
};

class Check
{
public:
    Check (const juce::String& name, const juce::File& bundle) : bundleName (name), tree (bundle) {}

    juce::Result readArchive (const ZipDirectory& directory)
    {
        if (directory.result.failed())
            return directory.result;
        if (const auto twins = EntryName::checkNoTwins (directory, bundleName); twins.failed())
            return twins;
        for (const auto& e : directory.entries)
        {
            if (const auto name = EntryName::check (e.name, bundleName); name.failed())
                return ZipDirectory::damagedEntry (e, name.getErrorMessage());
            const auto parts = EntryName::partsBelowBundle (e.name);
            const bool folder = EntryName::isFolder (e.name);
            // Every folder above an entry is the archive's, whether or not it has an entry.
            for (int depth = 0; depth < parts.size(); ++depth)
                expect (juce::StringArray (parts.begin(), depth), true, 0, 0);
            if (parts.isEmpty() && folder)
                continue;       // the bundle's own folder
            if (expect (parts, folder, e.size, e.crc) && ! folder)
                filesInOrder.push_back (keyOf (parts));
        }
        return juce::Result::ok();
    }

    BundleCheck::Differences compare()
    {
        lookAtTheTree();

        // The files' contents are read by a few threads at once, batch by batch; what they find
        // is told in the archive's order.
        std::vector<Verdict> verdicts (filesInOrder.size());
        std::vector<char> open (filesInOrder.size(), 0);
        onReaders ([&] (size_t i, FileTree::Reading& reading)
        {
            bool openToUsers = false;
            verdicts[i] = verdictOn (expected.at (filesInOrder[i]), reading, openToUsers);
            open[i] = openToUsers;
            return true;
        });
        for (size_t i = 0; i < filesInOrder.size(); ++i)
        {
            const auto& file = expected.at (filesInOrder[i]);
            if (verdicts[i] == Verdict::missing)
                differences.missing.add (shown (file.parts));
            else if (verdicts[i] == Verdict::changed)
                differences.changed.add (shown (file.parts));
            if (open[i] != 0)
                differences.openToUsers.add (shown (file.parts));
        }
        return differences;
    }

    /** Whether compare() would find no difference, found out with no more reading than it
        takes to meet the first: an upgrade's module mostly differs in size already.
    */
    bool isWhole()
    {
        lookAtTheTree();
        if (! differences.none())
            return false;
        for (const auto& key : filesInOrder)
            if (const auto& file = expected.at (key); ! file.found || file.foundSize != file.size)
                return false;
        std::atomic<bool> differs { false };
        onReaders ([&] (size_t i, FileTree::Reading& reading)
        {
            bool openToUsers = false;
            if (sameContents (expected.at (filesInOrder[i]), reading, openToUsers) && ! openToUsers)
                return true;
            differs = true;
            return false;
        });
        return ! differs;
    }

private:
    /** Walks the bundle's folders, noting what is there, extra or in the wrong kind's place. */
    void lookAtTheTree()
    {
        const auto& root = tree.root();
        const auto rootExpected = expected.find ({});
        const bool rootIsFolder = rootExpected == expected.end() || rootExpected->second.folder;
        if (root.kind != (rootIsFolder ? FileTree::Kind::folder : FileTree::Kind::file))
            differences.changed.add (bundleName);
        else if (rootIsFolder)
            walk ({});
        else
            found (rootExpected->second, root.size);
    }

    /** Calls look (i, reading) for each file in the archive's order, on a few threads at once,
        until it answers false on one of them.
    */
    template <typename Look>
    void onReaders (Look look)
    {
        std::atomic<bool> goOn { true };
        onWorkers (inBatches (filesInOrder.size(), [&] (size_t i) { return expected.at (filesInOrder[i]).size; }), [&]
        {
            return [&, reading = std::make_unique<FileTree::Reading>()] (Batch batch)
            {
                for (auto i = batch.first; i < batch.end && goOn; ++i)
                    if (! look (i, *reading))
                        goOn = false;
            };
        });
    }

    /** True when the path was not expected before. */
    bool expect (const juce::StringArray& parts, bool folder, juce::uint64 size, juce::uint32 crc)
    {
        return expected.insert ({ keyOf (parts), Expected { parts, folder, size, crc } }).second;
    }

    juce::String shown (const juce::StringArray& parts) const
    {
        return parts.isEmpty() ? bundleName : bundleName + "/" + parts.joinIntoString ("/");
    }

    void walk (const juce::StringArray& folder)
    {
        entered.insert (keyOf (folder));
        const auto listing = tree.list (folder);
        if (listing.openToUsers)
            differences.openToUsers.add (shown (folder));
        for (const auto& item : listing.items)
        {
            auto parts = folder;
            parts.add (item.name);
            const auto at = expected.find (keyOf (parts));
            if (at == expected.end())
            {
                differences.extra.add (shown (parts));
                continue;
            }
            at->second.seen = true;
            if (at->second.folder && item.kind == FileTree::Kind::folder)
                walk (at->second.parts);
            else if (! at->second.folder && item.kind == FileTree::Kind::file)
                found (at->second, item.size);
            else
                differences.changed.add (shown (at->second.parts));
        }
    }

    static void found (Expected& file, juce::uint64 size)
    {
        file.found = true;
        file.foundSize = size;
    }

    enum class Verdict { whole, missing, changed, reported };

    /** What a file expected is found to be; only reads, so that threads may ask at once. */
    Verdict verdictOn (const Expected& file, FileTree::Reading& reading, bool& openToUsers) const
    {
        if (! file.found)
        {
            // Something else in its place was reported as changed; below something reported
            // as changed, a file is not missing but out of sight.
            if (! file.seen && ! file.parts.isEmpty() && entered.count (keyOf (parentOf (file.parts))) != 0)
                return Verdict::missing;
            return Verdict::reported;
        }
        return file.foundSize != file.size || ! sameContents (file, reading, openToUsers) ? Verdict::changed : Verdict::whole;
    }

    bool sameContents (const Expected& file, FileTree::Reading& reading, bool& openToUsers) const
    {
        juce::uint32 crc = 0;
        juce::uint64 length = 0;
        // One byte more than the entry's is enough to tell a longer file, however it grows.
        const auto read = tree.read (file.parts, file.size + 1, [&] (const void* data, size_t size)
        {
            crc = libdeflate_crc32 (crc, data, size);
            length += size;
        }, reading, openToUsers);
        return read.wasOk() && length == file.size && crc == file.crc;
    }

    const juce::String bundleName;
    const FileTree tree;
    std::map<juce::String, Expected> expected;
    std::vector<juce::String> filesInOrder;
    std::set<juce::String> entered;
    BundleCheck::Differences differences;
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

bool BundleCheck::isWhole (const BundleArchive::Archive& archive, const juce::String& bundleName, const juce::File& bundle)
{
    Check check (bundleName, bundle);
    return check.readArchive (archive.directory).wasOk() && check.isWhole();
}

BundleCheck::Comparison BundleCheck::compare (const BundleArchive::Archive& archive, const juce::String& bundleName, const juce::File& bundle)
{
    Check check (bundleName, bundle);
    if (const auto read = check.readArchive (archive.directory); read.failed())
        return { read, {} };
    return { juce::Result::ok(), check.compare() };
}
