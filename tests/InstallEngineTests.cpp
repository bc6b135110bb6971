#include "BundleArchive.h"
#include "FileLock.h"
#include "FileSystem.h"
#include "FileWriter.h"
#include "InstallEngine.h"
#include "InstallPass.h"
#include "InstalledState.h"
#include "PassLock.h"
#include "ProductInfo.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#if JUCE_LINUX
 #include <csignal>
 #include <fcntl.h>
 #include <sys/file.h>
 #include <sys/inotify.h>
 #include <climits>
 #include <cstdio>
 #include <pthread.h>
 #include <sys/resource.h>
 #include <sys/wait.h>
 #include <unistd.h>
#elif JUCE_WINDOWS
 #include "AccessList_windows.h"

 #include <windows.h>
 #include <winternl.h>
#endif

namespace
{
// The first format the build ships; its bundle is given a VST3's shape, whatever its format.
const int testSlot = shippedSlots[0];
const juce::String vst3Bundle = product + formatRows[testSlot].extension;

/** Each slot's folder below root, with the test slot's at folder. */
InstallFolders foldersBelow (const juce::File& root, const juce::File& folder)
{
    InstallFolders folders;
    for (int slot = 0; slot < numFormatSlots; ++slot)
        folders[(size_t) slot] = slot == testSlot ? folder : root.getChildFile (formatNames[slot]);
    return folders;
}

Resource resourceOf (const juce::MemoryBlock& block)  { return { static_cast<const char*> (block.getData()), block.getSize() }; }

/** A small VST3-shaped archive; text makes each version's module different. */
juce::MemoryBlock smallVst3 (const juce::String& text, int level = 6)
{
    return makeZip ({ { vst3Bundle + "/Contents/", "" },
                      { vst3Bundle + "/desktop.ini", "[.ShellClassInfo]\r\n" },
                      { vst3Bundle + "/Contents/x86_64-win/" + vst3Bundle, text.repeatedString (text, 2000) } }, level);
}

/** Makes top, and a chain of depth folders named "d" below it with a file at its end: each made
    relative to the one above, since its path is longer than a path may be.
*/
bool makeDeepChain (const juce::File& top, int depth)
{
    if (! top.createDirectory())
        return false;
   #if JUCE_LINUX
    int at = open (top.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth && at >= 0; ++i)
    {
        const int next = mkdirat (at, "d", 0755) == 0 ? openat (at, "d", O_RDONLY | O_DIRECTORY) : -1;
        close (at);
        at = next;
    }
    const int file = at >= 0 ? openat (at, "end", O_WRONLY | O_CREAT, 0644) : -1;
    if (at >= 0)
        close (at);
    if (file < 0)
        return false;
    close (file);
    return true;
   #else
    HANDLE at = CreateFileW (top.getFullPathName().toWideCharPointer(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const auto makeChild = [] (HANDLE parent, const wchar_t* name, bool folder)
    {
        UNICODE_STRING childName { (USHORT) (wcslen (name) * 2), (USHORT) (wcslen (name) * 2), const_cast<wchar_t*> (name) };
        OBJECT_ATTRIBUTES attributes;
        InitializeObjectAttributes (&attributes, &childName, 0, parent, nullptr);
        IO_STATUS_BLOCK status {};
        HANDLE child = INVALID_HANDLE_VALUE;
        const auto made = NtCreateFile (&child, (folder ? FILE_LIST_DIRECTORY | FILE_TRAVERSE : FILE_WRITE_DATA) | SYNCHRONIZE, &attributes, &status,
                                        nullptr, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_CREATE,
                                        (folder ? FILE_DIRECTORY_FILE : FILE_NON_DIRECTORY_FILE) | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
        return made >= 0 ? child : INVALID_HANDLE_VALUE;
    };
    for (int i = 0; i < depth && at != INVALID_HANDLE_VALUE; ++i)
    {
        const auto next = makeChild (at, L"d", true);
        CloseHandle (at);
        at = next;
    }
    const auto file = at != INVALID_HANDLE_VALUE ? makeChild (at, L"end", false) : INVALID_HANDLE_VALUE;
    if (at != INVALID_HANDLE_VALUE)
        CloseHandle (at);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle (file);
    return true;
   #endif
}

/** Runs work on a thread whose stack is no larger than size, and waits for it. */
bool runOnStackOf (size_t size, const std::function<void()>& work)
{
   #if JUCE_LINUX
    pthread_attr_t attributes;
    pthread_attr_init (&attributes);
    pthread_attr_setstacksize (&attributes, size);
    pthread_t thread;
    const bool started = pthread_create (&thread, &attributes, [] (void* w) -> void* { (*static_cast<const std::function<void()>*> (w))(); return nullptr; },
                                         const_cast<std::function<void()>*> (&work)) == 0;
    pthread_attr_destroy (&attributes);
    return started && pthread_join (thread, nullptr) == 0;
   #else
    // A reservation, not only the first commit, so the stack cannot grow past it.
    const auto thread = CreateThread (nullptr, size, [] (void* w) -> DWORD { (*static_cast<const std::function<void()>*> (w))(); return 0; },
                                      const_cast<std::function<void()>*> (&work), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr)
        return false;
    DWORD code = 1;
    const bool ended = WaitForSingleObject (thread, INFINITE) == WAIT_OBJECT_0 && GetExitCodeThread (thread, &code);
    CloseHandle (thread);
    return ended && code == 0;
   #endif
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

#if JUCE_WINDOWS
/** The system's list of what to remove at the next restart, a path a line, taken away once read:
    this test run's prefix is its own, and a later test must not find an earlier one's. It is read
    from the registry, not from reg.exe's output, which Wine under load sometimes loses.
*/
juce::String pendingRemovals()
{
    juce::String pending;
    DWORD size = 0;
    const auto* sessionManager = L"System\\CurrentControlSet\\Control\\Session Manager";
    if (RegGetValueW (HKEY_LOCAL_MACHINE, sessionManager, L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr,
                      nullptr, &size) == ERROR_SUCCESS)
    {
        std::wstring names (size / sizeof (wchar_t), L'\0');
        if (RegGetValueW (HKEY_LOCAL_MACHINE, sessionManager, L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr,
                          names.data(), &size) == ERROR_SUCCESS)
        {
            std::replace (names.begin(), names.end(), L'\0', L'\n');
            pending = juce::String (names.c_str());
        }
    }
    RegDeleteKeyValueW (HKEY_LOCAL_MACHINE, sessionManager, L"PendingFileRenameOperations");
    return pending;
}
#endif

class InstallEngineTest : public testing::Test
{
protected:
    juce::File folder() const   { return root / formatNames[testSlot]; }
    juce::File bundle() const   { return folder().getChildFile (vst3Bundle); }

    StepResult install (const juce::MemoryBlock& zip)  { return InstallEngine::installBundle (resourceOf (zip), folder(), vst3Bundle).result; }

    void expectOnlyTheBundleIn (const juce::File& f)
    {
        EXPECT_EQ (f.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "leftovers beside the bundle";
    }

    TempFolder root;
};
} // namespace

TEST_F (InstallEngineTest, InstallReplacesTheWholeBundleWithTheArchivesContentAndTimes)
{
    ASSERT_OK (install (smallVst3 ("old")));
    bundle().getChildFile ("Contents/extra.txt").replaceWithText ("only the old bundle had this");

    const auto zip = smallVst3 ("new");
    ASSERT_OK (install (zip));

    EXPECT_FALSE (bundle().getChildFile ("Contents/extra.txt").exists());
    const auto module = bundle().getChildFile ("Contents/x86_64-win/" + vst3Bundle);
    EXPECT_EQ (module.loadFileAsString(), juce::String ("new").repeatedString ("new", 2000));
    EXPECT_EQ (module.getLastModificationTime(), juce::Time (2026, 10, 20, 14, 32, 0));
    EXPECT_EQ (bundle().getChildFile ("desktop.ini").getSize(), 19);
    expectOnlyTheBundleIn (folder());
}

TEST_F (InstallEngineTest, EachFileTakesTheTimeOfItsOwnEntry)
{
    // Times that share a day, a time of day, or neither, and one met again after another.
    const juce::Time times[] = { { 2026, 9, 20, 14, 32, 0 }, { 2026, 9, 20, 14, 34, 0 }, { 2026, 9, 21, 14, 32, 0 },
                                 { 2019, 0, 1, 0, 0, 0 }, { 2026, 9, 20, 14, 32, 0 } };
    juce::ZipFile::Builder builder;
    for (int i = 0; i < (int) std::size (times); ++i)
        builder.addEntry (new juce::MemoryInputStream ("text", 4, true), 6, vst3Bundle + "/Contents/" + juce::String (i) + ".txt", times[i]);
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);

    ASSERT_OK (install (out.getMemoryBlock()));
    for (int i = 0; i < (int) std::size (times); ++i)
        EXPECT_EQ (bundle().getChildFile ("Contents/" + juce::String (i) + ".txt").getLastModificationTime(), times[i]) << i;
}

TEST_F (InstallEngineTest, AFolderLongerThanWindowsAllowsIsRefusedBeforeAnythingIsMade)
{
    // As a settings file may name one: 20,000 parts, or one name of 256 letters.
    juce::String deep;
    for (int i = 0; i < 20000; ++i)
        deep << "a/";
    struct Case { const char* what; juce::File folder; const char* reason; };
    const Case cases[] = {
        { "20,000 parts",      root / ("deep/" + deep),                                 "its path is longer than Windows allows" },
        { "a name too long",   root / ("long/" + juce::String::repeatedString ("n", 256)), "a name in its path is longer than Windows allows" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto changed = InstallEngine::installBundle (resourceOf (smallVst3 ("new")), c.folder, vst3Bundle);
        EXPECT_EQ (changed.result.getErrorMessage(), juce::String ("the install folder cannot be used: ") + c.reason);
        EXPECT_EQ (changed.result.kind(), FailureKind::installFolder);
        EXPECT_EQ (root.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "a folder was made for it";
    }
    // One name of 255 letters is still a name Windows takes.
    EXPECT_OK (InstallEngine::installBundle (resourceOf (smallVst3 ("new")), root / juce::String::repeatedString ("n", 255), vst3Bundle).result);
}

TEST_F (InstallEngineTest, TheShippedArchivesInstallAndUninstall)
{
    for (const auto slot : shippedSlots)
    {
        SCOPED_TRACE (formatNames[slot]);
        const auto name = product + formatExtensions[slot];
        const auto slotFolder = root / ("missing/" + formatNames[slot]);
        ASSERT_TRUE (InstallEngine::installBundle (payloadArchive (slot), slotFolder, name).result);   // creates the folder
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

        EXPECT_TRUE (InstallEngine::uninstallBundle (slotFolder, name).result);
        EXPECT_FALSE (slotFolder.getChildFile (name).exists());
        EXPECT_TRUE (slotFolder.isDirectory());                             // the folder itself stays
        EXPECT_TRUE (InstallEngine::uninstallBundle (slotFolder, name).result);   // nothing to remove: success
    }
}

TEST_F (InstallEngineTest, ABrokenArchiveFailsAndLeavesTheOldBundleAsItWas)
{
    ASSERT_OK (install (smallVst3 ("old")));
    bundle().getChildFile ("Contents/extra.txt").replaceWithText ("kept");
    const auto before = snapshotTree (bundle());
    const juce::String module = "x86_64-win/" + vst3Bundle;

    struct Case { const char* what; std::function<juce::MemoryBlock()> make; };
    const Case cases[] = {
        { "wrong CRC",           [&] { auto z = smallVst3 ("new"); z[centralRecordOf (z, module) + 16] ^= 1; return z; } },
        { "damaged deflate",     [&] { auto z = smallVst3 ("new"); for (int i = 0; i < 40; ++i) z[200 + (size_t) i] ^= 0x5a; return z; } },
        { "truncated entry",     [&] { auto z = smallVst3 ("new"); const auto at = centralRecordOf (z, module) + 20;
                                       z[at] = (char) ((juce::uint8) z[at] - 8); return z; } },
        { "decodes to more",     [&] { auto z = smallVst3 ("new"); const auto at = centralRecordOf (z, module) + 24;
                                       z[at] = (char) ((juce::uint8) z[at] - 1); return z; } },
        { "decodes to less",     [&] { auto z = smallVst3 ("new"); const auto at = centralRecordOf (z, module) + 24;
                                       z[at] = (char) ((juce::uint8) z[at] + 1); return z; } },
        { "data after stream",   [&] { auto z = smallVst3 ("new"); const auto at = centralRecordOf (z, module) + 20;
                                       z[at] = (char) ((juce::uint8) z[at] + 1); return z; } },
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
        { "home folder part",    [] { return makeZip ({ { vst3Bundle + "/~/evil.dll", "x" } }); } },
        { "device name",         [] { return makeZip ({ { vst3Bundle + "/a", "x" }, { vst3Bundle + "/Contents/nul.txt", "x" } }); } },
        { "trailing dot",        [] { return makeZip ({ { vst3Bundle + "/Contents./evil.dll", "x" } }); } },
        { "trailing space",      [] { return makeZip ({ { vst3Bundle + "/evil.dll ", "x" } }); } },
        { "duplicate entry",     [] { return makeZip ({ { vst3Bundle + "/a", "x" }, { vst3Bundle + "/a", "y" } }); } },
    };

    // Where a "~" part would land on Linux, were it followed.
    const ScopedHome home (root / "home");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (install (c.make()));
        EXPECT_EQ (snapshotTree (bundle()), before);
        expectOnlyTheBundleIn (folder());
        EXPECT_FALSE ((root / "evil.dll").exists());
        EXPECT_FALSE ((root / "home/evil.dll").exists());
    }
}

TEST_F (InstallEngineTest, AFailedInstallTakesBackTheFoldersItMadeButNoOneElses)
{
    auto broken = smallVst3 ("new");
    broken.setSize (broken.getSize() / 2);
    const auto installInto = [&] (const juce::File& f) { return InstallEngine::installBundle (resourceOf (broken), f, vst3Bundle).result; };

    // Three new folders deep, below one that was there.
    ASSERT_TRUE ((root / "kept").createDirectory());
    EXPECT_FALSE (installInto (root / "kept/made/for/it"));
    EXPECT_TRUE ((root / "kept").isDirectory());
    EXPECT_EQ ((root / "kept").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "a folder made for it was left";

    // A made folder that something else has come to share meanwhile stays, with what is in it.
    ASSERT_TRUE ((root / "kept/shared/other.txt").create());
    EXPECT_FALSE (installInto (root / "kept/shared/new"));
    EXPECT_TRUE ((root / "kept/shared/other.txt").existsAsFile());
    EXPECT_FALSE ((root / "kept/shared/new").exists());
}

TEST_F (InstallEngineTest, EntriesTooLargeToDecodeWholeAreStreamedWithTheSameChecks)
{
    const auto size = (int) BundleArchive::wholeEntryLimit + 1;
    const auto contents = juce::String::repeatedString ("ab", size / 2) + "c";
    const juce::String module = "x86_64-win/" + vst3Bundle;
    const auto large = makeZip ({ { vst3Bundle + "/Contents/" + module, contents } }, 1);
    const auto changed = [&] (int field, int by)
    {
        auto z = large;
        const auto at = centralRecordOf (z, module) + (size_t) field;
        z[at] = (char) ((juce::uint8) z[at] + by);
        return z;
    };

    struct Case { const char* what; juce::MemoryBlock zip; bool installs; };
    const Case cases[] = {
        { "whole",             large,           true  },
        { "decodes to more",   changed (24, -1), false },
        { "decodes to less",   changed (24, 1),  false },
        { "data after stream", changed (20, 1),  false },
        { "wrong CRC",         changed (16, 1),  false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (install (c.zip).wasOk(), c.installs);
        EXPECT_EQ (bundle().exists(), c.installs);
        if (c.installs)
        {
            const auto file = bundle().getChildFile ("Contents/" + module);
            EXPECT_EQ (file.getSize(), size);
            EXPECT_EQ (file.loadFileAsString(), contents);
            ASSERT_TRUE (InstallEngine::uninstallBundle (folder(), vst3Bundle).result);
        }
        EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0) << "leftovers";
    }
}

TEST_F (InstallEngineTest, AnEntryThatFindsTheRoomTakenIsStreamedAndTheRoomComesBackWhole)
{
    // Modules of a few MB, each a batch of its own, so that threads decode them at once.
    const auto module = [] (const char* folder) -> std::pair<juce::String, juce::String>
    {
        return { vst3Bundle + "/Contents/" + folder + "/" + vst3Bundle, juce::String::repeatedString (juce::String (folder) + " module ", 300000) };
    };
    const std::pair<juce::String, juce::String> entries[] = { module ("x86_64-win"), module ("arm64-win"), module ("arm64ec-win"), module ("x86-win") };
    const auto zip = makeZip ({ entries[0], entries[1], entries[2], entries[3] });
    constexpr size_t oneModule = 4u << 20;
    for (const auto room : { (size_t) 0, oneModule, 2 * oneModule, BundleArchive::passRoom })
    {
        SCOPED_TRACE ((juce::int64) room);
        BundleArchive::Room shared (room);
        ASSERT_OK (InstallEngine::installBundle (resourceOf (zip), folder(), vst3Bundle, FileOperations::system(), &shared).result);
        for (const auto& [name, contents] : entries)
            EXPECT_EQ (folder().getChildFile (name).loadFileAsString(), contents) << name;
        EXPECT_TRUE (shared.take (room)) << "a buffer kept some of the room";
        ASSERT_TRUE (InstallEngine::uninstallBundle (folder(), vst3Bundle).result);
    }
}

TEST_F (InstallEngineTest, AnInstallOverACopyThatIsAlreadyWholeLeavesItAsItIsAndRewritesAnyOther)
{
    const auto zip = smallVst3 ("same");
    const auto module = [this] { return bundle().getChildFile ("Contents/x86_64-win/" + vst3Bundle); };
    const auto ini = [this] { return bundle().getChildFile ("desktop.ini"); };
    struct Case { const char* what; std::function<void()> change; bool rewritten; };
    const Case cases[] = {
        { "whole",          [] {},                                                                           false },
        { "a byte changed", [&] { module().replaceWithText ("emas" + module().loadFileAsString().substring (4)); }, true },
        { "a file extra",   [&] { ASSERT_TRUE (bundle().getChildFile ("Contents/extra.txt").replaceWithText ("x")); }, true },
        { "a file missing", [&] { ASSERT_TRUE (module().deleteFile()); },                                      true },
        { "a folder for a file", [&] { ASSERT_TRUE (module().deleteFile()); ASSERT_TRUE (module().createDirectory()); }, true },
    };
    ASSERT_OK (install (zip));
    const auto archived = snapshotTree (bundle());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_OK (install (zip));
        // A time no unpacking gives: the file that was not touched keeps it only if not rewritten.
        const juce::Time marked (2001, 0, 1, 0, 0);
        ASSERT_TRUE (ini().setLastModificationTime (marked));
        c.change();
        const auto changed = InstallEngine::installBundle (resourceOf (zip), folder(), vst3Bundle);
        ASSERT_OK (changed.result);
        EXPECT_FALSE (changed.restartNeeded);
        EXPECT_EQ (snapshotTree (bundle()), archived);
        EXPECT_EQ (ini().getLastModificationTime() != marked, c.rewritten);
        EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "leftovers";
    }
}

TEST_F (InstallEngineTest, AnUnwritableFolderFails)
{
    (root / "a file").replaceWithText ("not a folder");
    EXPECT_FALSE (InstallEngine::installBundle (resourceOf (smallVst3 ("x")), root / "a file/VST3", vst3Bundle).result);
    EXPECT_FALSE (InstallEngine::installBundle (resourceOf (smallVst3 ("x")), root / "a file", vst3Bundle).result);
}

TEST_F (InstallEngineTest, LinksAtThePathsTheEngineWritesAreNeverFollowed)
{
    const auto outside = root / "outside";
    const auto kept = outside.getChildFile ("keep.txt");
    kept.create();
    kept.replaceWithText ("not the installer's");
    const auto before = snapshotTree (outside);
    folder().createDirectory();

    // A link where the staging copy is about to be made, pointing at a folder of someone else's:
    // the tidy-up removes the link alone, and the unpacking then makes a folder of its own.
    const auto staging = folder().getChildFile (vst3Bundle + ".qv-staging");
    if (! outside.createSymbolicLink (staging, true))
        GTEST_SKIP() << "this system makes no symbolic links";
    EXPECT_OK (install (smallVst3 ("new")));
    EXPECT_TRUE (FileSystem::isRealFolder (bundle()));
    EXPECT_EQ (snapshotTree (outside), before);
    expectOnlyTheBundleIn (folder());

    // Should a link appear after the tidy-up, creating the target refuses it.
    ASSERT_TRUE (outside.createSymbolicLink (staging, true));
    const auto zip = smallVst3 ("new");
    EXPECT_FALSE (BundleArchive::unpack (zip.getData(), zip.getSize(), vst3Bundle, staging).wasOk());
    EXPECT_EQ (snapshotTree (outside), before);

    // And so does every file the engine writes, also through a dangling link.
    const auto planted = root / "planted";
    ASSERT_TRUE (kept.createSymbolicLink (planted, true));
    EXPECT_TRUE (FileWriter (planted).status().failed());
    ASSERT_TRUE (outside.getChildFile ("not yet").createSymbolicLink (root / "dangling", true));
    EXPECT_TRUE (FileWriter (root / "dangling").status().failed());
    EXPECT_EQ (snapshotTree (outside), before);

    // A dangling link at the bundle's place is no plug-in; an install replaces it, and a link
    // that leads somewhere counts as installed and goes as itself.
    ASSERT_TRUE (staging.deleteFile() && bundle().deleteRecursively());
    ASSERT_TRUE ((root / "nowhere").createSymbolicLink (bundle(), true));
    const auto folders = foldersBelow (root.get(), folder());
    EXPECT_FALSE (isFormatInstalled (testSlot, folders, product));
    EXPECT_OK (install (smallVst3 ("new")));
    EXPECT_TRUE (FileSystem::isRealFolder (bundle()));
    expectOnlyTheBundleIn (folder());

    ASSERT_TRUE (bundle().deleteRecursively() && outside.createSymbolicLink (bundle(), true));
    EXPECT_TRUE (isFormatInstalled (testSlot, folders, product));
    EXPECT_TRUE (InstallEngine::uninstallBundle (folder(), vst3Bundle).result);
    EXPECT_FALSE (isFormatInstalled (testSlot, folders, product));
    EXPECT_EQ (snapshotTree (outside), before);
}

TEST_F (InstallEngineTest, ReadOnlyFilesInTheOldBundleDoNotHoldItBack)
{
    ASSERT_OK (install (smallVst3 ("old")));
    const auto readOnly = bundle().getChildFile ("Contents/read-only.txt");
    readOnly.replaceWithText ("kept by an old installer");
    ASSERT_TRUE (readOnly.setReadOnly (true));
    ASSERT_TRUE (bundle().getChildFile ("desktop.ini").setReadOnly (true));

    EXPECT_OK (install (smallVst3 ("new")));
    EXPECT_FALSE (readOnly.exists());
    expectOnlyTheBundleIn (folder());

    ASSERT_TRUE (bundle().getChildFile ("desktop.ini").setReadOnly (true));
    EXPECT_TRUE (InstallEngine::uninstallBundle (folder(), vst3Bundle).result);
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
}

// The read-only attribute belongs to the file, not to a name of it: a user's hard link to a
// read-only file in the bundle keeps the file as it was when the bundle's name goes.
TEST_F (InstallEngineTest, RemovingAReadOnlyFileLeavesItsOtherLinksAsTheyWere)
{
    ASSERT_OK (install (smallVst3 ("old")));
    const auto readOnly = bundle().getChildFile ("Contents/read-only.txt");
    const auto usersLink = root / "users-link.txt";
    readOnly.replaceWithText ("kept by an old installer");
    ASSERT_TRUE (readOnly.setReadOnly (true));
    std::error_code linked;
    std::filesystem::create_hard_link (readOnly.getFullPathName().toStdString(), usersLink.getFullPathName().toStdString(), linked);
    ASSERT_FALSE (linked) << linked.message();

    EXPECT_OK (install (smallVst3 ("new")));
    EXPECT_FALSE (readOnly.exists());
    EXPECT_EQ (usersLink.loadFileAsString(), "kept by an old installer");
   #if JUCE_WINDOWS
    const bool stillReadOnly = ! usersLink.hasWriteAccess();
   #else
    struct stat info {};
    const bool stillReadOnly = stat (usersLink.getFullPathName().toRawUTF8(), &info) == 0 && (info.st_mode & 0222) == 0;
   #endif
    EXPECT_TRUE (stillReadOnly) << "the other link's file lost its read-only attribute";
}

TEST_F (InstallEngineTest, StartUpFinishesWhatAPassKilledAtEachStepLeft)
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
            InstallEngine::tidyUp (*lock, folders, product);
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

TEST_F (InstallEngineTest, LeftoversOfAKilledPassAreTidiedUp)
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

TEST_F (InstallEngineTest, ALeftoverOfAnyDepthIsRemovedWithASmallStackAndFewDescriptors)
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
TEST_F (InstallEngineTest, AFolderMovedOutOfATreeWhileItIsRemovedTakesNothingAroundItWithIt)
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

TEST_F (InstallEngineTest, APassFailsUnlessEveryProcessedSlotSucceeds)
{
    const auto folders = foldersBelow (root.get(), folder());
    const auto good = [] (int slot) { return payloadArchive (slot); };
    const auto brokenVst3 = [] (int slot) { return slot == 0 ? Resource { "not a zip", 9 } : payloadArchive (slot); };
    // Written for every format of the table; a case that asks for one the build does not ship
    // is not run.

    enum R { no, ok, failed };
    struct Case { const char* what; InstallEngine::Selection selected; bool uninstall; InstallEngine::ArchiveForSlot archives;
                  std::array<R, 3> slots; bool succeeded; };
    const Case cases[] = {
        { "nothing selected",               { false, false, false }, false, good,       { no,     no, no }, false },
        { "VST3 fails, CLAP succeeds",      { true,  true,  false }, false, brokenVst3, { failed, ok, no }, false },
        { "CLAP and AAX succeed",           { false, true,  true  }, false, good,       { no,     ok, ok }, true  },
        { "uninstall what is not there",    { true,  false, false }, true,  good,       { ok,     no, no }, true  },
        { "uninstall CLAP and AAX",         { false, true,  true  }, true,  good,       { no,     ok, ok }, true  },
    };

    bool everyCaseRan = true;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (shippedOf (c.selected) != c.selected)
        {
            everyCaseRan = false;
            continue;
        }
        const auto lock = PassLock::acquire ({ root / "maker", root / "administrators" });
        ASSERT_NE (lock, nullptr);
        const auto result = InstallEngine::runPass (*lock, c.selected, c.uninstall ? PassAction::uninstall : PassAction::install,
                                                    folders, product, c.archives);
        for (int slot = 0; slot < numFormatSlots; ++slot)
        {
            const auto& r = result[(size_t) slot];
            EXPECT_EQ (! r.asked ? no : r.ok ? ok : failed, c.slots[(size_t) slot]) << formatNames[slot];
        }
        EXPECT_EQ (allAskedSucceeded (result), c.succeeded);
    }
    EXPECT_TRUE (! everyCaseRan || ! (isFormatInstalled (0, folders, product) || isFormatInstalled (1, folders, product)));
}

TEST_F (InstallEngineTest, BundlesInstalledSideBySideMayShareANewFolder)
{
    // The settings file may send every format to one folder, which does not exist yet.
    const auto shared = root / "Plug-Ins/All";
    const InstallFolders folders { shared, shared, shared };
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        const auto lock = PassLock::acquire ({ root / "maker", root / "administrators" });
        ASSERT_NE (lock, nullptr);
        EXPECT_TRUE (allAskedSucceeded (InstallEngine::runPass (*lock, shippedSelection(), PassAction::install, folders, product)));
        for (const auto slot : shippedSlots)
            EXPECT_TRUE (isFormatInstalled (slot, folders, product));
        EXPECT_EQ (shared.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), numShippedFormats) << "leftovers beside the bundles";
        shared.deleteRecursively();
    }
}

TEST_F (InstallEngineTest, APassReportsItsProgressAndStopsBeforeTheNextFormat)
{
    const auto folders = foldersBelow (root.get(), folder());
    const auto all = shippedSelection();
    const auto formats = (juce::uint64) numShippedFormats;
    juce::uint64 payload = 0;
    for (const auto slot : shippedSlots)
        payload += BundleArchive::unpackedSize (payloadArchive (slot).data, (size_t) payloadArchive (slot).size);

    struct Case { const char* what; bool uninstall, stopFirst; juce::uint64 done, total; bool installedAfter; };
    const Case cases[] = {
        { "install",                 false, false, payload, payload, true  },
        { "install, stopped first",  false, true,  0,       payload, true  },    // the previous row's bundles stay
        { "uninstall, stopped first", true, true,  0,       formats, true  },
        { "uninstall",               true,  false, formats, formats, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = snapshotTree (root.get());
        PassProgress progress;
        if (c.stopFirst)
            progress.requestStop();
        const auto lock = PassLock::acquire ({ root / "maker", root / "administrators" });
        ASSERT_NE (lock, nullptr);
        const auto result = InstallEngine::runPass (*lock, all, c.uninstall ? PassAction::uninstall : PassAction::install, folders,
                                                    product, payloadArchive, &progress);

        const auto seen = progress.read();
        EXPECT_EQ (seen.done, c.done);
        EXPECT_EQ (seen.total, c.total);
        EXPECT_EQ (seen.workingSlots, 0) << "a format still counts as being worked on";
        for (const auto slot : shippedSlots)
        {
            EXPECT_EQ (result[(size_t) slot].reason, c.stopFirst ? PassProgress::stoppedReason : "");
            EXPECT_EQ (result[(size_t) slot].failure, c.stopFirst ? FailureKind::stopped : FailureKind::none);
            EXPECT_EQ (isFormatInstalled (slot, folders, product), c.installedAfter);
        }
        if (c.stopFirst)
        {
            EXPECT_EQ (snapshotTree (root.get()), before) << "a stopped pass changed something";
        }
    }
}

#if JUCE_WINDOWS
TEST_F (InstallEngineTest, AFileInUseIsLeftUnderAnotherNameForTheNextRestart)
{
    ASSERT_OK (install (smallVst3 ("old")));
    const auto module = bundle().getChildFile ("Contents/x86_64-win/" + vst3Bundle);
    const auto leftovers = [this] { return folder().findChildFiles (juce::File::findFilesAndDirectories, false, vst3Bundle + ".qv-leftover-*"); };

    // Opened the way a host that loaded the module holds it: nobody may delete it meanwhile.
    const auto held = CreateFileW (module.getFullPathName().toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE (held, INVALID_HANDLE_VALUE);
    const bool installed = install (smallVst3 ("new"));
    const auto afterInstall = leftovers();
    const bool uninstalled = InstallEngine::uninstallBundle (folder(), vst3Bundle).result;
    CloseHandle (held);

    EXPECT_TRUE (installed);
    EXPECT_TRUE (uninstalled);
    ASSERT_EQ (afterInstall.size(), 1);
    EXPECT_TRUE (afterInstall[0].getChildFile ("Contents/x86_64-win/" + vst3Bundle).existsAsFile());

    // The system's list of what to remove at the next restart names the leftover's module.
    const auto pending = pendingRemovals();
    EXPECT_TRUE (pending.containsIgnoreCase (afterInstall[0].getFileName() + "\\Contents\\x86_64-win\\" + vst3Bundle)) << pending;

    // Once the module is free, the next pass removes the leftover.
    EXPECT_OK (install (smallVst3 ("again")));
    expectOnlyTheBundleIn (folder());
}

TEST_F (InstallEngineTest, WhatTheRestartRemovesLiesWhereNoUserCanBendItsPath)
{
    // A module a host has loaded: mapped as an image, so it can be renamed but not deleted. A
    // real PE file is needed for that; the system's own version library is one.
    const auto module = [this] { return bundle().getChildFile ("Contents/x86_64-win/" + vst3Bundle); };
    HANDLE mapping = nullptr;
    const auto mapLoaded = [&]
    {
        ASSERT_TRUE (juce::File ("C:\\windows\\system32\\version.dll").copyFileTo (module()));
        const auto file = CreateFileW (module().getFullPathName().toWideCharPointer(), GENERIC_READ | GENERIC_EXECUTE,
                                       FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE (file, INVALID_HANDLE_VALUE);
        mapping = CreateFileMappingW (file, nullptr, PAGE_READONLY | SEC_IMAGE, 0, 0, nullptr);
        CloseHandle (file);
        ASSERT_NE (mapping, nullptr);
    };

    ASSERT_OK (install (smallVst3 ("old")));
    mapLoaded();
    const auto removed = InstallEngine::uninstallBundle (folder(), vst3Bundle);
    EXPECT_OK (removed.result);
    EXPECT_TRUE (removed.restartNeeded);

    // The module alone is left, moved out of the bundle's tree into the install folder itself;
    // the rest of the tree is gone now, so no folder a user might change is on its way.
    const auto left = folder().findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    ASSERT_EQ (left.size(), 1);
    EXPECT_TRUE (left[0].existsAsFile());
    EXPECT_TRUE (left[0].getFileName().startsWith (vst3Bundle + ".qv-leftover-")) << left[0].getFileName();
    EXPECT_EQ (juce::StringArray::fromLines (pendingRemovals().trim()), juce::StringArray ("\\??\\" + left[0].getFullPathName()));
    CloseHandle (mapping);

    // A file held without leave to delete or move it, in a folder of the old bundle that users
    // can change: no path through that folder is handed to the restart, and the next pass tries
    // again.
    ASSERT_OK (install (smallVst3 ("again")));
    expectOnlyTheBundleIn (folder());
    const auto open = bundle().getChildFile ("Contents/x86_64-win");
    ASSERT_TRUE (setAccessList (open, L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;WD)"));
    const auto held = CreateFileW (module().getFullPathName().toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    ASSERT_NE (held, INVALID_HANDLE_VALUE);
    const auto notMoved = InstallEngine::uninstallBundle (folder(), vst3Bundle);
    EXPECT_OK (notMoved.result);
    EXPECT_FALSE (notMoved.restartNeeded);
    EXPECT_FALSE (pendingRemovals().containsIgnoreCase ("x86_64-win")) << "a path through a folder users can change waits for the restart";
    CloseHandle (held);
    EXPECT_OK (install (smallVst3 ("once more")));
    expectOnlyTheBundleIn (folder());
}

TEST_F (InstallEngineTest, AFileHeldForAMomentIsWaitedFor)
{
    // What a virus scanner or an indexer does to a file just written: holds it, then lets go.
    const auto held = root / "scanned/file.dll";
    held.create();
    for (const auto& [what, operation] : std::initializer_list<std::pair<const char*, std::function<bool()>>> {
             { "rename", [&] { return FileSystem::moveWithoutReplacing (held.getParentDirectory(), root / "renamed"); } },
             { "remove", [&] { return FileSystem::removeTree (root / "renamed"); } } })
    {
        SCOPED_TRACE (what);
        const auto path = (FileSystem::pathExists (held) ? held : root / "renamed/file.dll").getFullPathName();
        const auto handle = CreateFileW (path.toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE (handle, INVALID_HANDLE_VALUE);
        std::thread scanner ([handle] { Sleep (300); CloseHandle (handle); });
        EXPECT_TRUE (operation());
        scanner.join();
    }
    EXPECT_FALSE (FileSystem::pathExists (root / "renamed"));
}
#endif

#if JUCE_LINUX
TEST_F (InstallEngineTest, AFullDiskFailsAndLeavesTheOldBundle)
{
    ScopedTmpfs disk (folder(), "size=4m");
    if (! disk.mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root or CAP_SYS_ADMIN); the full-disk case is not tested";

    ASSERT_OK (install (smallVst3 ("old")));
    const auto before = snapshotTree (bundle());

    juce::Random random (42);
    juce::MemoryOutputStream large;
    for (int i = 0; i < 1 << 20; ++i)
        large << juce::String::toHexString (random.nextInt64()).paddedLeft ('0', 16);   // 16 MB that packs to about 8
    EXPECT_FALSE (install (makeZip ({ { vst3Bundle + "/Contents/x86_64-win/" + vst3Bundle, large.toString() } })));
    EXPECT_EQ (snapshotTree (bundle()), before);
    expectOnlyTheBundleIn (folder());
}

TEST_F (InstallEngineTest, WhatCannotBeRemovedNeverBlocksALaterPass)
{
    // A mount point cannot be removed, even by root: it stands for a file held by a host.
    ASSERT_OK (install (smallVst3 ("old")));
    ScopedTmpfs held (bundle().getChildFile ("Contents/held"), "size=1m");
    if (! held.mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root or CAP_SYS_ADMIN); the held file is not tested";
    const auto leftovers = [this] { return folder().findChildFiles (juce::File::findFilesAndDirectories, false, vst3Bundle + ".qv-leftover-*"); };

    EXPECT_OK (install (smallVst3 ("new")));
    ASSERT_EQ (leftovers().size(), 1);
    EXPECT_TRUE (leftovers()[0].getChildFile ("Contents/held").isDirectory());
    EXPECT_FALSE (leftovers()[0].getChildFile ("desktop.ini").exists()) << "the rest of the old bundle went";

    ScopedTmpfs heldAgain (bundle().getChildFile ("Contents/held"), "size=1m");
    EXPECT_OK (install (smallVst3 ("newer")));
    EXPECT_EQ (leftovers().size(), 2);

    // An uninstall that cannot remove everything still takes the bundle's name away whole.
    ScopedTmpfs heldOnUninstall (bundle().getChildFile ("Contents/held"), "size=1m");
    EXPECT_TRUE (InstallEngine::uninstallBundle (folder(), vst3Bundle).result);
    EXPECT_FALSE (FileSystem::pathExists (bundle()));
    EXPECT_EQ (leftovers().size(), 3);

    EXPECT_OK (install (smallVst3 ("again")));
    EXPECT_TRUE (FileSystem::isRealFolder (bundle()));

    // The mounts moved with the leftovers.
    for (const auto& leftover : leftovers())
        umount2 (leftover.getChildFile ("Contents/held").getFullPathName().toRawUTF8(), MNT_DETACH);
}

TEST_F (InstallEngineTest, TwoProcessesPassingOverTheSameFormatTakeTurns)
{
    // Large enough that the two passes overlap if nothing keeps them apart.
    juce::MemoryOutputStream text;
    juce::Random random (7);
    for (int i = 0; i < 1 << 18; ++i)
        text << juce::String::toHexString (random.nextInt64());
    const auto first = makeZip ({ { vst3Bundle + "/Contents/x86_64-win/" + vst3Bundle, "first " + text.toString() } });
    const auto second = makeZip ({ { vst3Bundle + "/Contents/x86_64-win/" + vst3Bundle, "second " + text.toString() } });
    const auto folders = foldersBelow (root.get(), folder());
    const auto pass = [&] (const juce::MemoryBlock& zip)
    {
        const auto vst3 = just (testSlot);
        const auto lock = PassLock::acquire ({ root / "maker", root / "administrators" });
        return lock != nullptr
            && allAskedSucceeded (InstallEngine::runPass (*lock, vst3, PassAction::install, folders, product, [&] (int) { return resourceOf (zip); }));
    };

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        const auto child = fork();
        ASSERT_GE (child, 0);
        if (child == 0)
            _exit (pass (first) ? 0 : 1);
        const bool parentSucceeded = pass (second);
        int status = 0;
        ASSERT_EQ (waitpid (child, &status, 0), child);

        EXPECT_TRUE (parentSucceeded);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
        const auto module = bundle().getChildFile ("Contents/x86_64-win/" + vst3Bundle).loadFileAsString();
        EXPECT_TRUE (module == "first " + text.toString() || module == "second " + text.toString()) << "a torn bundle";
        expectOnlyTheBundleIn (folder());
    }
}

TEST_F (InstallEngineTest, APassWaitsForTheLockButNotForAKilledHolder)
{
    int ready[2];
    ASSERT_EQ (pipe (ready), 0);
    const auto holder = fork();
    ASSERT_GE (holder, 0);
    if (holder == 0)
    {
        const auto lock = PassLock::acquire ({ root / "maker", root / "administrators" });
        const char held = lock != nullptr ? 'y' : 'n';
        if (write (ready[1], &held, 1) == 1)
            pause();
        _exit (0);
    }
    char held = 0;
    ASSERT_EQ (read (ready[0], &held, 1), 1);
    ASSERT_EQ (held, 'y');

    EXPECT_EQ (PassLock::acquire ({ root / "maker", root / "administrators" }, 200), nullptr) << "a second pass went ahead";

    kill (holder, SIGKILL);
    waitpid (holder, nullptr, 0);
    EXPECT_NE (PassLock::acquire ({ root / "maker", root / "administrators" }, 0), nullptr) << "a killed pass left its lock behind";
    close (ready[0]);
    close (ready[1]);
}

TEST_F (InstallEngineTest, ALockFileReplacedWhileAPassWaitsIsNotTheLock)
{
    // A pass waits on the lock file it opened; meanwhile the file is replaced (as a pass does
    // with one that others could open) and a third holds the new one. The old file, let go of
    // then, is no lock at all: taking it must not let the waiting pass run.
    const auto lockFile = root / "lock";
    ASSERT_TRUE (lockFile.getParentDirectory().createDirectory());
    auto first = FileLock::acquire (lockFile, juce::Time::getMillisecondCounter());
    ASSERT_NE (first.lock, nullptr);

    FileLock::Attempt waiting;
    std::thread waiter ([&] { waiting = FileLock::acquire (lockFile, juce::Time::getMillisecondCounter() + 1500); });
    juce::Thread::sleep (200);      // it has opened the file and waits on it

    const auto fresh = root / "lock.new";
    const int third = open (fresh.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE (third, 0);
    ASSERT_EQ (flock (third, LOCK_EX), 0);
    ASSERT_TRUE (fresh.moveFileTo (lockFile));
    first.lock.reset();

    waiter.join();
    EXPECT_EQ (waiting.lock, nullptr) << "the pass took a lock file no longer at the lock's path";
    EXPECT_EQ (waiting.refusal, FileLock::Attempt::Refusal::held);
    close (third);
    EXPECT_NE (FileLock::acquire (lockFile, juce::Time::getMillisecondCounter()).lock, nullptr);
}

TEST_F (InstallEngineTest, AReadOnlyFolderFailsAndKeepsTheBundleWhole)
{
    ScopedTmpfs disk (folder(), "size=8m");
    if (! disk.mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root or CAP_SYS_ADMIN); the read-only case is not tested";

    ASSERT_OK (install (smallVst3 ("old")));
    const auto before = snapshotTree (bundle());
    ASSERT_TRUE (disk.remount (MS_RDONLY, "size=8m"));

    EXPECT_FALSE (install (smallVst3 ("new")));
    EXPECT_FALSE (InstallEngine::uninstallBundle (folder(), vst3Bundle).result);
    EXPECT_EQ (snapshotTree (bundle()), before);
}
#endif
