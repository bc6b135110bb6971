#pragma once

#include "FileOperations.h"

/** How one bundle is replaced or removed without a host ever finding half of one, and how what
    a killed pass left is put right. Every working copy lies beside the bundle, with a suffix
    after the plug-in's own extension, so that no host takes it for a plug-in:

    - the staging copy, where a new bundle is unpacked; it is only ever thrown away;
    - the previous copy, the installed bundle moved aside while the new one takes its name; it
      goes back when nothing took its place;
    - leftovers, copies on their way out under a name no later pass needs; only ever removed,
      since one may be half removed.

    A bundle changes name only by one rename, after which the folder that holds it is flushed,
    so that the change survives a power cut as well as a killed process.
*/
class BundleSwap
{
public:
    BundleSwap (const juce::File& bundle, FileOperations&);

    const juce::File bundle, staging, previous;

    /** Finishes what a killed pass left: a bundle moved aside with nothing in its place goes
        back, staging copies go, and leftovers that could not be removed before are tried again.
    */
    void recover();

    /** Neither a staging nor a previous copy is in the way of a new one. */
    bool isClear() const;

    /** How changing one bundle ended: the one record of it, from the swap up to the pass. */
    struct Change
    {
        StepResult result = StepResult::ok();

        /** It succeeded, but some of the copy it replaced or removed could only be scheduled for
            removal at the next restart.
        */
        bool restartNeeded = false;

        /** The copy there held exactly the archive's files already, and was left as it was. */
        bool leftIntact = false;
    };

    /** The steps that put the staging copy in the bundle's place, each undone by the next's
        failure (Steps): the installed bundle moved aside (putBack takes that back), then the
        staging copy renamed to the bundle's name; then, for keeps, the previous copy discarded.
    */
    StepResult moveAside();
    void putBack();
    StepResult putInPlace();

    /** Discards the copy moved aside; true when some of it waits for a restart. */
    bool discardPrevious();

    /** Throws the staging copy away. */
    void rollBack();

    /** The steps that remove the bundle: it is taken away from its name in one rename (ok when
        nothing is there), so that one that cannot be removed whole never still counts as
        installed; then what was taken away is removed, true when some of it waits for a restart.
    */
    StepResult takeAway();
    bool removeTakenAway();

private:
    juce::File newLeftover() const;
    bool discard (const juce::File& copy);
    bool removeLeftover (const juce::File& leftover);
    void flushFolder();

    FileOperations& operations;
    bool movedAside = false;
    juce::File takenAway;
};
