// Whether an installed copy is whole: every kind of harm a support desk meets, made on a real
// installed stand-in bundle, and what the check says of each.

#include "BundleCheck.h"
#include "FormatCheck.h"
#include "InstallEngine.h"
#include "TestSupport.h"
#include "VerifyReport.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
constexpr int vst3 = 0, clap = 1, aax = 2;
using State = FormatCheck::State;

FormatCheck checked (int slot)
{
    return FormatCheck::of (InstallSession::beginReadOnly (product).installedCopy (slot), slot, product, payloadArchive (slot));
}

juce::File installed (int slot, const juce::String& inside = {})
{
    const auto bundle = bundleFile (slot, defaultInstallFolders(), product);
    return inside.isEmpty() ? bundle : bundle.getChildFile (inside.replace ("<bundle>", bundle.getFileName()));
}

juce::String named (int slot, const juce::String& inside = {})
{
    const auto name = bundleName (slot, product);
    return inside.isEmpty() ? name : name + "/" + inside.replace ("<bundle>", name);
}

/** Flips one byte of a file, its size kept. */
void flipByte (const juce::File& file, juce::int64 at)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    bytes[(size_t) at] ^= 1;
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

/** Gives a module's version resource another build number: 3.0.14.0 becomes 3.0.13.0. */
void makeOtherVersion (const juce::File& module)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (module.loadFileAsData (bytes));
    const juce::uint8 signature[] = { 0xbd, 0x04, 0xef, 0xfe };
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    const auto* found = std::search (data, data + bytes.getSize(), std::begin (signature), std::end (signature));
    ASSERT_NE (found, data + bytes.getSize());
    const auto at = (size_t) (found - data) + 12;     // dwFileVersionLS: build, revision
    bytes[at + 2] = (char) (bytes[at + 2] - 1);
    ASSERT_TRUE (module.replaceWithData (bytes.getData(), bytes.getSize()));
}

juce::StringArray names (const BundleCheck::Names& n)  { return n.first; }

/** Plugin.ico as PLUGIN.ICO, by way of another name: a file system that ignores case may take
    a rename to the same name in another case for no change at all.
*/
void renameInCase()
{
    ASSERT_TRUE (installed (vst3, "Plugin.ico").moveFileTo (installed (vst3, "renamed")));
    ASSERT_TRUE (installed (vst3, "renamed").moveFileTo (installed (vst3, "PLUGIN.ICO")));
    ASSERT_TRUE (installed (vst3).getChildFile ("PLUGIN.ICO").existsAsFile());
}
} // namespace

