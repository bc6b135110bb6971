#include "InstallEngine.h"
#include "InstalledState.h"
#include "PassLock.h"
#include "ProductInfo.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include <sys/mount.h>
#endif

namespace
{
const juce::String product (ProductInfo::name);
const juce::String vst3Bundle = product + ".vst3";

Resource resourceOf (const juce::MemoryBlock& block)  { return { static_cast<const char*> (block.getData()), (int) block.getSize() }; }

/** A small VST3-shaped archive; text makes each version's module different. */
juce::MemoryBlock smallVst3 (const juce::String& text, int level = 6)
{
    return makeZip ({ { vst3Bundle + "/Contents/", "" },
                      { vst3Bundle + "/desktop.ini", "[.ShellClassInfo]\r\n" },
                      { vst3Bundle + "/Contents/x86_64-win/" + vst3Bundle, text.repeatedString (text, 2000) } }, level);
}

/** The central directory's first record for an entry whose name ends with suffix. */
size_t centralRecordOf (const juce::MemoryBlock& zip, const juce::String& suffix)
{
    const auto* b = static_cast<const juce::uint8*> (zip.getData());
    for (size_t i = 0; i + 46 < zip.getSize(); ++i)
    {
        if (juce::ByteOrder::littleEndianInt (b + i) != 0x02014b50)
            continue;
        const auto nameLength = juce::ByteOrder::littleEndianShort (b + i + 28);
        if (juce::String::fromUTF8 ((const char*) b + i + 46, nameLength).endsWith (suffix))
            return i;
    }
    ADD_FAILURE() << "no entry " << suffix;
    return 0;
}

class InstallEngineTest : public testing::Test
{
protected:
    juce::File folder() const   { return root / "VST3"; }
    juce::File bundle() const   { return folder().getChildFile (vst3Bundle); }

    bool install (const juce::MemoryBlock& zip)  { return InstallEngine::installBundle (resourceOf (zip), folder(), vst3Bundle); }

    void expectOnlyTheBundleIn (const juce::File& f)
    {
        EXPECT_EQ (f.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "leftovers beside the bundle";
    }

    TempFolder root;
};
} // namespace

TEST_F (InstallEngineTest, InstallReplacesTheWholeBundleWithTheArchivesContentAndTimes)
{
    ASSERT_TRUE (install (smallVst3 ("old")));
    bundle().getChildFile ("Contents/extra.txt").replaceWithText ("only the old bundle had this");

    const auto zip = smallVst3 ("new");
    ASSERT_TRUE (install (zip));

    EXPECT_FALSE (bundle().getChildFile ("Contents/extra.txt").exists());
    const auto module = bundle().getChildFile ("Contents/x86_64-win/" + vst3Bundle);
    EXPECT_EQ (module.loadFileAsString(), juce::String ("new").repeatedString ("new", 2000));
    EXPECT_EQ (module.getLastModificationTime(), juce::Time (2026, 10, 20, 14, 32, 0));
    EXPECT_EQ (bundle().getChildFile ("desktop.ini").getSize(), 19);
    expectOnlyTheBundleIn (folder());
}

TEST_F (InstallEngineTest, TheShippedArchivesInstallAndUninstall)
{
    for (int slot = 0; slot < numFormatSlots; ++slot)
    {
        SCOPED_TRACE (formatNames[slot]);
        const auto name = product + formatExtensions[slot];
        const auto slotFolder = root / ("missing/" + formatNames[slot]);
        ASSERT_TRUE (InstallEngine::installBundle (payloadArchive (slot), slotFolder, name));   // creates the folder
        EXPECT_TRUE (slotFolder.getChildFile (name).exists());

        juce::ZipFile zip (new juce::MemoryInputStream (payloadArchive (slot).data, (size_t) payloadArchive (slot).size, false), true);
        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            const auto* e = zip.getEntry (i);
            const auto f = slotFolder.getChildFile (e->filename.replaceCharacter ('\\', '/'));
            EXPECT_TRUE (f.exists()) << e->filename;
            if (! e->filename.endsWithChar ('\\'))
            {
                EXPECT_EQ (f.getSize(), e->uncompressedSize) << e->filename;
            }
        }
        expectOnlyTheBundleIn (slotFolder);

        EXPECT_TRUE (InstallEngine::uninstallBundle (slotFolder, name));
        EXPECT_FALSE (slotFolder.getChildFile (name).exists());
        EXPECT_TRUE (slotFolder.isDirectory());                             // the folder itself stays
        EXPECT_TRUE (InstallEngine::uninstallBundle (slotFolder, name));   // nothing to remove: success
    }
}

