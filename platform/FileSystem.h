#pragma once

#include <juce_core/juce_core.h>

/** The file operations the installer relies on when it runs with administrator rights in folders
    that others may have touched: none of them follows a link or junction at the path it is
    given, and none replaces anything that is already there.
*/
namespace FileSystem
{
    /** True when anything, a dangling link included, is at the path (on Windows:
        GetFileAttributesW succeeds). False for an empty path.
    */
    bool pathExists (const juce::File&);

    /** True when something is at the path and, for a link or junction, at its end too: a
        dangling link leads nowhere.
    */
    bool leadsSomewhere (const juce::File&);

    /** True for a folder that is not itself a link or junction. */
    bool isRealFolder (const juce::File&);

    /** Creates one folder, failing when anything, a link included, is already at the path. Its
        access is set explicitly, never left to the umask: mode 0755 on Linux; on Windows
        administrators and SYSTEM have full control and users may read.
    */
    bool createFolder (const juce::File&);

    /** Whether a rename that another program's open handle holds up (a virus scanner, an
        indexer) is tried again for about two seconds (Windows), or given up at once: for what
        a user may be holding on purpose.
    */
    enum class WhileHeld { tryAgain, giveUp };

    /** Renames a file or folder within one volume, failing instead of replacing anything that
        already exists at the target.
    */
    bool moveWithoutReplacing (const juce::File& from, const juce::File& to, WhileHeld = WhileHeld::tryAgain);

    /** Puts a file at a name in one rename over whatever file is there, never deleting that one
        first: a process killed meanwhile leaves the old file or the new, never neither. Durable
        once it returns (Linux: the folder is flushed; Windows: written through).
    */
    bool moveReplacing (const juce::File& from, const juce::File& to);

    /** Makes the names already changed in a folder durable, so that a rename survives a power
        cut. On Linux the folder is synced; on Windows every rename is written through already
        (MOVEFILE_WRITE_THROUGH returns once it is on the disk), so there is nothing left to do.
    */
    bool flushFolder (const juce::File&);

    /** Makes every file written below a folder durable, their names included, in one go: on
        Linux one syncfs of the folder's file system, which waits for all of it at once; on
        Windows each file's own flush, by handle, after the last is written (a flush of the
        whole volume is documented for open files only).
    */
    bool flushTree (const juce::File&);

    /** Removes a file, a link, or a folder with everything below it, clearing read-only
        attributes on the way. A link or junction is removed itself; what it points to is never
        touched. True when nothing is left at the path, also when nothing was there.
    */
    bool removeTree (const juce::File&);

    /** Removes a folder only if it is empty (a link in its place is left alone): true when it
        went.
    */
    bool removeEmptyFolder (const juce::File&);

    /** Asks the system to remove what is at the path, and everything below it, at the next
        restart: for files that are in use now. The folder that holds it must be one only
        administrators can change (the caller checks): each file still in the tree is first
        moved, by its handle, into that folder, named after the tree with "-1", "-2"... after
        it, and removed from there, so that nothing a user could change lies on the way of what
        the restart removes. A file that cannot be moved is left where it is for the restart
        only when every folder above it is one only administrators can change, and otherwise
        for the next attempt. True when everything left now goes at the restart; Linux has no
        such thing and always answers false.
    */
    bool removeAtRestart (const juce::File&);

    /** Takes back what removeAtRestart asked for at the path or below it, for a file put there
        anew since: the system's list of what goes at the restart is kept by path. True when
        nothing there is listed any more; Linux has no such list.
    */
    bool cancelRemovalAtRestart (const juce::File&);

    /** Hex digits for the name of a file or folder made beside another (a copy on its way out,
        a fresh lock file), different at each call and safe from any thread: passes change
        several bundles at once, and the system's one Random is for one thread only.
    */
    juce::String uniqueSuffix();

    /** What a pass writes beside a file before it takes the file's place, or leaves there on its
        way out: the file's own name, ".qv-" and the kind, after a plug-in's own extension, so
        that no host takes one for a plug-in, and the tidy-up at the start of every pass finds
        them all (workingCopiesOf).
    */
    enum class WorkingCopy
    {
        staging,    // a new copy being written; only ever thrown away
        previous,   // the copy there, moved aside while a new one takes its name; it goes back when nothing did
        leftover    // a copy on its way out, under a name no later pass needs (a new one each call); only ever removed
    };

    juce::File workingCopy (const juce::File& of, WorkingCopy);

    /** Every working copy of the file, of any kind, that lies beside it now. */
    juce::Array<juce::File> workingCopiesOf (const juce::File&);
}
