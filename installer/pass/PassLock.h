#pragma once

#include "FileLock.h"
#include "FormatOutcome.h"
#include "LockFolders.h"

/** The lock that lets one installer at a time change bundles on this machine, whichever of the
    maker's installers it is.

    It is two locks, taken in this order. The first lies in the administrators' own folder,
    where only administrators can create anything, so no standard user can make the folder
    first, hold its lock file or swap it: every pass of this installer takes it, and nothing a
    user does can keep a pass from it. The second is the lock file older installers take in the
    maker's folder; it is taken as well wherever it can be had, so that a pass never runs beside
    theirs. Where a user has made the maker's folder unusable (made it first and holds it open,
    or holds an old lock file no one may replace), the pass goes on under the first lock alone
    and says so.
*/
class PassLock
{
public:
    static constexpr const char* fileName = "PluginManager.lock";

    /** How long a pass waits for another one to finish before it fails. */
    static constexpr int passWaitMs = 5000;

    using Folders = LockFolders;

    /** What take() came back with. */
    struct Attempt
    {
        std::unique_ptr<PassLock> lock;

        /** none, busy (another installer held it too long) or cannotLock. */
        FailureKind failure = FailureKind::none;

        /** Why there is no lock, in words a user can act on. */
        juce::String reason;

        /** What was done or met on the way, for the log: a maker's folder taken back, or the
            maker's lock that could not be had. Empty mostly.
        */
        juce::StringArray notes;

        /** Where this pass's log record goes: the maker's folder, or the administrators' when
            the maker's cannot be used.
        */
        juce::File logFolder;
    };

    /** Whether a maker's folder that users could change is taken back (moved aside and made
        anew) or only refused.
    */
    enum class TakeBack { no, yes };

    /** Takes both locks, waiting up to timeoutMs in all for other installers, and creating the
        folders (for administrators only) where they are missing. Without takeBack, a maker's
        folder that cannot be used leaves the pass without a lock.
    */
    static Attempt take (const Folders&, int timeoutMs, TakeBack);

    /** take() without taking anything back: the lock, or null; whyNot, when given, says why. */
    static std::unique_ptr<PassLock> acquire (const Folders&, int timeoutMs = passWaitMs, juce::Result* whyNot = nullptr);

private:
    PassLock (std::unique_ptr<FileLock> ours, std::unique_ptr<FileLock> makers);

    std::unique_ptr<FileLock> ours, makers;
    JUCE_DECLARE_NON_COPYABLE (PassLock)
};
