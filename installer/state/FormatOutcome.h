#pragma once

#include "FormatTable.h"

#include <juce_core/juce_core.h>

#include <array>

/** What a pass does to the formats asked for. A repair installs again those that are installed
    at the carried version and not whole (FormatCheck), and leaves the others as they are.
*/
enum class PassAction { install, uninstall, repair };

/** "install", "uninstall" or "repair". */
juce::String wordFor (PassAction);

/** What went wrong, for a format or a whole pass: one stable list, carried from where the failure
    is met to the edge, where the JSON, the exit code and the words are made from it.
*/
enum class FailureKind
{
    none,
    inUse,              // a file or folder of it is held by another program
    diskFull,
    accessDenied,
    readOnlyDisk,
    fileInTheWay,       // a file stands where a folder belongs
    installFolder,      // the install folder is not set, or cannot be used
    damagedArchive,     // the carried archive cannot be read, or does not unpack as it says
    busy,               // another installer kept the machine busy too long
    cannotLock,         // the pass's lock could not be made
    nothingSelected,
    stopped,            // the pass was asked to stop before this format was done
    cannotCompare,      // a repair could not compare the installed copy with the archive
    newerInstalled,     // a newer version is installed, and was kept, as no downgrade was allowed
    sourceAbsent,       // an install or a repair was asked of the lean copy, which carries no plug-ins
    other
};

/** What became of one format in a pass: one record, which the engine fills with how the format
    ended and the pass with what was installed before and after, and which both front ends, the
    log and the exit code read.
*/
struct FormatOutcome
{
    bool asked = false, ok = false;

    /** The installed version before and after the pass: empty when nothing was installed,
        and when a bundle is installed whose version cannot be read (see installedBefore).
    */
    juce::String versionBefore, versionAfter;
    bool installedBefore = false, installedAfter = false;

    juce::File path;

    /** Why it failed, in words a user can act on; empty when it succeeded. */
    juce::String reason;

    /** It succeeded, but something of the copy it replaced or removed waits for the next
        restart to be removed (a file that was in use).
    */
    bool restartNeeded = false;

    /** An install found the copy there whole, the archive's files and nothing else, and left it
        as it was (InstallEngine::installBundle).
    */
    bool leftIntact = false;

    /** What kind of failure the reason tells of. */
    FailureKind failure = FailureKind::none;

    /** What a repair found before it acted (FormatCheck::words), and whether it installed the
        format again for it; empty and false for other passes.
    */
    juce::String found {};
    bool reinstalled = false;
};

using FormatOutcomes = std::array<FormatOutcome, numFormatSlots>;

/** The one rule a pass succeeds by: at least one format was asked for, and every format asked
    for ended well.
*/
bool allAskedSucceeded (const FormatOutcomes&);
