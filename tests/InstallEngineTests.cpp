/*
 * Installs, replaces and removes plug-in bundles in folders on disk and checks what is left there
 * after success and after failure. Helpers such as smallVst3 and makeZip build an archive in
 * memory, the engine unpacks it under a product or bundle name, and snapshots taken before and
 * after show whether a tree changed. The tests lean on the fixture's root, folder() and bundle(),
 * so the steps within a test build on each other, and several case tables depend on the order of
 * their rows. Cases that need a mount or a symbolic link skip themselves where the system refuses
 * one, and others are built for Windows or Linux alone.
 */
#include "EngineTestSupport.h"

TEST_F (InstallEngineTest, InstallReplacesTheWholeBundleWithTheArchivesContentAndTimes)
{
    // The old bundle gets a file the new archive does not hold. An install that merely wrote over
    // matching names would leave that file behind, so its absence later shows that the tree was
    // replaced as a whole.
    ASSERT_OK (install (smallVst3 ("old")));
    bundle().getChildFile ("Contents/extra.txt").replaceWithText ("only the old bundle had this");

    const auto zip = smallVst3 ("new");
    ASSERT_OK (install (zip));

    EXPECT_FALSE (bundle().getChildFile ("Contents/extra.txt").exists());
    const auto module = bundle().getChildFile ("Contents/x86_64-win/" + vst3Bundle);
    // repeatedString is a static function, so the string it is called on plays no part: the
    // expected text is "new" 2000 times, 6000 bytes.
    EXPECT_EQ (module.loadFileAsString(), juce::String ("new").repeatedString ("new", 2000));
    // juce::Time counts months from zero, so month 10 is November. The time is read as local time,
    // as zip entries store theirs without a zone.
    EXPECT_EQ (module.getLastModificationTime(), juce::Time (2026, 10, 20, 14, 32, 0));
    EXPECT_EQ (bundle().getChildFile ("desktop.ini").getSize(), 19);
    expectOnlyTheBundleIn (folder());
}

