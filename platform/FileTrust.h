#pragma once

#include <juce_core/juce_core.h>

#include <optional>

struct stat;

/** Whether what steers an elevated installer can be believed, and where it may write: only
    where nobody but an administrator could have put things, or could swap them now.

    A folder is trusted when it and every folder above it (links followed only when they
    themselves are trusted) are safe from other users. On Linux: each is owned by root or the
    running user; the folder itself is writable by no one else; a folder above it may be
    writable by others only when its sticky bit keeps them from renaming what they do not own.
    On Windows: the folder itself passes descriptorAllowsOnlyAdministrators, and no folder above
    it lets anyone else delete, rename or re-permission it or its children. The walk on Linux
    goes folder by folder through open handles, so nothing can be swapped between a check and
    the next step.
*/
namespace FileTrust
{
    /** Ok when the folder exists and is trusted; otherwise a reason that names the folder at
        fault, such as "users other than administrators can change /srv/x".
    */
    juce::Result checkFolder (const juce::File& folder);

    /** Creates the folder and its missing parents below the nearest existing, trusted folder,
        each one explicitly for administrators: mode 0755 whatever the umask on Linux; on
        Windows administrators and SYSTEM have full control, users may read, and nothing is
        inherited. Ok when the folder now exists and is trusted.
    */
    juce::Result makeFolder (const juce::File& folder);

    /** Ok when nobody but administrators can rename, delete or swap what the folder holds,
        nor the folder itself: on Windows, the folder and all above it keep their children in
        place (descriptorKeepsChildrenInPlace); on Linux, checkFolder.
    */
    juce::Result checkKeepsChildrenInPlace (const juce::File& folder);

    /** What readTrustedFile found: the contents, or what kept it from them. */
    struct TrustedRead
    {
        enum class Refusal { none, folderNotTrusted, cannotOpen, notAPlainFile, othersCanChange, tooLarge, cannotRead };

        std::optional<juce::MemoryBlock> contents;
        Refusal refusal = Refusal::none;

        /** The system's own words, for folderNotTrusted, cannotOpen and cannotRead. */
        juce::String systemText;
    };

    /** The contents of a file in a trusted folder, opened once without following a link and
        checked through that handle: a regular file that only administrators can change (Linux:
        owned by root or the running user, writable by no one else), of at most maxBytes.
    */
    TrustedRead readTrustedFile (const juce::File& file, size_t maxBytes);

    /** Removes a regular file of the running user's own from a trusted folder of the running
        user's own, through the folder's handle on Linux: never a link, a folder, or a file
        someone else made. True when it was removed.
    */
    bool removeOwnFile (const juce::File& file);

   #if ! JUCE_WINDOWS
    /** The rule on one file's or folder's status (a struct stat, read through its handle): owned
        by root or the running user, and writable by no group and no other user.
    */
    bool statusAllowsOnlyAdministrators (const struct stat&);
   #endif

   #if JUCE_WINDOWS
    /** The rule on one security descriptor (a SECURITY_DESCRIPTOR, self-relative or absolute):
        its owner is Administrators (the group), SYSTEM or TrustedInstaller (under Wine, which
        keeps no access lists, also the running user), and
        no allow entry that applies to the object itself grants anyone else write, append,
        delete, WRITE_DAC or WRITE_OWNER; for a folder, also not add-file, add-subfolder,
        delete-child or full control.
    */
    bool descriptorAllowsOnlyAdministrators (const void* securityDescriptor, bool isFolder);

    /** The rule for a folder above a trusted one: its owner is an administrator as above, and
        no allow entry for anyone else grants delete, delete-child, WRITE_DAC, WRITE_OWNER or
        full control, so nobody else can swap it or what it holds. Adding new children (as C:\
        lets users do) is allowed.
    */
    bool descriptorKeepsChildrenInPlace (const void* securityDescriptor);

    /** The rule for a file only administrators may open at all, such as the pass lock: its
        owner is an administrator as above, and no allow entry grants anyone else any right.
    */
    bool descriptorLetsOnlyAdministratorsOpen (const void* securityDescriptor);
   #endif
}
