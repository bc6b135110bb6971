/*
 * Checks how the directory reader and the unpacker treat damaged, unsupported and ZIP64 archives,
 * and that a skeleton keeps a directory without its data. Most tests make a small valid ZIP in
 * memory, then overwrite fields at fixed offsets or insert records, so that a refusal can be
 * traced to one change. Damage to ZIP64 records comes after the conversion to ZIP64, since it is
 * placed relative to the records that the conversion adds. The skeleton test goes the other way:
 * it starts from directories, writes them out and compares what is read back.
 */
#include "BundleArchive.h"
#include "ProductInfo.h"
#include "TestSupport.h"
#include "ZipDirectory.h"
#include "ZipSkeleton.h"

#include <gtest/gtest.h>

namespace
{
const juce::String vst3Bundle = ProductInfo::name() + ".vst3";
// Built from vst3Bundle, so it must stay below it: globals of one file are initialised in the
// order they are defined.
const juce::String entryName = vst3Bundle + "/Contents/module";

/** An archive's bytes, with the offsets of its records and a way to change their fields. */
struct Archive
{
    // With a single entry, the local header is at offset 0 and the central directory holds one
    // record, which the fixed offsets in the tests rely on.
    Archive() : bytes (makeZip ({ { entryName, "the module's bytes" } })) {}

    // Offsets are not checked against the size, and the pointer is good only until bytes is next
    // resized or inserted into.
    juce::uint8* at (size_t offset)  { return static_cast<juce::uint8*> (bytes.getData()) + offset; }
    // The end record is 22 bytes when it has no comment. The offset is worked out from the current
    // size, so it follows the record when something is inserted before it.
    size_t end() const               { return bytes.getSize() - 22; }       // no archive comment
    // Reads the offset stored in the end record, so it is of no use once toZip64 has put
    // 0xffffffff there.
    size_t central()                 { return juce::ByteOrder::littleEndianInt (at (end() + 16)); }
    // ZIP fields are little-endian and may lie at odd offsets, so the bytes are written singly,
    // low byte first: 99 becomes 0x63, 0x00.
    void set16 (size_t offset, juce::uint16 value)  { at (offset)[0] = (juce::uint8) value; at (offset)[1] = (juce::uint8) (value >> 8); }
    void set32 (size_t offset, juce::uint32 value)  { set16 (offset, (juce::uint16) value); set16 (offset + 2, (juce::uint16) (value >> 16)); }

    // Moves the bytes behind the offset but corrects no stored size or offset; the caller does
    // that where the archive should stay valid.
    void insert (size_t offset, const juce::MemoryBlock& extra)  { bytes.insert (extra.getData(), extra.getSize(), offset); }

    juce::MemoryBlock bytes;
};

/** The same archive with its sizes and offsets in ZIP64 records, as a writer makes an archive
    of 4 GiB or more; returns where its central directory starts.
*/
size_t toZip64 (Archive& a)
{
    // Taken before the end record's offset is overwritten below, and returned because central()
    // can no longer find it afterwards.
    const auto central = a.central();
    const auto u16 = [&a] (size_t at) { return juce::ByteOrder::littleEndianShort (a.at (at)); };
    const auto u32 = [&a] (size_t at) { return juce::ByteOrder::littleEndianInt (a.at (at)); };
    const auto nameLength = u16 (central + 28);

    // The ZIP64 extra field: id 1, a length of 24, then three 8-byte values, 28 bytes in all. The
    // values are read from the 32-bit fields, so this must come before those are set to
    // 0xffffffff.
    juce::MemoryOutputStream extra;
    extra.writeShort (1);
    extra.writeShort (24);
    extra.writeInt64 (u32 (central + 24));      // size, packed size, local header's offset
    extra.writeInt64 (u32 (central + 20));
    extra.writeInt64 (u32 (central + 42));
    // A central record has 46 fixed bytes, then the name, then the extra field. The record's extra
    // length grows by the same 28 bytes, or a reader would look for the next record in the wrong
    // place.
    a.insert (central + 46 + nameLength, extra.getMemoryBlock());
    a.set16 (central + 30, (juce::uint16) (u16 (central + 30) + 28));
    for (size_t field : { 20, 24, 42 })
        a.set32 (central + field, 0xffffffff);

    // Where the end record stands now is where the ZIP64 end record will start, so the locator
    // written below points here.
    const auto records = a.end();
    juce::MemoryOutputStream zip64;
    zip64.writeInt (0x06064b50);
    // This count leaves out the signature and the count itself: the record is 56 bytes, less 4 and
    // 8, which gives 44. With the 20-byte locator after it, 76 bytes go in before the end record.
    zip64.writeInt64 (44);
    zip64.writeShort (45);
    zip64.writeShort (45);
    zip64.writeInt (0);
    zip64.writeInt (0);
    zip64.writeInt64 (1);
    zip64.writeInt64 (1);
    // The end record still gives the directory's size from before the extra field went in, hence
    // the 28 added here.
    zip64.writeInt64 (u32 (records + 12) + 28);
    zip64.writeInt64 ((juce::int64) central);
    zip64.writeInt (0x07064b50);
    zip64.writeInt (0);
    zip64.writeInt64 ((juce::int64) records);
    zip64.writeInt (1);
    a.insert (records, zip64.getMemoryBlock());
    // These values send a reader to the ZIP64 record. They are set last because the size above is
    // read from the old end record, and end() has moved on by 76 bytes since.
    a.set16 (a.end() + 8, 0xffff);
    a.set16 (a.end() + 10, 0xffff);
    a.set32 (a.end() + 12, 0xffffffff);
    a.set32 (a.end() + 16, 0xffffffff);
    return central;
}

// Each value gives the first byte of its int, which on a little-endian machine is the value itself
// for 0 to 255.
juce::MemoryBlock record (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (auto v : values)
        block.append (&v, 1);
    return block;
}
} // namespace

