#pragma once

#include <juce_core/juce_core.h>

/** An exclusive lock on a file, shared by every process on the machine: flock on Linux,
    LockFileEx on Windows. The system drops it when its holder ends, however it ends, so a
    killed process never leaves a lock behind. The file itself stays; it only carries the lock.
*/
class FileLock
{
public:
    /** Waits up to timeoutMs for the lock, creating the file if needed (never through a link).
        Null when it could not be had in that time, or the file cannot be opened.
    */
    static std::unique_ptr<FileLock> acquire (const juce::File& lockFile, int timeoutMs);


private:
    // The system's handle, closed by the implementation of each system.
    struct Handle;
    struct Closer { void operator() (Handle*) const; };
    using HandlePtr = std::unique_ptr<Handle, Closer>;

    explicit FileLock (HandlePtr);
    static HandlePtr open (const juce::File&);
    static bool tryLock (Handle&);

    HandlePtr handle;
    JUCE_DECLARE_NON_COPYABLE (FileLock)
};
