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
        name (a link, a folder, a file with a second hard link).
    */
    juce::Result append (const juce::File& log, const std::string& record, juce::int64 rollAt);
}