TEST (ZipDirectory, TheInstallerAndTheBuildRefuseTheSameArchivesInTheSameWords)
{
    const auto quoted = "entry \"" + entryName + "\"";
    struct Case { const char* what; std::function<void (Archive&)> damage; juce::String words; };
    // Offsets from end() reach the end record: 4 is its disk number, 8 and 10 its entry counts, 16
    // the directory's offset. After toZip64, end() - 76 is the ZIP64 end record, end() - 12 the
    // locator's pointer to it and end() - 4 its number of disks. The encryption flag is at 8 in a
    // central record but at 6 in a local header, so both places have a case.
    const Case cases[] = {
        { "no end record",          [] (Archive& a) { a.bytes.setSize (a.end()); },
                                    "it is not a ZIP archive (it has no end-of-central-directory record)" },
        { "a ZIP64 end locator alone", [] (Archive& a) { a.insert (a.end(), record ({ 0x50, 0x4b, 0x06, 0x07, 0, 0, 0, 0, 0, 0,
                                                                                       0, 0, 0, 0, 0, 0, 1, 0, 0, 0 })); },
                                    "its ZIP64 end record is damaged" },
        { "a ZIP64 entry count alone", [] (Archive& a) { a.set16 (a.end() + 10, 0xffff); },
                                    "its end record leaves its sizes to a ZIP64 record that it does not have" },
        { "ZIP64, a damaged record", [] (Archive& a) { toZip64 (a); a.at (a.end() - 76)[0] = 'X'; },
                                    "its ZIP64 end record is damaged" },
        { "ZIP64, a record past its locator", [] (Archive& a) { toZip64 (a); a.set32 (a.end() - 12, (juce::uint32) a.end()); },
                                    "its ZIP64 end record is damaged" },
        { "ZIP64, two disks",       [] (Archive& a) { toZip64 (a); a.set32 (a.end() - 4, 2); },
                                    "it spans several disks, which is not supported" },
        { "ZIP64, disagreeing",     [] (Archive& a) { toZip64 (a); a.set16 (a.end() + 10, 2); },
                                    "its ZIP64 end record disagrees with its end record" },
        { "a second disk",          [] (Archive& a) { a.set16 (a.end() + 4, 1); },
                                    "it spans several disks, which is not supported" },
        { "entries on other disks", [] (Archive& a) { a.set16 (a.end() + 8, 0); },
                                    "it spans several disks, which is not supported" },
        { "no entries",             [] (Archive& a) { a.bytes = makeZip ({}); },
                                    "it holds no entries" },
        { "directory past the end", [] (Archive& a) { a.set32 (a.end() + 16, (juce::uint32) a.bytes.getSize()); },
                                    "its central directory lies outside the file" },
        { "a damaged record",       [] (Archive& a) { a.at (a.central())[1] = 'X'; },
                                    "its central directory is damaged at entry 1" },
        { "a name not UTF-8",       [] (Archive& a) { a.at (a.central() + 46)[3] = 0xff; },
                                    "the name of entry 1 is not UTF-8" },
        { "encrypted",              [] (Archive& a) { a.at (a.central() + 8)[0] |= 1; },
                                    quoted + " is encrypted" },
        { "encrypted, local only",  [] (Archive& a) { a.at (6)[0] |= 1; },
                                    quoted + " is encrypted" },
        { "AES",                    [] (Archive& a) { a.set16 (a.central() + 10, 99); },
                                    quoted + " is encrypted" },
        { "ZIP64 sizes, no extra",  [] (Archive& a) { a.set32 (a.central() + 20, 0xffffffff); },
                                    quoted + " leaves its sizes to a ZIP64 record that it does not have" },
        { "ZIP64, a short extra",   [] (Archive& a)
                                    {
                                        // The offset has to come from toZip64 here. Two bytes into
                                        // the extra field is its length: 16 leaves room for two
                                        // 8-byte values, while three fields of the entry refer to
                                        // it.
                                        const auto central = toZip64 (a);
                                        a.set16 (central + 46 + juce::ByteOrder::littleEndianShort (a.at (central + 28)) + 2, 16);
                                    },
                                    quoted + " leaves its sizes to a ZIP64 record that it does not have" },
        { "no local header",        [] (Archive& a) { a.set32 (a.central() + 42, 1); },
                                    quoted + " has no local header where the central directory says" },
    };

   #ifdef QV_PAYLOAD_CHECK
    TempFolder scratch;
   #endif
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Archive archive;
        c.damage (archive);
        const auto expected = "the archive is damaged: " + c.words;

        EXPECT_EQ (ZipDirectory::read (archive.bytes.getData(), archive.bytes.getSize()).result.getErrorMessage(), expected);
        // A new folder for each case, so that nothing an earlier unpacking left can affect this
        // one.
        TempFolder target;
        EXPECT_EQ (BundleArchive::unpack (archive.bytes.getData(), archive.bytes.getSize(), vst3Bundle, target / vst3Bundle).getErrorMessage(),
                   expected);

       #ifdef QV_PAYLOAD_CHECK
        const auto file = scratch / "vst3.zip";
        ASSERT_TRUE (file.replaceWithData (archive.bytes.getData(), archive.bytes.getSize()));
        juce::ChildProcess check;
        ASSERT_TRUE (check.start (juce::StringArray { QV_PAYLOAD_CHECK, file.getFullPathName(), vst3Bundle }));
        const auto said = check.readAllProcessOutput();
        ASSERT_TRUE (check.waitForProcessToFinish (30000));      // its output can end before it does
        EXPECT_EQ (check.getExitCode(), 1u);
        // The whole output is compared, so the checker may print nothing besides this one line.
        EXPECT_EQ (said, "payload vst3.zip (" + file.getFullPathName() + "): " + expected + "\n");
       #endif
    }

    // And the archive as it was is one both accept.
    Archive good;
    // Without this, a reader that refused everything could go unnoticed where only refusals are
    // tested.
    EXPECT_OK (ZipDirectory::read (good.bytes.getData(), good.bytes.getSize()).result);
}

