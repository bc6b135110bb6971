#pragma once

#include <juce_core/juce_core.h>

namespace FileSystem
{
    /** True when a file or folder exists at the path (on Windows: GetFileAttributesW succeeds).
        False for an empty path.
    */
    bool pathExists (const juce::File&);

    /** Renames a file or folder within one volume, failing instead of replacing anything that
        already exists at the target.
    */
    bool moveWithoutReplacing (const juce::File& from, const juce::File& to);
}
