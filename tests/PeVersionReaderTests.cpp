/*
 * Checks the reader that takes a version out of a Windows module by walking its PE headers and
 * resource directories. Most tests build a tiny image in memory, change a few bytes and read it
 * through a callback that fails the test on a request outside the file. Others go through
 * fileVersion on real files: the shipped modules, pipes, links and devices, and Wine's libraries,
 * where another program or the system supplies the expected answer. The byte offsets shared by the
 * image builders and the damage cases must stay in step, since each case patches a field by its
 * position.
 */
#include "BundleArchive.h"
#include "FileVersion.h"
#include "FormatTable.h"
#include "InstalledState.h"
#include "PeVersionReader.h"
#include "ProductInfo.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>

#if JUCE_LINUX
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <sys/sysmacros.h>
 #include <unistd.h>
#endif

namespace
{
// Low byte first, as PE files store numbers. Neither helper checks bounds, so the vector must
// already reach past the field.
void put16 (std::vector<unsigned char>& b, size_t at, unsigned v)  { b[at] = (unsigned char) v; b[at + 1] = (unsigned char) (v >> 8); }
void put32 (std::vector<unsigned char>& b, size_t at, unsigned v)  { put16 (b, at, v & 0xffff); put16 (b, at + 2, v >> 16); }

// Offsets in the small PE image below.
constexpr size_t peAt = 0x40, optionalAt = peAt + 24, resourceDirectoryAt = optionalAt + 112 + 2 * 8,
                 sectionAt = optionalAt + 240, rsrcRaw = 0x200, rsrcRva = 0x1000,
                 level2 = 0x18, level3 = 0x30, dataEntry = 0x48, block = 0x58, blockLength = 92 + 8;

/** A minimal 64-bit PE image with one .rsrc section holding a version resource 1.2.3.4. */
std::vector<unsigned char> smallPe()
{
    // 0x200 bytes for the headers, then a resource section of 0x100; what is not set below stays
    // zero.
    std::vector<unsigned char> b (rsrcRaw + 0x100, 0);
    b[0] = 'M'; b[1] = 'Z';
    put32 (b, 0x3c, peAt);
    put32 (b, peAt, 0x00004550);
    put16 (b, peAt + 4, 0x8664);
    put16 (b, peAt + 6, 1);                          // sections
    // 112 bytes of fixed fields and 16 data directories of 8 bytes each. The section table starts
    // right after, which is how sectionAt is computed.
    put16 (b, peAt + 20, 240);                       // optional header size
    put16 (b, optionalAt, 0x20b);
    put32 (b, optionalAt + 108, 16);                 // data directories
    put32 (b, resourceDirectoryAt, rsrcRva);
    put32 (b, resourceDirectoryAt + 4, 0x100);
    // Five characters of an eight-byte field; the rest is already zero.
    std::memcpy (&b[sectionAt], ".rsrc", 5);
    // Size in memory, address, size in the file, position in the file. Together they map address
    // 0x1000 + x to file offset 0x200 + x, so the version block at 0x1058 is found at 0x258.
    put32 (b, sectionAt + 8, 0x100);
    put32 (b, sectionAt + 12, rsrcRva);
    put32 (b, sectionAt + 16, 0x100);
    put32 (b, sectionAt + 20, rsrcRaw);

    // Writes a resource directory with one numbered entry: the count at 14, then the entry's id
    // and target at 16 and 20. Positions are relative to the section, as the format counts them.
    auto dir = [&] (size_t at, unsigned id, unsigned target)
    {
        put16 (b, rsrcRaw + at + 14, 1);
        put32 (b, rsrcRaw + at + 16, id);
        put32 (b, rsrcRaw + at + 20, target);
    };
    // Three levels lead to the data: type 16 for version resources, then name 1, then language
    // 0x409. The top bit of a target says it is a further directory; the last target lacks it and
    // so points at a data entry.
    dir (0, 16, 0x80000000u | level2);
    dir (level2, 1, 0x80000000u | level3);
    dir (level3, 0x409, dataEntry);
    // Unlike the directory targets, a data entry holds an address in memory, so the reader has to
    // translate it through the section table.
    put32 (b, rsrcRaw + dataEntry, rsrcRva + block);
    put32 (b, rsrcRaw + dataEntry + 4, blockLength);

    const size_t v = rsrcRaw + block;
    put16 (b, v, blockLength);
    // The length of the fixed version info that follows the key.
    put16 (b, v + 2, 52);
    const char key[] = "VS_VERSION_INFO";
    // sizeof counts the terminating zero, which the format requires too. The 16 two-byte
    // characters start at 6 and end at 38, and the value begins at the next multiple of 4, which
    // is 40.
    for (size_t i = 0; i < sizeof (key); ++i)
        put16 (b, v + 6 + 2 * i, (unsigned char) key[i]);
    put32 (b, v + 40, 0xFEEF04BD);
    // Each 32-bit half of the version packs two numbers, the higher one in the upper 16 bits: 1
    // and 2 here, 3 and 4 in the next word.
    put32 (b, v + 48, (1u << 16) | 2);
    put32 (b, v + 52, (3u << 16) | 4);
    return b;
}

/** The small image with a second version resource, 9.8.7.6, after the first: the two under the
    languages given, in this order in the directory.
*/
std::vector<unsigned char> twoLanguagePe (unsigned firstLanguage, unsigned secondLanguage)
{
    // Positions within the section, chosen not to overlap: the block is 100 bytes and ends at
    // 0x164, its data entry at 0x190, and the directory with two entries at 0x1c0, inside the
    // enlarged 0x200.
    constexpr size_t secondBlock = 0x100, secondEntry = 0x180, languages = 0x1a0;
    auto b = smallPe();
    b.resize (rsrcRaw + 0x200, 0);
    // The directory's size and both section sizes have to grow with the file, or the second
    // resource would lie outside the range the headers declare.
    for (const size_t at : { resourceDirectoryAt + 4, sectionAt + 8, sectionAt + 16 })
        put32 (b, at, 0x200);

    // A copy of the finished block needs just its version numbers changed; length, key and
    // signature carry over.
    std::memcpy (&b[rsrcRaw + secondBlock], &b[rsrcRaw + block], blockLength);
    put32 (b, rsrcRaw + secondBlock + 48, (9u << 16) | 8);
    put32 (b, rsrcRaw + secondBlock + 52, (7u << 16) | 6);
    put32 (b, rsrcRaw + secondEntry, rsrcRva + secondBlock);
    put32 (b, rsrcRaw + secondEntry + 4, blockLength);

    put16 (b, rsrcRaw + languages + 14, 2);
    put32 (b, rsrcRaw + languages + 16, firstLanguage);
    put32 (b, rsrcRaw + languages + 20, dataEntry);
    put32 (b, rsrcRaw + languages + 24, secondLanguage);
    put32 (b, rsrcRaw + languages + 28, secondEntry);
    // Redirects the name level from the old language directory to the new one. The old one stays
    // in the file but nothing points to it.
    put32 (b, rsrcRaw + level2 + 20, 0x80000000u | languages);
    return b;
}

/** Reads from memory, failing the test on any request outside the file. */
PeVersionReader::ReadAt readerOf (const std::vector<unsigned char>& file, size_t* bytesRead = nullptr)
{
    // Holds the file by reference, so the vector must outlive the reader made from it.
    return [&file, bytesRead] (std::uint64_t offset, void* dest, std::size_t size)
    {
        // A request past the end fails the test even if the code under test would cope with the
        // refusal, so the reader is held to checking its ranges beforehand.
        EXPECT_LE (offset + size, file.size()) << "read out of bounds";
        if (offset + size > file.size())
            return false;
        // Counts bytes actually delivered; refused requests add nothing.
        if (bytesRead != nullptr)
            *bytesRead += size;
        std::memcpy (dest, file.data() + offset, size);
        return true;
    };
}

std::string readVersion (const std::vector<unsigned char>& file, size_t* bytesRead = nullptr)
{
    return PeVersionReader::read (file.size(), readerOf (file, bytesRead));
}
} // namespace