TEST (FormatCheck, TellsEachKindOfHarm)
{
    const juce::String module = "Contents/x86_64-win/<bundle>";
    struct Case
    {
        const char* what;
        int slot;
        std::function<void()> harm;
        State state;
        juce::StringArray changed, missing, extra;
    };
    const Case cases[] = {
        { "as installed", vst3, [] {}, State::intact, {}, {}, {} },
        { "a changed byte in the module", vst3, [&] { flipByte (installed (vst3, module), 4096); }, State::damaged,
          { named (vst3, module) }, {}, {} },
        { "a module cut short", clap, [] { ASSERT_TRUE (installed (clap).replaceWithText ("MZ")); }, State::damaged, { named (clap) }, {}, {} },
        { "a missing file", vst3, [] { ASSERT_TRUE (installed (vst3, "Plugin.ico").deleteFile()); }, State::damaged, {}, { named (vst3, "Plugin.ico") }, {} },
        // A folder that is not there is named, not each file it held.
        { "a missing folder", vst3, [] { ASSERT_TRUE (installed (vst3, "Contents/Resources").deleteRecursively()); }, State::damaged,
          {}, { named (vst3, "Contents/Resources") }, {} },
        { "an extra file and folder", vst3,
          [] { ASSERT_TRUE (installed (vst3, "notes.txt").replaceWithText ("mine")); ASSERT_TRUE (installed (vst3, "Contents/cache/a").create()); },
          State::damaged, {}, {}, { named (vst3, "Contents/cache"), named (vst3, "notes.txt") } },
        { "a folder where a file belongs", aax,
          [] { ASSERT_TRUE (installed (aax, "desktop.ini").deleteFile()); ASSERT_TRUE (installed (aax, "desktop.ini").createDirectory()); },
          State::damaged, { named (aax, "desktop.ini") }, {}, {} },
        { "a file where a folder belongs", vst3,
          [] { ASSERT_TRUE (installed (vst3, "Contents").deleteRecursively()); ASSERT_TRUE (installed (vst3, "Contents").replaceWithText ("x")); },
          State::damaged, { named (vst3, "Contents") }, {}, {} },
        { "a folder where the bundle file belongs", clap,
          [] { ASSERT_TRUE (installed (clap).deleteFile()); ASSERT_TRUE (installed (clap, "inside").create()); },
          State::damaged, { named (clap) }, {}, {} },
        // A module that was quarantined leaves no version to read: compared, not taken for another version.
        { "the version module gone", aax, [] { ASSERT_TRUE (installed (aax, "Contents/x64/<bundle>").deleteFile()); },
          State::damaged, {}, { named (aax, "Contents/x64/<bundle>") }, {} },
        { "another version", clap, [] { makeOtherVersion (installed (clap)); }, State::otherVersion, {}, {}, {} },
        // A VST3 bundle is a folder, which has no version: its library's decides, so that a repair
        // never takes another version for damage and puts the carried one in its place.
        { "another version of the VST3 library", vst3, [&] { makeOtherVersion (installed (vst3, module)); }, State::otherVersion, {}, {}, {} },
        { "nothing installed", aax, [] { ASSERT_TRUE (installed (aax).deleteRecursively()); }, State::notInstalled, {}, {}, {} },
       #if JUCE_WINDOWS
        // Names compare as the file system does.
        { "a name in another case", vst3, renameInCase,
          State::intact, {}, {}, {} },
       #else
        { "a name in another case", vst3, renameInCase,
          State::damaged, {}, { named (vst3, "Plugin.ico") }, { named (vst3, "PLUGIN.ICO") } },
        // A link is reported where it stands and never followed, though it leads to the very
        // same bytes or to a folder full of files.
        { "a link in place of the module", vst3,
          [&] { const auto m = installed (vst3, module); ASSERT_TRUE (m.moveFileTo (installed (vst3, "../kept"))); ASSERT_EQ (symlink ("../../../kept", m.getFullPathName().toRawUTF8()), 0); },
          State::damaged, { named (vst3, module) }, {}, {} },
        { "a link to a folder inside", vst3, [] { ASSERT_EQ (symlink ("/usr/lib", installed (vst3, "Contents/lib").getFullPathName().toRawUTF8()), 0); },
          State::damaged, {}, {}, { named (vst3, "Contents/lib") } },
        { "a link in place of a folder", aax,
          [] { ASSERT_TRUE (installed (aax, "Contents").moveFileTo (installed (aax, "../Contents.kept")));
               ASSERT_EQ (symlink ("../Contents.kept", installed (aax, "Contents").getFullPathName().toRawUTF8()), 0); },
          State::damaged, { named (aax, "Contents") }, {}, {} },
        { "a pipe where a file belongs", vst3,
          [] { ASSERT_TRUE (installed (vst3, "Plugin.ico").deleteFile()); ASSERT_EQ (mkfifo (installed (vst3, "Plugin.ico").getFullPathName().toRawUTF8(), 0644), 0); },
          State::damaged, { named (vst3, "Plugin.ico") }, {}, {} },
       #endif
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (! isShipped (c.slot))
            continue;       // each stand-in has a shape of its own; a build ships only some
        ScreenSurroundings surroundings;
        for (const auto slot : shippedSlots)
            ASSERT_OK (installStandIn (slot));
        c.harm();
        const auto check = checked (c.slot);
        EXPECT_EQ (check.state, c.state) << check.words();
        EXPECT_EQ (names (check.differences.changed), c.changed) << check.words();
        EXPECT_EQ (names (check.differences.missing), c.missing) << check.words();
        EXPECT_EQ (names (check.differences.extra), c.extra) << check.words();
        EXPECT_EQ (check.carriedVersion, carriedFileVersion());
        if (c.state == State::otherVersion)
        {
            EXPECT_EQ (check.words(), "another version is installed: 3.0.13.0, not " + carriedFileVersion() + "; nothing else was compared");
        }
        // Only the harmed format differs.
        for (const auto slot : shippedSlots)
        {
            if (slot == c.slot)
                continue;
            EXPECT_EQ (checked (slot).state, State::intact) << formatNames[slot];
        }
    }
}