// Guards against one entry's time being reused for another. Entries 0 and 1 share a day, 0 and 2 a
// time of day, 3 shares neither, and 4 repeats the time of 0 after others came between. A
// converter that remembers the last day or time it worked out has to notice each of these changes.
// The seconds are zero because zip times go in steps of two seconds, and an odd second would not
// come back.
TEST_F (InstallEngineTest, EachFileTakesTheTimeOfItsOwnEntry)
{
    // Times that share a day, a time of day, or neither, and one met again after another.
    const juce::Time times[] = { { 2026, 9, 20, 14, 32, 0 }, { 2026, 9, 20, 14, 34, 0 }, { 2026, 9, 21, 14, 32, 0 },
                                 { 2019, 0, 1, 0, 0, 0 }, { 2026, 9, 20, 14, 32, 0 } };
    juce::ZipFile::Builder builder;
    // The builder takes ownership of each stream. The index serves as the file name, 0.txt to
    // 4.txt, so the check below can pair each file with its time again.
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
    // 20,000 times "a/" makes 40,000 characters, above the 32,767 that Windows takes even for
    // extended paths, although each single part is short. The other case is the reverse: a short
    // path with one name of 256 letters, one over the limit of 255.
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
        // Called directly and not through install(), because the folder differs from case to case
        // and the whole outcome, message and kind, is looked at.
        const auto changed = InstallEngine::installBundle (resourceOf (smallVst3 ("new")), c.folder, vst3Bundle);
        EXPECT_EQ (changed.result.getErrorMessage(), juce::String ("the install folder cannot be used: ") + c.reason);
        EXPECT_EQ (changed.result.kind(), FailureKind::installFolder);
        // Nothing has been put in the root up to here, so a single child would be the start of a
        // path such as "deep" or "long" made before the length was checked.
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
        // The folder's parent "missing" does not exist in the first round either, so more than one
        // level has to be made. The assertion ends the test early, since the checks below would
        // otherwise fail once for each entry.
        ASSERT_TRUE (InstallEngine::installBundle (payloadArchive (slot), slotFolder, name).result);   // creates the folder
        EXPECT_TRUE (slotFolder.getChildFile (name).exists());

        juce::ZipFile zip (new juce::MemoryInputStream (payloadArchive (slot).data, (size_t) payloadArchive (slot).size, false), true);
        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            const auto* e = zip.getEntry (i);
            // The archives name their entries with backslashes, which are ordinary characters in a
            // Linux file name. They are turned into slashes so that the same lookup works on both
            // systems.
            const auto f = slotFolder.getChildFile (e->filename.replaceCharacter ('\\', '/'));
            EXPECT_TRUE (f.exists()) << e->filename;
            // A name that ends in a backslash stands for a folder, which has no size to compare;
            // its existence was checked just above.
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
    // A file no archive contains marks the old bundle. If a failed install rebuilt the bundle from
    // an archive and did not keep the old tree, the snapshots would differ by this file.
    bundle().getChildFile ("Contents/extra.txt").replaceWithText ("kept");
    const auto before = snapshotTree (bundle());
    const juce::String module = "x86_64-win/" + vst3Bundle;

    // The archive is made by a function, so a row damages a fresh copy in its own round and no
    // damage carries over to the next row.
    struct Case { const char* what; std::function<juce::MemoryBlock()> make; };
    // The offsets count from the start of the module's central directory record, as the zip format
    // lays it out: 8 flags, 10 method, 16 CRC, 20 packed size, 24 unpacked size. Flag bit 0 marks
    // an encrypted entry, and method 12 is neither stored (0) nor deflate (8). The rows with
    // makeZip are sound archives whose names are the problem. Their first entry is often harmless,
    // so a refusal has to undo or forestall that one too.
    const Case cases[] = {
        { "wrong CRC",           [&] { auto z = smallVst3 ("new"); z[centralRecordOf (z, module) + 16] ^= 1; return z; } },
        { "damaged deflate",     [&] { auto z = smallVst3 ("new"); for (int i = 0; i < 40; ++i) z[200 + (size_t) i] ^= 0x5a; return z; } },
        { "truncated entry",     [&] { auto z = smallVst3 ("new"); const auto at = centralRecordOf (z, module) + 20;
                                       // The field is little-endian and this is its lowest byte. A
                                       // smaller packed size hands the decoder a stream that stops
                                       // before its end.
                                       z[at] = (char) ((juce::uint8) z[at] - 8); return z; } },
        { "decodes to more",     [&] { auto z = smallVst3 ("new"); const auto at = centralRecordOf (z, module) + 24;
                                       // The module holds 6000 bytes, hex 1770, so the lowest byte
                                       // goes from 112 to 111 and the directory promises 5999. The
                                       // decoder must notice the byte left over instead of cutting
                                       // the file short.
                                       z[at] = (char) ((juce::uint8) z[at] - 1); return z; } },
        { "decodes to less",     [&] { auto z = smallVst3 ("new"); const auto at = centralRecordOf (z, module) + 24;
                                       // Here the directory promises 6001 bytes while the stream
                                       // ends after 6000.
                                       z[at] = (char) ((juce::uint8) z[at] + 1); return z; } },
        { "data after stream",   [&] { auto z = smallVst3 ("new"); const auto at = centralRecordOf (z, module) + 20;
                                       // The deflate stream itself is whole and decodes to the
                                       // right length and CRC. Only the one byte that now follows
                                       // it within the packed size gives the entry away.
                                       z[at] = (char) ((juce::uint8) z[at] + 1); return z; } },
        { "stored, wrong length", [&] { auto z = smallVst3 ("new", 0); const auto at = centralRecordOf (z, module) + 24;
                                        // Level 0 stores the bytes as they are, so the packed and
                                        // unpacked sizes must be equal. No decoder runs that could
                                        // notice the difference, which makes this a check of its
                                        // own.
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
    // The old bundle is installed once, before the loop, and must outlive all the rows. Damage
    // done by one row would therefore show up in the later ones as well.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (install (c.make()));
        EXPECT_EQ (snapshotTree (bundle()), before);
        expectOnlyTheBundleIn (folder());
        // The check above looks inside the install folder. These two look where a name that climbs
        // out, or a "~" taken for the home folder, could have put its file.
        EXPECT_FALSE ((root / "evil.dll").exists());
        EXPECT_FALSE ((root / "home/evil.dll").exists());
    }
}

TEST_F (InstallEngineTest, AFailedInstallTakesBackTheFoldersItMadeButNoOneElses)
{
    auto broken = smallVst3 ("new");
    // The central directory lies at the end of a zip file, so half of the archive has none and
    // cannot be installed whatever the target folder is.
    broken.setSize (broken.getSize() / 2);
    const auto installInto = [&] (const juce::File& f) { return InstallEngine::installBundle (resourceOf (broken), f, vst3Bundle).result; };

    // Three new folders deep, below one that was there.
    ASSERT_TRUE ((root / "kept").createDirectory());
    // The engine has to make "made", "for" and "it" here. Taking back only the last of them would
    // leave "made" in "kept", which the count below would find.
    EXPECT_FALSE (installInto (root / "kept/made/for/it"));
    EXPECT_TRUE ((root / "kept").isDirectory());
    EXPECT_EQ ((root / "kept").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "a folder made for it was left";

    // A made folder that something else has come to share meanwhile stays, with what is in it.
    ASSERT_TRUE ((root / "kept/shared/other.txt").create());
    // Creating other.txt also made the folder "shared", so "new" is the only folder this install
    // may make and the only one it may take back. Removing parents without a look at what is in
    // them would lose other.txt.
    EXPECT_FALSE (installInto (root / "kept/shared/new"));
    EXPECT_TRUE ((root / "kept/shared/other.txt").existsAsFile());
    EXPECT_FALSE ((root / "kept/shared/new").exists());
}

TEST_F (InstallEngineTest, EntriesTooLargeForTheBufferAreDecodedIntoTheirFileOrStreamedWithTheSameChecks)
{
    // Too large by more than one, so that one the directory says is a byte shorter is too.
    const auto size = (int) BundleArchive::wholeEntryLimit + 3;
    // The text is meant to be exactly size letters long, which needs an even limit: with a limit
    // of 1000, size is 1003, 501 pairs give 1002 letters and the "c" makes 1003. The single letter
    // at the end also shows whether the last odd byte is written.
    const auto contents = juce::String::repeatedString ("ab", size / 2) + "c";
    const juce::String module = "x86_64-win/" + vst3Bundle;
    const auto large = makeZip ({ { vst3Bundle + "/Contents/" + module, contents } }, 1);
    // Returns a copy of the good archive with one byte of the module's central record changed by
    // the given amount. The fields are the same as for the small archives: 16 CRC, 20 packed size,
    // 24 unpacked size.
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
    // Mapped where the system can; streamed where it cannot (here, where a test says so). Wine
    // cannot take room for a file ahead (FileAllocationInformation), so there it is streamed.
   #if JUCE_WINDOWS
    constexpr bool streamedAnyway = true;
   #else
    constexpr bool streamedAnyway = false;
   #endif
    for (const bool mapped : { true, false })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (mapped ? "mapped: " : "streamed: ") + c.what);
            // With 0 the request to map the file goes through to the system, with 1 it is made to
            // fail, which forces the streamed way on a system that could map.
            FailingOperations operations (FileOperations::Kind::map, mapped ? 0 : 1);
            EXPECT_EQ (InstallEngine::installBundle (resourceOf (c.zip), folder(), vst3Bundle, operations).result.wasOk(), c.installs);
            // The archive holds one file, and it is above the limit, so one mapping is tried. The
            // count also proves that the streamed rounds came to streaming through a refused map
            // and not by another route.
            EXPECT_EQ (operations.calls[FileOperations::Kind::map], 1);
            if (c.installs)
            {
                // Compares two truths. Mapped on Linux, the right side is true and there must be
                // no write call; streamed, or on Windows, it is false and there must be at least
                // one. Rows that fail are left out, as how far they got before the error is not
                // fixed.
                EXPECT_EQ (operations.calls[FileOperations::Kind::write] == 0, mapped && ! streamedAnyway) << "written through the map, else streamed";
            }
            // Holds for failing rows only because a good install is removed again at the end of
            // its round.
            EXPECT_EQ (bundle().exists(), c.installs);
            if (c.installs)
            {
                const auto file = bundle().getChildFile ("Contents/" + module);
                EXPECT_EQ (file.getSize(), size);
                EXPECT_EQ (file.loadFileAsString(), contents);
                // Without this the next good row would find a whole copy in place. The engine
                // leaves such a copy as it is, so no map call would be counted.
                ASSERT_TRUE (InstallEngine::uninstallBundle (folder(), vst3Bundle).result);
            }
            EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0) << "leftovers";
        }

   #if JUCE_LINUX
    // A disk with room for the archive's other files but not this one: the room is asked for
    // before a byte is decoded, and refused as a full disk, leaving nothing behind.
    ScopedTmpfs disk (folder(), "size=16m");
    if (! disk.mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root or CAP_SYS_ADMIN)";
    // Relies on the entry, wholeEntryLimit + 3 bytes, being larger than what a 16 MB disk has
    // free. The kind is checked as well as the failure, since a full disk is to be told apart from
    // a damaged archive.
    const auto full = install (large);
    EXPECT_EQ (full.kind(), FailureKind::diskFull) << full.getErrorMessage();
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0) << "leftovers";
   #endif
}

