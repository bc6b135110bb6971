#pragma once

#include "FileLock.h"

/** The lock that lets one installer at a time change bundles on this machine, whichever of the
    maker's installers it is: a lock file in the maker's folder.
*/
namespace PassLock
{
    constexpr const char* fileName = "PluginManager.lock";

    /** How long a pass waits for another one to finish before it fails. */
    constexpr int passWaitMs = 5000;

    /** Takes the lock, creating the maker's folder (for administrators only) if it is missing.
        Null when another process keeps it for longer than timeoutMs, when there is no folder
        to hold it, or when the folder is one that users other than administrators can change
        (FileTrust::checkFolder); whyNot, when given, then says which.

        With tookBack given, a maker's folder that a user made first is taken back instead
        (FileTrust::takeBackFolder), and tookBack says so, for the log. busy, when given, is set
        when another installer kept the lock for too long.
    */
    std::unique_ptr<FileLock> acquire (const juce::File& makerFolder, int timeoutMs = passWaitMs, juce::Result* whyNot = nullptr,
                                       juce::String* tookBack = nullptr, bool* busy = nullptr);
}
