// A copy of the carried version that differs in a few files: what the check says a mend takes,
// that an install then writes only those, and that a failure or a kill at any step leaves
// every file whole, the old one or the new.

#include "BundleCheck.h"
#include "BundleSwap.h"
#include "EntryName.h"
#include "FileSystem.h"
#include "InstallEngine.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include <csignal>
 #include <sys/stat.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace
{
using Kind = FileOperations::Kind;
using MendKind = BundleCheck::Mend::Kind;
using CopyThere = InstallEngine::CopyThere;
using Way = CopyThere::Way;

// Taken from the first format the build ships, so the tests run whichever formats those are.
const juce::String library = ProductInfo::name() + formatRows[shippedSlots[0]].extension;
const juce::String module = "Contents/x86_64-win/" + library;

// Presets go round the four folders in turn: preset (7) is "Contents/Resources/Bank 3/Preset
// 7.txt".
juce::String preset (int i)  { return "Contents/Resources/Bank " + juce::String (i % 4) + "/Preset " + juce::String (i) + ".txt"; }

/** A preset library: a module of about a third of the bytes, desktop.ini, and presets of about
    a kilobyte in four folders.
*/
juce::MemoryBlock libraryZip (int presets)
{
    juce::ZipFile::Builder builder;
    // JUCE counts months from 0, so 10 is November. A fixed time keeps the entries independent of
    // when the test runs.
    const auto time = juce::Time (2026, 10, 20, 14, 32, 0);
    const auto add = [&] (const juce::String& name, const juce::String& text)
    {
        // The stream keeps its own copy of the text, because the builder reads it in
        // writeToStream, after the caller's string has gone. The builder deletes the stream.
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 6, library + "/" + name, time);
    };
    // Ten characters repeated 50 times for each preset: 20000 bytes for 40 presets, beside about
    // 33000 bytes of presets. That puts the module alone past a quarter of the whole.
    add (module, juce::String::repeatedString ("MZ module ", presets * 50));
    add ("desktop.ini", "[.ShellClassInfo]\r\n");
    for (int i = 0; i < presets; ++i)
        add (preset (i), "preset " + juce::String (i) + " " + juce::String::repeatedString ("x", 800 + i % 200));
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

/** Flips a byte of a file, its size kept. */
void flip (const juce::File& file)
{
    // The middle byte is changed in its lowest bit, so the size gives nothing away and only
    // reading the contents finds it. The file must not be empty, and a second flip undoes the
    // first.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    bytes[bytes.getSize() / 2] ^= 1;
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

/** An install folder holding the library installed whole. */
struct Installed
{
    explicit Installed (int presets = 40) : zip (libraryZip (presets)), archive (zip.getData(), zip.getSize())
    {
        // Checked with EXPECT because GoogleTest's ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_OK (InstallEngine::installBundle ({ static_cast<const char*> (zip.getData()), zip.getSize() }, folder(), library).result);
        // The reference is what a whole install leaves on disk, and the tests compare later states
        // of the bundle with it.
        fresh = snapshotTree (bundle());
    }

    juce::File folder() const  { return root / "Plug-Ins"; }
    juce::File bundle() const  { return folder().getChildFile (library); }
    juce::File at (const juce::String& inside) const  { return bundle().getChildFile (inside); }

    /** An install of the library over what is there, as a pass runs it. */
    InstallEngine::Change install (CopyThere copyThere, FileOperations& operations = FileOperations::system(), PassProgress* progress = nullptr)
    {
        return InstallEngine::BundleJob (folder(), library, { archive, nullptr, progress, copyThere }, operations, true).run();
    }

    /** After the next pass's tidy-up, nothing is left beside the bundle. */
    void expectNothingBeside() const
    {
        // Working copies may remain after a failure or a kill as long as the tidy-up clears them,
        // so it runs before the count. The one entry left is the bundle itself.
        BundleSwap (bundle(), FileOperations::system()).recover();
        EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "working copies left beside the bundle";
    }

    TempFolder root;
    // Must stay declared before the archive, which is built from these bytes: members are
    // initialised in the order they are declared.
    const juce::MemoryBlock zip;
    const BundleArchive::Archive archive;
    std::map<juce::String, juce::MemoryBlock> fresh;
};

/** A mend in the archive's words: the entries written anew and what is taken away, each as a
    path below the bundle.
*/
struct MendIn
{
    // A replaced file is in both lists, a missing one only among the written, and an extra one
    // only among those taken away.
    MendKind kind;
    juce::StringArray written, takenAway;
};

MendIn described (const BundleCheck::Mend& mend, const BundleArchive::Archive& archive)
{
    MendIn in { mend.kind, {}, {} };
    for (const auto& file : mend.files)
    {
        // The mend names a file twice, by its place in the archive's directory and by its path in
        // the bundle, and the two must agree.
        const auto name = EntryName::partsBelowBundle (archive.directory.entries[file.entry].name).joinIntoString ("/");
        EXPECT_EQ (file.parts.joinIntoString ("/"), name);
        in.written.add (name);
        if (file.replaces)
            in.takenAway.add (name);
    }
    for (const auto& parts : mend.extra)
        in.takenAway.add (parts.joinIntoString ("/"));
    // Sorted so that the order in which the differences were found does not matter; the expected
    // lists are sorted the same way.
    in.written.sort (true);
    in.takenAway.sort (true);
    return in;
}

/** Every operation's path, by kind. */
struct RecordingOperations : FileOperations
{
    // Returning true lets the operation go ahead, so the install does its real work while its
    // paths are noted.
    bool allow (Kind kind, const juce::File& path) override
    {
        done[kind].add (path.getFullPathName());
        return true;
    }
    std::map<Kind, juce::StringArray> done;
};
} // namespace

TEST (BundleMend, WhatAMendTakesFollowsWhatDiffers)
{
    struct Case
    {
        const char* what;
        std::function<void (const Installed&)> harm;
        MendKind kind;
        juce::StringArray written, takenAway;
    };
    // The library has 42 entries: 40 presets, the module and desktop.ini. A quarter of that is
    // 10.5, so ten changed files are still mended one by one and eleven turn it into a rewrite,
    // although eleven presets are only some 9000 of about 53000 bytes. The module is a single file
    // but 20000 bytes, so there it is the bytes that decide. A rewrite lists no files.
    const Case cases[] = {
        { "as installed", [] (const Installed&) {}, MendKind::whole, {}, {} },
        { "a preset a byte off", [] (const Installed& i) { flip (i.at (preset (7))); }, MendKind::files, { preset (7) }, { preset (7) } },
        { "a preset of another size", [] (const Installed& i) { ASSERT_TRUE (i.at (preset (3)).replaceWithText ("mine")); },
          MendKind::files, { preset (3) }, { preset (3) } },
        { "a preset missing", [] (const Installed& i) { ASSERT_TRUE (i.at (preset (5)).deleteFile()); }, MendKind::files, { preset (5) }, {} },
        { "an extra file", [] (const Installed& i) { ASSERT_TRUE (i.at ("Contents/Resources/Bank 2/mine.txt").replaceWithText ("mine")); },
          MendKind::files, {}, { "Contents/Resources/Bank 2/mine.txt" } },
        { "ten files, a quarter", [] (const Installed& i) { for (int p = 0; p < 10; ++p) flip (i.at (preset (p))); }, MendKind::files,
          { preset (0), preset (1), preset (2), preset (3), preset (4), preset (5), preset (6), preset (7), preset (8), preset (9) },
          { preset (0), preset (1), preset (2), preset (3), preset (4), preset (5), preset (6), preset (7), preset (8), preset (9) } },
        { "eleven files, past a quarter", [] (const Installed& i) { for (int p = 0; p < 11; ++p) flip (i.at (preset (p))); }, MendKind::rewrite, {}, {} },
        { "the module, past a quarter of the bytes", [] (const Installed& i) { flip (i.at (module)); }, MendKind::rewrite, {}, {} },
        { "an extra folder", [] (const Installed& i) { ASSERT_TRUE (i.at ("Contents/cache/a").create()); }, MendKind::rewrite, {}, {} },
        { "a folder missing", [] (const Installed& i) { ASSERT_TRUE (i.at ("Contents/Resources/Bank 1").deleteRecursively()); }, MendKind::rewrite, {}, {} },
        { "a folder where a preset belongs", [] (const Installed& i) { ASSERT_TRUE (i.at (preset (2)).deleteFile()); ASSERT_TRUE (i.at (preset (2)).createDirectory()); },
          MendKind::rewrite, {}, {} },
       #if JUCE_LINUX
        // A file anyone may change, or that has a second name, is written anew; a folder is not
        // the mend's to put right.
        { "a preset anyone may write", [] (const Installed& i) { ASSERT_EQ (chmod (i.at (preset (9)).getFullPathName().toRawUTF8(), 0666), 0); },
          MendKind::files, { preset (9) }, { preset (9) } },
        { "a preset with a second name", [] (const Installed& i)
          { ASSERT_EQ (link (i.at (preset (4)).getFullPathName().toRawUTF8(), (i.root / "mine").getFullPathName().toRawUTF8()), 0); },
          MendKind::files, { preset (4) }, { preset (4) } },
        { "a folder anyone may write", [] (const Installed& i) { ASSERT_EQ (chmod (i.at ("Contents/Resources/Bank 3").getFullPathName().toRawUTF8(), 0777), 0); },
          MendKind::rewrite, {}, {} },
        { "a link in place of a preset", [] (const Installed& i)
          { ASSERT_TRUE (i.at (preset (6)).deleteFile()); ASSERT_EQ (symlink ("/etc/passwd", i.at (preset (6)).getFullPathName().toRawUTF8()), 0); },
          MendKind::rewrite, {}, {} },
       #endif
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Installed afresh for each case, so one case's harm does not add to the next.
        Installed installed;
        c.harm (installed);
        // An install's look, and a repair's check, which reads the whole copy: the same mend.
        auto written = c.written, takenAway = c.takenAway;
        written.sort (true);
        takenAway.sort (true);
        // Both ways of looking have to reach the same mend, or a repair would be told something
        // other than what an install does.
        for (const auto& mend : { BundleCheck::mend (installed.archive, library, installed.bundle()),
                                  BundleCheck::compare (installed.archive, library, installed.bundle()).mend })
        {
            const auto found = described (mend, installed.archive);
            EXPECT_EQ ((int) found.kind, (int) c.kind);
            EXPECT_EQ (found.written, written);
            EXPECT_EQ (found.takenAway, takenAway);
        }
    }
}

TEST (BundleMend, AnInstallOverACopyOfItsVersionWritesOnlyWhatDiffers)
{
    // One preset a byte off, one missing, one that is not the archive's: a mend writes two
    // new files (and keeps a copy of the one it replaces), a rewrite every one, and either leaves the copy whole with its progress at the end.
    // A mend reads the copy through; a look for a rewrite stops at the listing's first difference.
    struct Case { CopyThere copyThere; int written; bool read; };
    // The mend writes presets 11 and 12; the rewrite writes all 42 entries, which are 40 presets,
    // the module and desktop.ini.
    for (const auto& c : { Case { CopyThere { Way::mend }, 2, true }, Case { CopyThere { Way::look }, 42, false } })
    {
        SCOPED_TRACE (c.written);
        Installed installed;
        flip (installed.at (preset (11)));
        ASSERT_TRUE (installed.at (preset (12)).deleteFile());
        ASSERT_TRUE (installed.at ("Contents/notes.txt").replaceWithText ("mine"));

        RecordingOperations recording;
        PassProgress progress;
        // The total starts as the size of a whole unpack, so anything above it at the end was
        // added by the install for reading the copy.
        progress.addToTotal (installed.archive.unpackedSize());
        const auto change = installed.install (c.copyThere, recording, &progress);
        ASSERT_OK (change.result);
        EXPECT_FALSE (change.leftIntact);
        // Only writes below the staging path are counted, which leaves the kept copy of preset 11
        // out of the 2.
        const auto staging = FileSystem::workingCopy (installed.bundle(), FileSystem::WorkingCopy::staging).getFullPathName();
        int written = 0;
        for (const auto& path : recording.done[Kind::write])
            written += path.startsWith (staging) ? 1 : 0;
        EXPECT_EQ (written, c.written);
        EXPECT_EQ (snapshotTree (installed.bundle()), installed.fresh);
        // The look's reading of the copy counts, on both sides.
        EXPECT_EQ (progress.read().total > installed.archive.unpackedSize(), c.read);
        // The mend writes two files against a total meant for the whole library, so the files it
        // leaves alone have to be counted as done too.
        EXPECT_EQ (progress.read().done, progress.read().total);
        installed.expectNothingBeside();
    }
}

TEST (BundleMend, AStopAskedForBeforeTheLookLeavesTheCopyUnreadAndAsItWas)
{
    Installed installed;
    flip (installed.at (preset (11)));
    const auto harmed = snapshotTree (installed.bundle());
    PassProgress progress;
    // Asked for before the install begins, so the outcome does not hang on timing.
    progress.requestStop();
    const auto change = installed.install (CopyThere { Way::mend }, FileOperations::system(), &progress);
    EXPECT_EQ (change.result.kind(), FailureKind::stopped);
    EXPECT_EQ (progress.read().done, 0u) << "the look read the copy though a stop was asked for";
    // The flipped preset must still be flipped: a stopped install neither mends it nor harms
    // anything else.
    EXPECT_EQ (snapshotTree (installed.bundle()), harmed);
    installed.expectNothingBeside();
}

TEST (BundleMend, AMendFailingAtAnyStepLeavesEachFileAsItWasOrMendsThemAll)
{
    // Two files to replace, one to add and one to take away, so that a mend has each sort of
    // change to make, and a late failure finds earlier changes to put back.
    const auto harm = [] (const Installed& i)
    {
        flip (i.at (preset (1)));
        flip (i.at (preset (22)));
        ASSERT_TRUE (i.at (preset (13)).deleteFile());
        ASSERT_TRUE (i.at ("Contents/Resources/Bank 0/mine.txt").replaceWithText ("mine"));
    };
    // Calls are numbered from 1, so a failure set for call 0 never comes. This run succeeds and
    // only counts how often a mend makes each kind of call.
    FailingOperations counting (Kind::rename, 0);
    {
        Installed installed;
        harm (installed);
        ASSERT_OK (installed.install (CopyThere { Way::mend }, counting).result);
    }
    for (const auto kind : { Kind::rename, Kind::remove, Kind::create, Kind::write, Kind::close, Kind::flushTree, Kind::flushFolder })
    {
        // Without this, a kind the mend never calls would skip the loop below and seem to have
        // been tested.
        ASSERT_GT (counting.calls[kind], 0) << (int) kind;
        for (int nth = 1; nth <= counting.calls[kind]; ++nth)
        {
            SCOPED_TRACE (juce::String ((int) kind) + " #" + juce::String (nth));
            Installed installed;
            harm (installed);
            const auto harmed = snapshotTree (installed.bundle());
            FailingOperations failing (kind, nth);
            const bool mended = installed.install (CopyThere { Way::mend }, failing).result;
            // The tree has to match the answer: wholly new after a success, wholly as it was after
            // a failure. A failure at the second file therefore has to put the first one back, and
            // a mixture of the two fails the test.
            EXPECT_EQ (snapshotTree (installed.bundle()), mended ? installed.fresh : harmed) << (mended ? "said mended" : "said failed");
            // When one of these fails, the new files cannot be relied on, so the install has to
            // say it failed. A failed rename, remove or folder flush may end either way, as long
            // as the tree agrees with the answer.
            if (kind == Kind::create || kind == Kind::write || kind == Kind::close || kind == Kind::flushTree)
            {
                EXPECT_FALSE (mended) << "a file that was not made, written or made durable is in the bundle";
            }
            installed.expectNothingBeside();
            // Compared again because the tidy-up just ran: it must neither roll back a finished
            // mend nor carry on a failed one.
            EXPECT_EQ (snapshotTree (installed.bundle()), mended ? installed.fresh : harmed) << "the tidy-up changed the bundle";
        }
    }
}

#if JUCE_LINUX
TEST (BundleMend, AKillAtAnyMomentOfAMendLeavesEachFileWholeAndTheNextInstallMendsTheRest)
{
    // Many more presets than elsewhere, so that the mend takes long enough for a kill to land
    // inside it.
    Installed installed (2000);
    bool sawHarmed = false, sawFresh = false;
    // The delays run 0, 5, 15, 35, 75, 155 and 315 ms, close together at first and then wider, to
    // suit fast and slow machines alike.
    for (int delayMs = 0; delayMs < 400; delayMs = delayMs * 2 + 5)
    {
        SCOPED_TRACE ("killed after " + juce::String (delayMs) + " ms");
        // Every fifth preset makes 400 of 2002 entries, under the quarter at which the mend would
        // become a rewrite.
        for (int p = 0; p < 2000; p += 5)
            flip (installed.at (preset (p)));
        const auto harmed = snapshotTree (installed.bundle());
        const auto child = fork();
        ASSERT_GE (child, 0);
        // The child leaves through _exit, so no destructors run in it: its copy of the temporary
        // folder object would otherwise delete the files the parent goes on to check.
        if (child == 0)
            _exit (installed.install (CopyThere { Way::mend }).result ? 0 : 1);
        std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
        kill (child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone before the bundle is looked at. A child that had
        // already finished stays a zombie until this call, so the kill above cannot reach another
        // process.
        waitpid (child, &status, 0);

        // Tidies up first, as the next pass would, so what is judged below is the state after
        // recovery.
        installed.expectNothingBeside();
        const auto after = snapshotTree (installed.bundle());
        // The loop below walks the files that are there and would not notice one that had
        // vanished, so the counts are compared first.
        ASSERT_EQ (after.size(), installed.fresh.size());
        for (const auto& [name, contents] : after)
            EXPECT_TRUE (contents == installed.fresh.at (name) || contents == harmed.at (name)) << name << " is neither the old file nor the new";
        // Some round has to end with every file old and another with every file new; otherwise the
        // delays fell wholly to one side of the mend and showed nothing about its middle.
        sawHarmed = sawHarmed || after == harmed;
        sawFresh = sawFresh || after == installed.fresh;

        // Also readies the next round: a preset still harmed would be put right by the next flip
        // instead of being harmed by it.
        ASSERT_OK (installed.install (CopyThere { Way::mend }).result);
        EXPECT_EQ (snapshotTree (installed.bundle()), installed.fresh);
    }
    EXPECT_TRUE (sawHarmed && sawFresh) << "the kills did not span the mend";
}
#endif