TEST_F (InstallEngineTest, AnEntryThatFindsTheRoomTakenIsStreamedAndTheRoomComesBackWhole)
{
    // Modules of a few MB, each a batch of its own, so that threads decode them at once.
    const auto module = [] (const char* folder) -> std::pair<juce::String, juce::String>
    {
        // The text names its folder, so that two modules swapped between threads would be noticed.
        // The shortest, "x86-win module ", has 15 letters and gives 4,500,000 bytes; the longest,
        // for arm64ec-win, has 19 and gives 5,700,000.
        return { vst3Bundle + "/Contents/" + folder + "/" + vst3Bundle, juce::String::repeatedString (juce::String (folder) + " module ", 300000) };
    };
    const std::pair<juce::String, juce::String> entries[] = { module ("x86_64-win"), module ("arm64-win"), module ("arm64ec-win"), module ("x86-win") };
    const auto zip = makeZip ({ entries[0], entries[1], entries[2], entries[3] });
    constexpr size_t oneModule = 4u << 20;
    // Goes from no room at all, where no buffer can be had, up to the room a pass gets. The files
    // must come out the same in each round; only the way they are decoded may differ.
    for (const auto room : { (size_t) 0, oneModule, 2 * oneModule, BundleArchive::passRoom })
    {
        SCOPED_TRACE ((juce::int64) room);
        BundleArchive::Room shared (room);
        ASSERT_OK (InstallEngine::installBundle (resourceOf (zip), folder(), vst3Bundle, FileOperations::system(), &shared).result);
        for (const auto& [name, contents] : entries)
            EXPECT_EQ (folder().getChildFile (name).loadFileAsString(), contents) << name;
        // Taking the full amount succeeds only if all that was taken during the install has been
        // given back. One buffer that kept its share would make this fail, and in a pass it would
        // leave less room for the entries after it.
        EXPECT_TRUE (shared.take (room)) << "a buffer kept some of the room";
        // Makes the next round unpack again; over a whole copy the engine would write nothing and
        // the room would not be put to use.
        ASSERT_TRUE (InstallEngine::uninstallBundle (folder(), vst3Bundle).result);
    }
}

