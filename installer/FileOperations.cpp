/*
 * Puts a system error report into words, with a hint to close audio software when something is
 * held by nobody named.
 */
#include "FileOperations.h"

juce::String FileOperations::wordsFor (const SystemError::Report& report)
{
    const auto words = SystemError::words (report);
    const auto nobodyNamed = report.holders.empty()
                          && (report.kind == SystemError::Kind::inUse || report.kind == SystemError::Kind::heldFolder);
    return nobodyNamed ? words + ", perhaps a running audio host: close your audio software and try again" : words;
}
