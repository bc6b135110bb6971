// What a killed pass leaves beside a bundle, and how the next pass puts it right.

#include "EngineTestSupport.h"

#if JUCE_LINUX
 #include <sys/ioctl.h>
#endif

class BundleSwapTest : public InstallEngineTest {};

TEST_F (BundleSwapTest, StartUpFinishesWhatAPassKilledAtEachStepLeft)
{
    const auto staging = folder().getChildFile (vst3Bundle + ".qv-staging");
    const auto previous = folder().getChildFile (vst3Bundle + ".qv-previous");
    const auto leftover = folder().getChildFile (vst3Bundle + ".qv-leftover-5eed");
    const auto oldZip = smallVst3 ("old"), newZip = smallVst3 ("new");
    const auto unpackNew = [&] (const juce::File& as) { ASSERT_OK (BundleArchive::unpack (newZip.getData(), newZip.getSize(), vst3Bundle, as)); };
    const auto halfWritten = [] (const juce::File& f) { f.getChildFile ("Contents/half").replaceWithText ("written"); };

    // What the bundle's place holds after the tidy-up: the old bundle, the new one, or nothing.
    enum Outcome { old, fresh, none };
    struct Case { const char* what; std::function<void()> killed; Outcome expected; };
    const Case cases[] = {
        { "installing, while unpacking",        [&] { halfWritten (staging); },                                         old },
        { "installing, old bundle moved aside", [&] { unpackNew (staging); bundle().moveFileTo (previous); },           old },
        { "installing, new bundle swapped in",  [&] { bundle().moveFileTo (previous); unpackNew (bundle()); },          fresh },
        { "installing, removing the old one",   [&] { unpackNew (leftover); halfWritten (leftover); },                  old },
        { "uninstalling, removing the bundle",  [&] { bundle().moveFileTo (leftover); halfWritten (leftover); },        none },
    };

    unpackNew (root / "expected");
    const auto installedNew = snapshotTree (root / "expected");
    const auto folders = foldersBelow (root.get(), folder());
    // At the next start, or at the start of the next pass, whichever formats that pass is for:
    // here another one, where the build ships one.
    const auto other = nthShipped (1);
    for (const bool byAPass : { false, true })
    for (const auto& c : cases)
    {
        if (byAPass && other < 0)
            continue;
        SCOPED_TRACE (juce::String (c.what) + (byAPass ? ", then a pass for another format" : ", then a start"));
        ASSERT_OK (install (oldZip));
        const auto installedOld = snapshotTree (bundle());
        c.killed();

        if (byAPass)
        {
            const InstallSession session { product, root / "maker", folders, {}, root / "administrators" };
            EXPECT_TRUE (InstallPass::run (session, { PassAction::uninstall, just (other), "test" }).succeeded());
        }
        else
        {
            const auto lock = PassLock::acquire ({ root / "maker", root / "administrators" });
            ASSERT_NE (lock, nullptr);
            InstallEngine::tidyUp (folders, product);
        }

        if (c.expected == none)
        {
            EXPECT_FALSE (FileSystem::pathExists (bundle()));
            EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
            continue;
        }
        EXPECT_EQ (snapshotTree (bundle()), c.expected == old ? installedOld : installedNew) << "not a whole bundle";
        expectOnlyTheBundleIn (folder());
    }
}

TEST_F (BundleSwapTest, LeftoversOfAKilledPassAreTidiedUp)
{
    const auto staging = folder().getChildFile (vst3Bundle + ".qv-staging");
    const auto previous = folder().getChildFile (vst3Bundle + ".qv-previous");

    // Killed after moving the old bundle aside: the next pass puts it back before uninstalling it.
    ASSERT_OK (install (smallVst3 ("old")));
    ASSERT_TRUE (bundle().moveFileTo (previous));
    staging.getChildFile ("half").replaceWithText ("written");
    EXPECT_TRUE (InstallEngine::uninstallBundle (folder(), vst3Bundle).result);
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);

    // Killed after the swap, before the old bundle went: the next install removes it.
    ASSERT_OK (install (smallVst3 ("old")));
    previous.getChildFile ("stale").replaceWithText ("old");
    ASSERT_OK (install (smallVst3 ("new")));
    expectOnlyTheBundleIn (folder());
}

TEST_F (BundleSwapTest, ALeftoverOfAnyDepthIsRemovedWithASmallStackAndFewDescriptors)
{
    // As deep as someone with the rights to may leave one: removed whole by the next pass, on a
    // thread with a small stack, with no more descriptors than a shallow one takes. Wine takes
    // longer the deeper a handle's folder is, so it is shown a shallower tree.
   #if JUCE_LINUX
    constexpr int depth = 10000;
   #else
    constexpr int depth = 700;
   #endif
    const auto leftover = folder().getChildFile (vst3Bundle + ".qv-leftover-5eed");
    ASSERT_TRUE (folder().createDirectory());
    ASSERT_TRUE (makeDeepChain (leftover, depth));

    StepResult installed = StepResult::fail (FailureKind::other, "not run");
    const auto pass = [&] { installed = install (smallVst3 ("new")); };

   #if JUCE_LINUX
    rlimit limit {};
    ASSERT_EQ (getrlimit (RLIMIT_NOFILE, &limit), 0);
    const auto kept = limit;
    limit.rlim_cur = 64;
    ASSERT_EQ (setrlimit (RLIMIT_NOFILE, &limit), 0);
   #endif
    ASSERT_TRUE (runOnStackOf (128 * 1024, pass));
   #if JUCE_LINUX
    setrlimit (RLIMIT_NOFILE, &kept);
   #endif
    ASSERT_OK (installed);
    expectOnlyTheBundleIn (folder());
}

