#include "FileSystem.h"

juce::File FileSystem::workingCopy (const juce::File& of, WorkingCopy kind)
{
    const auto mark = of.getFileName() + ".qv-";
    switch (kind)
    {
        case WorkingCopy::staging:   return of.getSiblingFile (mark + "staging");
        case WorkingCopy::previous:  return of.getSiblingFile (mark + "previous");
        case WorkingCopy::leftover:  break;
    }
    return of.getSiblingFile (mark + "leftover-" + uniqueSuffix());
}

juce::Array<juce::File> FileSystem::workingCopiesOf (const juce::File& of)
{
    // Not through a link that stands where a working copy would: it is listed as itself.
    return of.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false,
                                                   of.getFileName() + ".qv-*", juce::File::FollowSymlinks::no);
}

juce::String FileSystem::uniqueSuffix()
{
    // Each thread's own, seeded apart from the others' by its address as well as the clock.
    thread_local juce::Random random;
    return juce::String::toHexString (random.nextInt64());
}