TEST_F (InstallEngineTest, ABrokenArchiveFailsAndLeavesTheOldBundleAsItWas)
{
    ASSERT_TRUE (install (smallVst3 ("old")));
    bundle().getChildFile ("Contents/extra.txt").replaceWithText ("kept");
    const auto before = snapshotTree (bundle());
    const juce::String module = "x86_64-win/" + vst3Bundle;

    struct Case { const char* what; std::function<juce::MemoryBlock()> make; };
    const Case cases[] = {
        { "wrong CRC",           [&] { auto z = smallVst3 ("new"); z[centralRecordOf (z, module) + 16] ^= 1; return z; } },
        { "damaged deflate",     [&] { auto z = smallVst3 ("new"); for (int i = 0; i < 40; ++i) z[200 + (size_t) i] ^= 0x5a; return z; } },
        { "truncated entry",     [&] { auto z = smallVst3 ("new"); const auto at = centralRecordOf (z, module) + 20;
                                       z[at] = (char) ((juce::uint8) z[at] - 8); return z; } },
        { "stored, wrong length", [&] { auto z = smallVst3 ("new", 0); const auto at = centralRecordOf (z, module) + 24;
                                        z[at] = (char) ((juce::uint8) z[at] + 1); return z; } },
        { "encrypted entry",     [&] { auto z = smallVst3 ("new"); z[centralRecordOf (z, module) + 8] |= 1; return z; } },
        { "unknown method",      [&] { auto z = smallVst3 ("new"); z[centralRecordOf (z, module) + 10] = 12; return z; } },
        { "no central directory", [&] { auto z = smallVst3 ("new"); z.setSize (centralRecordOf (z, "Contents/")); return z; } },
        { "truncated archive",   [&] { auto z = smallVst3 ("new"); z.setSize (z.getSize() / 2); return z; } },
        { "no entries",          [] { return makeZip ({}); } },
        { "entry climbs out",    [] { return makeZip ({ { vst3Bundle + "/../evil.dll", "x" } }); } },
        { "another top level",   [] { return makeZip ({ { vst3Bundle + "/a", "x" }, { "Other.vst3/evil.dll", "x" } }); } },
        { "absolute entry",      [] { return makeZip ({ { "/" + vst3Bundle + "/a", "x" } }); } },
        { "alternate stream",    [] { return makeZip ({ { vst3Bundle + "/a:stream", "x" } }); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (install (c.make()));
        EXPECT_EQ (snapshotTree (bundle()), before);
        expectOnlyTheBundleIn (folder());
        EXPECT_FALSE ((root / "evil.dll").exists());
    }
}

TEST_F (InstallEngineTest, AnUnwritableFolderFails)
{
    (root / "a file").replaceWithText ("not a folder");
    EXPECT_FALSE (InstallEngine::installBundle (resourceOf (smallVst3 ("x")), root / "a file/VST3", vst3Bundle));
    EXPECT_FALSE (InstallEngine::installBundle (resourceOf (smallVst3 ("x")), root / "a file", vst3Bundle));
}

TEST_F (InstallEngineTest, LeftoversOfAKilledPassAreTidiedUp)
{
    const auto staging = folder().getChildFile (vst3Bundle + ".qv-staging");
    const auto previous = folder().getChildFile (vst3Bundle + ".qv-previous");

    // Killed after moving the old bundle aside: the next pass puts it back before uninstalling it.
    ASSERT_TRUE (install (smallVst3 ("old")));
    ASSERT_TRUE (bundle().moveFileTo (previous));
    staging.getChildFile ("half").replaceWithText ("written");
    EXPECT_TRUE (InstallEngine::uninstallBundle (folder(), vst3Bundle));
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);

    // Killed after the swap, before the old bundle went: the next install removes it.
    ASSERT_TRUE (install (smallVst3 ("old")));
    previous.getChildFile ("stale").replaceWithText ("old");
    ASSERT_TRUE (install (smallVst3 ("new")));
    expectOnlyTheBundleIn (folder());
}

TEST_F (InstallEngineTest, APassFailsUnlessEveryProcessedSlotSucceeds)
{
    const InstallFolders folders { root / "VST3", root / "CLAP", root / "AAX" };
    const auto good = [] (int slot) { return payloadArchive (slot); };
    const auto brokenVst3 = [] (int slot) { return slot == 0 ? Resource { "not a zip", 9 } : payloadArchive (slot); };

    struct Case { const char* what; InstallEngine::Selection selected; bool uninstall; InstallEngine::ArchiveForSlot archives; bool expected; };
    const Case cases[] = {
        { "nothing selected",               { false, false, false }, false, good,       false },
        { "VST3 fails, CLAP succeeds",      { true,  true,  false }, false, brokenVst3, false },
        { "CLAP and AAX succeed",           { false, true,  true  }, false, good,       true  },
        { "uninstall what is not there",    { true,  false, false }, true,  good,       true  },
        { "uninstall CLAP and AAX",         { false, true,  true  }, true,  good,       true  },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto selected = c.selected;
        const auto lock = PassLock::acquire (root / "maker");
        ASSERT_NE (lock, nullptr);
        EXPECT_EQ (InstallEngine::runPass (*lock, selected, c.uninstall, folders, product, c.archives), c.expected);
        EXPECT_EQ (selected, (InstallEngine::Selection { false, false, false }));
    }
    EXPECT_FALSE (isFormatInstalled (0, folders, product));
    EXPECT_FALSE (isFormatInstalled (1, folders, product));
}

#if JUCE_LINUX
namespace
{
/** A small tmpfs of the test's own, or a skip when this machine does not let the test mount. */
class ScopedTmpfs
{
public:
    ScopedTmpfs (const juce::File& where, const char* options) : path (where)
    {
        path.createDirectory();
        mounted = mount ("tmpfs", path.getFullPathName().toRawUTF8(), "tmpfs", 0, options) == 0;
    }
    ~ScopedTmpfs()
    {
        if (mounted)
            umount2 (path.getFullPathName().toRawUTF8(), MNT_DETACH);
    }
    bool remount (unsigned long flags, const char* options)
    {
        return mount ("tmpfs", path.getFullPathName().toRawUTF8(), "tmpfs", MS_REMOUNT | flags, options) == 0;
    }

    juce::File path;
    bool mounted = false;
};
} // namespace

TEST_F (InstallEngineTest, AFullDiskFailsAndLeavesTheOldBundle)
{
    ScopedTmpfs disk (folder(), "size=4m");
    if (! disk.mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root or CAP_SYS_ADMIN); the full-disk case is not tested";

    ASSERT_TRUE (install (smallVst3 ("old")));
    const auto before = snapshotTree (bundle());

    juce::Random random (42);
    juce::MemoryOutputStream large;
    for (int i = 0; i < 1 << 20; ++i)
        large << juce::String::toHexString (random.nextInt64()).paddedLeft ('0', 16);   // 16 MB that packs to about 8
    EXPECT_FALSE (install (makeZip ({ { vst3Bundle + "/Contents/x86_64-win/" + vst3Bundle, large.toString() } })));
    EXPECT_EQ (snapshotTree (bundle()), before);
    expectOnlyTheBundleIn (folder());
}

TEST_F (InstallEngineTest, AReadOnlyFolderFailsAndKeepsTheBundleWhole)
{
    ScopedTmpfs disk (folder(), "size=8m");
    if (! disk.mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root or CAP_SYS_ADMIN); the read-only case is not tested";

    ASSERT_TRUE (install (smallVst3 ("old")));
    const auto before = snapshotTree (bundle());
    ASSERT_TRUE (disk.remount (MS_RDONLY, "size=8m"));

    EXPECT_FALSE (install (smallVst3 ("new")));
    EXPECT_FALSE (InstallEngine::uninstallBundle (folder(), vst3Bundle));
    EXPECT_EQ (snapshotTree (bundle()), before);
}
#endif