TEST (FormatCheck, NamesAFewOfManyAndCountsThemAll)
{
    if (! isShipped (vst3))
        GTEST_SKIP() << "the VST3 stand-in's icon is what goes missing here, and this build ships no VST3";
    ScreenSurroundings surroundings;
    ASSERT_OK (installStandIn (vst3));
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE (installed (vst3, "junk/../extra " + juce::String (299 - i).paddedLeft ('0', 3)).create());
    ASSERT_TRUE (installed (vst3, "Plugin.ico").deleteFile());
    const auto check = checked (vst3);
    EXPECT_EQ (check.differences.extra.count, 300);
    juce::StringArray firstFive;
    for (int i = 0; i < 5; ++i)
        firstFive.add (named (vst3, "extra 00" + juce::String (i)));
    EXPECT_EQ (names (check.differences.extra), firstFive);
    EXPECT_EQ (check.words(), "damaged: 1 missing (" + named (vst3, "Plugin.ico") + "), 300 extra (" + named (vst3, "extra 000") + ", "
                                  + named (vst3, "extra 001") + ", " + named (vst3, "extra 002") + ", " + named (vst3, "extra 003") + ", "
                                  + named (vst3, "extra 004") + " and 295 more)");
}

TEST (FormatCheck, EveryFileIsReadWhicheverThreadReadsIt)
{
    // The files are read by a few threads, each a run of them: a byte changed in each file, at
    // any place in the archive's order, is found in each.
    for (const auto slot : shippedSlots)
    {
        SCOPED_TRACE (formatNames[slot]);
        ScreenSurroundings surroundings;
        ASSERT_OK (installStandIn (slot));
        const auto bundle = installed (slot);
        juce::Array<juce::File> files;
        if (bundle.existsAsFile())
            files.add (bundle);
        for (const auto& entry : juce::RangedDirectoryIterator (bundle, true, "*", juce::File::findFiles))
            files.add (entry.getFile());
        for (const auto& file : files)
            if (file.getSize() > 0)
                flipByte (file, 0);
        int nonEmpty = 0;
        for (const auto& file : files)
            nonEmpty += file.getSize() > 0 ? 1 : 0;
        const auto check = FormatCheck::of (InstallSession::beginReadOnly (product).installedCopy (slot), slot, product, payloadArchive (slot));
        EXPECT_EQ (check.state, State::damaged);
        EXPECT_EQ (check.differences.changed.count, nonEmpty);
    }
}

TEST (FormatCheck, AnArchiveThatCannotBeReadComparesNothing)
{
    ScreenSurroundings surroundings;
    const auto slot = shippedSlots[0];
    ASSERT_OK (installStandIn (slot));
    const auto zip = makeZip ({ { "elsewhere/file", "x" } });
    const auto check = FormatCheck::of (InstallSession::beginReadOnly (product).installedCopy (slot), slot, product,
                                        Resource { static_cast<const char*> (zip.getData()), zip.getSize() });
    EXPECT_EQ (check.state, State::notCompared);
    EXPECT_TRUE (check.words().startsWith ("cannot be compared: the archive is damaged: entry \"elsewhere/file\"")) << check.words();

    // The JSON tells it apart from another version by its state, and says why.
    const auto json = juce::JSON::parse (VerifyReport::text ({ check }, true))[0];
    EXPECT_EQ (json["state"].toString(), "not_compared");
    EXPECT_EQ (json["reason"].toString(), check.reason);
    EXPECT_EQ (json["path"].toString(), check.path.getFullPathName());
    EXPECT_TRUE (json["changed"].isVoid());
}