TEST_F (InstallEngineTest, AnInstallOverACopyThatIsAlreadyWholeLeavesItAsItIsAndRewritesAnyOther)
{
    const auto zip = smallVst3 ("same");
    const auto module = [this] { return bundle().getChildFile ("Contents/x86_64-win/" + vst3Bundle); };
    const auto ini = [this] { return bundle().getChildFile ("desktop.ini"); };
    // Each row damages an installed bundle in one way, and rewritten says whether the next install
    // has to notice. The changed byte row swaps the first four letters, "same" for "emas", and
    // keeps the length, so a comparison of sizes would miss it.
    struct Case { const char* what; std::function<void()> change; bool rewritten; };
    const Case cases[] = {
        { "whole",          [] {},                                                                           false },
        { "a byte changed", [&] { module().replaceWithText ("emas" + module().loadFileAsString().substring (4)); }, true },
        { "a file extra",   [&] { ASSERT_TRUE (bundle().getChildFile ("Contents/extra.txt").replaceWithText ("x")); }, true },
        { "a file missing", [&] { ASSERT_TRUE (module().deleteFile()); },                                      true },
        { "a folder for a file", [&] { ASSERT_TRUE (module().deleteFile()); ASSERT_TRUE (module().createDirectory()); }, true },
    };
    ASSERT_OK (install (zip));
    // The state each row must end in, whatever was done to the bundle before.
    const auto archived = snapshotTree (bundle());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Starts each row from a whole bundle, so that only the row's own change can be the reason
        // for a rewrite.
        ASSERT_OK (install (zip));
        // A time no unpacking gives: the file that was not touched keeps it only if not rewritten.
        const juce::Time marked (2001, 0, 1, 0, 0);
        ASSERT_TRUE (ini().setLastModificationTime (marked));
        c.change();
        const auto changed = InstallEngine::installBundle (resourceOf (zip), folder(), vst3Bundle);
        ASSERT_OK (changed.result);
        EXPECT_FALSE (changed.restartNeeded);
        // The snapshot has to leave file times out: in the first row desktop.ini still bears the
        // marked time here, and the trees must compare equal all the same.
        EXPECT_EQ (snapshotTree (bundle()), archived);
        // No row touches desktop.ini itself. A new time on it therefore means that the bundle was
        // replaced whole, not that the damaged file alone was mended.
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
    // Taken again after each step below. A write or a removal that went through a link would show
    // here as a changed, new or missing file.
    const auto before = snapshotTree (outside);
    folder().createDirectory();

    // A link where the staging copy is about to be made, pointing at a folder of someone else's:
    // the tidy-up removes the link alone, and the unpacking then makes a folder of its own.
    const auto staging = folder().getChildFile (vst3Bundle + ".qv-staging");
    // createSymbolicLink is called on the target and takes the link's path, so staging becomes a
    // link to outside. The suffix has to match the engine's own name for its staging copy, or the
    // link would not be in its way and the test would prove nothing.
    if (! outside.createSymbolicLink (staging, true))
        GTEST_SKIP() << "this system makes no symbolic links";
    EXPECT_OK (install (smallVst3 ("new")));
    EXPECT_TRUE (FileSystem::isRealFolder (bundle()));
    EXPECT_EQ (snapshotTree (outside), before);
    expectOnlyTheBundleIn (folder());

    // Should a link appear after the tidy-up, creating the target refuses it.
    ASSERT_TRUE (outside.createSymbolicLink (staging, true));
    const auto zip = smallVst3 ("new");
    // Calls the unpacking directly and so passes by the tidy-up that would have removed the link.
    // The refusal must come from making the target folder itself.
    EXPECT_FALSE (BundleArchive::unpack (zip.getData(), zip.getSize(), vst3Bundle, staging).wasOk());
    EXPECT_EQ (snapshotTree (outside), before);

    // And so does every file the engine writes, also through a dangling link.
    const auto planted = root / "planted";
    ASSERT_TRUE (kept.createSymbolicLink (planted, true));
    EXPECT_TRUE (FileWriter (planted).status().failed());
    // A plain open for writing would follow this link and create "not yet" in the outside folder,
    // although nothing exists there to be overwritten. The snapshot below would show the new file.
    ASSERT_TRUE (outside.getChildFile ("not yet").createSymbolicLink (root / "dangling", true));
    EXPECT_TRUE (FileWriter (root / "dangling").status().failed());
    EXPECT_EQ (snapshotTree (outside), before);

    // A dangling link at the bundle's place is no plug-in; an install replaces it, and a link
    // that leads somewhere counts as installed and goes as itself.
    ASSERT_TRUE (staging.deleteFile() && bundle().deleteRecursively());
    // The staging link and the bundle were removed just above, so the dangling link is the only
    // thing at the bundle's place when the two checks below are made.
    ASSERT_TRUE ((root / "nowhere").createSymbolicLink (bundle(), true));
    const auto folders = foldersBelow (root.get(), folder());
    EXPECT_FALSE (isFormatInstalled (testSlot, folders, product));
    EXPECT_OK (install (smallVst3 ("new")));
    EXPECT_TRUE (FileSystem::isRealFolder (bundle()));
    expectOnlyTheBundleIn (folder());

    ASSERT_TRUE (bundle().deleteRecursively() && outside.createSymbolicLink (bundle(), true));
    // The outside folder holds only keep.txt. The link counts because it leads to something that
    // exists, not because a plug-in was found behind it.
    EXPECT_TRUE (isFormatInstalled (testSlot, folders, product));
    // Must remove the link and not the folder it leads to. A recursive delete that followed it
    // would empty the outside folder, which the last check would catch.
    EXPECT_TRUE (InstallEngine::uninstallBundle (folder(), vst3Bundle).result);
    EXPECT_FALSE (isFormatInstalled (testSlot, folders, product));
    EXPECT_EQ (snapshotTree (outside), before);
}

