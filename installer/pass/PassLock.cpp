#include "PassLock.h"

#include "FileSystem.h"
#include "FileTrust.h"
#include "MakerInfo.h"
#include "SystemError.h"

namespace
{
juce::String cannotUse (const juce::File& folder, const juce::Result& why)
{
    return "cannot use " + folder.getFullPathName() + ": " + why.getErrorMessage();
}

PassLock::Attempt failed (PassLock::Attempt attempt, FailureKind failure, const juce::String& reason)
{
    attempt.failure = failure;
    attempt.reason = reason;
    return attempt;
}

/** Takes back a folder that should be administrators' own from whoever made it first: when it
    is there but not trusted, while the folders above it keep their children in place, it is
    moved aside beside itself, as <name>.untrusted-<random>, and made anew for administrators.
*/
juce::Result moveAsideAndMakeAnew (const juce::File& folder, juce::File& movedTo)
{
    if (FileTrust::checkFolder (folder).wasOk())
        return juce::Result::fail (folder.getFullPathName() + " needs no taking back");
    // Only where nobody else can put it back or swap the new one meanwhile.
    if (const auto above = FileTrust::checkKeepsChildrenInPlace (folder.getParentDirectory()); above.failed())
        return above;

    movedTo = folder.getSiblingFile (folder.getFileName() + ".untrusted-"
                                     + FileSystem::uniqueSuffix());
    // A user who made the folder may hold it open on purpose: that costs a pass no wait.
    if (! FileSystem::moveWithoutReplacing (folder, movedTo, FileSystem::WhileHeld::giveUp))
        return SystemError::lastError ("move aside", folder);
    return FileTrust::makeFolder (folder);
}

/** A maker's folder that is there but not ours to use (a user made it first), moved aside and
    made anew; ok when it is now ours, with what was done in the notes.
*/
juce::Result takeBack (const juce::File& folder, const juce::Result& whyNotUsable, juce::StringArray& notes)
{
    juce::File movedTo;
    const auto taken = moveAsideAndMakeAnew (folder, movedTo);
    if (taken.failed())
        return juce::Result::fail (whyNotUsable.getErrorMessage() + "; moving it aside failed: " + taken.getErrorMessage());
    notes.add (folder.getFullPathName() + " could be changed by users other than administrators: it was moved to "
               + movedTo.getFullPathName() + " and made anew");
    return taken;
}
} // namespace

PassLock::PassLock (std::unique_ptr<FileLock> o, std::unique_ptr<FileLock> m) : ours (std::move (o)), makers (std::move (m)) {}

PassLock::Attempt PassLock::take (const Folders& folders, int timeoutMs, TakeBack mayTakeBack)
{
    Attempt attempt;
    attempt.logFolder = folders.maker;
    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    const auto busy = "another installer is changing plug-ins on this machine (waited " + juce::String (timeoutMs / 1000.0, 1) + " s)";

    if (const auto made = FileTrust::makeFolder (folders.administrators); made.failed())
        return failed (std::move (attempt), FailureKind::cannotLock, cannotUse (folders.administrators, made));
    auto ours = FileLock::acquire (folders.administrators.getChildFile (fileName), giveUpAt);
    if (ours.refusal == FileLock::Attempt::Refusal::held)
        return failed (std::move (attempt), FailureKind::busy, busy);
    if (ours.lock == nullptr)
        return failed (std::move (attempt), FailureKind::cannotLock, ours.systemText);

    // makeFolder also checks a folder that is already there: one that users could change would
    // let them swap the lock file or the log, or hold them.
    auto maker = FileTrust::makeFolder (folders.maker);
    if (maker.failed() && mayTakeBack == TakeBack::yes && FileSystem::pathExists (folders.maker))
        maker = takeBack (folders.maker, maker, attempt.notes);
    if (maker.failed())
    {
        if (mayTakeBack == TakeBack::no)
            return failed (std::move (attempt), FailureKind::cannotLock, cannotUse (folders.maker, maker));
        attempt.notes.add (cannotUse (folders.maker, maker) + "; the pass ran under the lock in " + folders.administrators.getFullPathName()
                           + " alone, and its record is written there");
        attempt.logFolder = folders.administrators;
        attempt.lock.reset (new PassLock (std::move (ours.lock), nullptr));
        return attempt;
    }

    auto makers = FileLock::acquire (folders.maker.getChildFile (fileName), giveUpAt);
    if (makers.refusal == FileLock::Attempt::Refusal::held)
        return failed (std::move (attempt), FailureKind::busy, busy);
    // Only a file that users could open, and that a standard user's program holds so that it
    // can be neither opened nor replaced, cannot be had: that is not waited on.
    attempt.notes.add (makers.note);
    attempt.notes.removeEmptyStrings();
    if (makers.lock == nullptr)
        attempt.notes.add ("the lock older installers take could not be had (" + makers.systemText + "): the pass did not wait on it");
    attempt.lock.reset (new PassLock (std::move (ours.lock), std::move (makers.lock)));
    return attempt;
}

std::unique_ptr<PassLock> PassLock::acquire (const Folders& folders, int timeoutMs, juce::Result* whyNot)
{
    auto attempt = take (folders, timeoutMs, TakeBack::no);
    if (whyNot != nullptr)
        *whyNot = attempt.lock != nullptr ? juce::Result::ok() : juce::Result::fail (attempt.reason);
    return std::move (attempt.lock);
}
