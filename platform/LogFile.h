#pragma once

#include <juce_core/juce_core.h>

/** A log that only ever grows by whole records, in a folder that only administrators can change
    (the caller checks that). A record is appended in one write; should that fail part way (a
    full disk), the file is cut back to where it was, so a reader never meets half a record.
*/
namespace LogFile
{
    /** Appends the record, creating the file if needed. When the file would grow past rollAt
        bytes, it is first renamed to its name + ".1" (replacing an older one) and a new file is
        begun. Refuses anything at the path but a regular file of the running user's with one
        name (a link, a folder, a file with a second hard link). A log everyone reads is what a
        user sends to support; one only administrators may open (everyoneReads false) is one no
        user can hold open to keep a pass from writing it. Another pass that is writing its
        record meanwhile is waited for, briefly.
    */
    juce::Result append (const juce::File& log, const std::string& record, juce::int64 rollAt, bool everyoneReads = true);

    // The rules both systems' append() follow.

    /** Whether a log of this size is renamed aside before the record goes in. */
    bool rollsOver (juce::int64 size, size_t recordSize, juce::int64 rollAt);

    /** Where a rolled-over log goes. */
    juce::File olderLog (const juce::File& log);

    /** Why something at the log's path is not written to. */
    juce::Result notALog (const juce::File& log);

    /** A failed write whose part could not be cut back, as well as why it failed. */
    juce::Result partWrittenStays (const juce::Result& why);
}