TEST_F (InstallEngineTest, ReadOnlyFilesInTheOldBundleDoNotHoldItBack)
{
    ASSERT_OK (install (smallVst3 ("old")));
    const auto readOnly = bundle().getChildFile ("Contents/read-only.txt");
    readOnly.replaceWithText ("kept by an old installer");
    // Windows refuses to delete a file that has the read-only attribute, so a removal that does
    // not deal with it would leave part of the old bundle behind. One such file is extra and the
    // other is in the archive too.
    ASSERT_TRUE (readOnly.setReadOnly (true));
    ASSERT_TRUE (bundle().getChildFile ("desktop.ini").setReadOnly (true));

    EXPECT_OK (install (smallVst3 ("new")));
    EXPECT_FALSE (readOnly.exists());
    expectOnlyTheBundleIn (folder());

    // Set again because the install in between replaced desktop.ini with a fresh file. This time
    // the uninstall has to cope with it.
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
    // After this both names lead to the same file on disk, so clearing the attribute through the
    // bundle's name in order to delete it would change what the user's link sees.
    std::filesystem::create_hard_link (readOnly.getFullPathName().toStdString(), usersLink.getFullPathName().toStdString(), linked);
    ASSERT_FALSE (linked) << linked.message();

    EXPECT_OK (install (smallVst3 ("new")));
    EXPECT_FALSE (readOnly.exists());
    // Removing a name does not touch the contents while another name is left; the text shows that
    // the file was not emptied or overwritten on the way.
    EXPECT_EQ (usersLink.loadFileAsString(), "kept by an old installer");
   #if JUCE_WINDOWS
    const bool stillReadOnly = ! usersLink.hasWriteAccess();
   #else
    struct stat info {};
    // Reads the permission bits themselves: root may write to a file whatever its bits say, so
    // asking for write access would give the wrong answer there. The mask 0222 covers the write
    // bits of owner, group and others, and none of them may be set.
    const bool stillReadOnly = stat (usersLink.getFullPathName().toRawUTF8(), &info) == 0 && (info.st_mode & 0222) == 0;
   #endif
    EXPECT_TRUE (stillReadOnly) << "the other link's file lost its read-only attribute";
}


