#pragma once

#include "ZipDirectory.h"

/** The one rule for the names of a payload archive's entries. The installer applies it before
    it writes anything, and the build applies it (through the installer's own unpacking) to every
    archive it embeds, so an archive that builds is one that installs.
*/
namespace EntryName
{
    /** Ok when the entry can be unpacked below a bundle named bundleName; otherwise why not.
        Either separator counts, and a folder entry ends with one. The first part must be the
        bundle's name; no part may be empty, "." or "..", hold ":", a control character or a
        character Windows refuses in names, start with "~" (a home folder on Linux), end with a
        dot or a space (Windows drops them), or be a Windows device name such as "NUL" or
        "COM1.txt". The text reads after the entry's quoted name, as in: entry "a/../b" climbs
        out of its folder with '..'.
    */
    juce::Result check (const juce::String& entryName, const juce::String& bundleName);

    /** The parts of the entry's path below the bundle's name: empty for the bundle itself.
        Only for a name that check accepts.
    */
    juce::StringArray partsBelowBundle (const juce::String& entryName);

    /** Ok unless two entries of the directory name one file or folder on Windows, which tells
        names apart whatever their case (NameCase): one name given twice, names that differ in
        case alone (for a folder above an entry too), or a file that another entry takes for a
        folder. Entries that check refuses are passed over, as they are refused on their own.
        The text is the archive's damage, naming both entries and the rule.
    */
    juce::Result checkNoTwins (const ZipDirectory&, const juce::String& bundleName);

    /** True for a name that ends with a separator. */
    bool isFolder (const juce::String& entryName);
}
