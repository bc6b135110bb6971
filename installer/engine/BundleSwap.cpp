#include "BundleSwap.h"

#include "FileSystem.h"

using FileSystem::WorkingCopy;

BundleSwap::BundleSwap (const juce::File& b, FileOperations& o)
    : bundle (b), staging (FileSystem::workingCopy (b, WorkingCopy::staging)), previous (FileSystem::workingCopy (b, WorkingCopy::previous)),
      operations (o)
{
}

juce::File BundleSwap::newLeftover() const
{
    return FileSystem::workingCopy (bundle, WorkingCopy::leftover);
}

/** What cannot go now (a file in use, a path too long) goes at the next restart where the system
    offers that, or else at the next pass's tidy-up. True when it now waits for a restart.
*/
bool BundleSwap::removeLeftover (const juce::File& leftover)
{
    return operations.remove (leftover).failed() && operations.removeAtRestart (leftover);
}

/** Frees the name of a copy that must go. It is renamed to a leftover first, so that whatever
    part of it cannot be removed never blocks a later pass under the old name. True when some of
    it waits for a restart.
*/
bool BundleSwap::discard (const juce::File& copy)
{
    if (! FileSystem::pathExists (copy))
        return false;
    if (const auto leftover = newLeftover(); operations.rename (copy, leftover).wasOk())
        return removeLeftover (leftover);
    operations.remove (copy);
    return false;
}

/** A rename is durable only once the folder that records it is: after a power cut, the bundle's
    name would otherwise be lost with everything flushed below it. A folder that cannot be
    flushed leaves the change made, as a killed process would: it is not undone for it.
*/
void BundleSwap::flushFolder()
{
    operations.flushFolder (bundle.getParentDirectory());
}

void BundleSwap::recover()
{
    discard (staging);
    if (FileSystem::pathExists (previous) && ! FileSystem::pathExists (bundle))
        if (operations.rename (previous, bundle).wasOk())
            flushFolder();
    discard (previous);

    // Whatever else lies beside it under a working copy's name: leftovers, and a staging copy
    // that could not be renamed away. A previous copy still there is the only bundle left.
    for (const auto& copy : FileSystem::workingCopiesOf (bundle))
        if (copy != previous)
            operations.remove (copy);
}

bool BundleSwap::isClear() const
{
    return ! FileSystem::pathExists (staging) && ! FileSystem::pathExists (previous);
}

void BundleSwap::rollBack()
{
    discard (staging);
}

StepResult BundleSwap::moveAside()
{
    if (! FileSystem::pathExists (bundle))
        return StepResult::ok();
    auto aside = operations.rename (bundle, previous);
    movedAside = aside.wasOk();
    return aside;
}

void BundleSwap::putBack()
{
    // Should this fail as well, the next recovery puts the bundle back.
    if (std::exchange (movedAside, false) && operations.rename (previous, bundle).wasOk())
        flushFolder();
}

StepResult BundleSwap::putInPlace()
{
    auto placed = operations.rename (staging, bundle);
    if (placed.wasOk())
        flushFolder();
    return placed;
}

bool BundleSwap::discardPrevious()
{
    movedAside = false;
    return discard (previous);
}

StepResult BundleSwap::takeAway()
{
    if (! FileSystem::pathExists (bundle))
        return StepResult::ok();
    const auto leftover = newLeftover();
    if (const auto away = operations.rename (bundle, leftover); away.failed())
        return away;
    takenAway = leftover;
    flushFolder();
    return StepResult::ok();
}

bool BundleSwap::removeTakenAway()
{
    return takenAway != juce::File() && removeLeftover (takenAway);
}
