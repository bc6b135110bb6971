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

    ~FileLock();

private:
    struct Handle;
    explicit FileLock (std::unique_ptr<Handle>);
    std::unique_ptr<Handle> handle;
    JUCE_DECLARE_NON_COPYABLE (FileLock)
};