#if JUCE_LINUX
TEST_F (BundleSwapTest, AWideTreeIsRemovedWholeAndWhatCannotGoStaysWithItsFoldersAlone)
{
    // A preset library's shape, its banks removed side by side: a file that cannot go (immutable,
    // refused even to root) keeps itself and the folders above it, wherever it lies, and the
    // removal says so; all else goes, and once it can, so does the rest.
    const auto tree = root / "tree";
    const auto fileAt = [&] (int bank, int preset)
    {
        return tree.getChildFile ("Contents/Resources/Presets/Bank " + juce::String (bank) + "/Preset " + juce::String (preset) + ".txt");
    };
    struct Case { const char* what; juce::String stuck; };
    const Case cases[] = {
        { "nothing stuck", {} },
        { "a file near the top stuck", "Contents/readme.txt" },
        { "a preset in one bank stuck", "Contents/Resources/Presets/Bank 7/Preset 3.txt" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        for (int bank = 0; bank < 12; ++bank)
            for (int preset = 0; preset < 40; ++preset)
                ASSERT_TRUE (fileAt (bank, preset).create() && fileAt (bank, preset).replaceWithText ("preset"));
        ASSERT_TRUE (tree.getChildFile ("Contents/readme.txt").replaceWithText ("readme"));
        int stuck = -1;
        long flags = 0x10;      // FS_IMMUTABLE_FL
        if (c.stuck.isNotEmpty())
        {
            stuck = open (tree.getChildFile (c.stuck).getFullPathName().toRawUTF8(), O_RDONLY);
            ASSERT_GE (stuck, 0);
            if (ioctl (stuck, _IOW ('f', 2, long), &flags) != 0)
            {
                close (stuck);
                GTEST_SKIP() << "cannot make a file immutable here (needs CAP_LINUX_IMMUTABLE)";
            }
        }

        EXPECT_EQ (FileSystem::removeTree (tree), stuck < 0);
        if (stuck >= 0)
        {
            juce::StringArray left;
            for (const auto& entry : juce::RangedDirectoryIterator (tree, true, "*", juce::File::findFilesAndDirectories))
                left.add (entry.getFile().getRelativePathFrom (tree));
            left.sort (false);
            juce::StringArray expected;
            for (auto f = tree.getChildFile (c.stuck); f != tree; f = f.getParentDirectory())
                expected.add (f.getRelativePathFrom (tree));
            expected.sort (false);
            EXPECT_EQ (left, expected) << left.joinIntoString (", ");
            flags = 0;
            ioctl (stuck, _IOW ('f', 2, long), &flags);
            close (stuck);
            EXPECT_TRUE (FileSystem::removeTree (tree));
        }
        EXPECT_FALSE (FileSystem::pathExists (tree));
    }
}
#endif

#if JUCE_LINUX
TEST_F (BundleSwapTest, AFolderMovedOutOfATreeWhileItIsRemovedTakesNothingAroundItWithIt)
{
    // Someone moves the folder the removal holds out of the tree, into a folder of theirs: the
    // removal finds a stranger above it when it climbs back, and stops there, so the moved
    // folder, the folder it was moved into, and all beside it, stay.
    const auto tree = root / "tree", outside = root / "theirs";
    const auto held = tree.getChildFile ("a/many");
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        tree.deleteRecursively();
        outside.deleteRecursively();
        ASSERT_TRUE (held.createDirectory() && outside.createDirectory());
        ASSERT_TRUE (outside.getChildFile ("keep.txt").replaceWithText ("theirs"));
        for (int i = 0; i < 20000; ++i)
            ASSERT_TRUE (held.getChildFile (juce::String (i)).create());

        // The first file the removal takes out of it says it holds the folder now.
        const int watch = inotify_init1 (IN_CLOEXEC);
        ASSERT_GE (watch, 0);
        ASSERT_GE (inotify_add_watch (watch, held.getFullPathName().toRawUTF8(), IN_DELETE), 0);
        std::thread mover ([&]
        {
            alignas (inotify_event) char event[sizeof (inotify_event) + NAME_MAX + 1];
            if (read (watch, event, sizeof (event)) > 0)
                std::rename (held.getFullPathName().toRawUTF8(), outside.getChildFile ("many").getFullPathName().toRawUTF8());
        });
        FileSystem::removeTree (tree);
        mover.join();
        close (watch);

        EXPECT_TRUE (outside.getChildFile ("keep.txt").existsAsFile()) << "the removal went on in the folder it was moved into";
        EXPECT_TRUE (outside.isDirectory());
        // (What it held when it was moved it goes on emptying through its handle: it cannot tell.)
        if (outside.getChildFile ("many").isDirectory())
            return;
    }
    GTEST_SKIP() << "the folder could never be moved while the removal held it";
}
#endif
