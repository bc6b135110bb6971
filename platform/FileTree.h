#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

/** Reads a folder tree, or a single file, as it lies on the disk, without writing anything and
    without following a link or junction anywhere in it: a link is reported as a link and never
    entered or read through, also when one is swapped in for a folder while the tree is read.
    Paths inside the tree are lists of names below its root. Files are opened so that others
    may go on reading, writing, renaming and removing them meanwhile.

    What it lists and reads it also judges, through the same handle: a file or folder is open to
    users when someone other than an administrator could change it, now or later. It is not
    owned by an administrator (Linux: root or whoever runs this; Windows: Administrators, SYSTEM
    or TrustedInstaller), or someone else may write it, delete it, or change its access list or
    owner (Linux: a group or other write bit; Windows: an allowing entry for anyone else with
    those rights: FileTrust's rules), or it is a file with a second name, a hard link that can
    lie anywhere on the volume and write the same bytes.
*/
class FileTree
{
public:
    enum class Kind { missing, file, folder, link, other };

    struct Item
    {
        juce::String name;          // as the file system spells it
        Kind kind = Kind::missing;
        juce::uint64 size = 0;      // for a file
    };

    /** Opens the root; what is there, if anything, is root(). */
    explicit FileTree (const juce::File& root);
    ~FileTree();

    const Item& root() const  { return rootItem; }

    /** What a folder of the tree holds, and whether the folder itself is open to users. */
    struct Listing
    {
        std::vector<Item> items;
        bool openToUsers = false;
    };

    /** What a folder of the tree holds, in no particular order; nothing when it is not a
        folder reached without a link.
    */
    Listing list (const juce::StringArray& folder) const;

    /** Reads a file of the tree (the root itself for an empty path) from start to end, or to its
        first atMost bytes, handing each part read to take: a file that grows while it is read
        costs no more than that. Fails, with the system's words, when the file cannot be opened
        as a file reached without a link, or cannot be read.
    */
    juce::Result read (const juce::StringArray& file, juce::uint64 atMost, const std::function<void (const void*, size_t)>& take) const;

    /** The folder a reader of many files read its last file from, held open so that the next
        file there is opened without the way to it again: one for each thread that reads.
    */
    class Reading
    {
    public:
        Reading();
        ~Reading();

    private:
        friend class FileTree;
        struct Held;
        juce::StringArray folder;
        std::unique_ptr<Held> held;
        JUCE_DECLARE_NON_COPYABLE (Reading)
    };

    /** As read() above, through the folder that reading holds, or opens and then holds; and
        whether the file read is open to users (false when it could not be opened).
    */
    juce::Result read (const juce::StringArray& file, juce::uint64 atMost, const std::function<void (const void*, size_t)>& take,
                       Reading&, bool& openToUsers) const;

    /** A file of the tree opened once, by one handle, whose parts several threads may read at
        once: a large file is checked on every core, and every part of it is the one file's.
    */
    class OpenFile
    {
    public:
        ~OpenFile();

        /** Its size when it was opened. */
        juce::uint64 size() const  { return length; }

        /** Reads from offset to its end, or to atMost bytes, handing each part read to take. */
        juce::Result readAt (juce::uint64 offset, juce::uint64 atMost, const std::function<void (const void*, size_t)>& take) const;

    private:
        friend class FileTree;
        struct Held;
        OpenFile (std::unique_ptr<Held>, juce::uint64 size, const juce::File& root, const juce::StringArray& path);
        /** How much one read of readAt() asks for. */
        size_t chunkFor (juce::uint64 atMost) const;
        std::unique_ptr<Held> held;
        juce::uint64 length;
        // Where it is, for the words of a failure, made only then: a bundle of 200,000 files
        // would otherwise spend a tenth of its check making paths no one reads.
        juce::File root;
        juce::StringArray path;
        JUCE_DECLARE_NON_COPYABLE (OpenFile)
    };

    /** Opens a file of the tree as read() does, through reading; null, and result saying why,
        when it is not a file reached without a link or cannot be opened.
    */
    std::unique_ptr<OpenFile> open (const juce::StringArray& file, Reading&, bool& openToUsers, juce::Result& result) const;

   #if JUCE_WINDOWS
    /** What an entry is by the attributes Windows lists it with: a reparse point (a junction, a
        symbolic link, a mount point) is a link, whether or not it is a folder as well.
    */
    static Kind kindOf (unsigned long attributes);
   #endif

private:
    /** Where a path of the tree below root is, for the words of a failure. */
    static juce::File pathOf (const juce::File& root, const juce::StringArray&);
    juce::File pathOf (const juce::StringArray& path) const  { return pathOf (rootPath, path); }

    /** The folder a path of the tree is in. */
    static juce::StringArray folderOf (juce::StringArray);

    struct Handle;
    const juce::File rootPath;
    std::unique_ptr<Handle> handle;
    Item rootItem;

    JUCE_DECLARE_NON_COPYABLE (FileTree)
};
