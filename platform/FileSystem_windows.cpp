#include "FileSystem.h"

#include <windows.h>

bool FileSystem::pathExists (const juce::File& file)
{
    const auto path = file.getFullPathName();
    return path.isNotEmpty() && GetFileAttributesW (path.toWideCharPointer()) != INVALID_FILE_ATTRIBUTES;
}

bool FileSystem::moveWithoutReplacing (const juce::File& from, const juce::File& to)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
    return MoveFileExW (from.getFullPathName().toWideCharPointer(), to.getFullPathName().toWideCharPointer(), 0) != 0;
}
