#pragma once

#include <juce_core/juce_core.h>

/** An exclusive lock on a file, shared by every process on the machine: flock on Linux,
    LockFileEx on Windows. The system drops it when its holder ends, however it ends, so a
    killed process never leaves a lock behind. The file itself stays; it only carries the lock.

    Only administrators may open the file (Linux: mode 0600, owned by the running user;
    Windows: Administrators and SYSTEM only), so that no standard user can hold the lock and
    keep every installer waiting. A file that others could open, as earlier versions made it,
    is replaced by a new one before it is used, so that a handle opened on the old one holds
    nothing; but never while an administrator's program holds it (an older installer in the
    middle of its pass), or one that cannot be told: that lock is waited for as any other. Who
    holds it the system tells: Linux by /proc/locks and the holder's user, Windows by its list
    of open handles and the holder's token.
*/
class FileLock
{
public:
    /** What acquire() came back with: the lock, or why there is none. */
    struct Attempt
    {
        enum class Refusal { none, held, cannotOpen };

        std::unique_ptr<FileLock> lock;
        Refusal refusal = Refusal::none;

        /** For cannotOpen: the system's words on the file. */
        juce::String systemText;

        /** What was met on the way, for the record: an old lock file a standard user held,
            replaced. Empty mostly.
        */
        juce::String note {};
    };

    /** Waits until the millisecond counter reaches giveUpAt for the lock, creating the file if
        needed (never through a link). Without the lock, the refusal says whether another holder
        kept it all that time or the file could not be opened.
    */
    static Attempt acquire (const juce::File& lockFile, juce::uint32 giveUpAt);


private:
    // The system's handle, closed by the implementation of each system.
    struct Handle;
    struct Closer { void operator() (Handle*) const; };
    using HandlePtr = std::unique_ptr<Handle, Closer>;

    explicit FileLock (HandlePtr);
    static HandlePtr open (const juce::File&, juce::Result& whyNot, juce::String& note);
    static bool tryLock (Handle&);

    /** After the lock is taken: whether the locked file is still the one at the path, and not
        one that another process has since replaced.
    */
    static bool stillAtPath (Handle&, const juce::File&);

    HandlePtr handle;
    JUCE_DECLARE_NON_COPYABLE (FileLock)
};
