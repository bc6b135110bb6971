#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Which programs hold a file open, or files in a folder, so that a reason can name them. On
    Windows the Restart Manager knows; on Linux nothing holds files that way, and none are named.
*/
namespace FileHolders
{
    /** One program, as the system names it: its name for people ("Studio Host 5"), its file's
        name ("host.exe"); either may be empty where the system does not know it.
    */
    struct Holder
    {
        juce::String appName, program;
        bool operator== (const Holder& other) const  { return appName == other.appName && program == other.program; }
    };

    /** The programs holding path, or files below it when it is a folder (the first
        maxFilesAsked of them); none when the system cannot tell.
    */
    std::vector<Holder> of (const juce::File& path);

    constexpr int maxFilesAsked = 1000;
}