TEST_F (InstallEngineTest, APassFailsUnlessEveryProcessedSlotSucceeds)
{
    const auto folders = foldersBelow (root.get(), folder());
    const auto good = [] (int slot) { return payloadArchive (slot); };
    // Slot 0 gets nine bytes of plain text in place of an archive, and the other slots get their
    // real ones, so one format fails while the rest of the pass is sound.
    const auto brokenVst3 = [] (int slot) { return slot == 0 ? Resource { "not a zip", 9 } : payloadArchive (slot); };
    // Written for every format of the table; a case that asks for one the build does not ship
    // is not run.

    enum R { no, ok, failed };
    // slots holds what is expected of each slot: no means it was not processed and has no result,
    // which is different from having failed.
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
        // Dropping the formats this build does not ship would turn the row into a different case,
        // so it is skipped whole and the skip is remembered for the check after the loop.
        if (shippedOf (c.selected) != c.selected)
        {
            everyCaseRan = false;
            continue;
        }
        // Taken before the pass and held to the end of the round, then released so that the next
        // round can take it. Its two folders lie under the test's root, away from those a real
        // installer would use.
        const auto lock = PassLock::acquire ({ root / "maker", root / "administrators" });
        ASSERT_NE (lock, nullptr);
        const auto result = InstallEngine::runPass (c.selected, c.uninstall ? PassAction::uninstall : PassAction::install,
                                                    folders, product, c.archives);
        for (int slot = 0; slot < numFormatSlots; ++slot)
        {
            const auto& r = result[(size_t) slot];
            // Folds the optional result into the three states of the table: no value is no, a good
            // result is ok, and any other is failed.
            EXPECT_EQ (! r.has_value() ? no : r->result.wasOk() ? ok : failed, c.slots[(size_t) slot]) << formatNames[slot];
        }
        // A pass that processed nothing does not count as a success, as the first row shows, and
        // one failure outweighs any number of successes, as the second does.
        EXPECT_EQ (InstallEngine::allSucceeded (result), c.succeeded);
    }
    // VST3 fails to install and is then uninstalled; CLAP is installed by the second and third
    // rows and removed by the last. Both are gone only if all the rows ran: were the last one
    // skipped, CLAP would still be there from the second, so the check is dropped then.
    EXPECT_TRUE (! everyCaseRan || ! (isFormatInstalled (0, folders, product) || isFormatInstalled (1, folders, product)));
}

TEST_F (InstallEngineTest, AnUninstallAsksForNoArchive)
{
    // An uninstall has nothing to unpack: the program's archives are not even read.
    const auto folders = foldersBelow (root.get(), folder());
    int asked = 0;
    const auto lock = PassLock::acquire ({ root / "maker", root / "administrators" });
    ASSERT_NE (lock, nullptr);
    // The callback still returns a real archive, so an uninstall that asked for one would succeed
    // and only the counter would tell.
    EXPECT_TRUE (InstallEngine::allSucceeded (InstallEngine::runPass (shippedSelection(), PassAction::uninstall, folders, product,
                                                                      [&asked] (int slot) { ++asked; return payloadArchive (slot); })));
    EXPECT_EQ (asked, 0);
}