// An entry packed with a method the installer does not read is not damage: the words name the
// method, so that the maker knows to pack it again.
TEST (ZipDirectory, AnEntryPackedWithAnotherMethodIsNamedNotCalledDamaged)
{
    struct Case { int method; const char* named; };
    for (const auto& c : { Case { 12, "bzip2 (method 12)" }, Case { 14, "LZMA (method 14)" }, Case { 77, "compression method 77" } })
    {
        SCOPED_TRACE (c.named);
        Archive archive;
        // Only the central record changes; the local header keeps its method. Method 99 is not
        // among these cases because it is reported as encryption.
        archive.set16 (archive.central() + 10, (juce::uint16) c.method);
        // Reading the directory accepts a method it cannot unpack; the refusal comes from unpack.
        EXPECT_OK (ZipDirectory::read (archive.bytes.getData(), archive.bytes.getSize()).result);
        TempFolder target;
        EXPECT_EQ (BundleArchive::unpack (archive.bytes.getData(), archive.bytes.getSize(), vst3Bundle, target / vst3Bundle).getErrorMessage(),
                   "the archive uses a compression the installer does not read: entry \"" + entryName + "\" is packed with "
                       + c.named + "; only stored and deflated entries can be installed");
    }
}

// Both forms must give the same entry and the same file. A reader that ignored the extra field
// would take the size to be 4294967295 instead of 18.
TEST (ZipDirectory, ZIP64RecordsAreReadWhereAnArchiveLeavesItsSizesToThem)
{
    Archive plain, zip64;
    toZip64 (zip64);
    for (const auto* archive : { &plain, &zip64 })
    {
        SCOPED_TRACE (archive == &plain ? "plain" : "ZIP64");
        const auto directory = ZipDirectory::read (archive->bytes.getData(), archive->bytes.getSize());
        ASSERT_OK (directory.result);
        ASSERT_EQ (directory.entries.size(), 1u);
        EXPECT_EQ (directory.entries[0].size, 18u);

        TempFolder target;
        ASSERT_OK (BundleArchive::unpack (archive->bytes.getData(), archive->bytes.getSize(), vst3Bundle, target / vst3Bundle));
        EXPECT_EQ ((target / entryName).loadFileAsString(), "the module's bytes");
    }
}

