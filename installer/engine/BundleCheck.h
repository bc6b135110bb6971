#pragma once

#include "BundleArchive.h"

/** Whether an installed bundle holds exactly what an archive carries for it, and nobody but an
    administrator could change it: every file's name, size and CRC-32 (from the archive's own
    records), the files it lacks, what lies in it that the archive does not hold, and every file
    and folder of it that is open to users (FileTree: another owner, someone else's leave to
    write, delete or re-permission it, a second name). A bundle someone else can write into is
    no more the installer's than one whose bytes differ: an audio host loads whatever they put
    there. Nothing is written, and no link or junction is followed:
    a link stands where the archive has a file or folder (changed) or where it has nothing
    (extra). Names compare as the file system does: on Windows, whatever their case.
*/
namespace BundleCheck
{
    /** A few names of one kind of difference, the first in name order, and how many there are
        in all; memory stays bounded however many there are.
    */
    struct Names
    {
        static constexpr int shown = 5;

        juce::StringArray first;
        int count = 0;

        void add (const juce::String& name);
        bool isEmpty() const  { return count == 0; }
    };

    struct Differences
    {
        Names changed;      // a file whose size or contents differ, or something else where a file or folder belongs
        Names missing;      // a file or folder the archive holds that is not there, in a folder that is
        Names extra;        // something the archive does not hold; a folder is not entered
        Names openToUsers;  // a file or folder of the archive's that is open to users, whatever its contents

        bool none() const  { return changed.isEmpty() && missing.isEmpty() && extra.isEmpty() && openToUsers.isEmpty(); }
    };


    /** Whether compare would find the archive readable and no difference; it stops at the first
        one, and reads no file while one is already known from the folders' listings and sizes.
        With progress, the bytes it reads are counted there, on both sides, and a stop asked for
        there ends it early, with false.
    */
    bool isWhole (const BundleArchive::Archive&, const juce::String& bundleName, const juce::File& bundle,
                  PassProgress* progress = nullptr);

    /** What putting a copy of the archive's own version right takes: nothing, a few files, or
        the whole copy written anew.
    */
    struct Mend
    {
        enum class Kind { whole, files, rewrite };
        Kind kind = Kind::rewrite;

        /** A file to write anew: the archive's entry (its place in the directory), where it
            goes below the bundle, and whether a file is there now that it replaces.
        */
        struct File
        {
            size_t entry;
            juce::StringArray parts;
            bool replaces;
        };

        /** The files to write anew, in the archive's order, and their bytes. */
        std::vector<File> files;
        juce::uint64 bytes = 0;

        /** Files there that the archive does not hold, as paths below the bundle. */
        std::vector<juce::StringArray> extra;
    };

    /** A copy is mended file by file only while what that writes and takes away is at most a
        mendShare-th of its files and of its bytes: past that, writing it anew costs about as
        much.
    */
    constexpr int mendShare = 4;

    /** What mending the bundle takes. Only files are mended: whatever else differs (a folder
        missing, extra or open to users, a link, something of the wrong kind) has the copy
        written anew, as has more than a mendShare of it. Like isWhole, it reads no more than
        it must: once a mend would be past its share, reading stops. Progress and a stop as for
        isWhole; a look stopped early is a rewrite.
    */
    Mend mend (const BundleArchive::Archive&, const juce::String& bundleName, const juce::File& bundle, PassProgress* progress = nullptr);

    struct Comparison
    {
        /** Ok, or why the archive could not be read; then nothing was compared. */
        juce::Result archive = juce::Result::ok();
        Differences differences;

        /** What mending the copy takes (mend), found from the same reading. */
        Mend mend {};
    };

    /** Compares the bundle at its path with the archive's entries below bundleName. Each file
        whose size matches is read once, in the archive's order, and judged through the handle it
        is read by, as each folder is through the handle it is listed by; names are reported as
        the archive spells them, parts joined with '/', below bundleName.
    */
    Comparison compare (const BundleArchive::Archive&, const juce::String& bundleName, const juce::File& bundle);
}
