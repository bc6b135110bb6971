// Reading a tree as it lies, never through a link: also what the walk did not see, when a link
// takes a folder's or a file's place between a look and a read.

#include "FileSystem.h"
#include "FileTree.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#if JUCE_LINUX
 #include <unistd.h>
#elif JUCE_WINDOWS
 #include <windows.h>
#endif

namespace
{
bool write (const juce::File& file, const juce::String& text)
{
    return file.getParentDirectory().createDirectory() && file.replaceWithText (text);
}

juce::String readWhole (const FileTree& tree, const juce::StringArray& path, juce::Result* result = nullptr)
{
    juce::MemoryOutputStream out;
    const auto read = tree.read (path, std::numeric_limits<juce::uint64>::max(), [&out] (const void* data, size_t size) { out.write (data, size); });
    if (result != nullptr)
        *result = read;
    return out.toString();
}
} // namespace

TEST (FileTree, ReadsWhatLiesThereAndListsItsKinds)
{
    TempFolder root;
    ASSERT_TRUE (write (root / "bundle/Contents/module", "module bytes"));
    ASSERT_TRUE ((root / "bundle/empty").createDirectory());
    ASSERT_TRUE (write (root / "single", "one file"));

    const FileTree tree (root / "bundle");
    EXPECT_EQ (tree.root().kind, FileTree::Kind::folder);
    EXPECT_EQ (readWhole (tree, { "Contents", "module" }), "module bytes");
    std::map<juce::String, std::pair<FileTree::Kind, juce::uint64>> items;
    for (const auto& item : tree.list ({}).items)
        items[item.name] = { item.kind, item.size };
    EXPECT_EQ (items.size(), 2u);
    EXPECT_EQ (items["Contents"].first, FileTree::Kind::folder);
    EXPECT_EQ (items["empty"].first, FileTree::Kind::folder);
    EXPECT_EQ (tree.list ({ "Contents" }).items.at (0).size, 12u);
    EXPECT_TRUE (tree.list ({ "missing" }).items.empty());
    juce::Result missing = juce::Result::ok();
    readWhole (tree, { "Contents", "gone" }, &missing);
    EXPECT_TRUE (missing.failed());

    const FileTree file (root / "single");
    EXPECT_EQ (file.root().kind, FileTree::Kind::file);
    EXPECT_EQ (file.root().size, 8u);
    EXPECT_EQ (readWhole (file, {}), "one file");
    EXPECT_EQ (FileTree (root / "nothing").root().kind, FileTree::Kind::missing);
}

TEST (FileTree, AReadStopsAtTheLengthAskedFor)
{
    // However long the file is, or grows while it is read.
    TempFolder root;
    ASSERT_TRUE (write (root / "tree/file", juce::String::repeatedString ("0123456789", 300000)));
    const FileTree tree (root / "tree");
    for (const juce::uint64 atMost : { (juce::uint64) 0, (juce::uint64) 4, (juce::uint64) 2999999, (juce::uint64) 5000000 })
    {
        juce::uint64 got = 0;
        EXPECT_OK (tree.read ({ "file" }, atMost, [&got] (const void*, size_t size) { got += size; }));
        EXPECT_EQ (got, std::min<juce::uint64> (atMost, 3000000)) << atMost;
    }
}

TEST (FileTree, AFileBeingReadCanBeRenamedAndRemovedMeanwhile)
{
    // A verify runs beside a pass, which renames bundles and removes them.
    TempFolder root;
    const auto module = root / "bundle/module";
    ASSERT_TRUE (write (module, juce::String::repeatedString ("x", 3 << 20)));
    const FileTree tree (root / "bundle");
    bool moved = false;
    size_t bytes = 0;
    const auto read = tree.read ({ "module" }, std::numeric_limits<juce::uint64>::max(), [&] (const void*, size_t size)
    {
        bytes += size;
        if (! moved)
            moved = module.moveFileTo (root / "elsewhere") && (root / "elsewhere").deleteFile();
    });
    EXPECT_TRUE (moved);
    EXPECT_OK (read);
    EXPECT_EQ (bytes, (size_t) 3 << 20);        // as it was when it was opened
}

#if JUCE_WINDOWS
// Wine makes no reparse point (FSCTL_SET_REPARSE_POINT is not supported there), so the reading of
// one's attributes is what is tried: a junction is a folder and a reparse point at once.
TEST (FileTree, AReparsePointIsListedAsALinkEvenWhenItIsAFolder)
{
    using Kind = FileTree::Kind;
    const std::pair<unsigned long, Kind> cases[] = {
        { FILE_ATTRIBUTE_DIRECTORY,                                      Kind::folder },
        { FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT,       Kind::link },   // a junction, a folder link
        { FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE,         Kind::link },   // a file link
        { FILE_ATTRIBUTE_NORMAL,                                         Kind::file },
        { FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN,               Kind::file },
    };
    for (const auto& [attributes, kind] : cases)
        EXPECT_EQ (FileTree::kindOf (attributes), kind) << std::hex << attributes;
}
#endif

#if JUCE_LINUX
TEST (FileTree, NeverReadsOrEntersThroughALink)
{
    TempFolder root;
    ASSERT_TRUE (write (root / "outside/secret", "not the bundle's"));
    ASSERT_TRUE ((root / "bundle/Contents").createDirectory());
    const auto link = [&] (const char* to, const juce::String& at) { ASSERT_EQ (symlink (to, (root / at).getFullPathName().toRawUTF8()), 0); };
    link ("../outside/secret", "bundle/file link");
    link ("../outside", "bundle/folder link");
    link ("outside/secret", "root link");

    const FileTree tree (root / "bundle");
    for (const auto& path : { juce::StringArray { "file link" }, juce::StringArray { "folder link", "secret" } })
    {
        SCOPED_TRACE (path.joinIntoString ("/"));
        juce::Result result = juce::Result::ok();
        EXPECT_EQ (readWhole (tree, path, &result), "");
        EXPECT_TRUE (result.failed());
    }
    EXPECT_TRUE (tree.list ({ "folder link" }).items.empty());
    for (const auto& item : tree.list ({}).items)
        EXPECT_EQ (item.kind, item.name == "Contents" ? FileTree::Kind::folder : FileTree::Kind::link) << item.name;

    const FileTree linked (root / "root link");
    EXPECT_EQ (linked.root().kind, FileTree::Kind::link);
    EXPECT_EQ (readWhole (linked, {}), "");
    const FileTree linkedFolder (root / "bundle/folder link");
    EXPECT_TRUE (linkedFolder.list ({}).items.empty());
}
#endif

TEST (FileSystem, NamesMadeBesideABundleOnThreadsReleasedTogetherAllDiffer)
{
    // Bundles roll back side by side: each thread's names must differ from every other's, even
    // when all of them start in the same millisecond.
    constexpr int threads = 32, each = 8;
    std::vector<juce::String> made (threads * each);
    std::atomic<int> ready { 0 };
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back ([&, t]
        {
            for (++ready; ready < threads;)
                std::this_thread::yield();
            for (int i = 0; i < each; ++i)
                made[(size_t) (t * each + i)] = FileSystem::uniqueSuffix();
        });
    for (auto& thread : running)
        thread.join();
    std::sort (made.begin(), made.end());
    EXPECT_EQ (std::adjacent_find (made.begin(), made.end()), made.end());
}