// The lean copy's archives: a directory read back from its skeleton is the archive's, field by
// field, in every shape ZIP64 takes; and no unpacker finds data in it.
TEST (ZipSkeleton, ItsDirectoryIsTheArchivesAndItHoldsNoData)
{
    const auto entry = [] (const juce::String& name, juce::uint64 size, juce::uint64 packed, juce::uint32 crc)
    {
        // The packed size comes before the size here, the reverse of this lambda's parameters.
        // 0x0800 marks the name as UTF-8 and 8 is deflate.
        return ZipDirectory::Entry { name, 0x0800, 8, 0x6d3a, 0x5a21, crc, packed, size, 0 };
    };
    const auto directoryOf = [] (std::vector<ZipDirectory::Entry> entries)
    {
        ZipDirectory d;
        d.entries = std::move (entries);
        return d;
    };
    // The end record counts entries in 16 bits, so 70000 is beyond its 65535. The multiplier is
    // odd, so no two entries share a checksum even though the product wraps, and entries read in
    // the wrong order would show.
    std::vector<ZipDirectory::Entry> many;
    for (int i = 0; i < 70000; ++i)
        many.push_back (entry (vst3Bundle + "/Contents/Resources/preset " + juce::String (i), (juce::uint64) i, (juce::uint64) i / 2, (juce::uint32) i * 2654435761u));

    struct Case { const char* what; ZipDirectory directory; };
    // 5 GiB is too much for a 32-bit field while 3 GiB fits, so one entry mixes both kinds of
    // size. A size of exactly 0xffffffff fits too, but would be read as a reference to a ZIP64
    // record.
    std::vector<Case> cases {
        { "a module over 4 GiB, packed to less", directoryOf ({ entry (entryName, 5ull << 30, 3ull << 30, 0xdeadbeef) }) },
        { "sizes of exactly the 32-bit sentinel", directoryOf ({ entry (entryName, 0xffffffff, 0xffffffff, 1) }) },
        { "more entries than the end record counts", directoryOf (many) },
        { "names beyond ASCII",                  directoryOf ({ entry (vst3Bundle + "/Contents/Resources/Ösel über.txt", 12, 12, 7) }) },
    };
    for (const auto slot : shippedSlots)
        cases.push_back ({ formatRows[slot].id, ZipDirectory::read (payloadArchive (slot).data, payloadArchive (slot).size) });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_OK (c.directory.result);
        const auto skeleton = ZipSkeleton::of (c.directory);
        // Headers and records alone, whatever the entries' data weighs.
        size_t records = 98;
        for (const auto& e : c.directory.entries)
            records += 76 + 28 + 2 * e.name.getNumBytesAsUTF8();
        EXPECT_LE (skeleton.getSize(), records);
        const auto read = ZipDirectory::read (skeleton.getData(), skeleton.getSize());
        ASSERT_OK (read.result);
        // Must stop the test on a mismatch, since the loop below uses one index for both lists.
        ASSERT_EQ (read.entries.size(), c.directory.entries.size());
        for (size_t i = 0; i < read.entries.size(); ++i)
        {
            const auto& a = c.directory.entries[i];
            const auto& b = read.entries[i];
            // Stops at the first entry that differs and prints its index, rather than reporting up
            // to 70000 of them.
            ASSERT_EQ (std::tie (a.name, a.flags, a.method, a.dosTime, a.dosDate, a.crc, a.packedSize, a.size),
                       std::tie (b.name, b.flags, b.method, b.dosTime, b.dosDate, b.crc, b.packedSize, b.size)) << i;
        }
        // Keeps the case of 70000 entries out of the unpacking.
        if (c.directory.entries.size() < 10)
        {
            TempFolder target;
            const auto unpacked = BundleArchive::unpack (skeleton.getData(), skeleton.getSize(), vst3Bundle, target / vst3Bundle);
            EXPECT_TRUE (unpacked.failed());
            // Failing is not enough: an entry that claims 5 GiB must be refused as damage, not for
            // some other reason such as a full disk.
            EXPECT_EQ (unpacked.kind(), FailureKind::damagedArchive) << unpacked.getErrorMessage();
        }
    }
}