TEST_F (InstallEngineTest, BundlesInstalledSideBySideMayShareANewFolder)
{
    // The settings file may send every format to one folder, which does not exist yet.
    const auto shared = root / "Plug-Ins/All";
    // With all three slots sent to one folder, making it, tidying up and moving bundles into place
    // must not disturb a neighbour that is at work there. The folder is deleted at the end of each
    // round, so each pass has to make it anew.
    const InstallFolders folders { shared, shared, shared };
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        const auto lock = PassLock::acquire ({ root / "maker", root / "administrators" });
        ASSERT_NE (lock, nullptr);
        EXPECT_TRUE (InstallEngine::allSucceeded (InstallEngine::runPass (shippedSelection(), PassAction::install, folders, product)));
        for (const auto slot : shippedSlots)
            EXPECT_TRUE (isFormatInstalled (slot, folders, product));
        // One entry for each shipped format means one bundle each and nothing more; a staging copy
        // or a leftover would raise the count.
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
    // An install measures its progress in unpacked bytes and an uninstall in formats, so the table
    // below expects payload for one and the number of formats for the other.
    for (const auto slot : shippedSlots)
        payload += BundleArchive::unpackedSize (payloadArchive (slot).data, (size_t) payloadArchive (slot).size);

    struct Case { const char* what; bool uninstall, stopFirst; juce::uint64 done, total; bool installedAfter; };
    // The rows share one set of folders and must run in this order. The first installs the
    // bundles, the two stopped rows must leave them there, and the last takes them away.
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
        // The request is made before the pass starts, so no format gets under way. The total is
        // set all the same: a stopped install reads 0 of payload, not 0 of 0.
        if (c.stopFirst)
            progress.requestStop();
        const auto lock = PassLock::acquire ({ root / "maker", root / "administrators" });
        ASSERT_NE (lock, nullptr);
        const auto result = InstallEngine::runPass (all, c.uninstall ? PassAction::uninstall : PassAction::install, folders,
                                                    product, payloadArchive, &progress);

        const auto seen = progress.read();
        EXPECT_EQ (seen.done, c.done);
        EXPECT_EQ (seen.total, c.total);
        EXPECT_EQ (seen.workingSlots, 0) << "a format still counts as being worked on";
        for (const auto slot : shippedSlots)
        {
            // A stopped format still gets a result, with the kind stopped. Having none would mean
            // that it was never selected.
            ASSERT_TRUE (result[(size_t) slot].has_value());
            EXPECT_EQ (result[(size_t) slot]->result.getErrorMessage(), c.stopFirst ? PassProgress::stoppedReason : "");
            EXPECT_EQ (result[(size_t) slot]->result.kind(), c.stopFirst ? FailureKind::stopped : FailureKind::none);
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
    // The outcomes are stored while the file is held and checked after it has been let go. An
    // assertion that ends the test early can then not leave the handle open, which would keep the
    // folder from being cleared.
    const bool installed = install (smallVst3 ("new"));
    const auto afterInstall = leftovers();
    const bool uninstalled = InstallEngine::uninstallBundle (folder(), vst3Bundle).result;
    CloseHandle (held);

    EXPECT_TRUE (installed);
    EXPECT_TRUE (uninstalled);
    // The install made the one leftover from the old bundle. The held module has to be in it under
    // its old relative path, which the next check confirms.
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
    // Puts a real module in the bundle and holds it the way a loader does. The file handle can be
    // closed once the mapping exists, because the mapping alone keeps the file in use.
    const auto mapLoaded = [&]
    {
        ASSERT_TRUE (juce::File ("C:\\windows\\system32\\version.dll").copyFileTo (module()));
        // FILE_SHARE_DELETE lets others rename the file while it is open. Without it the module
        // could not be moved out of the bundle, which is the case tried further down.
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
    // The uninstall counts as done, since the bundle's name is gone, and the flag reports
    // separately that a file still waits for a restart.
    EXPECT_TRUE (removed.restartNeeded);

    // The module alone is left, moved out of the bundle's tree into the install folder itself;
    // the rest of the tree is gone now, so no folder a user might change is on its way.
    const auto left = folder().findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    ASSERT_EQ (left.size(), 1);
    EXPECT_TRUE (left[0].existsAsFile());
    EXPECT_TRUE (left[0].getFileName().startsWith (vst3Bundle + ".qv-leftover-")) << left[0].getFileName();
    // The whole list must equal this one entry, the leftover's full path behind the prefix that
    // native Windows paths carry there. A second entry, such as one for a folder inside the old
    // bundle, would fail the comparison.
    EXPECT_EQ (juce::StringArray::fromLines (pendingRemovals().trim()), juce::StringArray ("\\??\\" + left[0].getFullPathName()));
    CloseHandle (mapping);

    // A file held without leave to delete or move it, in a folder of the old bundle that users
    // can change: no path through that folder is handed to the restart, and the next pass tries
    // again.
    ASSERT_OK (install (smallVst3 ("again")));
    expectOnlyTheBundleIn (folder());
    const auto open = bundle().getChildFile ("Contents/x86_64-win");
    // The list takes no rights from the parent folder and gives full control to the system, to
    // administrators and to everyone, passed on to files and folders below. With it any user could
    // swap the folder for something else before the restart.
    ASSERT_TRUE (setAccessList (open, L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;WD)"));
    const auto held = CreateFileW (module().getFullPathName().toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    ASSERT_NE (held, INVALID_HANDLE_VALUE);
    const auto notMoved = InstallEngine::uninstallBundle (folder(), vst3Bundle);
    EXPECT_OK (notMoved.result);
    // No restart is asked for, because nothing was handed to it. The file stays where it is and
    // waits for a later pass.
    EXPECT_FALSE (notMoved.restartNeeded);
    // The entry from the first half names a file directly in the install folder and has no
    // x86_64-win folder in it, so a match here could only come from this uninstall.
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
    // The order matters: the first row moves the folder to "renamed", and the second removes it
    // from there.
    for (const auto& [what, operation] : std::initializer_list<std::pair<const char*, std::function<bool()>>> {
             { "rename", [&] { return FileSystem::moveWithoutReplacing (held.getParentDirectory(), root / "renamed"); } },
             { "remove", [&] { return FileSystem::removeTree (root / "renamed"); } } })
    {
        SCOPED_TRACE (what);
        // The file's place depends on the round: still under "scanned" before the rename, under
        // "renamed" after it.
        const auto path = (FileSystem::pathExists (held) ? held : root / "renamed/file.dll").getFullPathName();
        const auto handle = CreateFileW (path.toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE (handle, INVALID_HANDLE_VALUE);
        // The handle is closed after 300 ms, while the operation below is already running. It
        // succeeds only if it tries again for longer than that and does not give up at the first
        // sharing error.
        std::thread scanner ([handle] { Sleep (300); CloseHandle (handle); });
        // An expectation and not an assertion, so that a failure still reaches the join;
        // destroying a thread that was not joined would end the whole test program.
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
    // A fixed seed gives the same text in each run. 1,048,576 numbers of 16 hex digits make 16 MB,
    // and the padding keeps a number with leading zeros at full length. A hex digit carries four
    // bits in an eight-bit letter, which is why packing can halve the text but not do much better.
    // Even packed it is about twice what the 4 MB disk holds.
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
    // Lists the leftovers afresh at each call, as their number grows with each pass below.
    const auto leftovers = [this] { return folder().findChildFiles (juce::File::findFilesAndDirectories, false, vst3Bundle + ".qv-leftover-*"); };

    EXPECT_OK (install (smallVst3 ("new")));
    ASSERT_EQ (leftovers().size(), 1);
    EXPECT_TRUE (leftovers()[0].getChildFile ("Contents/held").isDirectory());
    // The engine must not stop at the first thing it cannot remove: what is free goes, and only
    // the path down to the mount point stays.
    EXPECT_FALSE (leftovers()[0].getChildFile ("desktop.ini").exists()) << "the rest of the old bundle went";

    ScopedTmpfs heldAgain (bundle().getChildFile ("Contents/held"), "size=1m");
    EXPECT_OK (install (smallVst3 ("newer")));
    // The first leftover still cannot be removed, and the new one needs a name of its own. A fixed
    // leftover name would collide here and make the install fail.
    EXPECT_EQ (leftovers().size(), 2);

    // An uninstall that cannot remove everything still takes the bundle's name away whole.
    ScopedTmpfs heldOnUninstall (bundle().getChildFile ("Contents/held"), "size=1m");
    // Success means that the bundle is no longer at its place, even though its remains make a
    // third leftover.
    EXPECT_TRUE (InstallEngine::uninstallBundle (folder(), vst3Bundle).result);
    EXPECT_FALSE (FileSystem::pathExists (bundle()));
    EXPECT_EQ (leftovers().size(), 3);

    EXPECT_OK (install (smallVst3 ("again")));
    EXPECT_TRUE (FileSystem::isRealFolder (bundle()));

    // The mounts moved with the leftovers.
    for (const auto& leftover : leftovers())
        umount2 (leftover.getChildFile ("Contents/held").getFullPathName().toRawUTF8(), MNT_DETACH);
}

TEST_F (InstallEngineTest, AReadOnlyFolderFailsAndKeepsTheBundleWhole)
{
    ScopedTmpfs disk (folder(), "size=8m");
    if (! disk.mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root or CAP_SYS_ADMIN); the read-only case is not tested";

    ASSERT_OK (install (smallVst3 ("old")));
    const auto before = snapshotTree (bundle());
    // A read-only mount stops root as well, which permission bits on the folder would not. It has
    // to come after the first install, which still needs to write.
    ASSERT_TRUE (disk.remount (MS_RDONLY, "size=8m"));

    EXPECT_FALSE (install (smallVst3 ("new")));
    // The old bundle has to stay readable and complete after both attempts. An engine that removed
    // or moved any of it before finding out that it cannot write would show in the snapshot.
    EXPECT_FALSE (InstallEngine::uninstallBundle (folder(), vst3Bundle).result);
    EXPECT_EQ (snapshotTree (bundle()), before);
}
#endif
