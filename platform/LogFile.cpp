#include "LogFile.h"

bool LogFile::rollsOver (juce::int64 size, size_t recordSize, juce::int64 rollAt)
{
    // An empty log takes any record, however large, rather than roll over forever.
    return size > 0 && size + (juce::int64) recordSize > rollAt;
}

juce::File LogFile::olderLog (const juce::File& log)
{
    return log.getFullPathName() + ".1";
}

juce::Result LogFile::notALog (const juce::File& log)
{
    return juce::Result::fail (log.getFullPathName() + " is not a log file of this installer's");
}

juce::Result LogFile::partWrittenStays (const juce::Result& why)
{
    return juce::Result::fail (why.getErrorMessage() + ", and the part written could not be taken back");
}
