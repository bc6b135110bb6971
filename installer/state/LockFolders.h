#pragma once

#include <juce_core/juce_core.h>

/** Where a pass takes its lock and writes its record: what every installer of the maker's shares
    on this machine.
*/
struct LockFolders
{
    /** The maker's folder, shared with the maker's other installers: the settings file, the log,
        and the lock older installers take.
    */
    juce::File maker;

    /** The administrators' own folder: the lock every pass takes, the installed apps' kept
        installers, and the log when the maker's folder cannot be used.
    */
    juce::File administrators;
};

/** The administrators' own folder below drive C's common program files folder. */
juce::File administratorsFolderIn (const juce::File& commonProgramFiles);

/** Where this machine's maker's folder and administrators' folder are. */
LockFolders machineLockFolders();