TEST (FormatCheck, VersionsCompareByTheirNumbers)
{
    struct Case { const char* a; const char* b; bool same; };
    const Case cases[] = {
        { "3.0.14", "3.0.14.0", true }, { "3.0.14.0", "3.0.14.0", true }, { "3.0.14.0", "3.0.13.0", false },
        { "3.0.14.1", "3.0.14", false }, { "03.0.14", "3.0.14", true }, { "3.0.x", "3.0.0", false }, { "3.0.x", "3.0.x", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sameVersion (c.a, c.b), c.same) << c.a << " " << c.b;
}

// A large file is read in parts on several threads, their CRC-32s joined: a byte changed in any
// part, in the first byte of a part or the last byte of the file, is found; so is a byte more.
TEST (FormatCheck, ALargeFileReadInPartsIsComparedWhole)
{
    const juce::String bundle = product + ".vst3";
    const juce::String name = bundle + "/Contents/x86_64-win/" + bundle;
    // 40 MiB of bytes that do not repeat within a part, stored: 16 MiB parts, the last short.
    juce::MemoryBlock module (40u << 20);
    juce::Random random (7);
    for (size_t i = 0; i < module.getSize(); i += 4)
    {
        const auto word = (juce::uint32) random.nextInt();
        std::memcpy (static_cast<char*> (module.getData()) + i, &word, 4);
    }
    juce::ZipFile::Builder builder;
    builder.addEntry (new juce::MemoryInputStream (module, false), 0, name, juce::Time (2026, 10, 20, 14, 32, 0));
    juce::MemoryOutputStream zip;
    builder.writeToStream (zip, nullptr);
    const BundleArchive::Archive archive (zip.getData(), zip.getDataSize());

    TempFolder folder;
    ASSERT_OK (InstallEngine::installBundle ({ static_cast<const char*> (zip.getData()), zip.getDataSize() }, folder.get(), bundle).result);
    const auto installedModule = folder.get().getChildFile (name);
    const auto compared = [&] { return BundleCheck::compare (archive, bundle, folder.get().getChildFile (bundle)); };
    ASSERT_OK (compared().archive);
    EXPECT_TRUE (compared().differences.none());
    EXPECT_TRUE (BundleCheck::isWhole (archive, bundle, folder.get().getChildFile (bundle)));

    const auto part = (juce::int64) 16 << 20, size = (juce::int64) module.getSize();
    for (const auto at : { (juce::int64) 0, part - 1, part, 2 * part + 12345, size - 1 })
    {
        SCOPED_TRACE (at);
        flipByte (installedModule, at);
        EXPECT_EQ (names (compared().differences.changed), juce::StringArray (name));
        EXPECT_FALSE (BundleCheck::isWhole (archive, bundle, folder.get().getChildFile (bundle)));
        flipByte (installedModule, at);
        EXPECT_TRUE (compared().differences.none());
    }
    // Two parts swapped keep every part's own bytes, and not the file's.
    {
        juce::MemoryBlock swapped (module);
        swapped.copyFrom (module.begin() + part, 0, (size_t) part);
        swapped.copyFrom (module.begin(), (size_t) part, (size_t) part);
        ASSERT_TRUE (installedModule.replaceWithData (swapped.getData(), swapped.getSize()));
        EXPECT_EQ (names (compared().differences.changed), juce::StringArray (name));
    }
    ASSERT_TRUE (installedModule.replaceWithData (module.getData(), module.getSize()));
    ASSERT_TRUE (installedModule.appendText ("x"));
    EXPECT_EQ (names (compared().differences.changed), juce::StringArray (name));
}
