/*
 * Translates the system's error reports into the words and the failure kind that a change to a
 * bundle reports.
 */
#include "FileOperations.h"

juce::String FileOperations::wordsFor (const SystemError::Report& report)
{
    const auto words = SystemError::words (report);
    // The hint about an audio host is a guess, so it is added only when something is held and the
    // report names no holder; with a holder named, the report's own words stand.
    const auto nobodyNamed = report.holders.empty()
                          && (report.kind == SystemError::Kind::inUse || report.kind == SystemError::Kind::heldFolder);
    return nobodyNamed ? words + ", perhaps a running audio host: close your audio software and try again" : words;
}

FailureKind FileOperations::kindOf (SystemError::Kind kind)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new kind; until it is mapped it ends as FailureKind::other.
    switch (kind)
    {
        case SystemError::Kind::diskFull:                return FailureKind::diskFull;
        case SystemError::Kind::accessDenied:            return FailureKind::accessDenied;
        case SystemError::Kind::heldFolder:
        case SystemError::Kind::inUse:                   return FailureKind::inUse;
        case SystemError::Kind::fileWhereFolderBelongs:  return FailureKind::fileInTheWay;
        case SystemError::Kind::readOnlyDisk:            return FailureKind::readOnlyDisk;
        case SystemError::Kind::other:                   break;
    }
    return FailureKind::other;
}