TEST (PeVersionReader, OfSeveralLanguagesTheSystemsChoiceIsRead)
{
    // Neutral first, then English, then the first in the directory, as the system's lookup goes.
    struct Case { unsigned first, second; const char* expected; };
    const Case cases[] = {
        { 0x0407, 0x0409, "9.8.7.6" },       // German, English
        { 0x0409, 0x0000, "9.8.7.6" },       // English, neutral
        { 0x0000, 0x0409, "1.2.3.4" },       // neutral, English
        { 0x0407, 0x040c, "1.2.3.4" },       // German, French
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c.first) + " then " + juce::String::toHexString ((int) c.second));
        EXPECT_EQ (readVersion (twoLanguagePe (c.first, c.second)), c.expected);
    }
}

TEST (PeVersionReader, MalformedFilesGiveNoVersion)
{
    struct Case { const char* what; std::function<void (std::vector<unsigned char>&)> damage; std::string expected; };
    const Case cases[] = {
        { "intact",                          [] (auto&) {}, "1.2.3.4" },
        { "zero-length file",                [] (auto& b) { b.clear(); }, "" },
        { "truncated DOS header",            [] (auto& b) { b.resize (40); }, "" },
        { "truncated PE header",             [] (auto& b) { b.resize (peAt + 10); }, "" },
        { "truncated section table",         [] (auto& b) { b.resize (sectionAt + 20); }, "" },
        { "truncated resource",              [] (auto& b) { b.resize (rsrcRaw + block + 20); }, "" },
        // The section the block lies in runs past the end of the file, however whole the block is.
        { "cut just past its version block", [] (auto& b) { b.resize (rsrcRaw + block + blockLength); }, "" },
        { "cut a byte into its version block", [] (auto& b) { b.resize (rsrcRaw + block + blockLength - 1); }, "" },
        { "PE header past the end",          [] (auto& b) { put32 (b, 0x3c, 0xfffffff0u); }, "" },
        { "section data past the end",       [] (auto& b) { put32 (b, sectionAt + 20, 0x7ffffff0u); }, "" },
        { "resource outside every section",  [] (auto& b) { put32 (b, resourceDirectoryAt, 0x50000); }, "" },
        { "too many sections",               [] (auto& b) { put16 (b, peAt + 6, 0xffff); }, "" },
        { "directory loops to the root",     [] (auto& b) { put32 (b, rsrcRaw + level2 + 20, 0x80000000u); }, "" },
        { "directory loops to itself",       [] (auto& b) { put32 (b, rsrcRaw + level3 + 16, 1); put32 (b, rsrcRaw + level3 + 20, 0x80000000u | level3); }, "" },
        { "directory counts past the end",   [] (auto& b) { put16 (b, rsrcRaw + 12, 0xffff); put16 (b, rsrcRaw + 14, 0xffff); }, "" },
        { "data entry past the section",     [] (auto& b) { put32 (b, rsrcRaw + dataEntry, rsrcRva + 0xf0); }, "" },
        { "data size larger than the file",  [] (auto& b) { put32 (b, rsrcRaw + dataEntry + 4, 0xffffffffu); }, "1.2.3.4" },
        { "length larger than its block",    [] (auto& b) { put16 (b, rsrcRaw + block, blockLength + 1); }, "" },
        { "fixed info too short",            [] (auto& b) { put16 (b, rsrcRaw + block + 2, 40); }, "" },
        { "wrong key",                       [] (auto& b) { b[rsrcRaw + block + 6] = 'X'; }, "" },
        { "wrong signature",                 [] (auto& b) { put32 (b, rsrcRaw + block + 40, 0xFEEF04BE); }, "" },
        { "no version resource type",        [] (auto& b) { put32 (b, rsrcRaw + 16, 3); }, "" },
        { "32-bit image",                    [] (auto& b) { put16 (b, optionalAt, 0x10b); put32 (b, optionalAt + 92, 16);
                                                             // A 32-bit optional header has its directories at 96
                                                             // instead of 112, with the resource entry 16 bytes
                                                             // further. Its declared size stays 240, so the
                                                             // section table does not move.
                                                             put32 (b, optionalAt + 96 + 16, rsrcRva); put32 (b, optionalAt + 96 + 20, 0x100); }, "1.2.3.4" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh image per case, so no damage carries over into the next.
        auto file = smallPe();
        c.damage (file);
        EXPECT_EQ (readVersion (file), c.expected);
    }
}

TEST (PeVersionReader, TellsWhetherACertificateTableHoldsASignature)
{
    // Entry 4 of the data directories is the certificate table; its size is the second half of the
    // 8-byte entry.
    constexpr size_t certificateSizeAt = optionalAt + 112 + 4 * 8 + 4;
    struct Case { const char* what; std::function<void (std::vector<unsigned char>&)> change; std::optional<bool> expected; };
    // Three answers are told apart: true, false for a PE image without a signature, and no value
    // for a file that is not a readable PE image. A size left in the table does not count when the
    // headers exclude it: 4 directories cover entries 0 to 3, and an optional header of 112 + 32
    // bytes ends just where entry 4 would begin.
    const Case cases[] = {
        { "unsigned",                    [] (auto&) {}, false },
        { "signed",                      [] (auto& b) { put32 (b, certificateSizeAt, 0x800); }, true },
        { "signed, 32-bit image",        [] (auto& b) { put16 (b, optionalAt, 0x10b); put32 (b, optionalAt + 92, 16);
                                                        // The same size field counted from 96: 32 bytes to
                                                        // entry 4 and 4 more to its second half.
                                                        put32 (b, optionalAt + 96 + 36, 0x800); }, true },
        { "table beyond the directories", [] (auto& b) { put32 (b, certificateSizeAt, 0x800); put32 (b, optionalAt + 108, 4); }, false },
        { "table beyond the header",     [] (auto& b) { put32 (b, certificateSizeAt, 0x800); put16 (b, peAt + 20, 112 + 4 * 8); }, false },
        { "not a PE image",              [] (auto& b) { b[0] = 'X'; }, std::nullopt },
        { "PE header past the end",      [] (auto& b) { put32 (b, 0x3c, 0xfffffff0u); }, std::nullopt },
        { "zero-length file",            [] (auto& b) { b.clear(); }, std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto file = smallPe();
        c.change (file);
        EXPECT_EQ (PeVersionReader::carriesSignature (file.size(), readerOf (file)), c.expected);
    }
}

TEST (PeVersionReader, ReadsTheShippedModulesFromAFewHundredBytes)
{
    TempFolder folder;
    const auto archive = payloadArchive (1);
    const auto module = folder / "module.dll";
    // Here the named entry unpacks to a single file, which can be read both from memory and by
    // path.
    ASSERT_OK (BundleArchive::unpack (archive.data, (size_t) archive.size, ProductInfo::name() + ".clap", module));

    juce::MemoryBlock bytes;
    module.loadFileAsData (bytes);
    const std::vector<unsigned char> file (static_cast<const unsigned char*> (bytes.getData()),
                                           static_cast<const unsigned char*> (bytes.getData()) + bytes.getSize());
    size_t bytesRead = 0;
    auto expected = juce::StringArray::fromTokens (ProductInfo::version(), ".", {});
    // A file version has four parts, so a shorter product version is filled up with zeros: 1.2 is
    // expected as 1.2.0.0.
    while (expected.size() < 4)
        expected.add ("0");
    EXPECT_EQ (readVersion (file, &bytesRead), expected.joinIntoString (".").toStdString());
    // Shows that the reader picks out the fields it needs instead of loading the module.
    EXPECT_LT (bytesRead, 4096u);
    EXPECT_EQ (fileVersion (module), expected.joinIntoString ("."));
}

TEST (PeVersionReader, FoldersAndMissingFilesHaveNoVersion)
{
    TempFolder folder;
    EXPECT_EQ (fileVersion (folder.get()), "");
    EXPECT_EQ (fileVersion (folder / "missing.dll"), "");
}

#if JUCE_LINUX
// What a user, or a careless administrator, may put where a module belongs: a pipe, a device, a
// link to the real module. Each has no version, and none keeps the reader (and with it a pass
// and its lock) waiting.
TEST (PeVersionReader, OnlyARegularFileItselfIsReadAndNothingIsWaitedOn)
{
    // A shipped format's module, as a file of its own.
    TempFolder folder;
    const auto real = folder / "module.dll";
    for (const auto slot : shippedSlots)
    {
        const auto archive = payloadArchive (slot);
        const auto unpacked = folder / formatNames[slot];
        ASSERT_OK (BundleArchive::unpack (archive.data, (size_t) archive.size, bundleName (slot, product), unpacked));
        const auto module = versionModule (slot, unpacked);
        // The first module found is kept as the sample, and later formats leave it alone. A format
        // whose versionModule is not an existing file is passed over.
        if (module.existsAsFile() && ! real.exists())
        {
            ASSERT_TRUE (module.copyFileTo (real));
        }
    }
    if (! real.exists())
        GTEST_SKIP() << "no shipped format keeps its version in a file of its own";
    // Proves that the module itself has a version, so an empty answer through the link below comes
    // from refusing the link and not from the module.
    ASSERT_TRUE (fileVersion (real).isNotEmpty());

    const auto path = [&] (const char* name) { return (folder / name).getFullPathName().toStdString(); };
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here, so a plain open would hang.
    ASSERT_EQ (mkfifo (path ("pipe").c_str(), 0644), 0);
    ASSERT_EQ (symlink (path ("pipe").c_str(), path ("link to a pipe").c_str()), 0);
    ASSERT_EQ (symlink (real.getFullPathName().toRawUTF8(), path ("link to the module").c_str()), 0);
    // Making a device node takes root's rights. Without them the flag stays false and the loop
    // skips that name, while the other three are still tried.
    const bool device = geteuid() == 0 && mknod (path ("device").c_str(), S_IFCHR | 0644, makedev (1, 5)) == 0;   // as /dev/zero

    for (const auto* name : { "pipe", "link to a pipe", "link to the module", "device" })
    {
        SCOPED_TRACE (name);
        if (juce::String (name) == "device" && ! device)
            continue;
        // Runs on a thread of its own so that the wait can be given a limit. The future of
        // std::async waits for its thread when destroyed, so a stuck reader has to be freed before
        // the test can end.
        auto read = std::async (std::launch::async, [&] { return fileVersion (folder / name); });
        if (read.wait_for (std::chrono::seconds (5)) != std::future_status::ready)
        {
            // Let the reader go, so that the test itself ends.
            close (open (path ("pipe").c_str(), O_WRONLY | O_NONBLOCK));
            ADD_FAILURE() << "the reader waited on it";
        }
        EXPECT_EQ (read.get(), "");
    }
}
#endif

#if JUCE_LINUX
// Every library Wine ships, against exiftool's reading of the same files.
TEST (PeVersionReader, AgreesWithExiftoolOnWinesLibraries)
{
    const juce::File wineLibraries ("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows");
    if (! wineLibraries.isDirectory())
        GTEST_SKIP() << "Wine's libraries are not installed";

    juce::ChildProcess exiftool;
    // Only standard output is collected, so that messages on the error stream cannot spoil the
    // JSON.
    ASSERT_TRUE (exiftool.start (juce::StringArray { "exiftool", "-j", "-q", "-q", "-FileVersionNumber", "-ext", "dll",
                                                     wineLibraries.getFullPathName() },
                                 juce::ChildProcess::wantStdOut));
    const auto json = juce::JSON::parse (exiftool.readAllProcessOutput());
    // Has to stop the test here, because the loop dereferences getArray, which is null for
    // anything but an array.
    ASSERT_TRUE (json.isArray());

    int compared = 0, withVersion = 0;
    for (const auto& item : *json.getArray())
    {
        const juce::File dll (item["SourceFile"].toString());
        // A library without a version has no such property, which turns into an empty string, the
        // same answer fileVersion gives.
        const auto expected = item["FileVersionNumber"].toString();
        EXPECT_EQ (fileVersion (dll), expected) << dll.getFileName();
        ++compared;
        withVersion += expected.isNotEmpty() ? 1 : 0;
    }
    // Without these minimums, an empty listing, or one where both sides find no version at all,
    // would pass.
    EXPECT_GT (compared, 100);
    EXPECT_GT (withVersion, 100);
}
#endif

#if JUCE_WINDOWS
// Under Wine: our reader against the system's own GetFileVersionInfoW on every library Wine
// ships, which is the answer to match where exiftool disagrees.
TEST (PeVersionReader, AgreesWithTheSystemOnWinesLibraries)
{
    // Wine maps its Z: drive to the root of the host's file system, so this is the folder the
    // Linux test reads.
    const juce::File wineLibraries ("Z:\\usr\\lib\\x86_64-linux-gnu\\wine\\x86_64-windows");
    if (! wineLibraries.isDirectory())
        GTEST_SKIP() << "not running under Wine";

    int compared = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (wineLibraries, false, "*.dll"))
    {
        juce::FileInputStream in (entry.getFile());
        // Feeds our reader straight from the stream, so it is compared with fileVersion and not
        // with itself. A short read counts as a failure, so the reader does not go on with a
        // half-filled buffer.
        const auto ours = PeVersionReader::read ((std::uint64_t) in.getTotalLength(), [&in] (std::uint64_t offset, void* dest, std::size_t size)
        {
            return in.setPosition ((juce::int64) offset) && in.read (dest, (int) size) == (int) size;
        });
        EXPECT_EQ (juce::String (ours), fileVersion (entry.getFile())) << entry.getFile().getFileName();
        ++compared;
    }
    EXPECT_GT (compared, 100);
}
#endif
